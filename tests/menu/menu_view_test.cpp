// What the menu shows in each state, read from the committed tree of the host that draws it.

#include "menu/menu_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "catalogue/feature.h"
#include "menu/menu_button_style.h"
#include "menu_harness.h"
#include "platform/console.h"
#include "platform/sha256.h"

namespace lumeno::menu {
namespace {

using catalogue::ConditionalPageData;
using catalogue::ConversationOpenerType;
using lumeno::testing::ScriptedReply;
using testing::MenuHarness;
using testing::sampleRoot;

// The back button's lines as they appear at the end of a row. Expected outlines are compared
// verbatim, so indentation and modifiers must match exactly.
const std::string kBackButton =
    "    Button #back .buttonStyle(MenuButtonStyle) .onReceive(\"ButtonClicked\")\n"
    "      Symbol \"chevron.left\" .font(20) .foreground(white) .frame(width: 32, height: 32) "
    ".background(gray) .clip(roundedRectangle(8, continuous)) .padding(4)\n";

// The expected hint card for `hint`. Its id is "hint-" plus the SHA-256 hex of the hint text, so a
// different hint gives a different id.
std::string cardOutline(const std::string& hint) {
  return "  HStack(spacing: 10) #hint-" + platform::sha256Hex(hint) +
         " .padding(16) .background(secondarySystemBackground) "
         ".clip(roundedRectangle(10, continuous)) .shadow(black.opacity(0.33), radius: 10) "
         ".frame(height: 150) .padding(5) .onAppear\n"
         "    VStack(alignment: leading)\n"
         "      Text \"Explanation:\" .font(headline) .foreground(blue) .lineLimit(none) "
         ".minimumScale(0.5)\n"
         "      Text \"" +
         hint +
         "\" .font(subheadline) .foreground(gray) .lineLimit(none) .minimumScale(0.5)\n"
         "    Spacer\n"
         "    Button\n"
         "      Text \"Got it!\" .font(body) .foreground(white) .padding(16) .background(red) "
         ".clip(roundedRectangle(10, continuous))\n";
}

// `inputSymbol`: the symbol before the title of a page that takes input ("pencil", or
// "camera.fill" for a screenshot only); none for other pages.
std::string childButtonOutline(const std::string& id, const std::string& title,
                               const char* inputSymbol, const char* titleColor = "black") {
  // Only pages that take input get a symbol line before their title. For other pages, the line
  // before the title is the button's HStack line, and the symbol test below relies on this.
  std::string lines = "        Button #" + id +
                      " .buttonStyle(MenuButtonStyle)\n"
                      "          HStack(spacing: 4) .padding(8) .frame(height: 45) "
                      ".background(systemGray5) .clip(roundedRectangle(10, continuous))\n";
  if (inputSymbol) {
    lines += std::string("            Symbol \"") + inputSymbol +
             "\" .font(12) .foreground(gray) .padding(trailing: 2)\n";
  }
  return lines + "            Text \"" + title + "\" .font(12, semibold) .foreground(" +
         titleColor +
         ") .lineLimit(2) .frame(width: 90, alignment: leading) "
         ".multilineTextAlignment(leading)\n";
}

// The expected child list of the sample root: a horizontal scroll with a 10-wide leading spacer
// and five buttons, followed by the back button and the card "Pick what to write.". Only the title
// colour varies.
std::string childListOutline(const char* titleColor) {
  return "VStack(spacing: 0)\n"
         "  HStack(spacing: 8)\n"
         "    ScrollView(horizontal, showsIndicators: false) .padding(trailing: 8)\n"
         "      HStack(spacing: 8) .padding(top: 8, bottom: 8)\n"
         "        Spacer .frame(width: 10)\n" +
         childButtonOutline("poem", "Poem with her name", "pencil", titleColor) +
         childButtonOutline("humor", "Add Humor", "pencil", titleColor) +
         childButtonOutline("bio", "From her bio", "camera.fill", titleColor) +
         childButtonOutline("grammar", "Fix Grammar", nullptr, titleColor) +
         childButtonOutline("games", "Games", nullptr, titleColor) + "    Spacer\n" + kBackButton +
         cardOutline("Pick what to write.");
}

TEST(MenuViewTest, ChildListShowsEveryChildWithPencilsOnInputPagesAndTheCard) {
  MenuHarness harness;
  EXPECT_EQ(harness.view->outline(), childListOutline("black"));
}

// The dark appearance changes only the title colour; every other line matches the light outline.
TEST(MenuViewTest, ChildTitlesAreWhiteInTheDarkAppearance) {
  MenuHarness harness;
  harness.view->setAppearance(ui::Appearance::dark);
  harness.loop.runUntilIdle();
  EXPECT_EQ(harness.view->outline(), childListOutline("white"));
}

// The screen-reader names ("label") of the views in a frame.
void collectLabels(const nlohmann::json& node, std::multiset<std::string>& labels) {
  // Walks the frame's tree through "children". The multiset keeps duplicates, so two views with
  // one label count twice.
  if (node.contains("label")) labels.insert(node["label"].get<std::string>());
  if (node.contains("children")) {
    for (const auto& child : node["children"]) collectLabels(child, labels);
  }
}

// In every menu of the catalogue, two buttons with one title tell apart by their symbol, and to
// a screen reader by their names: the pages that share a title differ in what they take (a
// screenshot only, or typed details).
TEST(MenuViewTest, ButtonsOfOneMenuThatShareATitleWearDifferentSymbols) {
  // For each feature, it checks the root menu and each of the root's children that is itself a
  // node, one level deep.
  for (const catalogue::Feature& feature : catalogue::features()) {
    std::vector<ConditionalPageData> menus{catalogue::rootPage(feature)};
    for (const ConditionalPageData& child : *menus.front().children) {
      if (child.isNode()) menus.push_back(child);
    }
    for (const ConditionalPageData& page : menus) {
      SCOPED_TRACE(page.title);
      MenuHarness harness({catalogue::rootPage(feature), page});
      const std::string outline = harness.view->outline();
      std::map<std::string, int> buttonsOfTitle;
      for (const ConditionalPageData& child : *page.children) ++buttonsOfTitle[child.title];
      std::map<std::string, std::set<std::string>> symbolsOfTitle;
      for (const auto& [title, count] : buttonsOfTitle) {
        // The line just before each of the title's lines: its symbol, or the button's frame.
        const std::string text = "Text \"" + title + "\"";
        // For each occurrence of the title's Text line, `lineStart` is the newline that ends the
        // line before it, and `previous` is the newline before that. The substring between them is
        // that earlier line. Two buttons of one title with no symbols would give the same frame
        // line and collapse into one set entry.
        for (std::size_t at = outline.find(text); at != std::string::npos;
             at = outline.find(text, at + 1)) {
          const std::size_t lineStart = outline.rfind('\n', at);
          const std::size_t previous = outline.rfind('\n', lineStart - 1);
          symbolsOfTitle[title].insert(outline.substr(previous + 1, lineStart - previous - 1));
        }
      }
      std::multiset<std::string> labels;
      collectLabels(harness.view->json()["root"], labels);
      for (const auto& [title, count] : buttonsOfTitle) {
        // Each button of a title must add a distinct line before its title, so a title shared by a
        // pencil page and a camera page gives two entries.
        EXPECT_EQ(symbolsOfTitle[title].size(), static_cast<std::size_t>(count)) << title;
        if (count < 2) continue;
        std::set<std::string> names;
        for (const auto& label : labels) {
          // For a shared title, screen-reader names of the form "<title>, …" must be as many
          // distinct names as there are buttons.
          if (label.starts_with(title + ", ")) names.insert(label);
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(count)) << title;
      }
    }
  }
}

TEST(MenuViewTest, MenuButtonStyleShrinksWithASpring) {
  const ui::ButtonStyle style = menuButtonStyle();
  // Pressed buttons scale to 0.9 and spring with the parameters (0.5, 1.0, 0).
  EXPECT_EQ(style.pressedScale, 0.9);
  ASSERT_TRUE(style.animation.has_value());
  EXPECT_EQ(*style.animation, ui::Animation::spring(0.5, 1.0, 0));
}

TEST(MenuViewTest, ConditionsAreEvaluatedOnEveryBuild) {
  bool showJoke = false;
  ConditionalPageData root = sampleRoot();
  // The Joke condition captures `showJoke` by reference, so the page is shown or hidden according
  // to the flag's value at each build.
  root.children = std::vector<ConditionalPageData>{
      {.id = "first", .title = "First"},
      {.id = "joke", .title = "Joke", .condition = [&showJoke] { return showJoke; }},
      {.id = "last", .title = "Last"},
  };
  MenuHarness harness({root});
  EXPECT_TRUE(harness.isOnScreen("First"));
  EXPECT_FALSE(harness.isOnScreen("Joke"));
  EXPECT_TRUE(harness.isOnScreen("Last"));

  showJoke = true;
  // After the flag flips, invalidating and idling rebuild the view. Joke then appears between
  // First and Last, in its place among the children, not added at the end.
  harness.view->invalidate();
  harness.loop.runUntilIdle();
  const std::string outline = harness.view->outline();
  const auto first = outline.find("\"First\"");
  const auto joke = outline.find("\"Joke\"");
  const auto last = outline.find("\"Last\"");
  ASSERT_NE(joke, std::string::npos);
  EXPECT_LT(first, joke);
  EXPECT_LT(joke, last);
}

TEST(MenuViewTest, InputOptionsFollowTheChosenPagesFields) {
  struct Case {
    const char* child;
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
  };
  // Each child shows only the input options its page takes. Add Humor offers a screenshot and
  // typed details, From her bio offers only a bio screenshot, and the poem page offers only typed
  // details. The child list is replaced, so "Add Humor" itself is hidden.
  const Case cases[] = {
      {"Add Humor",
       {"Upload screenshot", "Enter details manually"},
       {"Upload bio screenshot", "Add Humor"}},
      {"From her bio", {"Upload bio screenshot"}, {"Upload screenshot", "Enter details manually"}},
      {"Poem with her name",
       {"Enter details manually"},
       {"Upload screenshot", "Upload bio screenshot"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    platform::ConsoleCapture console;
    MenuHarness harness;
    harness.tap(c.child);
    // ConsoleCapture records console output during the tap, and the last line logged is the
    // message for a page with input.
    EXPECT_EQ(console.lines().back(), "input not nil, showing input items");
    EXPECT_EQ(harness.pageStack.size(), 1u) << "a page that takes input is not pushed yet";
    for (const auto& label : c.shown) EXPECT_TRUE(harness.isOnScreen(label)) << label;
    for (const auto& label : c.hidden) EXPECT_FALSE(harness.isOnScreen(label)) << label;
    EXPECT_TRUE(harness.isOnScreen("back"));
  }
}

TEST(MenuViewTest, InputOptionsRowOfAReplyPage) {
  MenuHarness harness;
  harness.tap("Add Humor");
  // Both option buttons share this padding, background and clip. The row starts with a 16-wide
  // spacer and ends with the back button and the card.
  const std::string optionStyle =
      " .padding(8) .background(lightGray) .clip(roundedRectangle(10, continuous))\n";
  EXPECT_EQ(harness.view->outline(),
            "VStack(spacing: 0)\n"
            "  HStack(spacing: 8)\n"
            "    Spacer .frame(width: 16)\n"
            "    Button .buttonStyle(MenuButtonStyle)\n"
            "      HStack(spacing: 4)" +
                optionStyle +
                "        Symbol \"camera.fill\" .font(16) .foreground(black)\n"
                "        Text \"Upload screenshot\" .font(14, bold) .foreground(black) "
                ".lineLimit(2) .multilineTextAlignment(leading)\n"
                "    Button .buttonStyle(MenuButtonStyle)\n"
                "      HStack(spacing: 4)" +
                optionStyle +
                "        Symbol \"pencil.circle.fill\" .font(16) .foreground(black)\n"
                "        Text \"Enter details manually\" .font(14, bold) .foreground(black) "
                ".lineLimit(2) .multilineTextAlignment(leading)\n"
                "    Spacer\n" +
                kBackButton + cardOutline("Pick what to write."));
}

// The field's placeholder is the page's own text, as given: "" leaves it empty.
TEST(MenuViewTest, TheTypedFieldsPlaceholderIsThePagesText) {
  // Builds a leaf page with only type, title, input and text set. The Chat page has an empty input
  // but a placeholder text, and the Bio page the reverse.
  const auto leaf = [](std::string title, ConversationOpenerType type,
                       std::optional<std::string> input, std::string text) {
    return ConditionalPageData{.type = type,
                               .title = std::move(title),
                               .input = std::move(input),
                               .text = std::move(text)};
  };
  const ConditionalPageData pages[] = {
      leaf("Named", ConversationOpenerType::makePoem, "What's her name?", "Enter her name"),
      leaf("Bio", ConversationOpenerType::compliment, "What does her bio say?", ""),
      leaf("Chat", ConversationOpenerType::reply, "", "What were you talking about?"),
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.title);
    // The page is the root's only child, so tapping its title opens its input options.
    ConditionalPageData root{.type = ConversationOpenerType::compliment, .children = {{page}}};
    MenuHarness harness({root});
    harness.tap(page.title);
    harness.tap("Enter details manually");
    EXPECT_THAT(harness.view->outline(),
                ::testing::HasSubstr("TextField #input \"" + *page.text + "\" text: \"\""));
    EXPECT_EQ(harness.menu->inputBackgroundText(), page.text);
  }
}

// No back button in the row: Escape (the row's exit command) leaves it.
TEST(MenuViewTest, TypedInputRowHasTheFieldAndSendButtonButNoBackButton) {
  MenuHarness harness;
  // Leftover input is cleared when typed entry opens. The placeholder "Her name" and the focus
  // come from the sample root's poem page.
  harness.inputText = "left over";
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  EXPECT_EQ(harness.inputText, "");
  EXPECT_EQ(harness.menu->inputBackgroundText(), "Her name");
  EXPECT_TRUE(harness.menu->isFocused());
  EXPECT_EQ(harness.view->outline(),
            "VStack(spacing: 0)\n"
            "  HStack(spacing: 8) .padding(top: 10, leading: 10, trailing: 10) .onExitCommand\n"
            "    Spacer\n"
            "    TextField #input \"Her name\" text: \"\" focused .frame(minHeight: 30) "
            ".background(white) .foreground(black)\n"
            "    Button #send\n"
            "      Symbol \"arrow.right\" .resizable(fit) .frame(width: 20, height: 20) "
            ".padding(top: 5, leading: 10, bottom: 5, trailing: 10) .background(blue) "
            ".foreground(white) .clip(roundedRectangle(8, continuous))\n"
            "    Spacer\n" +
                cardOutline("Pick what to write."));
}

// Two harnesses. A reply that never arrives keeps the first in its loading state, with a
// "Writing…" spinner in the result row. The second gets a plain answer and shows Repeat, Tone and
// Undo. The field was empty, so "Knock knock" gets no leading space.
TEST(MenuViewTest, ResultRowShowsTheSpinnerThenTheRepeatBubble) {
  const std::string rowStart =
      "VStack(spacing: 0)\n"
      "  HStack(spacing: 8)\n"
      "    HStack(spacing: 8) #result-joke .onAppear\n"
      "      Spacer .frame(width: 20)\n";
  {
    MenuHarness waiting;
    waiting.completionServer.enqueue(ScriptedReply::hanging());
    waiting.tap("Games");
    waiting.tap("Joke");
    ASSERT_TRUE(waiting.menu->isLoading());
    EXPECT_EQ(waiting.view->outline(), rowStart +
                                           "      Spacer\n"
                                           "      ProgressView \"Writing…\"\n"
                                           "      Spacer\n"
                                           "    Spacer\n" +
                                           kBackButton);
  }
  MenuHarness harness;
  harness.completionServer.enqueue(testing::answer("Knock knock"));
  harness.tap("Games");
  harness.tap("Joke");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Knock knock");
  EXPECT_EQ(harness.view->outline(),
            rowStart +
                "      HStack(spacing: 4) #repeat .padding(8) .frame(maxWidth: infinity) "
                ".background(lightGray) .clip(roundedRectangle(10, continuous)) .onTap\n"
                "        Symbol \"arrow.clockwise\" .font(14) .foreground(black) "
                ".padding(trailing: 2)\n"
                "        Text \"Repeat Request\" .font(14, bold) .foreground(black)\n"
                "      Button #tone .buttonStyle(MenuButtonStyle)\n"
                "        HStack(spacing: 4) .padding(8) .background(lightGray) "
                ".clip(roundedRectangle(10, continuous))\n"
                "          Symbol \"theatermasks\" .font(14) .foreground(black)\n"
                "          Text \"Tone\" .font(14, bold) .foreground(black) .lineLimit(1)\n"
                "      Button #undo .buttonStyle(MenuButtonStyle)\n"
                "        Symbol \"arrow.uturn.backward\" .font(14) .foreground(black) "
                ".frame(width: 32, height: 32) .background(lightGray) "
                ".clip(roundedRectangle(8, continuous))\n"
                "    Spacer\n" +
                kBackButton);
}

// Games is a node, so tapping it pushes a second page, which has no hint card. Back pops the stack
// to the root list.
TEST(MenuViewTest, ANodeIsPushedAndBackPopsIt) {
  MenuHarness harness;
  harness.tap("Games");
  ASSERT_EQ(harness.pageStack.size(), 2u);
  EXPECT_EQ(harness.pageStack.back().id, "games");
  EXPECT_TRUE(harness.isOnScreen("Joke"));
  EXPECT_FALSE(harness.view->outline().find("Explanation:") != std::string::npos)
      << "the games page has no hint";
  harness.tap("back");
  EXPECT_EQ(harness.pageStack.size(), 1u);
  EXPECT_TRUE(harness.isOnScreen("Games"));
}

// Back from the input options only hides them. The stack stays at one page, and the tapped child
// is still held as the poem page.
TEST(MenuViewTest, BackFromInputOptionsOnlyHidesThem) {
  MenuHarness harness;
  harness.tap("Poem with her name");
  harness.tap("back");
  EXPECT_FALSE(harness.menu->showInputOptions());
  EXPECT_EQ(harness.pageStack.size(), 1u);
  EXPECT_TRUE(harness.isOnScreen("Poem with her name"));
  ASSERT_TRUE(harness.menu->tmpChild().has_value());
  EXPECT_EQ(harness.menu->tmpChild()->id, "poem");
}

// Back on the root empties the stack and releases the menu, and the view falls back to the "home"
// text.
TEST(MenuViewTest, BackOnTheRootEmptiesTheStack) {
  MenuHarness harness;
  harness.tap("back");
  EXPECT_TRUE(harness.pageStack.empty());
  EXPECT_EQ(harness.menu, nullptr);
  EXPECT_EQ(harness.view->outline(), "Text \"home\"\n");
}

// Send pushes the poem page, whose result row starts with the spinner. Back returns to the root
// while the request still loads, and there the spinner takes the child list's place, so Games is
// not on screen.
TEST(MenuViewTest, SpinnerReplacesTheChildListWhileLoading) {
  MenuHarness harness;
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  harness.inputText = "Anna";
  harness.tap("send");
  // The pushed page's result row starts with the spinner; back to the list while it still loads.
  EXPECT_NE(harness.view->outline().find("ProgressView"), std::string::npos);
  harness.tap("back");
  EXPECT_EQ(harness.pageStack.size(), 1u);
  EXPECT_TRUE(harness.menu->isLoading());
  const std::string outline = harness.view->outline();
  EXPECT_NE(outline.find("  HStack(spacing: 8)\n"
                         "    Spacer\n"
                         "    ProgressView \"Writing…\"\n"
                         "    Spacer\n"
                         "    Spacer\n" +
                         kBackButton),
            std::string::npos)
      << outline;
  EXPECT_FALSE(harness.isOnScreen("Games"));
}

}  // namespace
}  // namespace lumeno::menu
