/*
 * Prints the page outline of the feature named by its single argument, or, with no argument, of
 * every feature in catalogue order.
 */
#include <iostream>

#include "cli/command.h"
#include "cli/page_path.h"
#include "cli/page_tree.h"

namespace lumeno::cli {

int runPagesCommand(Arguments& args) {
  const auto words = args.positional();
  if (words.size() > 1) throw UsageError("pages takes at most one feature.");
  if (words.size() == 1) {
    std::cout << pageTree(featureLabelled(words[0]));
    return 0;
  }
  for (const auto& feature : catalogue::features()) std::cout << pageTree(feature);
  return 0;
}

}  // namespace lumeno::cli
