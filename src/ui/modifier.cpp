/*
 * Builds the Modifier variants that views are piped through, correcting every number on the way in
 * so renderers never see NaN, meaningless infinities or out-of-range values. Decorations and style
 * values get clamped copies of their arguments. Identity, behaviour and accessibility modifiers
 * only wrap what they are given. isStyleValue names the family that the JSON renderer leaves out
 * of a node's modifier list.
 */
#include "ui/modifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumeno::ui {
namespace {

double finiteOr(double value, double fallback) {
  return std::isfinite(value) ? value : fallback;
}

// A fixed size or a minimum: finite and not negative, or unset.
std::optional<double> size(std::optional<double> value) {
  // An infinite fixed size or minimum is dropped, not kept, and -5 becomes 0.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return std::max(*value, 0.0);
}

// A maximum may also be kInfinity.
std::optional<double> maximum(std::optional<double> value) {
  // Unlike size, +infinity survives as kInfinity. NaN is dropped, and -infinity clamps to 0.
  if (!value || std::isnan(*value)) return std::nullopt;
  return std::max(*value, 0.0);
}

}  // namespace

bool isStyleValue(const Modifier& modifier) {
  // This set must list exactly the style values, since any type listed here is left out of the
  // rendered modifier list.
  return std::holds_alternative<SetFont>(modifier) ||
         std::holds_alternative<SetForeground>(modifier) ||
         std::holds_alternative<SetLineLimit>(modifier) ||
         std::holds_alternative<SetMinimumScale>(modifier) ||
         std::holds_alternative<SetTextAlignment>(modifier) ||
         std::holds_alternative<SetDisabled>(modifier) ||
         std::holds_alternative<SetButtonStyle>(modifier);
}

Modifier padding(double amount) {
  return padding(Edges::all, amount);
}

Modifier padding(Edges edges, double amount) {
  // A NaN or infinite amount pads by 0. padding(Edges::horizontal, 10) gives top 0, leading 10,
  // bottom 0 and trailing 10.
  const double value = finiteOr(amount, 0);
  return Padding{
      {contains(edges, Edges::top) ? value : 0, contains(edges, Edges::leading) ? value : 0,
       contains(edges, Edges::bottom) ? value : 0, contains(edges, Edges::trailing) ? value : 0}};
}

// Negative padding is allowed: it pulls the neighbours in.
Modifier padding(EdgeInsets insets) {
  return Padding{{finiteOr(insets.top, 0), finiteOr(insets.leading, 0), finiteOr(insets.bottom, 0),
                  finiteOr(insets.trailing, 0)}};
}

Modifier frame(Frame bounds) {
  // Each bound is corrected on its own, and a minimum is not checked against its maximum.
  return Frame{size(bounds.width),       size(bounds.height),    size(bounds.minWidth),
               maximum(bounds.maxWidth), size(bounds.minHeight), maximum(bounds.maxHeight),
               bounds.alignment};
}

Modifier frame(double width, double height) {
  return frame({.width = width, .height = height});
}

Modifier background(Color color) {
  return Background{color};
}

Modifier background(View view) {
  return Background{std::move(view)};
}

Modifier clip(Shape shape) {
  return Clip{shape};
}

Modifier scale(double factor, Alignment anchor) {
  return scale(factor, factor, anchor);
}

Modifier scale(double x, double y, Alignment anchor) {
  return Scale{finiteOr(x, 1), finiteOr(y, 1), anchor};
}

Modifier shadow(Shadow shadow) {
  // A negative or non-finite radius becomes 0, while the offsets may stay negative.
  shadow.radius = std::max(finiteOr(shadow.radius, 0), 0.0);
  shadow.x = finiteOr(shadow.x, 0);
  shadow.y = finiteOr(shadow.y, 0);
  return shadow;
}

Modifier opacity(double value) {
  // NaN or infinity means fully opaque, and the rest clamps, so 1.5 gives 1.
  return Opacity{std::clamp(finiteOr(value, 1), 0.0, 1.0)};
}

Modifier offset(double x, double y) {
  return Offset{finiteOr(x, 0), finiteOr(y, 0)};
}

Modifier animation(Animation animation) {
  return Animated{animation};
}

Modifier font(Font font) {
  // The fallback is the body size, 17 points.
  if (!std::isfinite(font.size) || font.size <= 0) font.size = Font::body().size;
  return SetFont{font};
}

Modifier foreground(Color color) {
  return SetForeground{color};
}

Modifier lineLimit(int lines) {
  // Any negative count becomes 0, which means no limit.
  return SetLineLimit{std::max(lines, 0)};
}

Modifier minimumScale(double factor) {
  const bool isUsable = std::isfinite(factor) && factor > 0;
  // Only (0, 1] is kept: 0.5 stays, 2 becomes 1, and 0, negatives or NaN become 1, which means no
  // shrinking.
  return SetMinimumScale{isUsable ? std::min(factor, 1.0) : 1.0};
}

Modifier multilineTextAlignment(TextAlignment alignment) {
  return SetTextAlignment{alignment};
}

Modifier disabled(bool isDisabled) {
  return SetDisabled{isDisabled};
}

Modifier buttonStyle(ButtonStyle style) {
  return SetButtonStyle{std::move(style)};
}

Modifier id(std::string id) {
  return Identify{std::move(id)};
}

Modifier resizable(ContentMode mode) {
  return Resizable{mode};
}

Modifier onAppear(Action action) {
  return OnAppear{std::move(action)};
}

Modifier onDisappear(Action action) {
  return OnDisappear{std::move(action)};
}

Modifier onReceive(std::string name, Action action) {
  return OnReceive{std::move(name), std::move(action)};
}

Modifier onTap(Action action) {
  return OnTap{std::move(action)};
}

Modifier onHold(Action down, Action up) {
  return OnHold{std::move(down), std::move(up)};
}

Modifier onExitCommand(Action action) {
  return OnExitCommand{std::move(action)};
}

Modifier accessibilityLabel(std::string text) {
  return AccessibilityLabel{std::move(text)};
}

Modifier accessibilitySelected(bool isSelected) {
  return AccessibilitySelected{isSelected};
}

Modifier accessibilityNotice(NoticeKind kind) {
  return AccessibilityNotice{kind};
}

}  // namespace lumeno::ui
