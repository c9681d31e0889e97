/*
 * Checks outline(), which prints a view tree as text with one line per view, indented two spaces
 * per level. Each line gives the kind, its quoted string or non-default parameters, and an #id
 * when one is set. Then comes each modifier in the order applied, prefixed with a dot.
 * featureButton builds the labelled card used in the first test.
 */
#include "ui/outline.h"

#include <gtest/gtest.h>

#include "ui/node.h"
#include "ui/views.h"

namespace lumeno::ui {
namespace {

// The style given to the settings button. The outline prints only its name.
const ButtonStyle kPressStyle{"press", 0.9, Animation::spring(0.5, 1.0, 0)};

// A stack of a white symbol and a white title on a coloured rounded card, scaled by 1.2 and
// tappable.
View featureButton(const char* symbol, const char* title, Color color) {
  return HStack({Symbol(symbol) | font(Font::system(14)) | foreground(Color::white()),
                 Text(title) | font(Font::system(14, FontWeight::bold)) |
                     foreground(Color::white())}) |
         padding(8) | background(color) |
         clip(Shape::roundedRectangle(10, CornerStyle::continuous)) | scale(1.2) | onTap([] {});
}

TEST(OutlineTest, RowOfButtons) {
  const View row = HStack({
      Spacer() | frame({.width = 17}),
      featureButton("quote.bubble.fill", "Openers", Color::purple()),
      Spacer(),
      Button(Symbol("gearshape") | font(Font::system(18)) | foreground(Color::white()) |
                 frame(32, 32) | background(Color::gray()) |
                 clip(Shape::roundedRectangle(8, CornerStyle::continuous)) | padding(4),
             [] {}) |
          buttonStyle(kPressStyle) | id("settings"),
  });
  // A Button prints its id before its modifiers and its label as a child line, and onTap prints
  // with no arguments.
  EXPECT_EQ(outline(row),
            "HStack\n"
            "  Spacer .frame(width: 17)\n"
            "  HStack .padding(8) .background(purple) .clip(roundedRectangle(10, continuous)) "
            ".scale(1.2) .onTap\n"
            "    Symbol \"quote.bubble.fill\" .font(14) .foreground(white)\n"
            "    Text \"Openers\" .font(14, bold) .foreground(white)\n"
            "  Spacer\n"
            "  Button #settings .buttonStyle(press)\n"
            "    Symbol \"gearshape\" .font(18) .foreground(white) .frame(width: 32, height: 32) "
            ".background(gray) .clip(roundedRectangle(8, continuous)) .padding(4)\n");
}

TEST(OutlineTest, KindsWithTheirParameters) {
  std::string text = "Hi \"you\"";
  // True, so the outline shows the focused marker.
  bool isFocused = true;
  const View tree = VStack(
      {
          HStack({ProgressView(), Divider(), Image("photo") | resizable()},
                 {.alignment = Alignment::top, .spacing = 0}),
          ScrollView(ZStack({Fill(Color::yellow()), ShapeView(Shape::circle())}),
                     {.axis = Axis::horizontal, .showsIndicators = false}),
          ScrollView(EmptyView(), {.keepsEndInSight = true}),
          TextField("Her name", Binding<std::string>::to(text), Binding<bool>::to(isFocused)),
          Text("two\nlines\t\x01") | lineLimit(2) | minimumScale(0.5) |
              multilineTextAlignment(TextAlignment::leading),
          Button("Go", [] {}) | disabled() | opacity(0.5) | offset(1, 2),
      },
      {.alignment = Alignment::leading});
  // Strings are quoted, with quotes, newlines, tabs and control characters escaped. A TextField
  // shows its bound text and prints focused when its focus binding is true, and resizable()
  // defaults to fit.
  EXPECT_EQ(outline(tree),
            "VStack(alignment: leading)\n"
            "  HStack(alignment: top, spacing: 0)\n"
            "    ProgressView\n"
            "    Divider\n"
            "    Image \"photo\" .resizable(fit)\n"
            "  ScrollView(horizontal, showsIndicators: false)\n"
            "    ZStack\n"
            "      Fill(yellow)\n"
            "      Shape(circle)\n"
            "  ScrollView(keepsEndInSight: true)\n"
            "    EmptyView\n"
            "  TextField \"Her name\" text: \"Hi \\\"you\\\"\" focused\n"
            "  Text \"two\\nlines\\t\\u0001\" .lineLimit(2) .minimumScale(0.5) "
            ".multilineTextAlignment(leading)\n"
            "  Button .disabled .opacity(0.5) .offset(x: 1, y: 2)\n"
            "    Text \"Go\"\n");
}

TEST(OutlineTest, BehaviourAndBackgroundViews) {
  const View tree = Text("card") |
                    background(ShapeView(Shape::capsule()) | foreground(Color::red())) |
                    shadow({.radius = 10}) | animation(Animation::spring(0.5, 1.0, 0)) |
                    onAppear([] {}) | onDisappear([] {}) | onReceive("ButtonClicked", [] {});
  // A background holding a view prints as .background(view), and the view follows one level deeper
  // after "background:". Spring parameters print without trailing zeros.
  EXPECT_EQ(outline(tree),
            "Text \"card\" .background(view) .shadow(black.opacity(0.33), radius: 10) "
            ".animation(spring(0.5, 1, 0)) .onAppear .onDisappear .onReceive(\"ButtonClicked\")\n"
            "  background: Shape(capsule) .foreground(red)\n");
}

}  // namespace
}  // namespace lumeno::ui
