#pragma once
// The page lists of the three features and the stand-alone opener node, built afresh (with new
// ids) on every call. GlobalData builds them once per process; everyone else reads them there.

#include <vector>

#include "catalogue/conditional_page_data.h"

namespace lumeno::catalogue {

// The explanations shared by the bio joke pages of the Openers list and of the stand-alone node.
inline constexpr const char* kBioJokeFromScreenshotHint =
    "Craft a humorous opener from her bio! Upload a screenshot, and let our AI generate a witty "
    "conversation starter!";
inline constexpr const char* kBioJokeFromTextHint =
    "Craft a humorous opener from her bio! Input details from her bio, and let our AI generate a "
    "witty conversation starter!";

std::vector<ConditionalPageData> buildOpenerPages();
std::vector<ConditionalPageData> buildReplyPages();
std::vector<ConditionalPageData> buildImprovePages();
ConditionalPageData buildBasicPage();

}  // namespace lumeno::catalogue
