/*
 * Tests RequestLines, which is fed console lines with their numbers through note and can be told
 * by close that an answer came. openRequest then reports the number of the first line of the
 * request still waiting for an answer, or nothing. A table drives the first test, and the second
 * test checks what happens after close.
 */
#include "sim/request_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumeno::sim {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> lines;  // numbered from 1
  bool closeAfter = false;         // an answer came after the lines
  std::optional<std::uint64_t> want;
};

TEST(RequestLinesTest, FindsTheFirstLineOfTheNewestRequest) {
  // A "[model-gpt] current" line marks a request, and a prompt directly before it leads that
  // request, so the second case gives 2. A line between them leaves the start at the request
  // itself (3), a retry keeps the first start (1), and a prompt after an unanswered request starts
  // a new one (4).
  const std::vector<Case> cases = {
      {"no request", {"CURRENT TEXT: Hi", "notification received"}, false, std::nullopt},
      {"prompt and parameters lead the request",
       {"CURRENT TEXT: Hi", "[chat] prompt = Write", "params for joke are temp: 0.6",
        "[model-gpt] current = {}", "[error] JSON parsing failed."},
       false,
       2},
      {"a request alone", {"notification received", "[model-gpt] current = {}"}, false, 2},
      {"retries are the same request",
       {"[chat] prompt = Write", "[model-gpt] current = {}", "[error] JSON parsing failed.",
        "Retrying due to JSON parsing error... attempts remaining: 3", "params for joke",
        "[model-gpt] current = {}", "Error: The member \"id\" is missing."},
       false,
       1},
      {"a new request after one left without an answer",
       {"[chat] prompt = Write", "[model-gpt] current = {}", "CURRENT TEXT: Hi",
        "[chat] prompt = Again", "params for joke", "[model-gpt] current = {}"},
       false,
       4},
      {"a prompt with a line between it and the request is not its lead",
       {"[chat] prompt = Write", "notification received", "[model-gpt] current = {}"},
       false,
       3},
      {"an answer ends the request",
       {"[chat] prompt = Write", "[model-gpt] current = {}"},
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    RequestLines lines;
    std::uint64_t number = 0;
    for (const std::string& line : c.lines) lines.note(line, ++number);
    if (c.closeAfter) lines.close();
    EXPECT_EQ(lines.openRequest(), c.want) << c.name;
  }
}

// The retry at 2 is part of the request that close ended, so the request line at 3 starts the open
// request.
TEST(RequestLinesTest, ARetryAfterAnAnswerStartsANewRequest) {
  RequestLines lines;
  lines.note("[model-gpt] current = {}", 1);
  lines.note("Retrying due to JSON parsing error... attempts remaining: 3", 2);
  lines.close();
  lines.note("[model-gpt] current = {}", 3);
  EXPECT_EQ(lines.openRequest(), 3u);
}

}  // namespace
}  // namespace lumeno::sim
