#pragma once
// A view: a cheap, immutable value describing part of a screen. Copies share their description;
// applying a modifier to a shared view copies only the one node it changes.
//
// Views are made by the free functions of views.h and changed with the modifiers of modifier.h:
//   Text("Openers") | font(Font::system(14, FontWeight::bold)) | foreground(Color::white())

#include <memory>

namespace lumeno::ui {

struct Node;

class View {
 public:
  // An empty view, drawn as nothing.
  View();
  explicit View(Node node);

  const Node& node() const { return *node_; }
  // The node to change, copied first when another view shares it.
  Node& edit();

 private:
  std::shared_ptr<Node> node_;
};

}  // namespace lumeno::ui
