#pragma once
// An upstream's event stream as the proxy passes it on, with the key it was sent masked as
// platform/secrets.h masks secrets. An upstream that echoes the key may spread it over many events,
// a few characters in each answer piece ("content" of a choice's "delta"); masking each event alone
// would pass every piece on. So each choice's text is masked as one text across its events, holding
// back what could still become part of a key, and every other string of an event is masked where it
// stands. Events stay well-formed: a piece held back goes out in a later event of the same choice
// (with its "finish_reason", or an event of its own before "[DONE]" or at the stream's end).
//
// Events carrying nothing to mask are passed on as they came, apart from line ends ("\n") and
// their data, which is written after "data: ". An event larger than the bound is an error: the
// stream cannot be passed on safely past it.

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/secrets.h"

namespace lumeno::proxy {

class MaskedEventStream {
 public:
  // Masks `secret` (none when empty); `maxEventBytes`: the largest event (its lines together)
  // taken.
  MaskedEventStream(std::string secret, std::size_t maxEventBytes);

  // The events that `bytes` complete, masked (empty when none is complete, or all was held
  // back), or an error once an event is over the bound; nothing is read after an error.
  platform::Result<std::string> add(std::string_view bytes);
  // The stream has ended: what was held back of each choice, as events. An unfinished last
  // event is dropped, as a reader of the stream would drop it.
  std::string finish();

 private:
  void readLine(std::string_view line, std::string& out);
  void dispatch(std::string& out);
  // A chat chunk's data with each choice's text masked across events; false when it is no chunk.
  bool maskChunk(nlohmann::ordered_json& chunk);
  // An event for each choice that holds text back, with the held text.
  std::string flushHeld();

  std::string masked(std::string text) const;
  platform::SecretMaskingStream& maskOf(std::size_t choice);

  std::string secret_;
  std::size_t maxEventBytes_;
  std::string line_;                 // the unfinished line
  std::vector<std::string> fields_;  // the event's lines other than data, in order
  std::vector<std::string> data_;    // its data lines' values
  std::size_t eventBytes_ = 0;       // its size so far, the unfinished line included
  bool lastWasCarriageReturn_ = false;
  bool hasFailed_ = false;
  std::map<std::size_t, platform::SecretMaskingStream> masks_;  // by choice index
  nlohmann::ordered_json
      lastChunk_;  // the last chat chunk, whose members a held piece's event repeats
};

}  // namespace lumeno::proxy
