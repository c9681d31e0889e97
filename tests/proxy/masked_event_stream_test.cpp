/*
 * Checks that MaskedEventStream never lets any four-character run of the key through, however the
 * event stream is cut, while ChatStreamReader still gets each choice's text with the key replaced
 * by platform::kMaskedSecret. passThrough feeds pieces to add(), then calls finish() once, and
 * parses all the output as the client would. The cases vary the cut size, the line ends, how
 * choices interleave, and how the stream ends. Other tests check that events without the key pass
 * byte for byte, and that an event over the size bound fails and ends the stream.
 */
#include "proxy/masked_event_stream.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "completion/chat_stream_reader.h"

namespace lumeno::proxy {
namespace {

using nlohmann::json;

// A key no other text in these tests holds.
const std::string kKey = "sk-Qz81LmW4pT0vXe6Rb9YcN2Hs";

// One data event with a chat delta for choice `index`, closed by a blank line; `reason` stays JSON
// null unless a finish reason such as "stop" is given.
std::string chunk(const std::string& content, std::size_t index = 0, const json& reason = nullptr) {
  return "data: " +
         json{{"id", "c1"},
              {"model", "m"},
              {"choices",
               {{{"index", index}, {"delta", {{"content", content}}}, {"finish_reason", reason}}}}}
             .dump() +
         "\n\n";
}

// The key in pieces of `size` characters, one event each.
std::vector<std::string> keyInPieces(std::size_t size, std::size_t index = 0) {
  // When `size` does not divide the key's length, the last piece holds the remainder.
  std::vector<std::string> events;
  for (std::size_t at = 0; at < kKey.size(); at += size)
    events.push_back(chunk(kKey.substr(at, size), index));
  return events;
}

// Both what the stream passed on and what the reader made of it, so a test can check the raw bytes
// and the parsed texts separately.
struct Passed {
  std::string bytes;  // everything passed on, finish() included
  std::vector<std::string> texts;
  bool isDone = false;
  std::string readerError;
};

// Passes `pieces` through a masked stream, each cut into reads of `readBytes` (0: whole), and
// reads what came out as the keyboard's client would.
Passed passThrough(const std::vector<std::string>& pieces, std::size_t readBytes = 0) {
  MaskedEventStream masked(kKey, completion::kMaxStreamEventBytes);
  Passed passed;
  for (const std::string& piece : pieces) {
    // A readBytes of 0 feeds each piece whole; std::max keeps the step from being zero.
    const std::size_t step = readBytes == 0 ? std::max<std::size_t>(piece.size(), 1) : readBytes;
    for (std::size_t at = 0; at < piece.size(); at += step) {
      auto out = masked.add(std::string_view(piece).substr(at, step));
      // A failed add is reported, and its output is not appended.
      EXPECT_TRUE(out) << out.error();
      if (out) passed.bytes += *out;
    }
  }
  // finish() must come after the last add: it releases what was held back while waiting to see
  // whether the key followed.
  passed.bytes += masked.finish();
  completion::ChatStreamReader reader(2);
  auto read = reader.read(passed.bytes);
  // The reader's error is stored, not asserted, because the escaped-error case expects one.
  if (!read) passed.readerError = read.error().description;
  passed.texts = reader.texts();
  passed.isDone = reader.isDone();
  return passed;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MaskedEventStreamTest, TheKeyShowsInNoPieceHoweverTheStreamCutsIt) {
  const std::string masked(platform::kMaskedSecret);
  const std::string escapedError =
      "data: {\"error\":{\"message\":\"Bad key \\u0073k-Qz81LmW4pT0vXe6Rb9YcN2Hs\"}}\n\n";
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
    std::size_t readBytes;
    std::vector<std::string> texts;  // by choice, as the client reads them
    bool isDone;
  };
  const Case cases[] = {
      {"pieces of 6, then [DONE]",
       joined(joined({chunk("Your key: ")}, keyInPieces(6)), {chunk("!"), "data: [DONE]\n\n"}),
       0,
       {"Your key: " + masked + "!"},
       true},
      {"pieces of 6 read a byte at a time, CRLF line ends",
       [] {
         std::vector<std::string> crlf;
         for (std::string event : joined(keyInPieces(6), {"data: [DONE]\n\n"})) {
           // Moving past the inserted "\r\n" keeps the same '\n' from being replaced again.
           for (std::size_t at = 0; (at = event.find('\n', at)) != std::string::npos; at += 2)
             event.replace(at, 1, "\r\n");
           crlf.push_back(event);
         }
         return crlf;
       }(),
       1,
       {masked},
       true},
      {"the key ends the text just before [DONE]",
       joined(keyInPieces(5), {"data: [DONE]\n\n"}),
       0,
       {masked},
       true},
      {"the key ends the text in the event that finishes it",
       joined(keyInPieces(4), {chunk("", 0, "stop"), "data: [DONE]\n\n"}),
       0,
       {masked},
       true},
      {"a stream cut short gives what it held back at its end", keyInPieces(7), 0, {masked}, false},
      {"two choices, interleaved",
       [] {
         std::vector<std::string> events;
         // The two choices' pieces alternate, so text held back for one index must not mix with
         // the other's.
         const auto first = keyInPieces(6, 0), second = keyInPieces(6, 1);
         for (std::size_t i = 0; i < first.size(); ++i)
           events.insert(events.end(), {first[i], second[i]});
         events.push_back("data: [DONE]\n\n");
         return events;
       }(),
       0,
       {masked, masked},
       true},
      {"a key escaped in an error event", {chunk("Hi"), escapedError}, 0, {"Hi"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Passed passed = passThrough(c.pieces, c.readBytes);
    // Every four-character window of the key is searched for, so even a partial leak fails the
    // case.
    for (std::size_t at = 0; at + 4 <= kKey.size(); ++at)
      ASSERT_EQ(passed.bytes.find(kKey.substr(at, 4)), std::string::npos)
          << "shows \"" << kKey.substr(at, 4) << "\" in:\n"
          << passed.bytes;
    EXPECT_EQ(passed.texts, c.texts) << passed.bytes;
    EXPECT_EQ(passed.isDone, c.isDone);
    // Only the error-event case expects a reader error, and its message must show the masked form.
    if (c.name == "a key escaped in an error event") {
      EXPECT_NE(passed.readerError.find("Bad key " + masked), std::string::npos)
          << passed.readerError;
    } else {
      EXPECT_EQ(passed.readerError, "");
    }
  }
}

// Their members in the order they came, too. (A text that ends in a character of the key waits for
// the next piece: these end in none.) No key at all: nothing is changed or held back.
TEST(MaskedEventStreamTest, EventsWithoutTheKeyPassAsTheyCame) {
  // A comment line, a named multi-line event, raw JSON, a finishing chunk and [DONE] are all
  // passed unchanged.
  const std::vector<std::string> events = {
      ": keep-alive\n\n", "event: note\nid: 7\ndata: one\ndata: two\n\n",
      R"(data: {"model":"m","choices":[{"index":0,"delta":{"content":"Hello."}}]})"
      "\n\n",
      chunk(" Nice day!", 0, "stop"), "data: [DONE]\n\n"};
  std::string all;
  for (const auto& event : events) all += event;
  EXPECT_EQ(passThrough(events).bytes, all);
  // Three-byte reads cut events mid-line, and the output must still equal the input.
  EXPECT_EQ(passThrough(events, 3).bytes, all) << "read three bytes at a time";

  // With an empty key, a text ending in "s" is returned at once rather than held back.
  MaskedEventStream unmasked("", completion::kMaxStreamEventBytes);
  const std::string heldBefore = chunk("Thanks, s");
  EXPECT_EQ(unmasked.add(heldBefore), heldBefore);
}

TEST(MaskedEventStreamTest, AnEventOverTheBoundIsAnErrorAndEndsTheStream) {
  MaskedEventStream masked(kKey, 100);
  ASSERT_TRUE(masked.add(chunk("ok")));
  // This data line has no closing blank line and is already past the 100-byte bound before the
  // event ends.
  auto over = masked.add("data: " + std::string(200, 'a'));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().description,
            "An event of the upstream's stream is larger than 100 bytes.");
  // After the error, later adds fail and finish() gives back nothing.
  EXPECT_FALSE(masked.add(chunk("more"))) << "nothing is read after an error";
  EXPECT_EQ(masked.finish(), "");
}

}  // namespace
}  // namespace lumeno::proxy
