#pragma once
// The responder chain: each responder names the next one up, ending (on a phone) at the
// application object. The keyboard walks it to find whom to ask to open a link.

namespace lumeno::keyboard {

class Application;

class Responder {
 public:
  virtual ~Responder() = default;

  // The next responder up the chain, or nullptr at its end. Not owned: whoever links the chain
  // keeps the next responder alive at least as long as this one.
  Responder* nextResponder() const { return nextResponder_; }
  void setNextResponder(Responder* next) { nextResponder_ = next; }

  // This responder as the application object, when it is one.
  virtual Application* asApplication() { return nullptr; }

 private:
  Responder* nextResponder_ = nullptr;
};

}  // namespace lumeno::keyboard
