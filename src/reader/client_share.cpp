/*
 * Applies the share rule of client_share.h. clientShare divides a store's limit among the holders
 * plus one. judgeShare checks free room first, then the client's share. shareRefusalMessage words
 * a refusal from the same state and the words of one store.
 */
#include "reader/client_share.h"

#include <algorithm>
#include <cstdio>

namespace lumeno::reader {

namespace {

// "1 image", "12", "3.5 MiB": a number of places, with its unit when it is bytes.
std::string number(std::size_t places, const SharedPlaces& words) {
  // Bytes are said in MiB with one decimal: 3670016 bytes gives "3.5 MiB".
  if (!words.isBytes) return std::to_string(places);
  char text[48];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(places) / (1024 * 1024));
  return text;
}

std::string amount(std::size_t places, const SharedPlaces& words) {
  // The singular word is used only for exactly one place that is not a byte: "1 image waiting to
  // be read", but "3.5 MiB of images waiting to be read".
  return number(places, words) + " " + (places == 1 && !words.isBytes ? words.one : words.many);
}

std::string clients(std::size_t holders) {
  return std::to_string(holders) + (holders == 1 ? " client uses it" : " clients use it");
}

}  // namespace

std::size_t clientShare(std::size_t limit, std::size_t holders) {
  // With limit 10 and 3 holders, the share is 10 / 4 = 2. With limit 3 and 5 holders, 3 / 6 is 0,
  // so the floor of 1 keeps every client able to hold one place.
  return std::max<std::size_t>(1, limit / (holders + 1));
}

ShareVerdict judgeShare(const ShareState& state) {
  // Free room is the limit minus the total, clamped at zero so that a total over the limit cannot
  // wrap around. With limit 10 and total 12, nothing is free and any ask is full.
  if (state.asked > state.limit - std::min(state.total, state.limit)) return ShareVerdict::full;
  const bool isNewcomer = state.held == 0;
  // A newcomer counts itself among the holders. With limit 12 and 2 holders, a holder's share is
  // 12 / 3 = 4, and a newcomer's is 12 / 4 = 3.
  const std::size_t share = clientShare(state.limit, state.holders + (isNewcomer ? 1 : 0));
  if (state.held + state.asked > share) {
    return isNewcomer ? ShareVerdict::overNewcomerShare : ShareVerdict::overShare;
  }
  if (isNewcomer) return ShareVerdict::accepted;
  // A holder may take more only while a whole share stays free after it. With limit 12, share 4
  // and asked 1: a total of 7 gives 7 + 1 + 4 = 12, accepted; a total of 8 gives 13, kept for
  // newcomers.
  if (state.total + state.asked + share > state.limit) return ShareVerdict::keptForNewcomers;
  return ShareVerdict::accepted;
}

std::string shareRefusalMessage(ShareVerdict verdict, const ShareState& state,
                                const SharedPlaces& places) {
  if (verdict == ShareVerdict::overNewcomerShare) {
    // The newcomer's share is worked out again as judgeShare did, with the asking client counted
    // among the holders.
    const std::size_t share = clientShare(state.limit, state.holders + 1);
    return "This image needs " + number(state.asked, places) + " of " + places.store +
           ", more than a new client's share (" + number(share, places) + ") while " +
           clients(state.holders) + "; " + places.whenFreed + ".";
  }
  std::string message = "This client has " + amount(state.held, places);
  if (verdict == ShareVerdict::keptForNewcomers) {
    message += ", and the rest of " + std::string(places.store) +
               " is kept for clients that have nothing in it";
  } else {
    message += ", its share of " + std::string(places.store) + " while " + clients(state.holders);
  }
  return message + "; " + places.whenFreed + ".";
}

}  // namespace lumeno::reader
