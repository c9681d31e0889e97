/*
 * Turns a journey written as slash-separated text into the page stack that the menu would hold,
 * and builds the names and "choose one of" lists used in its messages. resolvePagePath splits the
 * text and finds the feature from the first step. At each later step it matches the step against
 * the names pageNames gives the currently visible children, and names and rows stay index-aligned.
 */
#include "cli/page_path.h"

#include <algorithm>
#include <map>

#include "cli/arguments.h"

namespace lumeno::cli {

namespace {

// Always at least one step: "" is one empty step, "a/" ends with an empty one.
std::vector<std::string_view> splitSteps(std::string_view path) {
  // Each slash ends a step, so "a//b" gives the steps "a", "" and "b".
  std::vector<std::string_view> steps;
  std::size_t start = 0;
  for (auto slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', start)) {
    steps.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  steps.push_back(path.substr(start));
  return steps;
}

std::string joinSteps(std::span<const std::string_view> steps) {
  std::string text;
  for (auto step : steps) {
    if (!text.empty()) text += '/';
    text += step;
  }
  return text;
}

}  // namespace

std::string quotedList(std::span<const std::string> names) {
  std::string text;
  for (const auto& name : names) {
    if (!text.empty()) text += ", ";
    text += "\"" + name + "\"";
  }
  return text;
}

const catalogue::Feature& featureLabelled(std::string_view label) {
  if (const auto* feature = catalogue::featureLabelled(label)) return *feature;
  std::vector<std::string> labels;
  for (const auto& feature : catalogue::features()) labels.emplace_back(feature.label);
  throw UsageError("No feature \"" + std::string(label) +
                   "\"; choose one of: " + quotedList(labels) + ".");
}

// A running count per title adds "#n" to repeats. For example, titles A, B, A, A give "A", "B",
// "A#2" and "A#3".
std::vector<std::string> pageNames(std::span<const catalogue::ConditionalPageData> pages) {
  std::map<std::string, int> seen;
  std::vector<std::string> names;
  for (const auto& page : pages) {
    const int count = ++seen[page.title];
    names.push_back(count == 1 ? page.title : page.title + "#" + std::to_string(count));
  }
  return names;
}

std::vector<catalogue::ConditionalPageData> resolvePagePath(std::string_view path) {
  const auto steps = splitSteps(path);
  // steps[0] always exists because splitSteps returns at least one step. An empty path therefore
  // reaches featureLabelled as an empty label.
  std::vector<catalogue::ConditionalPageData> stack{catalogue::rootPage(featureLabelled(steps[0]))};

  for (std::size_t depth = 1; depth < steps.size(); ++depth) {
    // The journey up to, but not including, the current step, as quoted in error messages.
    const auto where = joinSteps(std::span(steps).first(depth));
    if (!stack.back().isNode()) {
      throw UsageError("\"" + where + "\" is a page without rows below it.");
    }
    // Only the rows the menu would show right now can be chosen.
    const auto rows = catalogue::visibleChildren(stack.back());
    const auto names = pageNames(rows);
    const auto match = std::ranges::find(names, steps[depth]);
    if (match == names.end()) {
      throw UsageError("No page \"" + std::string(steps[depth]) + "\" in \"" + where +
                       "\"; choose one of: " + quotedList(names) + ".");
    }
    // names was built from rows in the same order, so the match's position picks the matching row.
    stack.push_back(rows[static_cast<std::size_t>(match - names.begin())]);
  }
  return stack;
}

}  // namespace lumeno::cli
