/*
 * Feeds byte strings to ChatStreamReader, which parses server-sent events of a streamed chat
 * completion, and checks what each read returns and what the reader keeps. A reader is built with
 * the number of choices to keep and, in one test, an event size limit. read returns either the
 * pieces found, each with a choice index and text, or a decoding error; after an error, later
 * reads return nothing. texts(), model(), isDone() and hasChoices() expose the accumulated state.
 * isEventStream is checked against content-type strings.
 */
#include "completion/chat_stream_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::completion {
namespace {

// The content is pasted into the JSON as it is, so a caller must escape quotes itself, as the `lo
// \\\"you\\\"` event does.
std::string event(const std::string& content, int index = 0) {
  return R"(data: {"id":"c1","object":"chat.completion.chunk","choices":[{"index":)" +
         std::to_string(index) + R"(,"delta":{"content":")" + content +
         R"("},"finish_reason":null}]})" + "\n\n";
}

// Everything `reader` hands over for `bytes` read in one piece, as "choice:text" items.
std::vector<std::string> readAll(ChatStreamReader& reader, const std::string& bytes) {
  std::vector<std::string> items;
  auto pieces = reader.read(bytes);
  EXPECT_TRUE(pieces.has_value()) << (pieces ? "" : pieces.error().description);
  if (!pieces) return items;
  for (const auto& piece : *pieces)
    items.push_back(std::to_string(piece.choice) + ":" + piece.text);
  return items;
}

// The stream mixes a comment line, event and id fields, CRLF line ends, one event spread over two
// data lines and closed by a lone CR pair, a [DONE] with no space after the colon, and an event
// after the end that must be ignored.
TEST(ChatStreamReaderTest, PiecesArriveWhateverTheSplitOfTheBytes) {
  // One event may spread over several data lines, split anywhere between two tokens.
  const std::string stream = ": keep-alive\r\n\r\n" + event("Hel") + "event: x\r\nid: 3\r\n" +
                             event("lo \\\"you\\\"") +
                             "data: {\"choices\":[{\"delta\":\r\ndata: {\"content\":\"!\"}}]}\r\r" +
                             "data:[DONE]\n\n" + event("after the end");
  // Every split into two reads, a "\r\n" split in the middle included, reads the same.
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    // A fresh reader for each split, so state never leaks from one split to the next.
    ChatStreamReader reader(1);
    auto first = readAll(reader, stream.substr(0, split));
    auto second = readAll(reader, stream.substr(split));
    first.insert(first.end(), second.begin(), second.end());
    ASSERT_EQ(first, (std::vector<std::string>{"0:Hel", "0:lo \"you\"", "0:!"}))
        << "split at " << split;
    EXPECT_TRUE(reader.isDone());
    EXPECT_TRUE(reader.hasChoices());
    // texts() joins the pieces of each choice into one string.
    EXPECT_EQ(reader.texts(), std::vector<std::string>{"Hello \"you\"!"});
  }
}

TEST(ChatStreamReaderTest, KeepsOnlyTheChoicesAskedFor) {
  // Keeps choices 0 and 1. Choices 2 and 99999 are dropped, and a role-only delta yields no piece.
  ChatStreamReader reader(2);
  const std::string role = R"(data: {"choices":[{"index":0,"delta":{"role":"assistant"}}]})"
                           "\n\n";
  EXPECT_EQ(readAll(reader, role + event("a", 0) + event("b", 1) + event("c", 2) +
                                event("d", 99999) + event("e", 1)),
            (std::vector<std::string>{"0:a", "1:b", "1:e"}));
  // Choice 1 collects "b" and "e" in arrival order.
  EXPECT_EQ(reader.texts(), (std::vector<std::string>{"a", "be"}));
  // No [DONE] arrived, so the reader is not done.
  EXPECT_FALSE(reader.isDone());
}

TEST(ChatStreamReaderTest, TheModelIsTheFirstThatAnEventNames) {
  struct Case {
    std::string name;
    std::string stream;
    std::string model;
  };
  // The first string model is kept; a number is skipped, and a later model does not replace the
  // first.
  const Case cases[] = {
      {"none named", event("a") + "data: [DONE]\n\n", ""},
      {"named by a usage chunk before the text",
       R"(data: {"model":"qwen-7b","choices":null})"
       "\n\n" +
           event("a") +
           R"(data: {"model":"other","choices":[]})"
           "\n\n",
       "qwen-7b"},
      {"not a string, then a string",
       R"(data: {"model":7,"choices":[]})"
       "\n\n"
       R"(data: {"model":"m2","choices":[]})"
       "\n\n",
       "m2"},
  };
  for (const auto& c : cases) {
    ChatStreamReader reader(1);
    readAll(reader, c.stream);
    EXPECT_EQ(reader.model(), c.model) << c.name;
  }
}

TEST(ChatStreamReaderTest, EndWithoutContent) {
  struct Case {
    std::string name;
    std::string stream;
    bool hasChoices;
  };
  // hasChoices turns true once a choice appears, even with null content.
  const Case cases[] = {
      {"only [DONE]", "data: [DONE]\n\n", false},
      {"a role, then [DONE]",
       "data: {\"choices\":[{\"index\":0,\"delta\":{\"role\":\"assistant\",\"content\":null}}]}\n\n"
       "data: [DONE]\n\n",
       true},
  };
  for (const auto& c : cases) {
    ChatStreamReader reader(1);
    EXPECT_TRUE(readAll(reader, c.stream).empty()) << c.name;
    EXPECT_TRUE(reader.isDone()) << c.name;
    EXPECT_EQ(reader.hasChoices(), c.hasChoices) << c.name;
  }
}

TEST(ChatStreamReaderTest, BadEventsFailAndStopTheReading) {
  struct Case {
    std::string name;
    std::string stream;
    std::string description;
  };
  // 300 bytes without a line end exceed the limit before the event closes. Two lines of 110 bytes
  // each exceed it only when added together.
  const Case cases[] = {
      {"an event larger than the limit", "data: \"" + std::string(300, 'x'),
       "An event of the answer is larger than 200 bytes."},
      {"data lines that add up past the limit",
       "data: " + std::string(110, 'x') + "\ndata: " + std::string(110, 'x') + "\n",
       "An event of the answer is larger than 200 bytes."},
      {"not JSON", "data: {\"choices\":\n\n",
       "An event of the answer is not valid JSON (or nests too deep)."},
      {"nested too deep", "data: " + std::string(70, '[') + std::string(70, ']') + "\n\n",
       "An event of the answer is not valid JSON (or nests too deep)."},
      {"content of the wrong type", "data: {\"choices\":[{\"delta\":{\"content\":5}}]}\n\n",
       "The content of a delta is not a string."},
      {"a negative index", "data: {\"choices\":[{\"index\":-1,\"delta\":{}}]}\n\n",
       "The index of a choice is not a whole number."},
      {"the server's error", "data: {\"error\":{\"message\":\"overloaded\"}}\n\n",
       "The server reported an error: overloaded"},
      // An event's data lines are joined with a line break: a number split across two lines is
      // two numbers, not one ("1\n0", not index 10).
      {"a number split across data lines",
       "data: {\"choices\":[{\"index\":1\ndata: 0,\"delta\":{\"content\":\"x\"}}]}\n\n",
       "An event of the answer is not valid JSON (or nests too deep)."},
  };
  for (const auto& c : cases) {
    // A 200-byte event limit, so the size cases can exceed it with short strings.
    ChatStreamReader reader(1, 200);
    // A good event first, so texts() later shows that it survives the failure.
    auto first = reader.read(event("ok"));
    ASSERT_TRUE(first.has_value()) << c.name;
    auto bad = reader.read(c.stream);
    ASSERT_FALSE(bad.has_value()) << c.name;
    EXPECT_EQ(bad.error().domain, "decoding") << c.name;
    EXPECT_EQ(bad.error().description, c.description) << c.name;
    // Nothing after a failure counts.
    auto later = reader.read(event("more"));
    // After a failure, a read succeeds but returns no pieces.
    EXPECT_TRUE(later.has_value() && later->empty()) << c.name;
    EXPECT_EQ(reader.texts(), std::vector<std::string>{"ok"}) << c.name;
  }
}

TEST(ChatStreamReaderTest, RecognisesEventStreams) {
  EXPECT_TRUE(isEventStream("text/event-stream"));
  // The match ignores case and parameters after the media type.
  EXPECT_TRUE(isEventStream("Text/Event-Stream; charset=utf-8"));
  EXPECT_FALSE(isEventStream("application/json"));
  EXPECT_FALSE(isEventStream(""));
}

}  // namespace
}  // namespace lumeno::completion
