#pragma once
// What a view holds: its kind, its content, its children and its modifiers. Renderers read it;
// only the functions of views.h and modifier.h write it.

#include <optional>
#include <string>
#include <vector>

#include "ui/binding.h"
#include "ui/modifier.h"

namespace lumeno::ui {

enum class ViewKind {
  empty,
  hStack,
  vStack,
  zStack,
  text,
  symbol,
  image,
  spacer,
  divider,
  fill,
  shape,
  button,
  scrollView,
  progressView,
  textField,
};

// The type name in lower case ("hstack", "scrollview"; "empty" for EmptyView), as in
// identities and JSON.
const char* kindName(ViewKind kind);
// "HStack", "Text"... as in outlines.
const char* typeName(ViewKind kind);

struct Node {
  ViewKind kind = ViewKind::empty;
  // Stack items, the content of a scroll view, the label of a button.
  std::vector<View> children;

  // Text: the string. Symbol: the system symbol name. Image: the image name.
  // TextField: the placeholder. ProgressView: its caption.
  std::string text;
  // Text: where an insertion point is drawn, as a byte offset into `text`; none: not drawn.
  std::optional<std::size_t> insertionPoint;

  // Stacks. HStacks use the vertical part of the alignment, VStacks the horizontal part.
  Alignment alignment = Alignment::center;
  std::optional<double> spacing;  // none: kDefaultSpacing
  // ScrollView.
  Axis axis = Axis::vertical;
  bool showsIndicators = true;
  bool keepsEndInSight = false;
  // Spacer: the least length it takes along its stack; none: kDefaultSpacing.
  std::optional<double> minLength;
  // Fill.
  std::optional<Color> fillColor;
  // Shape, filled with the foreground colour.
  Shape shape;
  // Symbol and Image: none keeps the artwork's own size.
  std::optional<ContentMode> resizing;
  // TextField: the text when the view was made, and the state it edits.
  std::string fieldText;
  Binding<std::string> textBinding;
  Binding<bool> focusBinding;
  bool isFocused = false;
  int fieldMaxLines = 1;  // 1: one line; more: line breaks go in and it grows to that many
  // Button.
  Action action;

  // Decorations and style values, in the order applied (innermost first).
  std::vector<Modifier> modifiers;
  std::optional<std::string> explicitId;
  std::vector<Action> appearActions;
  std::vector<Action> disappearActions;
  std::vector<OnReceive> receivers;
  Action tapAction;
  OnHold hold;  // none unless held down ("down" unset)
  Action exitAction;
  std::string accessibilityLabel;             // empty: named by what it shows
  std::optional<bool> accessibilitySelected;  // none: not one of a set to choose from
  std::optional<NoticeKind> notice;           // none: not read out when it changes
};

}  // namespace lumeno::ui
