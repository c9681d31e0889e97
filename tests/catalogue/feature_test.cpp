/*
 * Checks the feature list against GlobalData::shared(). There are three features in a fixed order.
 * Each call builds a new root page that carries only a type, a hint and the children of that
 * feature's page list. Copies taken from the root can be edited without changing the shared
 * catalogue.
 */
#include "catalogue/feature.h"

#include <gtest/gtest.h>

#include "catalogue/global_data.h"

namespace lumeno::catalogue {
namespace {

TEST(FeatureTest, HomeRowOrderWithKindsAndLists) {
  struct Case {
    std::string_view label;
    ConversationOpenerType kind;
    const std::vector<ConditionalPageData>* pages;
  };
  const auto& data = GlobalData::shared();
  const Case cases[] = {
      {"Openers", ConversationOpenerType::compliment, &data.openerPages},
      {"Improve", ConversationOpenerType::improve, &data.improvePages},
      {"Reply", ConversationOpenerType::reply, &data.replyPages},
  };
  // The home row must have exactly these labels, in this order.
  ASSERT_EQ(features().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const auto& feature = features()[i];
    EXPECT_EQ(feature.label, c.label);
    EXPECT_EQ(featureLabelled(c.label), &feature);

    const auto root = rootPage(feature);
    EXPECT_EQ(root.type, c.kind);
    EXPECT_EQ(root.title, "");
    EXPECT_EQ(root.subtitle, "");
    EXPECT_EQ(root.hint, std::string(feature.hint));
    // Apart from type, hint and children, the root holds no page fields.
    EXPECT_FALSE(root.prompt || root.input || root.screenshot || root.text || root.output ||
                 root.condition);
    ASSERT_TRUE(root.children);
    ASSERT_EQ(root.children->size(), c.pages->size());
    for (std::size_t row = 0; row < root.children->size(); ++row) {
      // The children are matched by id, so each is a copy of the catalogue page at the same row.
      EXPECT_EQ((*root.children)[row].id, (*c.pages)[row].id);
    }
  }
}

TEST(FeatureTest, EachRootIsANewPage) {
  // Each call to rootPage draws a new id.
  EXPECT_NE(rootPage(features()[0]).id, rootPage(features()[0]).id);
  EXPECT_TRUE(features()[0].hint.starts_with("Start your chats with a bang!"));
}

TEST(FeatureTest, WritingTheStackCopyLeavesTheCatalogueAlone) {
  const auto& openers = *featureLabelled("Openers");
  // Walks two levels down, pushing copies as navigation would, then writes into the deepest page.
  auto stack = std::vector{rootPage(openers)};
  stack.push_back(stack.back().children->at(0));
  stack.push_back(stack.back().children->at(0));
  stack.back().input = "Anna";

  // Both a fresh root and the shared data still hold the original input.
  const auto again = rootPage(openers).children->at(0).children->at(0);
  EXPECT_EQ(again.title, "Use her name in a poem");
  EXPECT_EQ(again.input, "What's her name?");
  EXPECT_EQ(GlobalData::shared().openerPages[0].children->at(0).input, "What's her name?");
}

TEST(FeatureTest, LabelsMatchExactly) {
  // Lowercase, singular, empty and trailing-space labels all find nothing.
  for (std::string_view label : {"openers", "Opener", "", "Openers "}) {
    EXPECT_EQ(featureLabelled(label), nullptr) << label;
  }
}

}  // namespace
}  // namespace lumeno::catalogue
