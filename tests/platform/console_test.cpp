/*
 * Checks that consoleLog hands each line to the capture sink whatever thread calls it, that nested
 * captures stack and unwind, and that registered secrets are masked before a line reaches any
 * sink. The last test checks that logging with no sink installed is a no-op.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/secrets.h"

namespace lumeno::platform {
namespace {

TEST(ConsoleTest, CaptureSeesExactLinesFromAnyThread) {
  ConsoleCapture capture;
  consoleLog("CURRENT TEXT: abc");
  // Joining before the check makes sure the worker thread's line has been delivered.
  std::thread([] { consoleLog("[ocr] done"); }).join();
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"CURRENT TEXT: abc", "[ocr] done"}));
}

TEST(ConsoleTest, NestedCaptureRestoresOuterSink) {
  ConsoleCapture outer;
  {
    ConsoleCapture inner;
    consoleLog("inner");
    // The inner capture takes the line, so the outer capture never sees it.
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner"});
  }
  consoleLog("outer");
  EXPECT_EQ(outer.lines(), std::vector<std::string>{"outer"});
}

TEST(ConsoleTest, SecretsAreMaskedInEveryLine) {
  addSecret("sk-live-abcdefgh5678");
  addSecret("short");  // too short to tell from a word
  ConsoleCapture capture;
  consoleLog("last read: {\"error\": \"Incorrect key: Bearer sk-live-abcdefgh5678\"}");
  // Two copies of the secret side by side come out as a single mask. "short" is left as it is,
  // because it was refused as a secret.
  consoleLog("CURRENT TEXT: sk-live-abcdefgh5678sk-live-abcdefgh5678 short");
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"last read: {\"error\": \"Incorrect key: Bearer ••••\"}",
                                      "CURRENT TEXT: •••• short"}));
  EXPECT_EQ(maskSecrets("no secret here"), "no secret here");
}

TEST(ConsoleTest, OffWithoutSink) {
  // An empty sink turns logging off. The capture made after it sees none of the earlier line.
  Console::shared().setSink({});
  consoleLog("nobody hears this");  // must not crash
  ConsoleCapture capture;
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
}  // namespace lumeno::platform
