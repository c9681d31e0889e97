/*
 * Checks the JSON that toJson() makes from a RenderTree and that frameJson() wraps for a frame. A
 * view's id joins its parent's id, its child index and its kind, as in hstack/0.button/0.text.
 * Colours are resolved to hex for the tree's appearance. Style values such as font and foreground
 * are applied to descendants instead of being listed, while other modifiers stay in the order
 * applied. Optional keys appear only where a view asks for them.
 */
#include "ui/json_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/views.h"

namespace lumeno::ui {
namespace {

using nlohmann::json;

TEST(JsonRendererTest, ButtonWithResolvedStyleAndOrderedDecorations) {
  const ButtonStyle press{"press", 0.9, Animation::spring(0.5, 1.0, 0)};
  const View tree =
      HStack({Button(Text("Openers") | font(Font::system(14, FontWeight::bold)), [] {}) |
              padding(8) | background(Color::purple()) |
              clip(Shape::roundedRectangle(10, CornerStyle::continuous)) | scale(1.2)},
             {.spacing = 0}) |
      foreground(Color::primary()) | buttonStyle(press);

  // In dark, primary resolves to white for the text and purple to its dark value. The hstack lists
  // no modifiers because foreground and buttonStyle passed down to the button and its text.
  const json dark = toJson(RenderTree(tree, {Appearance::dark}));
  const json expected = json::parse(R"({
    "kind": "hstack", "id": "hstack", "alignment": "center", "spacing": 0,
    "modifiers": [],
    "children": [{
      "kind": "button", "id": "hstack/0.button", "action": "hstack/0.button",
      "buttonStyle": {"name": "press", "pressedScale": 0.9,
                      "animation": {"curve": "spring", "response": 0.5,
                                    "dampingFraction": 1.0, "blendDuration": 0.0}},
      "modifiers": [
        {"type": "padding", "top": 8, "leading": 8, "bottom": 8, "trailing": 8},
        {"type": "background", "color": "#BF5AF2"},
        {"type": "clip", "shape": "roundedRectangle", "radius": 10, "style": "continuous"},
        {"type": "scale", "x": 1.2, "y": 1.2, "anchor": "center"}
      ],
      "children": [{
        "kind": "text", "id": "hstack/0.button/0.text", "text": "Openers",
        "font": {"size": 14, "weight": "bold", "design": "default"},
        "color": "#FFFFFF", "lineLimit": null, "minimumScale": 1, "textAlignment": "leading",
        "modifiers": [], "children": []
      }]
    }]
  })");
  EXPECT_EQ(dark, expected) << dark.dump(2);

  // Rendering the same tree in light resolves the colours again, here to the light purple and to
  // black for the text.
  const json light = toJson(RenderTree(tree, {Appearance::light}));
  EXPECT_EQ(light["children"][0]["modifiers"][1]["color"], "#AF52DE");
  EXPECT_EQ(light["children"][0]["children"][0]["color"], "#000000");
}

TEST(JsonRendererTest, KindsCarryTheirResolvedValues) {
  std::string text = "typed";
  const View tree = VStack({
      TextField("Her name", Binding<std::string>::to(text)) | frame({.height = 30}),
      Symbol("arrow.right") | resizable() | frame({.maxWidth = kInfinity}),
      Spacer(),
      ShapeView(Shape::circle()) | foreground(Color::teal()),
      Fill(Color::yellow()) | shadow({.radius = 10}) | opacity(0.5) | offset(0, 2) | animation(),
      Text("shown") | onTap([] {}) | disabled(),
      ScrollView(EmptyView(), {.axis = Axis::horizontal, .showsIndicators = false}),
      ScrollView(EmptyView(), {.keepsEndInSight = true}),
      MultilineTextField("The chat", Binding<std::string>::to(text), {}, 4),
      MultilineTextField("Too few", Binding<std::string>::to(text), {}, 1),
  });
  // With no appearance given, colours resolve to their light values, as teal's #30B0C7 below
  // shows.
  const json root = toJson(RenderTree(tree, {}));
  const json& c = root["children"];
  EXPECT_EQ(c[0]["field"], "vstack/0.textfield");
  EXPECT_EQ(c[0]["placeholder"], "Her name");
  EXPECT_EQ(c[0]["text"], "typed");
  EXPECT_EQ(c[0]["isFocused"], false);
  EXPECT_EQ(c[0]["modifiers"][0],
            json::parse(R"({"type":"frame","alignment":"center","height":30})"));
  EXPECT_EQ(c[1]["name"], "arrow.right");
  EXPECT_EQ(c[1]["resizable"], "fit");
  EXPECT_EQ(c[1]["font"]["size"], 17);
  // JSON has no infinity, so an unbounded frame side is written as the string infinity.
  EXPECT_EQ(c[1]["modifiers"][0]["maxWidth"], "infinity");
  EXPECT_EQ(c[2]["minLength"], kDefaultSpacing);
  EXPECT_EQ(c[3]["shape"], json::parse(R"({"shape":"circle"})"));
  EXPECT_EQ(c[3]["color"], "#30B0C7");
  EXPECT_EQ(c[4]["color"], "#FFCC00");
  // The default shadow colour is black at 0.33 opacity, hence alpha 0x54. animation() with no
  // argument is an ease-in-out of 0.35 seconds.
  EXPECT_EQ(c[4]["modifiers"], json::parse(R"([
    {"type": "shadow", "color": "#00000054", "radius": 10, "x": 0, "y": 0},
    {"type": "opacity", "value": 0.5},
    {"type": "offset", "x": 0, "y": 2},
    {"type": "animation", "animation": {"curve": "easeInOut", "duration": 0.35}}
  ])"));
  // A tap handler gives the text an action named by its own id.
  EXPECT_EQ(c[5]["action"], "vstack/5.text");
  EXPECT_EQ(c[5]["disabled"], true);
  EXPECT_EQ(c[5]["modifiers"], json::array());  // style values are resolved, not listed
  EXPECT_EQ(c[6]["axis"], "horizontal");
  EXPECT_EQ(c[6]["showsIndicators"], false);
  EXPECT_FALSE(c[6].contains("keepsEndInSight")) << "told only when it is asked for";
  EXPECT_EQ(c[7]["keepsEndInSight"], true);
  EXPECT_FALSE(c[0].contains("maxLines")) << "a one-line field says nothing of lines";
  EXPECT_EQ(c[8]["maxLines"], 4);
  EXPECT_EQ(c[9]["maxLines"], 2) << "a field of several lines has two at least";
  // The root stack has no handler, so it carries no action key.
  EXPECT_FALSE(root.contains("action"));
}

TEST(JsonRendererTest, BackgroundViewIsNestedInItsModifier) {
  const json root = toJson(RenderTree(
      Text("a") | background(ShapeView(Shape::capsule()) | foreground(Color::red())), {}));
  const json& background = root["modifiers"][0];
  EXPECT_EQ(background["type"], "background");
  // A background view takes its owner's id with bg and an index in place of a child index. It is
  // serialised inside its modifier, not among the children.
  EXPECT_EQ(background["view"]["id"], "text/bg0.shape");
  EXPECT_EQ(background["view"]["color"], "#FF3B30");
  EXPECT_EQ(root["children"], json::array());
}

// A symbol button named for screen readers carries its name; a view without one carries none, so
// the page names it by what it shows.
TEST(JsonRendererTest, AnAccessibilityLabelReachesThePageOnlyWhereGiven) {
  const json row = toJson(RenderTree(
      HStack({Button(Symbol("doc.on.doc"), [] {}) | id("copy") | accessibilityLabel("Copy: Hi"),
              Button(Symbol("star"), [] {}) | id("star")}),
      {}));
  EXPECT_EQ(row["children"][0]["label"], "Copy: Hi");
  EXPECT_FALSE(row["children"][1].contains("label"));
  EXPECT_FALSE(row.contains("label"));
}

// The chosen button of a set says so, the others say they are not; a button outside any set says
// nothing.
TEST(JsonRendererTest, ASelectedStateReachesThePageOnlyWhereGiven) {
  const json row = toJson(
      RenderTree(HStack({Button("A", [] {}) | accessibilitySelected(true),
                         Button("B", [] {}) | accessibilitySelected(false), Button("C", [] {})}),
                 {}));
  EXPECT_EQ(row["children"][0]["selected"], true);
  EXPECT_EQ(row["children"][1]["selected"], false);
  EXPECT_FALSE(row["children"][2].contains("selected"));
}

// A notice says how a screen reader is to hear it change; other texts are no notice.
TEST(JsonRendererTest, ANoticeCarriesItsKind) {
  const json column =
      toJson(RenderTree(VStack({Text("Saved.") | accessibilityNotice(NoticeKind::status),
                                Text("Not saved.") | accessibilityNotice(NoticeKind::alert),
                                Text("Age")}),
                        {}));
  EXPECT_EQ(column["children"][0]["notice"], "status");
  EXPECT_EQ(column["children"][1]["notice"], "alert");
  EXPECT_FALSE(column["children"][2].contains("notice"));
}

TEST(JsonRendererTest, InvalidUtf8IsReplacedSoTheFrameAlwaysSerialises) {
  const View tree =
      VStack({Text("ok \xC3\xA9 \xF0\x9F\x98\x80"), Text("bad \xC3 \xFF\xED\xA0\x80 end"),
              Text("cut \xE2\x82") | id("\xFF")});
  const json root = toJson(RenderTree(tree, {}));
  // Valid sequences pass through unchanged. Each byte that cannot start or finish a valid sequence
  // becomes one replacement character, which is why the cut sequence in the third text yields two.
  EXPECT_EQ(root["children"][0]["text"], "ok \xC3\xA9 \xF0\x9F\x98\x80");
  EXPECT_EQ(root["children"][1]["text"],
            "bad \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD end");
  EXPECT_EQ(root["children"][2]["text"], "cut \xEF\xBF\xBD\xEF\xBF\xBD");
  // Ids are cleaned the same way, and an id set with id() follows a # in its parent's path.
  EXPECT_EQ(root["children"][2]["id"], "vstack/#\xEF\xBF\xBD");
  // nlohmann::json's dump() throws on invalid UTF-8 by default, so the replacement has to happen
  // before serialising.
  EXPECT_NO_THROW(root.dump());
}

TEST(JsonRendererTest, InsertionPointCountsCodePointsAsThePageGetsThem) {
  struct Case {
    std::string text;
    std::size_t offset;
    int expected;
  };
  const std::vector<Case> cases = {
      {"abc", 2, 2},
      {"", 0, 0},
      {"\xC3\xA9\xF0\x9F\x98\x80x", 6, 2},  // two and four bytes
      {"\xC3\xA9\xF0\x9F\x98\x80x", 7, 3},
      {"a\xFF\xED\xA0\x80"
       "b",
       5, 5},                  // each bad byte is one U+FFFD
      {"\xE2\x82\xAC", 2, 2},  // a sequence cut by the insertion point
      {"ok", 9, 2},            // past the end
  };
  for (const auto& c : cases) {
    // The byte offset becomes a count of code points before it, clamped to the text's end, as with
    // 9 in "ok" giving 2. A two-byte and a four-byte sequence before offset 6 give 2. Bytes of a
    // sequence cut by the offset count one each, so 2 bytes into a three-byte sequence gives 2.
    const json root = toJson(RenderTree(TextWithInsertionPoint(c.text, c.offset), {}));
    EXPECT_EQ(root["insertionPoint"], c.expected) << c.text << " at " << c.offset;
  }
}

TEST(JsonRendererTest, FrameEnvelope) {
  const RenderTree tree(Text("a"), {Appearance::dark});
  // The rendered root is wrapped with the frame number, the tree's appearance and the frame's
  // animation, which is null when none is given.
  const json frame = frameJson(tree, 7, Animation::spring(0.5, 1.0, 0));
  EXPECT_EQ(frame["frame"], 7);
  EXPECT_EQ(frame["appearance"], "dark");
  EXPECT_EQ(frame["animation"]["curve"], "spring");
  EXPECT_EQ(frame["root"]["text"], "a");
  EXPECT_TRUE(frameJson(tree, 1, std::nullopt)["animation"].is_null());
}

}  // namespace
}  // namespace lumeno::ui
