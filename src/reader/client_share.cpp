#include "reader/client_share.h"

#include <algorithm>

namespace lumeno::reader {

std::size_t clientShare(std::size_t limit, std::size_t holders) {
  return std::max<std::size_t>(1, limit / (holders + 1));
}

ShareVerdict judgeShare(const ShareState& state) {
  if (state.total >= state.limit) return ShareVerdict::full;
  if (state.held == 0) return ShareVerdict::accepted;
  const std::size_t share = clientShare(state.limit, state.holders);
  if (state.held >= share) return ShareVerdict::overShare;
  if (state.total + share >= state.limit) return ShareVerdict::keptForNewcomers;
  return ShareVerdict::accepted;
}

std::string shareRefusalMessage(ShareVerdict verdict, const ShareState& state,
                                const SharedPlaces& places) {
  std::string message = "This client has " + std::to_string(state.held) + " " +
                        (state.held == 1 ? places.one : places.many);
  if (verdict == ShareVerdict::keptForNewcomers) {
    message += ", and the rest of " + std::string(places.store) +
               " is kept for clients that have nothing in it";
  } else {
    message += ", its share of " + std::string(places.store) + " while " +
               std::to_string(state.holders) +
               (state.holders == 1 ? " client uses it" : " clients use it");
  }
  return message + "; " + places.whenFreed + ".";
}

}  // namespace lumeno::reader
