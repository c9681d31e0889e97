/*
 * Flattens a view tree into RenderNodes, each with a path identity and the style it inherits. The
 * constructor adds the root, and add() appends each node, recurses into its children and then into
 * its background views, and records their indices, so nodes_ ends up in tree order. Only once
 * nodes_ is complete is byIdentity_ filled, because its keys point into the identity strings.
 * find, label and findAction read the flat vector: label descends through child indices and
 * findAction climbs through parent indices.
 */
#include "ui/render_tree.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "ui/node.h"
#include "ui/text_format.h"

namespace lumeno::ui {
namespace {

// Explicit ids are free text; escaping keeps "/" and "~" for the identity's own structure.
std::string escapedId(std::string_view id) {
  // '%' is escaped as well, so escapes stay unambiguous: "a/b" becomes "a%2Fb", while a literal
  // "%2F" becomes "%252F".
  std::string text;
  text.reserve(id.size());
  for (char c : id) {
    switch (c) {
      case '%':
        text += "%25";
        break;
      case '/':
        text += "%2F";
        break;
      case '~':
        text += "%7E";
        break;
      default:
        text += c;
    }
  }
  return text;
}

// The nearest modifier wins, so apply the node's style values from the outermost in.
InheritedStyle styleOf(const Node& node, const InheritedStyle& inherited) {
  InheritedStyle style = inherited;
  // Modifiers are stored innermost first, so walking backwards applies the outermost first and the
  // innermost overwrites it: for Text | font(A) | font(B) the list is [A, B], B is applied first,
  // and A wins.
  for (auto it = node.modifiers.rbegin(); it != node.modifiers.rend(); ++it) {
    std::visit(
        [&style](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, SetFont>) {
            style.font = value.font;
          } else if constexpr (std::is_same_v<T, SetForeground>) {
            style.foreground = value.color;
          } else if constexpr (std::is_same_v<T, SetLineLimit>) {
            style.lineLimit = value.lines;
          } else if constexpr (std::is_same_v<T, SetMinimumScale>) {
            style.minimumScale = value.factor;
          } else if constexpr (std::is_same_v<T, SetTextAlignment>) {
            style.textAlignment = value.alignment;
          } else if constexpr (std::is_same_v<T, SetDisabled>) {
            // A disabled container disables everything inside, whatever they say.
            style.isDisabled = style.isDisabled || value.isDisabled;
          } else if constexpr (std::is_same_v<T, SetButtonStyle>) {
            style.buttonStyle = value.style;
          }
        },
        *it);
  }
  return style;
}

}  // namespace

RenderTree::RenderTree() : RenderTree(View(), Environment{}) {}

RenderTree::RenderTree(View root, Environment environment)
    : root_(std::move(root)), environment_(environment) {
  const Node& node = root_.node();
  // The root's identity has no leading "/" and the root has parent -1.
  add(root_, node.explicitId ? concat({"#", escapedId(*node.explicitId)}) : kindName(node.kind),
      -1);
  // Built last: the identities no longer move once every node is in place.
  byIdentity_.reserve(nodes_.size());
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i) {
    byIdentity_.emplace(nodes_[i].identity, i);
  }
}

int RenderTree::add(const View& view, std::string identity, int parent) {
  const Node& node = view.node();
  const int index = static_cast<int>(nodes_.size());
  // The parent's style is reached by index, not through a reference kept across calls, because the
  // recursive add() calls can reallocate nodes_.
  nodes_.push_back(RenderNode{&node,
                              std::move(identity),
                              parent,
                              styleOf(node, parent < 0 ? InheritedStyle{} : nodes_[parent].style),
                              {},
                              {}});

  // Siblings with the same explicit id are told apart by their order: "#a", "#a~1", ...
  std::unordered_map<std::string_view, int> idCounts;
  // The position counts every child, including those with explicit ids: children [Text, Text #a,
  // Button] get "0.text", "#a", "2.button".
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    const Node& child = node.children[i].node();
    std::string segment;
    if (child.explicitId) {
      segment = concat({"#", escapedId(*child.explicitId)});
      // Counts are per raw id among these siblings: the first "a" gets "#a", the second "#a~1",
      // the third "#a~2".
      if (const int seen = idCounts[*child.explicitId]++; seen > 0) {
        segment += concat({"~", std::to_string(seen)});
      }
    } else {
      segment = concat({std::to_string(i), ".", kindName(child.kind)});
    }
    const int childIndex =
        add(node.children[i], concat({nodes_[index].identity, "/", segment}), index);
    nodes_[index].children.push_back(childIndex);
  }

  // Background views are added after all children, so they follow them in nodes_; k counts every
  // modifier of the node, not just the backgrounds.
  for (std::size_t k = 0; k < node.modifiers.size(); ++k) {
    const auto* background = std::get_if<Background>(&node.modifiers[k]);
    if (background == nullptr) continue;
    const auto* backgroundView = std::get_if<View>(&background->content);
    if (backgroundView == nullptr) continue;
    const std::string segment =
        concat({"bg", std::to_string(k), ".", kindName(backgroundView->node().kind)});
    const int childIndex =
        add(*backgroundView, concat({nodes_[index].identity, "/", segment}), index);
    nodes_[index].backgrounds.emplace_back(k, childIndex);
  }
  return index;
}

const RenderNode* RenderTree::find(std::string_view identity) const {
  const auto it = byIdentity_.find(identity);
  // The pointer points into nodes_ and is null for an unknown identity.
  return it == byIdentity_.end() ? nullptr : &nodes_[it->second];
}

bool RenderTree::isTappable(const RenderNode& node) {
  return node.node->kind == ViewKind::button || static_cast<bool>(node.node->tapAction);
}

std::string RenderTree::label(const RenderNode& node) const {
  std::string texts;
  std::string symbols;
  auto collect = [&](auto& self, const RenderNode& current) -> void {
    const Node& n = *current.node;
    // Only text and symbol nodes add anything; other kinds select the symbol list but write
    // nothing.
    std::string& into = n.kind == ViewKind::text ? texts : symbols;
    if (n.kind == ViewKind::text || n.kind == ViewKind::symbol) {
      if (!into.empty()) into += ' ';
      into += n.text;
    }
    // Only children are visited, so texts inside background views are not part of the label.
    for (int child : current.children) self(self, nodes_[child]);
  };
  collect(collect, node);
  // Texts are preferred: a button holding Symbol "gear" and Text "Settings" is labelled
  // "Settings"; the symbol name is used only when there is no text.
  return texts.empty() ? symbols : texts;
}

std::optional<std::string> RenderTree::findAction(std::string_view label) const {
  for (const RenderNode& candidate : nodes_) {
    const Node& n = *candidate.node;
    const bool isMatch =
        ((n.kind == ViewKind::text || n.kind == ViewKind::symbol) && n.text == label) ||
        (isTappable(candidate) && n.explicitId == label);
    if (!isMatch) continue;
    // The climb starts at the matching node itself, so the first tappable one reached is the
    // innermost; if no ancestor is tappable, the search moves on to later nodes.
    for (const RenderNode* at = &candidate; at != nullptr;
         at = at->parent < 0 ? nullptr : &nodes_[at->parent]) {
      if (isTappable(*at)) return at->identity;
    }
  }
  return std::nullopt;
}

}  // namespace lumeno::ui
