#pragma once
// The view kinds, made by free functions named as on the platform.

#include <optional>
#include <string>
#include <vector>

#include "ui/binding.h"
#include "ui/color.h"
#include "ui/geometry.h"
#include "ui/modifier.h"
#include "ui/shape.h"
#include "ui/view.h"

namespace lumeno::ui {

struct StackOptions {
  Alignment alignment = Alignment::center;
  std::optional<double> spacing = std::nullopt;  // points between items; none: kDefaultSpacing
};

struct ScrollOptions {
  Axis axis = Axis::vertical;
  bool showsIndicators = true;
  // The content's end stays in sight while the view shrinks or its content grows, unless the
  // user scrolled away from it: a conversation, whose newest message is at its end.
  bool keepsEndInSight = false;
};

View EmptyView();
View HStack(std::vector<View> children, StackOptions options = {});
View VStack(std::vector<View> children, StackOptions options = {});
// Children drawn on top of each other, the last one frontmost.
View ZStack(std::vector<View> children, Alignment alignment = Alignment::center);
View Text(std::string text);
// A text that shows an insertion point before the byte `insertionPoint` (clamped to its end), as
// an editable text with focus does.
View TextWithInsertionPoint(std::string text, std::size_t insertionPoint);
// A system symbol by name ("gearshape"), sized by the font like text.
View Symbol(std::string systemName);
View Image(std::string name);
// Flexible space along its stack's axis, at least `minLength` points.
View Spacer(std::optional<double> minLength = std::nullopt);
View Divider();
// A colour that fills all the room it is given.
View Fill(Color color);
// A shape filled with the foreground colour.
View ShapeView(Shape shape);
View Button(View label, Action action);
View Button(std::string title, Action action);
View ScrollView(View content, ScrollOptions options = {});
// An indeterminate spinner.
// A spinner with a short caption on what is being waited for ("Writing…"); none: no caption.
View ProgressView(std::string caption = {});
// Edits `text`; `focus`, when bound, says whether the field takes the key presses.
View TextField(std::string placeholder, Binding<std::string> text, Binding<bool> focus = {});
// A field for text of several lines (a conversation typed line by line): a line break typed goes
// into the text, and the field grows from one line up to `maxLines` (at least 2) before it
// scrolls.
View MultilineTextField(std::string placeholder, Binding<std::string> text, Binding<bool> focus,
                        int maxLines);
// A text field for a secret: edits `text` like TextField, but shows one bullet per character, so
// the secret is never part of a frame.
View SecureField(std::string placeholder, Binding<std::string> text, Binding<bool> focus = {});

}  // namespace lumeno::ui
