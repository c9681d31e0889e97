#pragma once
// Modifiers change a view: `view | padding(8) | background(Color::purple())`.
//
// Three families, as on the platform:
// - decorations (padding, frame, background, clip, scale, shadow, opacity, offset, animation)
//   wrap the view in the order they are applied, so `padding` before `background` is not the same
//   as after it;
// - style values (font, foreground, lineLimit, minimumScale, multilineTextAlignment, disabled,
//   buttonStyle) pass down to every view inside; the one nearest a view wins;
// - identity and behaviour (id, resizable, onAppear, onDisappear, onReceive, onTap, onHold) belong
//   to the view itself.
// Nonsense numbers (NaN, negative sizes, opacities outside [0, 1]) are clamped to the nearest
// meaningful value instead of reaching a renderer.

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "ui/animation.h"
#include "ui/button_style.h"
#include "ui/color.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/shape.h"
#include "ui/view.h"

namespace lumeno::ui {

using Action = std::function<void()>;

struct Padding {
  EdgeInsets insets;
};

// Unset bounds leave the size to the content. Only the maxima may be kInfinity.
struct Frame {
  std::optional<double> width = std::nullopt;
  std::optional<double> height = std::nullopt;
  std::optional<double> minWidth = std::nullopt;
  std::optional<double> maxWidth = std::nullopt;
  std::optional<double> minHeight = std::nullopt;
  std::optional<double> maxHeight = std::nullopt;
  Alignment alignment = Alignment::center;

  friend bool operator==(const Frame&, const Frame&) = default;
};

struct Background {
  std::variant<Color, View> content;
};

struct Clip {
  Shape shape;
};

struct Scale {
  double x = 1;
  double y = 1;
  Alignment anchor = Alignment::center;
};

// The platform's default shadow is black at a third of full opacity.
struct Shadow {
  Color color = Color::black().opacity(0.33);
  double radius = 0;  // blur radius, points
  double x = 0;       // offset, points
  double y = 0;
};

struct Opacity {
  double value = 1;
};

struct Offset {
  double x = 0;
  double y = 0;
};

// Changes inside the view animate with this, whatever the change.
struct Animated {
  Animation animation;
};

struct SetFont {
  Font font;
};
struct SetForeground {
  Color color;
};
struct SetLineLimit {
  int lines = 0;  // 0: no limit
};
struct SetMinimumScale {
  double factor = 1;  // (0, 1]: how far text may shrink to fit
};
struct SetTextAlignment {
  TextAlignment alignment = TextAlignment::leading;
};
struct SetDisabled {
  bool isDisabled = true;
};
struct SetButtonStyle {
  ButtonStyle style;
};

struct Identify {
  std::string id;
};
struct Resizable {
  ContentMode mode = ContentMode::fit;
};
struct OnAppear {
  Action action;
};
struct OnDisappear {
  Action action;
};
struct OnReceive {
  std::string name;  // a notification of platform::NotificationCenter
  Action action;
};
struct OnTap {
  Action action;
};
struct OnHold {
  Action down;
  Action up;
};
struct OnExitCommand {
  Action action;
};
struct AccessibilityLabel {
  std::string text;
};
struct AccessibilitySelected {
  bool isSelected = false;
};
// How a screen reader hears a notice: `status` when it is next idle, `alert` at once (a failure).
enum class NoticeKind { status, alert };
struct AccessibilityNotice {
  NoticeKind kind = NoticeKind::status;
};

using Modifier = std::variant<Padding, Frame, Background, Clip, Scale, Shadow, Opacity, Offset,
                              Animated, SetFont, SetForeground, SetLineLimit, SetMinimumScale,
                              SetTextAlignment, SetDisabled, SetButtonStyle, Identify, Resizable,
                              OnAppear, OnDisappear, OnReceive, OnTap, OnHold, OnExitCommand,
                              AccessibilityLabel, AccessibilitySelected, AccessibilityNotice>;

// Whether `modifier` is a style value that passes down to the views inside.
bool isStyleValue(const Modifier& modifier);

Modifier padding(double amount = kDefaultPadding);
Modifier padding(Edges edges, double amount = kDefaultPadding);
Modifier padding(EdgeInsets insets);
Modifier frame(Frame bounds);
Modifier frame(double width, double height);
Modifier background(Color color);
Modifier background(View view);
Modifier clip(Shape shape);
// scaleEffect: drawn scaled about `anchor`; layout keeps the unscaled size.
Modifier scale(double factor, Alignment anchor = Alignment::center);
Modifier scale(double x, double y, Alignment anchor = Alignment::center);
Modifier shadow(Shadow shadow);
Modifier opacity(double value);
Modifier offset(double x, double y);
Modifier animation(Animation animation = Animation::standard());

Modifier font(Font font);
Modifier foreground(Color color);
// 0 or less: as many lines as the text needs.
Modifier lineLimit(int lines);
Modifier minimumScale(double factor);
Modifier multilineTextAlignment(TextAlignment alignment);
Modifier disabled(bool isDisabled = true);
Modifier buttonStyle(ButtonStyle style);

// Names the view among its siblings, so it keeps its identity when they move or change.
Modifier id(std::string id);
// Lets a symbol or image grow or shrink to its frame.
Modifier resizable(ContentMode mode = ContentMode::fit);
// Runs after the first frame that holds the view.
Modifier onAppear(Action action);
// Runs after the first frame that no longer holds the view.
Modifier onDisappear(Action action);
// Runs for every `name` notification while the view is on screen.
Modifier onReceive(std::string name, Action action);
// Makes the view react to a single tap, like a button without a press style.
Modifier onTap(Action action);
// Makes a tappable view holdable, as a key that repeats while a finger stays on it: `down` runs
// when the finger goes down (and again while it stays, as the holder confirms it), `up` when it
// lifts. A holdable view's tap is still its own action; the frame marks it "holdable".
Modifier onHold(Action down, Action up);
// Runs when the user asks to leave what the view shows (Escape on a computer's keyboard): the
// innermost such view on screen gets it, and nothing happens when none is.
Modifier onExitCommand(Action action);
// What a screen reader calls the view instead of what it shows: a symbol-only button that acts on
// one row of several says which ("Copy: See you at eight").
Modifier accessibilityLabel(std::string text);
// Tells a screen reader whether a button is the chosen one of a set drawn as buttons (a picked
// suggestion or tone), which its colour alone shows only to the eye. A view without it has no
// such state.
Modifier accessibilitySelected(bool isSelected);
// Marks a view as the page's notice ("Saved.", "Not saved: …"): a screen reader reads its text
// out whenever it changes, without the focus going there. Give it a lasting identity so that a
// redraw with the same text is not read out again.
Modifier accessibilityNotice(NoticeKind kind);

View operator|(View view, Modifier modifier);

}  // namespace lumeno::ui
