// Everything `lumeno` prints, run as its own process against an upstream that echoes the key in
// use: the key, and any three of its characters in a row, never come out, whether in a failure,
// in the field it prints or in a text that streams in pieces.

#include "cli/masked_output.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/lumeno_process.h"
#include "completion/chat_completion_answers.h"
#include "fakes/scripted_http_server.h"

namespace lumeno::cli {
namespace {

using lumeno::testing::ScriptedHttpServer;
using lumeno::testing::ScriptedReply;

// Upper case and digits, with no two digits in a row: no word or number printed around it shares
// three characters with it by chance.
constexpr std::string_view kKey = "SK9Q7XZ2LM8XW1RB6YC3VN0T4PD5";

bool holdsPieceOfKey(std::string_view text) {
  for (std::size_t at = 0; at + 3 <= kKey.size(); ++at) {
    if (text.find(kKey.substr(at, 3)) != std::string_view::npos) return true;
  }
  return false;
}

std::string deltaEvent(const std::string& content) {
  return "data: " +
         nlohmann::json{{"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}}.dump() +
         "\n\n";
}

// The key in pieces of six, as an echoing upstream streams it, between two words.
ScriptedReply echoInPieces() {
  std::vector<std::string> events = {deltaEvent("Sent with ")};
  for (std::size_t at = 0; at < kKey.size(); at += 6) {
    events.push_back(deltaEvent(std::string(kKey.substr(at, 6))));
  }
  events.push_back(deltaEvent(" today"));
  events.push_back("data: [DONE]\n\n");
  return ScriptedReply::streamed(events, std::chrono::milliseconds(20));
}

LumenoRun runAgainst(const ScriptedHttpServer& upstream, const std::vector<std::string>& words) {
  auto run = runLumeno(words, {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl(),
                               "LUMENO_UPSTREAM_KEY=" + std::string(kKey)});
  EXPECT_FALSE(holdsPieceOfKey(run.out)) << run.out;
  EXPECT_FALSE(holdsPieceOfKey(run.err)) << run.err;
  return run;
}

const std::vector<std::string> kPoem = {
    "run", "--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Anna"};

TEST(MaskedOutputTest, AFailureThatQuotesTheKeyIsPrintedMasked) {
  // A refusal cut short: the decoder's message quotes what it read, the key among it.
  ScriptedHttpServer cutRefusal;
  cutRefusal.enqueue(
      ScriptedReply::with(401, R"({"error": "Incorrect API key provided: )" + std::string(kKey)),
      4);
  const auto whole = runAgainst(cutRefusal, {"complete", "--kind", "joke", "hi"});
  EXPECT_EQ(whole.exitCode, 1);
  EXPECT_NE(whole.err.find("lumeno complete: the completion failed: "), std::string::npos)
      << whole.err;
  EXPECT_NE(whole.err.find("••••"), std::string::npos) << whole.err;

  // A refusal as an event of a stream.
  ScriptedHttpServer streamedRefusal;
  streamedRefusal.enqueue(
      ScriptedReply::streamed(
          {"data: " +
           nlohmann::json{
               {"error", {{"message", "Incorrect API key provided: " + std::string(kKey)}}}}
               .dump() +
           "\n\n"}),
      4);
  const auto streamed =
      runAgainst(streamedRefusal, {"complete", "--stream", "--kind", "joke", "hi"});
  EXPECT_EQ(streamed.exitCode, 1);
  EXPECT_NE(streamed.err.find("lumeno complete: the completion failed: The server reported an "
                              "error: Incorrect API key provided: ••••\n"),
            std::string::npos)
      << streamed.err;
}

TEST(MaskedOutputTest, AnAnswerThatQuotesTheKeyIsPrintedMasked) {
  ScriptedHttpServer upstream;
  upstream.enqueue(ScriptedReply::with(
      200, completion::testing::answerSaying("Sent with " + std::string(kKey) + " today")));
  const auto run = runAgainst(upstream, kPoem);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Sent with •••• today\n");
}

TEST(MaskedOutputTest, AKeyStreamedInPiecesShowsNoneOfThem) {
  ScriptedHttpServer upstream;
  upstream.enqueue(echoInPieces());
  const auto completed = runAgainst(upstream, {"complete", "--stream", "--kind", "joke", "hi"});
  EXPECT_EQ(completed.exitCode, 0) << completed.err;
  EXPECT_EQ(completed.out, "Sent with •••• today\n");

  upstream.enqueue(echoInPieces());
  std::vector<std::string> words = kPoem;
  words.insert(words.end(), {"--stream", "--verbose"});
  const auto run = runAgainst(upstream, words);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Sent with •••• today\n");
  EXPECT_NE(run.err.find("CURRENT TEXT: Sent with •••• today"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumeno::cli
