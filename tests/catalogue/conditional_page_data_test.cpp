/*
 * Checks ConditionalPageData. Each construction draws a new 36-character id, and copies keep that
 * id while holding their own fields and children. takesInput depends only on whether input is
 * present. visibleChildren evaluates each child's condition on every call and keeps list order.
 */
#include "catalogue/conditional_page_data.h"

#include <gtest/gtest.h>

namespace lumeno::catalogue {
namespace {

ConditionalPageData namePoem() {
  return {.type = ConversationOpenerType::makePoem,
          .title = "Use her name in a poem",
          .prompt = "Based on her name which is ",
          .input = "What's her name?",
          .text = "Enter her name"};
}

// Two calls of the same factory share a title but get distinct ids.
TEST(ConditionalPageDataTest, EachConstructionDrawsANewId) {
  const auto first = namePoem();
  const auto second = namePoem();
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.id.size(), 36u);
  EXPECT_EQ(first.title, second.title);
}

// A child copied out of the catalogue must not write its edits back.
TEST(ConditionalPageDataTest, CopyKeepsIdAndIsIndependent) {
  const ConditionalPageData catalogue{.title = "Poems",
                                      .children = std::vector<ConditionalPageData>{namePoem()}};
  auto stackCopy = catalogue.children->front();
  stackCopy.input = "Anna";
  stackCopy.text = "changed";

  EXPECT_EQ(stackCopy.id, catalogue.children->front().id);
  EXPECT_EQ(catalogue.children->front().input, "What's her name?");
  EXPECT_EQ(catalogue.children->front().text, "Enter her name");

  // Copying the parent copies its children too, so editing the copy's child leaves the original's
  // input unchanged.
  auto nodeCopy = catalogue;
  nodeCopy.children->front().input = "Bea";
  EXPECT_EQ(catalogue.children->front().input, "What's her name?");
}

TEST(ConditionalPageDataTest, EmptyInputStillTakesInput) {
  struct Case {
    std::optional<std::string> input;
    bool takesInput;
  };
  // An empty string still counts as input; only a missing optional does not. None of these pages
  // has children, so none is a node.
  for (const auto& c : {Case{std::nullopt, false}, Case{"", true}, Case{"Her bio?", true}}) {
    const ConditionalPageData page{.title = "x", .input = c.input};
    EXPECT_EQ(page.takesInput(), c.takesInput) << c.input.value_or("<absent>");
    EXPECT_FALSE(page.isNode());
  }
}

// The counter proves a fresh evaluation per call: false the first time, true the second, so 2 in
// all. The second child is always hidden.
TEST(ConditionalPageDataTest, ConditionsAreEvaluatedOnEveryBuild) {
  bool showSecret = false;
  int evaluations = 0;
  ConditionalPageData node{.title = "Node",
                           .children = std::vector<ConditionalPageData>{
                               {.title = "Secret",
                                .condition =
                                    [&] {
                                      ++evaluations;
                                      return showSecret;
                                    }},
                               {.title = "Hidden", .condition = [] { return false; }},
                           }};
  EXPECT_TRUE(node.isNode());
  // This call runs with showSecret still false, so both children are hidden.
  EXPECT_TRUE(visibleChildren(node).empty());

  showSecret = true;
  const auto rows = visibleChildren(node);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "Secret");
  EXPECT_EQ(evaluations, 2);
}

TEST(ConditionalPageDataTest, ChildrenWithoutConditionKeepListOrder) {
  const ConditionalPageData node{
      .title = "Node",
      .children = std::vector<ConditionalPageData>{
          {.title = "A"}, {.title = "B", .condition = [] { return true; }}, {.title = "C"}}};
  std::vector<std::string> titles;
  for (const auto& row : visibleChildren(node)) titles.push_back(row.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"A", "B", "C"}));
  // A leaf without children gives an empty list.
  EXPECT_TRUE(visibleChildren(ConditionalPageData{.title = "leaf"}).empty());
}

}  // namespace
}  // namespace lumeno::catalogue
