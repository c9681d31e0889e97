/*
 * Builds View values, one function per view kind. make fills kind, text and children of a fresh
 * Node, and each public function then edits that node to set its kind's own fields. The View was
 * just made and no other view shares it, so edit changes it in place. The text field variants read
 * their bindings once, so the node holds a snapshot of text and focus next to the bindings that
 * input writes through.
 */
#include "ui/views.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/unicode_text.h"
#include "ui/node.h"

namespace lumeno::ui {
namespace {

// Depending on kind, text holds a label, a symbol name, an image name, a caption or a placeholder.
View make(ViewKind kind, std::string text = {}, std::vector<View> children = {}) {
  Node node;
  node.kind = kind;
  node.text = std::move(text);
  node.children = std::move(children);
  return View(std::move(node));
}

View stack(ViewKind kind, std::vector<View> children, Alignment alignment,
           std::optional<double> spacing) {
  View view = make(kind, {}, std::move(children));
  Node& node = view.edit();
  node.alignment = alignment;
  // Negative spacing overlaps the items, which is allowed; NaN or infinite spacing is not.
  if (spacing && std::isfinite(*spacing)) node.spacing = spacing;
  return view;
}

}  // namespace

View EmptyView() {
  // A default View, which is drawn as nothing.
  return View();
}

View HStack(std::vector<View> children, StackOptions options) {
  return stack(ViewKind::hStack, std::move(children), options.alignment, options.spacing);
}

View VStack(std::vector<View> children, StackOptions options) {
  return stack(ViewKind::vStack, std::move(children), options.alignment, options.spacing);
}

View ZStack(std::vector<View> children, Alignment alignment) {
  // A ZStack overlays its children, so it takes no spacing.
  return stack(ViewKind::zStack, std::move(children), alignment, std::nullopt);
}

View Text(std::string text) {
  return make(ViewKind::text, std::move(text));
}

View TextWithInsertionPoint(std::string text, std::size_t insertionPoint) {
  View view = make(ViewKind::text, std::move(text));
  Node& node = view.edit();
  // The insertion point is clamped to the byte length: for text "abc" an insertionPoint of 10
  // becomes 3.
  node.insertionPoint = std::min(insertionPoint, node.text.size());
  return view;
}

View Symbol(std::string systemName) {
  return make(ViewKind::symbol, std::move(systemName));
}

View Image(std::string name) {
  return make(ViewKind::image, std::move(name));
}

View Spacer(std::optional<double> minLength) {
  View view = make(ViewKind::spacer);
  // A negative minLength is dropped, while 0 is kept.
  if (minLength && *minLength >= 0) view.edit().minLength = minLength;
  return view;
}

View Divider() {
  return make(ViewKind::divider);
}

View Fill(Color color) {
  View view = make(ViewKind::fill);
  view.edit().fillColor = color;
  return view;
}

View ShapeView(Shape shape) {
  View view = make(ViewKind::shape);
  view.edit().shape = shape;
  return view;
}

View Button(View label, Action action) {
  View view = make(ViewKind::button, {}, {std::move(label)});
  view.edit().action = std::move(action);
  return view;
}

View Button(std::string title, Action action) {
  return Button(Text(std::move(title)), std::move(action));
}

View ScrollView(View content, ScrollOptions options) {
  View view = make(ViewKind::scrollView, {}, {std::move(content)});
  Node& node = view.edit();
  node.axis = options.axis;
  node.showsIndicators = options.showsIndicators;
  node.keepsEndInSight = options.keepsEndInSight;
  return view;
}

View ProgressView(std::string caption) {
  return make(ViewKind::progressView, std::move(caption));
}

View TextField(std::string placeholder, Binding<std::string> text, Binding<bool> focus) {
  View view = make(ViewKind::textField, std::move(placeholder));
  Node& node = view.edit();
  // The values are read once here; an empty getter leaves the field at the Node default.
  if (text.get) node.fieldText = text.get();
  if (focus.get) node.isFocused = focus.get();
  node.textBinding = std::move(text);
  node.focusBinding = std::move(focus);
  return view;
}

View MultilineTextField(std::string placeholder, Binding<std::string> text, Binding<bool> focus,
                        int maxLines) {
  View view = TextField(std::move(placeholder), std::move(text), std::move(focus));
  // Values below 2 are raised to 2, so maxLines 0 or 1 gives 2.
  view.edit().fieldMaxLines = std::max(2, maxLines);
  return view;
}

View SecureField(std::string placeholder, Binding<std::string> text, Binding<bool> focus) {
  View view = TextField(std::move(placeholder), std::move(text), std::move(focus));
  Node& node = view.edit();
  std::string bullets;
  // One bullet is added per grapheme of the text that was read, so a character of several bytes
  // shows as one bullet. The bound text itself is still what textBinding writes.
  for (std::size_t i = platform::graphemeCount(node.fieldText); i > 0; --i) bullets += "\u2022";
  node.fieldText = std::move(bullets);
  return view;
}

}  // namespace lumeno::ui
