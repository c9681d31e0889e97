#pragma once
// A view tree prepared for drawing and for input: every node with its identity and the style
// values it inherits.
//
// Identity: the parent's identity, "/", then the node's explicit id as "#id", or its position
// among its siblings and its kind as "2.button". The root is its kind ("vstack") or "#id".
// A view drawn as another's background is "bg<k>.<kind>" below it, k its modifier's position.
// Identities are the action ids of buttons and the field ids of text fields, so they are stable
// strings that a browser can send back.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/button_style.h"
#include "ui/color.h"
#include "ui/environment.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/view.h"

namespace lumeno::ui {

struct Node;

// The style values a view sees after its ancestors' and its own style modifiers.
struct InheritedStyle {
  Font font = Font::body();
  Color foreground = Color::primary();
  int lineLimit = 0;  // 0: no limit
  double minimumScale = 1;
  TextAlignment textAlignment = TextAlignment::leading;
  bool isDisabled = false;
  ButtonStyle buttonStyle;
};

struct RenderNode {
  const Node* node = nullptr;
  std::string identity;
  int parent = -1;  // index into RenderTree::nodes(), -1 for the root
  InheritedStyle style;
  std::vector<int> children;
  // Views drawn as backgrounds: (position in node->modifiers, index into nodes()).
  std::vector<std::pair<std::size_t, int>> backgrounds;
};

class RenderTree {
 public:
  // The tree of an EmptyView.
  RenderTree();
  RenderTree(View root, Environment environment);
  RenderTree(RenderTree&&) noexcept = default;
  RenderTree& operator=(RenderTree&&) noexcept = default;
  RenderTree(const RenderTree&) = delete;
  RenderTree& operator=(const RenderTree&) = delete;

  const View& root() const { return root_; }
  const Environment& environment() const { return environment_; }
  // Every node, in tree order (a parent before its children, children before later siblings).
  std::span<const RenderNode> nodes() const { return nodes_; }

  const RenderNode* find(std::string_view identity) const;
  // Buttons and views with onTap.
  static bool isTappable(const RenderNode& node);
  // The texts inside a node, joined by " " (symbol names when it holds no text).
  std::string label(const RenderNode& node) const;
  // The action id of the innermost tappable view holding a text or symbol equal to `label`, or
  // of a tappable view with that explicit id; the first such in tree order.
  std::optional<std::string> findAction(std::string_view label) const;

 private:
  int add(const View& view, std::string identity, int parent);
  View root_;
  Environment environment_;
  std::vector<RenderNode> nodes_;
  std::unordered_map<std::string_view, int> byIdentity_;  // views into nodes_[i].identity
};

}  // namespace lumeno::ui
