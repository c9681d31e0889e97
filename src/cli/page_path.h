#pragma once
// Journeys through the menu written as text: "Openers/Game-based Openers/Word Crafting Game".
// The first step is a feature's button label, the others are page titles in menu order. Pages
// that share a title among their siblings are told apart by "#n" on the n-th one (n >= 2), e.g.
// "Openers/Craft a poem/Bio-based poem opener#2".

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/conditional_page_data.h"
#include "catalogue/feature.h"

namespace lumeno::cli {

// The feature with that button label; otherwise a UsageError that lists the labels.
const catalogue::Feature& featureLabelled(std::string_view label);

// The name of each page in a path step, in list order: its title, plus "#n" for repeats.
std::vector<std::string> pageNames(std::span<const catalogue::ConditionalPageData> pages);

// The page stack that the menu holds at the end of the journey: the feature's root page, then a
// copy of each chosen page. A step that matches no row is a UsageError naming the rows there.
std::vector<catalogue::ConditionalPageData> resolvePagePath(std::string_view path);

// `names` quoted and joined by ", " for "choose one of: ..." messages.
std::string quotedList(std::span<const std::string> names);

}  // namespace lumeno::cli
