/*
 * Checks how RenderTree turns a view into a list of RenderNode entries in tree order, each keyed
 * by a path-like identity string, and how its queries look those entries up. An identity joins
 * position and kind, or an escaped explicit id, and duplicate ids get a suffix. Style values
 * inherit from the nearest modifier. findAction, label and find resolve visible text, symbol
 * names, ids or full identities to nodes. Each test builds a tree with an empty second argument
 * and compares node fields or query results.
 */
#include "ui/render_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/node.h"
#include "ui/views.h"

namespace lumeno::ui {
namespace {

// Collects the identity of every node in the order nodes() returns them, so a whole tree can be
// compared in one assertion.
std::vector<std::string> identities(const RenderTree& tree) {
  std::vector<std::string> out;
  for (const RenderNode& node : tree.nodes()) out.push_back(node.identity);
  return out;
}

TEST(RenderTreeTest, IdentityIsPathOfPositionAndKindOrExplicitId) {
  const RenderTree tree(VStack({
                            Text("a"),
                            HStack({Button("b", [] {}) | id("go"), Spacer()}),
                            Text("c") | id("a/b~c%"),
                        }) | id("root"),
                        {});
  // Worked example: the explicit root id gives "#root" with no position. Its first child has no
  // id, so it gets position then kind, "0.text". The button's id "go" replaces position and kind,
  // and its label text sits below it as "0.text". The id "a/b~c%" is percent-escaped to
  // "a%2Fb%7Ec%25", so slash, tilde and percent, which identities themselves use, cannot be
  // mistaken for separators.
  EXPECT_EQ(identities(tree), (std::vector<std::string>{
                                  "#root",
                                  "#root/0.text",
                                  "#root/1.hstack",
                                  "#root/1.hstack/#go",
                                  "#root/1.hstack/#go/0.text",
                                  "#root/1.hstack/1.spacer",
                                  "#root/#a%2Fb%7Ec%25",
                              }));
  // A root without an explicit id is just its kind, with no position and no leading slash.
  EXPECT_EQ(RenderTree(Text("x"), {}).nodes().front().identity, "text");
}

TEST(RenderTreeTest, DuplicateSiblingIdsStayDistinct) {
  const RenderTree tree(HStack({Text("1") | id("x"), Text("2") | id("x"), Text("3") | id("x")}),
                        {});
  // The first of three equal sibling ids keeps it unchanged; the later ones get "~1" and "~2" by
  // sibling order, so every node stays distinct.
  EXPECT_EQ(identities(tree),
            (std::vector<std::string>{"hstack", "hstack/#x", "hstack/#x~1", "hstack/#x~2"}));
}

TEST(RenderTreeTest, BackgroundViewsHaveTheirOwnIdentity) {
  const RenderTree tree(Text("a") | padding() | background(Fill(Color::red())), {});
  // Padding adds no node, but the background's fill becomes a child named "bg1" plus its kind
  // instead of a position.
  EXPECT_EQ(identities(tree), (std::vector<std::string>{"text", "text/bg1.fill"}));
  // The first value of the one pair matches index 1, the fill node's place in nodes().
  EXPECT_EQ(tree.nodes()[0].backgrounds, (std::vector<std::pair<std::size_t, int>>{{1, 1}}));
}

TEST(RenderTreeTest, NearestStyleValueWins) {
  const RenderTree tree(VStack({
                            Text("inner") | font(Font::system(12)) | font(Font::system(30)),
                            Text("inherits"),
                        }) | font(Font::headline()) |
                            foreground(Color::red()) | lineLimit(2),
                        {});
  // Node 0 is the VStack, node 1 the first Text and node 2 the second. The inner text gets two
  // fonts: system(12), applied first and so nearest the view, wins over the later 30 and over the
  // stack's headline.
  const auto nodes = tree.nodes();
  EXPECT_EQ(nodes[0].style.font, Font::headline());
  EXPECT_EQ(nodes[1].style.font, Font::system(12));
  EXPECT_EQ(nodes[2].style.font, Font::headline());
  EXPECT_EQ(nodes[2].style.foreground, Color::red());
  EXPECT_EQ(nodes[2].style.lineLimit, 2);
  // A value no modifier sets falls back to a default, leading alignment here.
  EXPECT_EQ(nodes[0].style.textAlignment, TextAlignment::leading);
}

TEST(RenderTreeTest, DisabledContainerCannotBeReEnabledInside) {
  // disabled() on the stack overrides disabled(false) on the button inside it (node 1); without
  // the outer modifier the button stays enabled.
  const RenderTree tree(VStack({Button("a", [] {}) | disabled(false)}) | disabled(), {});
  EXPECT_TRUE(tree.nodes()[1].style.isDisabled);
  const RenderTree enabled(VStack({Button("a", [] {}) | disabled(false)}), {});
  EXPECT_FALSE(enabled.nodes()[1].style.isDisabled);
}

TEST(RenderTreeTest, FindActionByLabelSymbolOrId) {
  const RenderTree tree(HStack({
                            Text("Openers") | onTap([] {}),
                            Button(HStack({Symbol("pencil"), Text("Craft a poem")}), [] {}),
                            Button(Symbol("chevron.left"), [] {}) | id("back"),
                            Text("not tappable"),
                            Button(Text("outer") | onTap([] {}), [] {}),
                        }),
                        {});
  // A Text with onTap counts as an action. A button is found by any label text or any symbol
  // inside it, and by its id. When a tappable text sits inside a button, the innermost tappable
  // wins. A text with no action, or a label that does not exist, gives nullopt.
  EXPECT_EQ(tree.findAction("Openers"), "hstack/0.text");
  EXPECT_EQ(tree.findAction("Craft a poem"), "hstack/1.button");
  EXPECT_EQ(tree.findAction("pencil"), "hstack/1.button");
  EXPECT_EQ(tree.findAction("chevron.left"), "hstack/#back");
  EXPECT_EQ(tree.findAction("back"), "hstack/#back");
  EXPECT_EQ(tree.findAction("outer"), "hstack/4.button/0.text");  // the innermost tappable
  EXPECT_EQ(tree.findAction("not tappable"), std::nullopt);
  EXPECT_EQ(tree.findAction("missing"), std::nullopt);
}

TEST(RenderTreeTest, LabelJoinsTextsOrFallsBackToSymbols) {
  const RenderTree tree(
      HStack({
          Button(HStack({Symbol("pencil"), Text("Craft"), Text("a poem")}), [] {}),
          Button(Symbol("chevron.left"), [] {}),
      }),
      {});
  // Node 1 is the first button. Its label joins the texts under it with spaces and skips the
  // symbol when any text exists; a button with only a symbol uses the symbol name.
  EXPECT_EQ(tree.label(tree.nodes()[1]), "Craft a poem");
  EXPECT_EQ(tree.label(*tree.find("hstack/1.button")), "chevron.left");
}

TEST(RenderTreeTest, FindUnknownIdentityGivesNothing) {
  const RenderTree tree(Text("a"), {});
  // find needs an exact identity: a path below a leaf and the empty string both give null.
  EXPECT_NE(tree.find("text"), nullptr);
  EXPECT_EQ(tree.find("text/0.text"), nullptr);
  EXPECT_EQ(tree.find(""), nullptr);
}

}  // namespace
}  // namespace lumeno::ui
