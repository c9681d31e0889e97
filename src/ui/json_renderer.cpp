/*
 * Walks a RenderTree from its first node and builds the nlohmann::json document the browser draws.
 * Renderer::node writes each node's kind-specific fields and resolves fonts and colours from the
 * inherited style for the tree's appearance. It leaves style values out of the modifier list and
 * recurses into children and background views through indices into tree_.nodes(). All user text
 * passes through utf8 so the result always serialises, and frameJson wraps the root with the frame
 * number, appearance and animation.
 */
#include "ui/json_renderer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/unicode_text.h"
#include "ui/node.h"

namespace lumeno::ui {
namespace {

using nlohmann::json;

bool isAscii(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// Copies runs of valid bytes whole: a field may hold a megabyte of text, rendered on every key.
std::string utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  std::size_t i = 0;
  // ASCII bytes and valid sequences only advance i. Text is copied only when a bad byte is met and
  // once at the end, so "a\xFFb" becomes "a", U+FFFD, "b", and valid text is copied in a single
  // append.
  while (i < text.size()) {
    if (isAscii(text[i])) {
      ++i;
    } else if (const std::size_t length = platform::utf8SequenceLength(text.substr(i));
               length > 0) {
      i += length;
    } else {
      out.append(text.substr(copied, i - copied));
      out += "\xEF\xBF\xBD";  // U+FFFD for one bad byte
      copied = ++i;
    }
  }
  out.append(text.substr(copied));
  return out;
}

// Code points of the first `bytes` bytes of `text` as the page gets them (a bad byte is one).
std::size_t codePointCount(std::string_view text, std::size_t bytes) {
  // substr clamps, so a byte count past the end counts the whole text.
  const std::string_view counted = text.substr(0, bytes);
  std::size_t count = 0;
  for (std::size_t i = 0; i < counted.size(); ++count) {
    // A zero sequence length means a bad byte, which still advances one byte and counts as one
    // code point.
    i += isAscii(counted[i])
             ? 1
             : std::max<std::size_t>(platform::utf8SequenceLength(counted.substr(i)), 1);
  }
  return count;
}

json number(double value) {
  // JSON has no infinity, so either infinite sign becomes the string "infinity".
  return std::isinf(value) ? json("infinity") : json(value);
}

json fontJson(const Font& font) {
  return {{"size", font.size}, {"weight", name(font.weight)}, {"design", name(font.design)}};
}

class Renderer {
 public:
  explicit Renderer(const RenderTree& tree) : tree_(tree) {}

  json node(const RenderNode& rendered) const {
    const Node& n = *rendered.node;
    const InheritedStyle& style = rendered.style;
    // Every node carries its kind and identity. Kind-specific fields follow, and the style-derived
    // ones come from the resolved `style`, not from the node.
    json out = {{"kind", kindName(n.kind)}, {"id", utf8(rendered.identity)}};
    switch (n.kind) {
      case ViewKind::hStack:
      case ViewKind::vStack:
      case ViewKind::zStack:
        out["alignment"] = name(n.alignment);
        // Unset spacing is written as kDefaultSpacing so the browser needs no default of its own.
        // A zStack gets no spacing field.
        if (n.kind != ViewKind::zStack) out["spacing"] = n.spacing.value_or(kDefaultSpacing);
        break;
      case ViewKind::text:
        out["text"] = utf8(n.text);
        textStyle(out, style);
        // A line limit of 0 or less means no limit and is sent as null.
        out["lineLimit"] = style.lineLimit > 0 ? json(style.lineLimit) : json(nullptr);
        out["minimumScale"] = style.minimumScale;
        out["textAlignment"] = name(style.textAlignment);
        // insertionPoint is a byte offset, but the page counts code points. So for "h\xC3\xA9x",
        // byte 3 becomes code point 2.
        if (n.insertionPoint) out["insertionPoint"] = codePointCount(n.text, *n.insertionPoint);
        break;
      case ViewKind::symbol:
      case ViewKind::image:
        out["name"] = utf8(n.text);
        if (n.kind == ViewKind::symbol) textStyle(out, style);
        out["resizable"] = n.resizing ? json(name(*n.resizing)) : json(nullptr);
        break;
      case ViewKind::spacer:
        out["minLength"] = n.minLength.value_or(kDefaultSpacing);
        break;
      case ViewKind::fill:
        out["color"] = color(*n.fillColor);
        break;
      case ViewKind::shape:
        out["shape"] = shape(n.shape);
        out["color"] = color(style.foreground);
        break;
      case ViewKind::button:
        out["buttonStyle"] = buttonStyle(style.buttonStyle);
        break;
      case ViewKind::scrollView:
        out["axis"] = name(n.axis);
        out["showsIndicators"] = n.showsIndicators;
        if (n.keepsEndInSight) out["keepsEndInSight"] = true;
        break;
      case ViewKind::textField:
        // A text field's "field" key is its identity, which the browser sends back with edits.
        out["field"] = out["id"];
        out["placeholder"] = utf8(n.text);
        out["text"] = utf8(n.fieldText);
        out["isFocused"] = n.isFocused;
        if (n.fieldMaxLines > 1) out["maxLines"] = n.fieldMaxLines;
        textStyle(out, style);
        break;
      case ViewKind::progressView:
        if (!n.text.empty()) out["caption"] = utf8(n.text);
        break;
      case ViewKind::empty:
      case ViewKind::divider:
        break;
    }
    // Only tappable views get an "action" key, and "holdable" is added only alongside it, so a
    // hold on a view that is not tappable is not reported.
    if (RenderTree::isTappable(rendered)) {
      out["action"] = out["id"];
      if (n.hold.down) out["holdable"] = true;
    }
    if (style.isDisabled) out["disabled"] = true;
    if (!n.accessibilityLabel.empty()) out["label"] = utf8(n.accessibilityLabel);
    if (n.accessibilitySelected) out["selected"] = *n.accessibilitySelected;
    if (n.notice) out["notice"] = *n.notice == NoticeKind::alert ? "alert" : "status";

    // Style values are skipped because their effect already sits in the font and colour fields. k
    // still counts every modifier, so it matches the positions stored in rendered.backgrounds.
    json modifiers = json::array();
    for (std::size_t k = 0; k < n.modifiers.size(); ++k) {
      if (isStyleValue(n.modifiers[k])) continue;
      modifiers.push_back(modifier(n.modifiers[k], backgroundView(rendered, k)));
    }
    out["modifiers"] = std::move(modifiers);
    json children = json::array();
    // Children are indices into the tree's flat node list and are rendered recursively in order.
    for (int child : rendered.children) children.push_back(node(tree_.nodes()[child]));
    out["children"] = std::move(children);
    return out;
  }

 private:
  std::string color(const Color& c) const {
    return c.resolve(tree_.environment().appearance).hex();
  }

  void textStyle(json& out, const InheritedStyle& style) const {
    out["font"] = fontJson(style.font);
    out["color"] = color(style.foreground);
  }

  static json shape(const Shape& s) {
    json out = {{"shape", s.kindName()}};
    if (s.kind == Shape::Kind::roundedRectangle) {
      out["radius"] = s.cornerRadius;
      out["style"] = name(s.cornerStyle);
    }
    return out;
  }

  static json buttonStyle(const ButtonStyle& style) {
    return {{"name", utf8(style.name)},
            {"pressedScale", style.pressedScale},
            {"animation", style.animation ? toJson(*style.animation) : json(nullptr)}};
  }

  const RenderNode* backgroundView(const RenderNode& rendered, std::size_t k) const {
    // A linear search over (modifier position, node index) pairs, where the first pair at position
    // k wins.
    for (const auto& [position, index] : rendered.backgrounds) {
      if (position == k) return &tree_.nodes()[index];
    }
    // A null result means the background at k is drawn from its colour.
    return nullptr;
  }

  json modifier(const Modifier& m, const RenderNode* background) const {
    return std::visit(
        [&](const auto& value) -> json {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, Padding>) {
            const EdgeInsets& e = value.insets;
            return {{"type", "padding"},
                    {"top", e.top},
                    {"leading", e.leading},
                    {"bottom", e.bottom},
                    {"trailing", e.trailing}};
          } else if constexpr (std::is_same_v<T, Frame>) {
            json out = {{"type", "frame"}, {"alignment", name(value.alignment)}};
            // References to the optionals avoid copies. Only the bounds that are set are written,
            // and infinite maxima go through number().
            const std::pair<const char*, const std::optional<double>&> bounds[] = {
                {"width", value.width},         {"height", value.height},
                {"minWidth", value.minWidth},   {"maxWidth", value.maxWidth},
                {"minHeight", value.minHeight}, {"maxHeight", value.maxHeight}};
            for (const auto& [key, bound] : bounds) {
              if (bound) out[key] = number(*bound);
            }
            return out;
          } else if constexpr (std::is_same_v<T, Background>) {
            if (background != nullptr) return {{"type", "background"}, {"view", node(*background)}};
            // With no rendered view the content must hold a Color. A View without an entry in
            // rendered.backgrounds makes std::get throw std::bad_variant_access.
            return {{"type", "background"}, {"color", color(std::get<Color>(value.content))}};
          } else if constexpr (std::is_same_v<T, Clip>) {
            json out = shape(value.shape);
            out["type"] = "clip";
            return out;
          } else if constexpr (std::is_same_v<T, Scale>) {
            return {
                {"type", "scale"}, {"x", value.x}, {"y", value.y}, {"anchor", name(value.anchor)}};
          } else if constexpr (std::is_same_v<T, Shadow>) {
            return {{"type", "shadow"},
                    {"color", color(value.color)},
                    {"radius", value.radius},
                    {"x", value.x},
                    {"y", value.y}};
          } else if constexpr (std::is_same_v<T, Opacity>) {
            return {{"type", "opacity"}, {"value", value.value}};
          } else if constexpr (std::is_same_v<T, Offset>) {
            return {{"type", "offset"}, {"x", value.x}, {"y", value.y}};
          } else if constexpr (std::is_same_v<T, Animated>) {
            return {{"type", "animation"}, {"animation", toJson(value.animation)}};
          } else {
            return nullptr;  // style values and behaviour never reach this list
          }
        },
        m);
  }

  const RenderTree& tree_;
};

}  // namespace

nlohmann::json toJson(const RenderTree& tree) {
  // The first node is the root, so the tree must hold at least one node.
  return Renderer(tree).node(tree.nodes().front());
}

nlohmann::json toJson(const Animation& animation) {
  json out = {{"curve", animation.curveName()}};
  // A spring is described by response, damping and blend, and every other curve by its duration
  // alone.
  if (animation.curve == Animation::Curve::spring) {
    out["response"] = animation.response;
    out["dampingFraction"] = animation.dampingFraction;
    out["blendDuration"] = animation.blendDuration;
  } else {
    out["duration"] = animation.duration;
  }
  return out;
}

nlohmann::json frameJson(const RenderTree& tree, std::uint64_t number,
                         const std::optional<Animation>& animation) {
  return {{"frame", number},
          {"appearance", name(tree.environment().appearance)},
          {"animation", animation ? toJson(*animation) : json(nullptr)},
          {"root", toJson(tree)}};
}

}  // namespace lumeno::ui
