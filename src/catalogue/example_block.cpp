/*
 * Draws example rows with no row repeated and formats them into the block that opens a prompt.
 */
#include "catalogue/example_block.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace lumeno::catalogue {

std::string exampleBlock(std::span<const std::string> rows, std::size_t count,
                         platform::Random& random) {
  // An empty list or a count of 0 gives "" with no header.
  const std::size_t n = std::min(count, rows.size());
  if (n == 0) return "";

  // Row numbers not drawn yet; drawing removes one, so no row comes twice.
  std::vector<std::size_t> pool(rows.size());
  std::iota(pool.begin(), pool.end(), std::size_t{0});

  std::string block(kExampleHeader);
  for (std::size_t drawn = 0; drawn < n; ++drawn) {
    // Example: with 3 rows and a count of 2, the pool is {0,1,2}; offset 1 takes row 1, leaving
    // {0,2}; offset 1 then takes row 2.
    const auto at = pool.begin() + static_cast<std::ptrdiff_t>(random.uniform(pool.size()));
    if (drawn > 0) block += ",\n";
    block += '"';
    block += rows[*at];
    block += '"';
    // Erasing the drawn entry shrinks the range for the next draw, so no row can come up twice.
    pool.erase(at);
  }
  block += "\n\n";
  return block;
}

}  // namespace lumeno::catalogue
