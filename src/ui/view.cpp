/*
 * A View is a shared handle to a Node: copies share one node until edit() clones it, so changing
 * one copy leaves the others as they were. operator| applies a modifier by editing its own copy:
 * identity, resizing, behaviour and accessibility modifiers set fields on the node, and all others
 * are appended to the modifier list in the order applied. kindName and typeName map a ViewKind to
 * its names through tables indexed by the enum value.
 */
#include "ui/view.h"

#include <type_traits>
#include <utility>

#include "ui/node.h"

namespace lumeno::ui {
namespace {

const std::shared_ptr<Node>& emptyNode() {
  // Every default View shares this one static node; as the static keeps a reference, edit() always
  // clones it before any change.
  static const auto node = std::make_shared<Node>();
  return node;
}

}  // namespace

View::View() : node_(emptyNode()) {}

View::View(Node node) : node_(std::make_shared<Node>(std::move(node))) {}

Node& View::edit() {
  // Copy on write: the node is cloned only while another View shares it, so modifiers added to one
  // copy do not show in the others.
  if (node_.use_count() > 1) node_ = std::make_shared<Node>(*node_);
  return *node_;
}

View operator|(View view, Modifier modifier) {
  Node& node = view.edit();
  std::visit(
      [&node, &modifier](auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Identify>) {
          node.explicitId = std::move(value.id);
        } else if constexpr (std::is_same_v<T, Resizable>) {
          node.resizing = value.mode;
        } else if constexpr (std::is_same_v<T, OnAppear>) {
          node.appearActions.push_back(std::move(value.action));
        } else if constexpr (std::is_same_v<T, OnDisappear>) {
          node.disappearActions.push_back(std::move(value.action));
        } else if constexpr (std::is_same_v<T, OnReceive>) {
          node.receivers.push_back(std::move(value));
        } else if constexpr (std::is_same_v<T, OnTap>) {
          // Single-valued fields are replaced, so a second onTap takes the place of the first,
          // while appear, disappear and receive actions pile up.
          node.tapAction = std::move(value.action);
        } else if constexpr (std::is_same_v<T, OnHold>) {
          node.hold = std::move(value);
        } else if constexpr (std::is_same_v<T, OnExitCommand>) {
          node.exitAction = std::move(value.action);
        } else if constexpr (std::is_same_v<T, AccessibilityLabel>) {
          node.accessibilityLabel = std::move(value.text);
        } else if constexpr (std::is_same_v<T, AccessibilitySelected>) {
          node.accessibilitySelected = value.isSelected;
        } else if constexpr (std::is_same_v<T, AccessibilityNotice>) {
          node.notice = value.kind;
        } else {
          node.modifiers.push_back(std::move(modifier));
        }
      },
      modifier);
  return view;
}

const char* kindName(ViewKind kind) {
  // The table order has to match ViewKind, since it is indexed by the enum value.
  static constexpr const char* kNames[] = {
      "empty",   "hstack", "vstack", "zstack", "text",       "symbol",       "image",    "spacer",
      "divider", "fill",   "shape",  "button", "scrollview", "progressview", "textfield"};
  return kNames[std::to_underlying(kind)];
}

const char* typeName(ViewKind kind) {
  static constexpr const char* kNames[] = {
      "EmptyView", "HStack", "VStack", "ZStack", "Text",       "Symbol",       "Image",    "Spacer",
      "Divider",   "Fill",   "Shape",  "Button", "ScrollView", "ProgressView", "TextField"};
  return kNames[std::to_underlying(kind)];
}

}  // namespace lumeno::ui
