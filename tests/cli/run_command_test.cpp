// `lumeno run` end to end: the real command, the simulated phone, the embedded services.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/lumeno_process.h"
#include "completion/chat_completion_answers.h"
#include "fakes/scripted_http_server.h"
#include "platform/defaults_store.h"

namespace lumeno::cli {
namespace {

// Runs `lumeno run ARGS` with `environment` set.
LumenoRun runLumenoRun(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment = {}) {
  // runLumeno gets the subcommand word first, then the caller's options in the caller's order, so
  // a test lists only the options of `run`.
  std::vector<std::string> words = {"run"};
  words.insert(words.end(), args.begin(), args.end());
  return runLumeno(words, environment);
}

// Builds the path from LUMENO_SOURCE_DIR, so a fixture is found whatever directory the tests run
// from; screenshot("bio-light.png") ends in /tests/fixtures/screenshots/bio-light.png.
std::string screenshot(const char* name) {
  return std::string(LUMENO_SOURCE_DIR) + "/tests/fixtures/screenshots/" + name;
}

// Each case adds its own --host-text, so every run starts from a known field, and then checks how
// the answer landed in the field printed on stdout.
TEST(RunCommandTest, OnePageOfEachFeatureWritesItsAnswerIntoTheField) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    // The text already in the field before the run; the empty string gives the screenshot case a
    // blank field.
    std::string hostText;
    bool isInsertedAtTheEnd;  // Repeat replaces the whole field instead
  };
  const std::vector<Case> cases = {
      {"opener from typed details",
       {"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Anna"},
       "Hey ",
       true},
      {"reply from a chat screenshot",
       {"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.png")},
       "",
       true},
      {"reply repeated",
       {"--path", "Reply/Add Humor", "--input", "girl: hi!", "--repeat"},
       "x",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto args = c.args;
    // The host text goes last, after the case's own options, and is passed even when it is empty.
    args.insert(args.end(), {"--host-text", c.hostText});
    const auto result = runLumenoRun(args);

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(result.err.empty()) << result.err;
    // The answer is measured after exactly one trailing character is cut off, so this check keeps
    // substr from cutting a real character when the line end is missing.
    ASSERT_TRUE(result.out.ends_with("\n"));
    // The offline responder answers with one of the prompt's example messages.
    const auto text = result.out.substr(0, result.out.size() - 1);
    // More than ten characters beyond the host text shows that an answer was written, not just the
    // host text echoed back; with host text "Hey " (4 characters) the output needs at least 15.
    EXPECT_GT(text.size(), c.hostText.size() + 10) << text;
    // For the repeat case, the host "x" must not be the prefix because the answer replaced the
    // field. For the empty host, starts_with is always true, which matches its expected true.
    EXPECT_EQ(text.starts_with(c.hostText), c.isInsertedAtTheEnd) << text;
  }
}

// The language chosen on the command line must reach the request, and the language stored in the
// shared suite must be unchanged afterwards.
TEST(RunCommandTest, ImproveReplacesTheWholeFieldWithTheCleanedAnswerInTheChosenLanguage) {
  testing::ScriptedHttpServer upstream;
  upstream.enqueue(testing::ScriptedReply::with(200, completion::testing::kRealWorldAnswer));
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  // A stored language that differs from --language, so the test can show that French wins for this
  // run only.
  ASSERT_TRUE(shared->setText("selectedLanguage", "German").has_value());

  // The environment points the command at the scripted server instead of its default upstream.
  const auto result = runLumenoRun(
      {"--path", "Improve/Check Grammar", "--host-text", "me like dogs", "--language", "French"},
      {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl(), "LUMENO_UPSTREAM_KEY=k"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  // The queued content is wrapped in quotes with the emoji outside them. The printed field has no
  // quotes and no "me like dogs", because Improve replaces the whole field with the cleaned
  // answer.
  EXPECT_EQ(result.out, "Is your name Wi-Fi? Because I'm feeling a connection. 😄\n");
  // Exactly one request: the command neither retried nor sent an extra call.
  ASSERT_EQ(upstream.requests().size(), 1u);
  // The request body carries both the field's text and the language named by --language, not the
  // stored one.
  EXPECT_NE(upstream.requests()[0].body.find("me like dogs"), std::string::npos);
  EXPECT_NE(upstream.requests()[0].body.find("French"), std::string::npos);
  // The containing app's own choice is back once the journey is over.
  EXPECT_EQ(shared->text("selectedLanguage"), "German");
}

TEST(RunCommandTest, FailuresKeepTheFieldAndSayWhyInOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    // In these cases exit 1 comes with the field printed unchanged, and exit 2 comes with nothing
    // printed at all.
    int exitCode;
    std::string out;
    // Only the start of stderr is compared, so the cases ending in `lumeno run: "` pin just the
    // prefix and an opening quote.
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {"unreachable proxy",
       {"--path", "Improve/Check Grammar", "--host-text", "keep me"},
       {"LUMENO_PROXY_URL=http://127.0.0.1:9"},
       1,
       "keep me\n",
       "lumeno run: the generation failed"},
      {"not an image",
       {"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.json")},
       {},
       1,
       "\n",
       "lumeno run: the screenshot cannot be used"},
      {"a screenshot given twice",
       {"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.png"),
        "--screenshot", screenshot("chat-dark-blue.png")},
       {},
       2,
       "",
       "lumeno run: \""},
      {"several screenshots of a profile",
       {"--path", "Openers/Craft a poem/Bio-based poem opener", "--screenshot",
        screenshot("bio-light.png"), "--screenshot", screenshot("bio-dark.png")},
       {},
       2,
       "",
       "lumeno run: \""},
      {"bad path", {"--path", "Openers/No such page"}, {}, 2, "", "lumeno run: No page"},
      {"menu, not a page", {"--path", "Openers/Craft a poem"}, {}, 2, "", "lumeno run: \""},
      {"missing input", {"--path", "Reply/Add Humor"}, {}, 2, "", "lumeno run: \""},
      {"empty details",
       {"--path", "Reply/Add Humor", "--input", ""},
       {},
       2,
       "",
       "lumeno run: --input must not be empty."},
      {"repeat on Improve",
       {"--path", "Improve/Add humor", "--repeat"},
       {},
       2,
       "",
       "lumeno run: an Improve page closes with its answer"},
      {"unknown language",
       {"--path", "Improve/Add humor", "--language", "Klingon"},
       {},
       2,
       "",
       "lumeno run: unknown language \"Klingon\""},
      {"details that are not UTF-8",
       {"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "An\xFFna",
        "--host-text", "Hi"},
       {},
       1,
       "Hi\n",
       "lumeno run: the generation failed: The text could not be sent: it is not valid UTF-8.\n"},
      {"Improve of an empty field",
       {"--path", "Improve/Check Grammar"},
       {},
       1,
       "\n",
       "lumeno run: the generation failed: Type a message first, then improve it.\n"},
      {"a pick without suggestions",
       {"--path", "Improve/Add humor", "--pick", "2"},
       {},
       2,
       "",
       "lumeno run: --pick 2 needs --suggestions 3."},
  };
  // Each case runs the command once with its own arguments and environment; no scripted server is
  // involved.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = runLumenoRun(c.args, c.environment);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // The output is compared exactly: "keep me\n" shows that a failed generation leaves the field
    // as it was.
    EXPECT_EQ(result.out, c.out);
    EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
  }
}

TEST(RunCommandTest, ThreeSuggestionsPickAndUndo) {
  // Three choices with indexes 0 to 2, so --pick can select any of them from one reply.
  const std::string threeChoices =
      R"({"id":"c","object":"chat.completion","created":1,)"
      R"("model":"m","usage":{},"choices":[)"
      R"({"index":0,"message":{"role":"assistant","content":"First one"},"finish_reason":"stop"},)"
      R"({"index":1,"message":{"role":"assistant","content":"Second one"},"finish_reason":"stop"},)"
      R"({"index":2,"message":{"role":"assistant","content":"Third one"},"finish_reason":"stop"}]})";
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"the first choice is written", {"--suggestions", "3"}, "Hey First one\n"},
      {"the second is picked", {"--suggestions", "3", "--pick", "2"}, "Hey Second one\n"},
      {"undo after a pick", {"--suggestions", "3", "--pick", "3", "--undo"}, "Hey\n"},
      {"undo of one answer", {"--undo"}, "Hey\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server in each case, so each run gets its own queued reply and its own request log.
    testing::ScriptedHttpServer upstream;
    upstream.enqueue(testing::ScriptedReply::with(200, threeChoices));
    std::vector<std::string> args = {"--path",      "Openers/Craft a poem/Use her name in a poem",
                                     "--input",     "Anna",
                                     "--host-text", "Hey"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const auto result = runLumenoRun(args, {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // Even with --pick or --undo only one request is logged, because picking selects from the
    // choices already received.
    ASSERT_EQ(upstream.requests().size(), 1u) << "a pick sends no new request";
    const auto body = nlohmann::json::parse(upstream.requests()[0].body);
    // In the first three cases flags[1] is the value after --suggestions. The undo-only case has
    // one flag, so the size check keeps flags[1] from reading past the end.
    if (c.flags.size() >= 2 && c.flags[1] == "3") {
      // With three suggestions the request asks for n = 3.
      EXPECT_EQ(body["n"], 3) << "the proxy passes n upstream";
    } else {
      // With a single answer the request has no n member at all.
      EXPECT_FALSE(body.contains("n"));
    }
  }
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  // Only inequality with 3 is checked: the --suggestions value of the runs above did not stay in
  // the shared suite.
  EXPECT_NE(shared->integer("suggestionCount"), 3) << "the user's own setting is back";
}

TEST(RunCommandTest, StreamWritesTheAnswerAsItArrivesAndPrintsTheFieldAtTheEnd) {
  // Builds one server-sent event with a single content delta for choice 0, ending in the blank
  // line that closes an event.
  const auto event = [](const std::string& content) {
    return "data: " +
           nlohmann::json{{"choices", {{{"index", 0}, {"delta", {{"content", content}}}}}}}.dump() +
           "\n\n";
  };
  struct Case {
    const char* name;
    std::vector<std::string> flags;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"a streamed answer", {"--stream"}, "Hey Roses are red\n"},
      {"Repeat of a streamed answer", {"--stream", "--repeat"}, "Violets are blue\n"},
      {"Undo of a streamed answer", {"--stream", "--undo"}, "Hey\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScriptedHttpServer upstream;
    // The quotes around the answer are split between the first and third chunks, and the printed
    // field has no quotes. The 20 ms gap between chunks makes the answer arrive in pieces over
    // time.
    upstream.enqueue(testing::ScriptedReply::streamed(
        {event("\"Roses"), event(" are"), event(" red\""), "data: [DONE]\n\n"},
        std::chrono::milliseconds(20)));
    // A second queued reply, used only by --repeat: its answer replaces the whole field, so the
    // output has no "Hey".
    upstream.enqueue(testing::ScriptedReply::streamed(
        {event("Violets"), event(" are blue"), "data: [DONE]\n\n"}));
    std::vector<std::string> args = {"--path",      "Openers/Craft a poem/Use her name in a poem",
                                     "--input",     "Anna",
                                     "--host-text", "Hey"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    const auto result = runLumenoRun(args, {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, c.out);
    // at(0) fails the test with an exception if no request arrived; the first request must ask for
    // a stream.
    EXPECT_EQ(nlohmann::json::parse(upstream.requests().at(0).body)["stream"], true)
        << "the proxy passes stream upstream";
  }
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  // Only inequality with 1 is checked: the streaming switch from --stream did not stay in the
  // shared suite.
  EXPECT_NE(shared->integer("showAnswersAsWritten"), 1) << "the user's own setting is back";
}

// The screenshot's transcript (in the console) has its speakers from the bubbles; the user's own
// setting is put back afterwards.
TEST(RunCommandTest, BubblesReadTheScreenshotsSpeakersFromItsBubblesForThisJourneyOnly) {
  // --verbose sends the OCR transcript to stderr, where the test looks for it.
  const auto result = runLumenoRun({"--path", "Reply/Add Humor", "--screenshot",
                                    screenshot("chat-dark-blue.png"), "--bubbles", "--verbose"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Read by the column rules, this screenshot's header and status lines get in too.
  std::ifstream truthFile(screenshot("chat-dark-blue.json"));
  // The expected block is the header, each line of the fixture's truth file on its own line, and a
  // final line break; the block must appear unbroken in stderr.
  std::string transcript = "[ocr] RESULT:";
  for (const auto& line : nlohmann::json::parse(truthFile)["lines"])
    transcript.append("\n").append(line.get<std::string>());
  transcript.append("\n");
  EXPECT_NE(result.err.find(transcript), std::string::npos) << result.err;
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  // Only inequality with 1 is checked: the --bubbles switch did not stay in the shared suite.
  EXPECT_NE(shared->integer("readsSpeakersFromBubbles"), 1) << "the user's own setting is back";
}

// Two screenshots of chats that do not overlap: every line of both reaches the prompt, the first's
// before the second's.
TEST(RunCommandTest, SeveralScreenshotsAreReadInTurnIntoOnePrompt) {
  testing::ScriptedHttpServer upstream;
  upstream.enqueue(testing::ScriptedReply::with(200, completion::testing::kRealWorldAnswer));
  const auto result =
      runLumenoRun({"--path", "Reply/Add Humor", "--screenshot", screenshot("chat-dark-blue.png"),
                    "--screenshot", screenshot("chat-light-blue.png"), "--verbose"},
                   {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl(), "LUMENO_UPSTREAM_KEY=k"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // With --verbose, stderr reports that both screenshots were joined.
  EXPECT_NE(result.err.find("[ocr] Joined 2 screenshots: "), std::string::npos) << result.err;
  ASSERT_EQ(upstream.requests().size(), 1u);
  // The prompt is the content of the first message in the one request body.
  const auto prompt = nlohmann::json::parse(upstream.requests()[0].body)["messages"][0]["content"]
                          .get<std::string>();
  // Each file's first line must be found at or after the position of the previous file's last
  // line. For example, if the dark screenshot's last line is found at 500, the light one's first
  // line must be at 500 or later. find returns the earliest match.
  std::size_t previous = 0;
  for (const char* name : {"chat-dark-blue.json", "chat-light-blue.json"}) {
    std::ifstream truthFile(screenshot(name));
    const auto lines = nlohmann::json::parse(truthFile)["lines"];
    const auto first = prompt.find(lines.front().get<std::string>());
    const auto last = prompt.find(lines.back().get<std::string>());
    ASSERT_NE(first, std::string::npos) << name << ": " << prompt;
    ASSERT_NE(last, std::string::npos) << name << ": " << prompt;
    EXPECT_GE(first, previous) << name;
    previous = last;
  }
}

TEST(RunCommandTest, ToneIsTheDefaultToneForThisJourneyOnly) {
  testing::ScriptedHttpServer upstream;
  upstream.enqueue(testing::ScriptedReply::with(200, completion::testing::kRealWorldAnswer));
  auto shared = platform::DefaultsStore::open(platform::DefaultsStore::kSharedSuite);
  ASSERT_TRUE(shared.has_value());
  // A stored default tone that differs from --tone, so the test can show that flirty overrides it
  // for this run only.
  ASSERT_TRUE(shared->setText("defaultTone", "sincere").has_value());

  const auto result =
      runLumenoRun({"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Anna",
                    "--tone", "flirty"},
                   {"LUMENO_UPSTREAM_URL=" + upstream.baseUrl(), "LUMENO_UPSTREAM_KEY=k"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(upstream.requests().size(), 1u);
  const auto prompt = nlohmann::json::parse(upstream.requests()[0].body)["messages"][0]["content"]
                          .get<std::string>();
  // The tone from the command line appears as its own sentence in the prompt.
  EXPECT_TRUE(prompt.contains("Write it in a flirty tone. ")) << prompt;
  EXPECT_FALSE(prompt.contains("sincere")) << prompt;
  // The stored default is unchanged after the run.
  EXPECT_EQ(shared->text("defaultTone"), "sincere");
  // Removes the key set above, so no later test sees a stored default tone.
  EXPECT_TRUE(shared->remove("defaultTone").has_value());

  // A --tone given to an Improve page with "grumpy" is refused with exit code 2, the same code the
  // argument errors above return.
  EXPECT_EQ(runLumenoRun({"--path", "Improve/Add humor", "--tone", "grumpy"}).exitCode, 2);
}

TEST(RunCommandTest, HistoryListsTheAnswerLeftInTheFieldUntilCleared) {
  // Clearing first means the list below can hold only this run's answer.
  ASSERT_EQ(runLumeno({"history", "clear"}).exitCode, 0);
  const auto run = runLumenoRun({"--path", "Openers/Craft a poem/Use her name in a poem", "--input",
                                 "Anna", "--host-text", "Hey "});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_TRUE(run.out.starts_with("Hey "));
  // Without the line end the command adds: a poem, whose lines the history keeps apart.
  const std::string poem = run.out.substr(4, run.out.size() - 5);
  // The poem must contain a line break, so the escaping below is actually exercised.
  ASSERT_NE(poem.find('\n'), std::string::npos) << poem;
  std::string answer;  // as listed: one line, its line breaks written "\n"
  // Each real line break becomes the two characters backslash and n, which keeps the listed answer
  // on a single line.
  for (const char c : poem) answer += c == '\n' ? std::string("\\n") : std::string(1, c);
  answer += '\n';

  const auto listed = runLumeno({"history", "list"});
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out, answer);
  EXPECT_EQ(std::ranges::count(listed.out, '\n'), 1) << "one answer, one line";

  // Undone: not left in the field, so not kept.
  const auto undone = runLumenoRun(
      {"--path", "Reply/Add Humor", "--input", "girl: hi!", "--host-text", "x", "--undo"});
  ASSERT_EQ(undone.exitCode, 0) << undone.err;
  // An undone answer adds nothing. `history` without a subcommand prints the same text as `history
  // list`.
  EXPECT_EQ(runLumeno({"history"}).out, answer);

  // After clearing, the list prints nothing and still exits 0.
  ASSERT_EQ(runLumeno({"history", "clear"}).exitCode, 0);
  const auto cleared = runLumeno({"history", "list"});
  EXPECT_EQ(cleared.exitCode, 0);
  EXPECT_EQ(cleared.out, "");
}

TEST(RunCommandTest, AnAnswerThatNeverComesTimesOut) {
  testing::ScriptedHttpServer proxy;
  // The queued replies never answer, so only --timeout can end the wait.
  proxy.enqueue(testing::ScriptedReply::hanging(), 4);
  const auto result = runLumenoRun(
      {"--path", "Openers/Craft a poem/Use her name in a poem", "--input", "Eve", "--timeout", "1"},
      {"LUMENO_PROXY_URL=" + proxy.baseUrl()});
  // Exit 3 marks the timeout, distinct from the codes 1 and 2 used by the failures above.
  EXPECT_EQ(result.exitCode, 3) << result.err;
  // The field was empty and stays empty, so stdout is just the line end.
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "lumeno run: timed out after 1 s waiting for the answer.\n");
}

}  // namespace
}  // namespace lumeno::cli
