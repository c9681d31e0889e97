#pragma once
// How much of a bounded store (the queue of images, in number and in bytes, and the results kept)
// one client may hold. Shares depend on how many clients hold something, so that there is always
// room for one that holds nothing: with `holders` clients holding something, one of them may hold
// at most max(1, limit / (holders + 1)), and take more only while that much stays free. A client
// that holds nothing takes a newcomer's share, max(1, limit / (holders + 2)), of what is free: one
// image of the queue, but of its bytes only as much as the next newcomer would get, so that a few
// addresses with one big image each cannot fill the queue's bytes. Shares shrink as clients
// arrive; nothing accepted is dropped: a client over its new share is refused until it is under it.
//
// The Redis store applies the same rule in its submit script (redis_operation_store.cpp).

#include <cstddef>
#include <string>

namespace lumeno::reader {

struct ShareState {
  std::size_t limit = 0;    // places in the store
  std::size_t total = 0;    // places taken, by every client
  std::size_t holders = 0;  // clients holding at least one place
  std::size_t held = 0;     // places the asking client holds
  std::size_t asked = 1;    // places it asks for: 1, or the bytes of one image
};

enum class ShareVerdict {
  accepted,
  full,               // not that many places free
  overShare,          // the client would hold more than its share
  keptForNewcomers,   // the client holds some, and taking more would leave less than a share free
  overNewcomerShare,  // the client holds none, and asks for more than a newcomer's share
};

// What one client may hold while `holders` clients (itself included) hold something.
std::size_t clientShare(std::size_t limit, std::size_t holders);

// Whether the client of `state` may take `asked` more places.
ShareVerdict judgeShare(const ShareState& state);

// The words for the places of one store in a refusal.
struct SharedPlaces {
  const char* one;
  const char* many;
  const char* store;
  const char* whenFreed;
  const char* whenFull;
  bool isBytes = false;  // a place is a byte, said in MiB
};
inline constexpr SharedPlaces kQueuedImages{"image waiting to be read", "images waiting to be read",
                                            "the queue", "another is taken once one is read",
                                            "Too many images are waiting to be read."};
inline constexpr SharedPlaces kQueuedBytes{"of images waiting to be read",
                                           "of images waiting to be read",
                                           "the queue's bytes",
                                           "more is taken as they are read",
                                           "The images waiting to be read fill the queue.",
                                           true};
inline constexpr SharedPlaces kKeptResults{
    "result kept for it", "results kept for it", "the store of results",
    "more are taken as they expire",
    "Too many results are kept until they expire; more are taken as they do."};

// Why the client of `state` was refused with `verdict` (any but accepted and full), for an answer
// with status 429.
std::string shareRefusalMessage(ShareVerdict verdict, const ShareState& state,
                                const SharedPlaces& places);

}  // namespace lumeno::reader
