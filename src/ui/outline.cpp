/*
 * Produces the indented text outline of a view tree. write walks the tree depth first and emits
 * one line per view, built by line() from the type name, the parameters() of stacks, spacers,
 * scroll views, fills and shapes, the explicit id, any quoted content, each kept modifier through
 * describe(), and then markers for the behaviours stored on the node. A view's children follow at
 * one more level of indentation, and after them come any views used as backgrounds, prefixed
 * "background: ". ArgumentList gathers the "name: value" pieces and drops unset optional numbers,
 * so only given values appear.
 */
#include "ui/outline.h"

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <variant>

#include "ui/node.h"
#include "ui/text_format.h"

namespace lumeno::ui {
namespace {

// Escaped as a JSON string; bytes that are not UTF-8 show as U+FFFD.
std::string quotedText(std::string_view text) {
  // An indent of -1 gives compact one-line output, and ensure_ascii false keeps valid non-ASCII
  // UTF-8 as it is; the replace handler substitutes bad bytes instead of throwing.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "name: value" items joined by ", ".
class ArgumentList {
 public:
  // An empty name writes the value alone, as a positional argument: add("", "black") then
  // add("radius", "2") gives "black, radius: 2".
  void add(std::string_view name, const std::string& value) {
    if (!text_.empty()) text_ += ", ";
    if (!name.empty()) {
      text_ += name;
      text_ += ": ";
    }
    text_ += value;
  }
  // An unset value adds nothing, so frames, stacks and spacers list only what was given.
  void add(std::string_view name, std::optional<double> value) {
    if (value) add(name, numberText(*value));
  }
  const std::string& text() const { return text_; }
  // An empty list gives "" rather than "()", so a plain spacer reads "Spacer" and not "Spacer()".
  std::string parenthesised() const { return text_.empty() ? "" : concat({"(", text_, ")"}); }

 private:
  std::string text_;
};

std::string describe(const Padding& padding) {
  const EdgeInsets& e = padding.insets;
  // Four equal insets collapse to one number: all 8 gives "padding(8)", and all 0 gives
  // "padding(0)".
  if (e.top == e.leading && e.top == e.bottom && e.top == e.trailing) {
    return concat({"padding(", numberText(e.top), ")"});
  }
  ArgumentList args;
  for (const auto& [name, value] :
       {std::pair{"top", e.top}, std::pair{"leading", e.leading}, std::pair{"bottom", e.bottom},
        std::pair{"trailing", e.trailing}}) {
    // Zero sides are left out: top 4, leading 0, bottom 4, trailing 0 gives "padding(top: 4,
    // bottom: 4)".
    if (value != 0) args.add(name, value);
  }
  return concat({"padding", args.parenthesised()});
}

std::string describe(const Frame& frame) {
  ArgumentList args;
  args.add("width", frame.width);
  args.add("height", frame.height);
  args.add("minWidth", frame.minWidth);
  args.add("maxWidth", frame.maxWidth);
  args.add("minHeight", frame.minHeight);
  args.add("maxHeight", frame.maxHeight);
  if (frame.alignment != Alignment::center) args.add("alignment", name(frame.alignment));
  // Unlike padding, the parentheses are always kept, so a frame with nothing set reads "frame()".
  return concat({"frame(", args.text(), ")"});
}

std::string describe(const Modifier& modifier) {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, Padding> || std::is_same_v<T, Frame>) {
          return describe(value);
        } else if constexpr (std::is_same_v<T, Background>) {
          const auto* color = std::get_if<Color>(&value.content);
          // A view background is written as its own subtree by write(), so its entry on this line
          // only reads "background(view)".
          return concat({"background(", color ? color->describe() : "view", ")"});
        } else if constexpr (std::is_same_v<T, Clip>) {
          return concat({"clip(", value.shape.describe(), ")"});
        } else if constexpr (std::is_same_v<T, Scale>) {
          ArgumentList args;
          // Both arguments are positional; y is written only when it differs from x, so 2 by 2
          // reads "scale(2)" and 2 by 1 reads "scale(2, 1)".
          args.add("", value.x);
          if (value.y != value.x) args.add("", value.y);
          if (value.anchor != Alignment::center) args.add("anchor", name(value.anchor));
          return concat({"scale(", args.text(), ")"});
        } else if constexpr (std::is_same_v<T, Shadow>) {
          ArgumentList args;
          args.add("", value.color.describe());
          args.add("radius", value.radius);
          if (value.x != 0) args.add("x", value.x);
          if (value.y != 0) args.add("y", value.y);
          return concat({"shadow(", args.text(), ")"});
        } else if constexpr (std::is_same_v<T, Opacity>) {
          return concat({"opacity(", numberText(value.value), ")"});
        } else if constexpr (std::is_same_v<T, Offset>) {
          return concat({"offset(x: ", numberText(value.x), ", y: ", numberText(value.y), ")"});
        } else if constexpr (std::is_same_v<T, Animated>) {
          return concat({"animation(", value.animation.describe(), ")"});
        } else if constexpr (std::is_same_v<T, SetFont>) {
          return concat({"font(", value.font.describe(), ")"});
        } else if constexpr (std::is_same_v<T, SetForeground>) {
          return concat({"foreground(", value.color.describe(), ")"});
        } else if constexpr (std::is_same_v<T, SetLineLimit>) {
          // Zero or a negative count reads "none", matching the 0-means-no-limit rule of
          // InheritedStyle.
          return concat(
              {"lineLimit(", value.lines > 0 ? std::to_string(value.lines) : "none", ")"});
        } else if constexpr (std::is_same_v<T, SetMinimumScale>) {
          return concat({"minimumScale(", numberText(value.factor), ")"});
        } else if constexpr (std::is_same_v<T, SetTextAlignment>) {
          return concat({"multilineTextAlignment(", name(value.alignment), ")"});
        } else if constexpr (std::is_same_v<T, SetDisabled>) {
          return value.isDisabled ? "disabled" : "disabled(false)";
        } else if constexpr (std::is_same_v<T, SetButtonStyle>) {
          return concat({"buttonStyle(", value.style.name, ")"});
        } else {
          return "";  // identity and behaviour are kept on the node, not in the list
        }
      },
      modifier);
}

std::string parameters(const Node& node) {
  ArgumentList args;
  switch (node.kind) {
    case ViewKind::hStack:
    case ViewKind::vStack:
    case ViewKind::zStack:
      // The center alignment and the default spacing are left out, so a plain stack reads just
      // "VStack".
      if (node.alignment != Alignment::center) args.add("alignment", name(node.alignment));
      args.add("spacing", node.spacing);
      break;
    case ViewKind::spacer:
      args.add("minLength", node.minLength);
      break;
    case ViewKind::scrollView:
      // The vertical axis is the default and is not written.
      if (node.axis == Axis::horizontal) args.add("", name(node.axis));
      if (!node.showsIndicators) args.add("showsIndicators", std::string("false"));
      if (node.keepsEndInSight) args.add("keepsEndInSight", std::string("true"));
      break;
    case ViewKind::fill:
      args.add("", node.fillColor->describe());
      break;
    case ViewKind::shape:
      args.add("", node.shape.describe());
      break;
    default:
      break;
  }
  return args.parenthesised();
}

std::string line(const Node& node) {
  std::string text = concat({typeName(node.kind), parameters(node)});
  // The id follows the parameters, as in "Button #save".
  if (node.explicitId) text += concat({" #", *node.explicitId});
  switch (node.kind) {
    case ViewKind::text:
    case ViewKind::symbol:
    case ViewKind::image:
      text += concat({" ", quotedText(node.text)});
      break;
    case ViewKind::progressView:
      // A progress view without a caption gets no quoted text.
      if (!node.text.empty()) text += concat({" ", quotedText(node.text)});
      break;
    case ViewKind::textField:
      // The placeholder comes first, then the text the field held when the view was made.
      text += concat({" ", quotedText(node.text), " text: ", quotedText(node.fieldText)});
      if (node.isFocused) text += " focused";
      if (node.fieldMaxLines > 1) text += concat({" lines: ", std::to_string(node.fieldMaxLines)});
      break;
    default:
      break;
  }
  // Resizing is written before the modifiers, whatever order it was applied in.
  if (node.resizing) text += concat({" .resizable(", name(*node.resizing), ")"});
  for (const Modifier& modifier : node.modifiers) text += concat({" .", describe(modifier)});
  // Behaviours are written as bare markers after every modifier, in a fixed order rather than the
  // order applied.
  if (node.tapAction) text += " .onTap";
  if (node.exitAction) text += " .onExitCommand";
  if (node.hold.down) text += " .onHold";
  // One marker per action, so two onAppear actions show as " .onAppear .onAppear".
  for (std::size_t i = 0; i < node.appearActions.size(); ++i) text += " .onAppear";
  for (std::size_t i = 0; i < node.disappearActions.size(); ++i) text += " .onDisappear";
  for (const OnReceive& receiver : node.receivers) {
    text += concat({" .onReceive(", quotedText(receiver.name), ")"});
  }
  return text;
}

void write(const View& view, int depth, std::string_view prefix, std::string& out) {
  const Node& node = view.node();
  // Two spaces per level of depth; the prefix goes after the indentation.
  out.append(static_cast<std::size_t>(depth) * 2, ' ');
  out += prefix;
  out += line(node);
  out += '\n';
  // All children are written before any background views, each one level deeper.
  for (const View& child : node.children) write(child, depth + 1, "", out);
  for (const Modifier& modifier : node.modifiers) {
    const auto* background = std::get_if<Background>(&modifier);
    if (background == nullptr) continue;
    // Colour backgrounds are already on the node's line; only backgrounds holding a view get lines
    // of their own, in modifier order.
    if (const auto* backgroundView = std::get_if<View>(&background->content)) {
      write(*backgroundView, depth + 1, "background: ", out);
    }
  }
}

}  // namespace

// The root is at depth 0, and every line, the last included, ends with a newline.
std::string outline(const View& root) {
  std::string out;
  write(root, 0, "", out);
  return out;
}

}  // namespace lumeno::ui
