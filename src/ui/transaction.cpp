/*
 * Keeps at most one pending animation per thread; a later request replaces an earlier one until it
 * is taken.
 */
#include "ui/transaction.h"

namespace lumeno::ui {
namespace {
thread_local std::optional<Animation> requested;
}

namespace detail {
void requestAnimation(const Animation& animation) {
  requested = animation;
}
}  // namespace detail

std::optional<Animation> takeRequestedAnimation() {
  // Reads and clears in one step.
  return std::exchange(requested, std::nullopt);
}

}  // namespace lumeno::ui
