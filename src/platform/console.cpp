/*
 * Keeps one process-wide console whose log masks secrets and hands each line to the current sink
 * under its mutex. ConsoleCapture uses friend access to swap in a collecting sink and keep the old
 * one until its destructor puts it back.
 */
#include "platform/console.h"

#include "platform/secrets.h"

namespace lumeno::platform {

Console& Console::shared() {
  static Console console;
  return console;
}

void Console::log(std::string_view line) {
  std::lock_guard lock(mutex_);
  // The sink runs while the mutex is held, so a sink that logged back through the console would
  // block.
  if (sink_) sink_(maskSecrets(std::string(line)));
}

Console::Sink Console::setSink(Sink sink) {
  std::lock_guard lock(mutex_);
  std::swap(sink_, sink);
  return sink;
}

ConsoleCapture::ConsoleCapture() {
  auto& console = Console::shared();
  std::lock_guard lock(console.mutex_);
  previous_ = std::move(console.sink_);
  // The sink points at this capture, so it must not outlive the capture; the destructor replaces
  // it.
  console.sink_ = [this](const std::string& line) {
    std::lock_guard inner(mutex_);
    lines_.push_back(line);
  };
}

ConsoleCapture::~ConsoleCapture() { Console::shared().setSink(std::move(previous_)); }

std::vector<std::string> ConsoleCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void ConsoleCapture::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

}  // namespace lumeno::platform
