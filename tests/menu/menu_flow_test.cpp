// Whole journeys through the menu: typed details, screenshots, Improve and Repeat, against a host
// text field, the keyboard controller and scripted completion and OCR servers.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "menu/menu_view.h"
#include "menu_harness.h"
#include "platform/console.h"
#include "platform/image_encoder.h"
#include "platform/notification_center.h"
#include "prompt/prompt_builder.h"

namespace lumeno::menu {
namespace {

using catalogue::ButtonType;
using lumeno::testing::ScriptedReply;
using testing::answer;
using ::testing::Contains;
using testing::FakePickedPhoto;
using ::testing::HasSubstr;
using testing::MenuHarness;
using ::testing::Not;

// The prompt of every request the completion server received.
std::vector<std::string> prompts(const MenuHarness& harness) {
  std::vector<std::string> result;
  // Each body is a JSON chat request, so line breaks inside a prompt appear as \n escapes in these
  // strings.
  for (const auto& request : harness.completionServer.requests()) result.push_back(request.body);
  return result;
}

// An OCR line `text` whose box spans x0..x2 on a 1080-point-wide screenshot.
std::string ocrLine(const std::string& text, int x0, int x2) {
  // Traced for x0 40 and x2 300: the first loop gives "[40,10,300,10,", the second adds
  // "300,40,40,40,", and the last comma becomes ']'. The result is the corners top-left,
  // top-right, bottom-right and bottom-left of a box from y 10 to 40.
  std::string box = "[";
  for (const int x : {x0, x2}) box.append(std::to_string(x)).append(",10,");
  for (const int x : {x2, x0}) box.append(std::to_string(x)).append(",40,");
  box.back() = ']';
  // The line and its single word share the same box and text.
  return R"({"boundingBox":)" + box + R"(,"text":")" + text + R"(","words":[{"boundingBox":)" +
         box + R"(,"text":")" + text + R"("}]})";
}

std::string ocrResult(const std::string& lines) {
  return R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[)" + lines + "]}]}}";
}

// This is one line on the left (x from 40) and one on the right (x from 400). The transcript tests
// expect left lines as "girl" and right lines as "guy".
const std::string kChatLines = ocrLine("Hey there", 40, 300) + "," + ocrLine("Hi you", 400, 660);

// The read is accepted, then polled: `pollsRunning` polls find it still running before the result.
void scriptOcr(MenuHarness& harness, const std::string& result, int pollsRunning = 0) {
  // The 202 reply carries an Operation-Location pointing back at the same scripted server, where
  // the result is then polled. Replies are served in the order they were enqueued.
  ScriptedReply accepted = ScriptedReply::with(202, "");
  accepted.headers = {{"Operation-Location", harness.ocrServer.baseUrl() + "/operations/1"}};
  harness.ocrServer.enqueue(accepted);
  for (int i = 0; i < pollsRunning; ++i)
    harness.ocrServer.enqueue(ScriptedReply::with(200, R"({"status":"running"})"));
  harness.ocrServer.enqueue(ScriptedReply::with(200, result));
}

// A blank screenshot; screenshots of different widths are never stitched into one image.
std::string screenshotJpeg(int width = 1080) {
  // White pixels (255 in all 3 channels) give an image with no text, so the scripted OCR result
  // alone decides what is read.
  const platform::Image blank{.pixelWidth = width,
                              .pixelHeight = 1920,
                              .channels = 3,
                              .pixels = std::vector<unsigned char>(width * 1920 * 3, 255)};
  // The dereference assumes the encoder succeeded for this plain image.
  return *platform::encodeJpeg(blank, 0.8);
}

void pickScreenshot(MenuHarness& harness, platform::Result<std::optional<std::string>> data) {
  // The picker must already be open, or finishing it would test nothing.
  ASSERT_TRUE(harness.picker.isOpen());
  harness.picker.finish(std::make_shared<FakePickedPhoto>(std::move(data)));
}

TEST(MenuFlowTest, TypedDetailsAreGeneratedAndInsertedAtTheCursor) {
  platform::ConsoleCapture console;
  // The host field starts as "Hi ", which ends in a space, so the answer needs no extra one.
  MenuHarness harness({testing::sampleRoot()}, "Hi ");
  // The answer comes wrapped in double quotes; both the field and the copy text receive it without
  // them.
  harness.completionServer.enqueue(answer("\"Roses are red, Anna\""));
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  // While the typed-details row is open, the controller's proxy writes into harness.inputText
  // instead of the host field.
  harness.controller->textDocumentProxy().insertText("Anna");
  EXPECT_EQ(harness.inputText, "Anna");
  EXPECT_EQ(harness.field.text(), "Hi ") << "typing went to the menu's field";
  harness.tap("send");

  // Sending clears the typed text, closes both rows, gives the keys back, and pushes a page whose
  // input is what was typed.
  EXPECT_EQ(harness.inputText, "");
  EXPECT_FALSE(harness.menu->showInputOptions());
  EXPECT_FALSE(harness.menu->showInputField());
  EXPECT_FALSE(harness.controller->keyboardContext().isTextFieldActive());
  ASSERT_EQ(harness.pageStack.size(), 2u);
  EXPECT_EQ(harness.pageStack.back().input, "Anna");
  ASSERT_TRUE(harness.settle());

  EXPECT_EQ(harness.field.text(), "Hi Roses are red, Anna");
  EXPECT_EQ(harness.menu->textToCopy(), "Roses are red, Anna");
  EXPECT_TRUE(harness.isOnScreen("Repeat Request"));
  const auto sent = prompts(harness);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr("Write a poem with her name: Anna"));
  EXPECT_THAT(console.lines(), Not(Contains("[textInputView] inputText is empty")));
}

// The menu's field is one line high: Return sends what was typed, as the send button does, and
// no line break goes into the request.
TEST(MenuFlowTest, ReturnInTheTypedFieldSendsIt) {
  MenuHarness harness({testing::sampleRoot()}, "");
  harness.completionServer.enqueue(answer("Roses for Bea"));
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  harness.controller->textDocumentProxy().insertText("Bea");
  // A lone line break acts like the send button.
  harness.controller->textDocumentProxy().insertText("\n");
  harness.loop.runUntilIdle();

  EXPECT_EQ(harness.inputText, "");
  EXPECT_FALSE(harness.menu->showInputField());
  ASSERT_EQ(harness.pageStack.size(), 2u);
  EXPECT_EQ(harness.pageStack.back().input, "Bea");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Roses for Bea");
}

// The typed-details row has no back button: Escape leaves it for the input options without
// sending, drops what was typed and gives the keys back to the host field.
TEST(MenuFlowTest, EscapeLeavesTheTypedFieldWithoutSending) {
  MenuHarness harness({testing::sampleRoot()}, "Hi");
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  harness.controller->textDocumentProxy().insertText("Be");
  ASSERT_EQ(harness.inputText, "Be");

  // exitCommand reports whether there was something to leave: true here, and false once only the
  // menu page remains.
  EXPECT_TRUE(harness.view->exitCommand());
  harness.loop.runUntilIdle();
  EXPECT_FALSE(harness.menu->showInputField());
  EXPECT_TRUE(harness.menu->showInputOptions()) << "back at the input options";
  EXPECT_TRUE(harness.isOnScreen("Enter details manually"));
  EXPECT_EQ(harness.inputText, "");
  EXPECT_FALSE(harness.menu->isFocused());
  EXPECT_EQ(harness.pageStack.size(), 1u);
  // After leaving, typing reaches the host field again: "Hi" plus "!".
  harness.controller->textDocumentProxy().insertText("!");
  EXPECT_EQ(harness.field.text(), "Hi!") << "typing goes to the host field again";

  EXPECT_FALSE(harness.view->exitCommand()) << "nothing more to leave";
  harness.tap("Enter details manually");
  EXPECT_EQ(harness.inputText, "") << "a fresh start";
  EXPECT_TRUE(harness.completionServer.requests().empty());
}

// A conversation is several lines: in its field Return starts a new line, and the arrow sends
// them all. A name's field stays one line (ReturnInTheTypedFieldSendsIt).
TEST(MenuFlowTest, AConversationIsTypedLineByLineAndSentWithTheArrow) {
  MenuHarness harness({testing::sampleRoot()}, "");
  harness.completionServer.enqueue(answer("Patagonia? Tell me everything."));
  harness.tap("Add Humor");
  harness.tap("Enter details manually");
  auto& proxy = harness.controller->textDocumentProxy();
  proxy.insertText("girl: I just got back from Patagonia!");
  proxy.insertText("\n");
  // A "\r\n" inside inserted text is stored as a single "\n".
  proxy.insertText("guy: no way\r\ngirl: yes");
  harness.loop.runUntilIdle();
  EXPECT_EQ(harness.inputText, "girl: I just got back from Patagonia!\nguy: no way\ngirl: yes");
  EXPECT_TRUE(harness.menu->showInputField()) << "Return sent nothing";
  EXPECT_TRUE(harness.completionServer.requests().empty());
  EXPECT_THAT(harness.view->outline(), HasSubstr("lines: 4"));

  harness.tap("send");
  ASSERT_EQ(harness.pageStack.size(), 2u);
  EXPECT_EQ(harness.pageStack.back().input,
            "girl: I just got back from Patagonia!\nguy: no way\ngirl: yes");
  ASSERT_TRUE(harness.settle());
  const auto sent = prompts(harness);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr("guy: no way\\ngirl: yes")) << "both lines, in JSON";
  EXPECT_EQ(harness.field.text(), "Patagonia? Tell me everything.");
}

TEST(MenuFlowTest, ThePromptIsInTheLanguageOfTheSharedSetting) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string language;
  };
  // An absent language key falls back to English.
  const Case cases[] = {{"absent", std::nullopt, "English"}, {"German", "German", "German"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuHarness harness;
    auto settings = harness.settings();
    // The key is removed first, so the absent case cannot see a value left in the harness's store.
    ASSERT_TRUE(settings.store().remove("selectedLanguage").has_value());
    if (c.stored) {
      ASSERT_TRUE(settings.store().setText("selectedLanguage", *c.stored).has_value());
    }
    EXPECT_EQ(harness.menu->selectedLanguage(), c.language);
    // The same draws as the menu's, so the whole prompt can be compared.
    platform::SeededRandom sameDraws{7};
    const std::string expected =
        prompt::buildPrompt(std::vector{testing::sampleRoot()}, c.language, sameDraws);
    harness.completionServer.enqueue(answer("Hallo"));
    // generate is called directly without page taps, so the request carries the root page's
    // prompt.
    harness.menu->generate();
    ASSERT_TRUE(harness.completionServer.waitForRequests(1));
    const auto request = nlohmann::json::parse(harness.completionServer.requests()[0].body);
    // The first message of the chat request must equal the prompt built from the same page,
    // language and draws.
    EXPECT_EQ(request["messages"][0]["content"], expected);
    harness.settle();
  }
}

TEST(MenuFlowTest, EmptyTypedInputClosesTheRowsWithoutPushing) {
  platform::ConsoleCapture console;
  MenuHarness harness;
  harness.tap("Poem with her name");
  harness.tap("Enter details manually");
  // Sending with nothing typed logs a message and closes the rows; no page is pushed and nothing
  // is requested.
  harness.tap("send");
  EXPECT_THAT(console.lines(), Contains("[textInputView] inputText is empty"));
  EXPECT_EQ(harness.pageStack.size(), 1u);
  // The pending child page keeps an empty input.
  EXPECT_EQ(harness.menu->tmpChild()->input, "");
  EXPECT_TRUE(harness.isOnScreen("Poem with her name"));
  EXPECT_FALSE(harness.menu->isLoading());
  EXPECT_TRUE(harness.completionServer.requests().empty());
}

TEST(MenuFlowTest, ExactlyOneRequestPerPushedPageHoweverOftenItRenders) {
  MenuHarness harness;
  // Three replies are queued, so any extra request would be answered and counted rather than left
  // waiting.
  harness.completionServer.enqueue(answer("A joke"), 3);
  harness.tap("Games");
  harness.tap("Joke");
  // Renders both before and after the answer arrives must not start another request.
  for (int i = 0; i < 5; ++i) {
    harness.view->invalidate();
    harness.loop.runUntilIdle();
  }
  ASSERT_TRUE(harness.settle());
  for (int i = 0; i < 3; ++i) {
    harness.view->invalidate();
    harness.loop.runUntilIdle();
  }
  EXPECT_EQ(harness.completionServer.requests().size(), 1u);
  EXPECT_EQ(harness.field.text(), "A joke");
}

TEST(MenuFlowTest, BioScreenshotBecomesThePagesInput) {
  MenuHarness harness;
  harness.tap("From her bio");
  harness.tap("Upload bio screenshot");
  // A bio screenshot sets no button type, unlike the chat screenshot, which sets reply.
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::none);
  EXPECT_TRUE(harness.menu->showPhotoPicker());
  scriptOcr(harness, ocrResult(kChatLines));
  harness.completionServer.enqueue(answer("Love your bio"));
  pickScreenshot(harness, screenshotJpeg());
  // OCR runs asynchronously, and the page is pushed only once the read is done.
  ASSERT_TRUE(harness.runUntil([&] { return harness.pageStack.size() == 2; }));
  // Bio lines are joined with line breaks, with no speaker names.
  EXPECT_EQ(harness.pageStack.back().input, "Hey there\nHi you");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Love your bio");
  EXPECT_THAT(prompts(harness).at(0), HasSubstr("Hey there\\nHi you"));
}

TEST(MenuFlowTest, WhileAScreenshotIsReadTheSpinnerSaysSo) {
  MenuHarness harness;
  harness.tap("From her bio");
  harness.tap("Upload bio screenshot");
  // The OCR request never gets an answer, so the read stays in progress for the checks below.
  harness.ocrServer.enqueue(ScriptedReply::hanging());
  pickScreenshot(harness, screenshotJpeg());
  const auto outlineHas = [&](const std::string& text) {
    return harness.view->outline().find(text) != std::string::npos;
  };
  ASSERT_TRUE(harness.runUntil([&] { return outlineHas("Reading the screenshot…"); }))
      << harness.view->outline();
  // The picker and the input options give way to the spinner while the read runs.
  EXPECT_FALSE(harness.menu->showPhotoPicker());
  EXPECT_FALSE(harness.menu->showInputOptions());
  EXPECT_TRUE(harness.menu->isLoading());
  EXPECT_TRUE(outlineHas("ProgressView #readingProgress \"Reading the screenshot…\""))
      << harness.view->outline();
  EXPECT_FALSE(outlineHas("Writing…")) << "no answer is being written yet";
}

TEST(MenuFlowTest, ChatScreenshotIsReadAsATranscript) {
  platform::ConsoleCapture console;
  MenuHarness harness;
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  // The chat screenshot's button type is reply.
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::reply);
  scriptOcr(harness, ocrResult(kChatLines));
  harness.completionServer.enqueue(answer("Haha, hey you"));
  pickScreenshot(harness, screenshotJpeg());
  ASSERT_TRUE(harness.runUntil([&] { return harness.pageStack.size() == 2; }));
  const std::string transcript = "girl: Hey there\nguy: Hi you";
  // Lines on the left become "girl:" and lines on the right become "guy:", in reading order.
  EXPECT_EQ(harness.pageStack.back().input, transcript);
  EXPECT_THAT(console.lines(), Contains("[onChange] result:\n" + transcript));
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), "Haha, hey you");
}

TEST(MenuFlowTest, SeveralChatScreenshotsAreReadInTurnAndJoined) {
  platform::ConsoleCapture console;
  MenuHarness harness;
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  // The picker is asked for up to 5 photos.
  EXPECT_EQ(harness.picker.maxCountAsked, 5u);
  // Three screenshots of one chat, scrolling down: each shows the last lines of the one before,
  // read a little differently (the reading further from the screen's edge is kept).
  const std::vector<std::vector<std::string>> screenshots = {
      {ocrLine("Hey there", 40, 300), ocrLine("Hi you", 400, 660),
       ocrLine("How was the glg", 40, 400)},
      {ocrLine("Hi you", 400, 660), ocrLine("How was the gig", 40, 400),
       ocrLine("Loud and fun", 400, 700)},
      {ocrLine("Loud and fun", 400, 700), ocrLine("Wish I was there", 40, 420)}};
  for (std::size_t i = 0; i < screenshots.size(); ++i) {
    std::string joined;
    // This joins the lines with commas, adding one before every line except the first.
    for (const std::string& line : screenshots[i]) (joined += joined.empty() ? "" : ",") += line;
    // The second read is still running at its first poll, so its progress stays on screen for a
    // poll's delay however fast the rest goes.
    scriptOcr(harness, ocrResult(joined), i == 1 ? 1 : 0);
  }
  harness.completionServer.enqueue(answer("Next time then"));
  // Three widths, so that no two are stitched into one image and each is read in turn.
  harness.picker.finishSeveral({std::make_shared<FakePickedPhoto>(screenshotJpeg(1080)),
                                std::make_shared<FakePickedPhoto>(screenshotJpeg(1000)),
                                std::make_shared<FakePickedPhoto>(screenshotJpeg(960))});
  // Progress counts screenshots from 1, so "Reading 2 of 3…" shows while the second is being read.
  ASSERT_TRUE(harness.runUntil([&] {
    return harness.view->outline().find("#readingProgress \"Reading 2 of 3…\"") !=
           std::string::npos;
  }));
  EXPECT_TRUE(harness.menu->isLoading());
  ASSERT_TRUE(harness.runUntil([&] { return harness.pageStack.size() == 2; }));
  const std::string transcript =
      "girl: Hey there\nguy: Hi you\ngirl: How was the gig\nguy: Loud and fun\ngirl: Wish I "
      "was there";
  EXPECT_EQ(harness.pageStack.back().input, transcript);
  // Progress is cleared once every read has finished.
  EXPECT_EQ(harness.menu->readingProgress(), std::nullopt);
  // Numbers: 3 + 3 + 2 = 8 lines are read. "Hi you", the gig line and "Loud and fun" each appear
  // twice, so 3 overlap and 8 − 3 = 5 remain in the transcript.
  EXPECT_THAT(console.lines(),
              Contains("[ocr] Joined 3 screenshots: 8 lines read, 3 overlapping, 5 in the "
                       "transcript"));
  ASSERT_TRUE(harness.settle());
  EXPECT_THAT(prompts(harness).at(0), HasSubstr("Wish I was there"));
  EXPECT_EQ(harness.field.text(), "Next time then");
}

TEST(MenuFlowTest, AScreenshotThatDoesNotLoadEndsTheSeries) {
  MenuHarness harness;
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  scriptOcr(harness, ocrResult(kChatLines));
  // The first photo reads fine, but the second has no data. That ends the series with the
  // unreadable notice, and the first read's lines push no page.
  harness.picker.finishSeveral({std::make_shared<FakePickedPhoto>(screenshotJpeg()),
                                std::make_shared<FakePickedPhoto>(std::optional<std::string>())});
  ASSERT_TRUE(harness.runUntil([&] { return harness.menu->screenshotNotice().has_value(); }));
  EXPECT_EQ(harness.menu->screenshotNotice(), std::string(kUnreadableScreenshotNotice));
  EXPECT_FALSE(harness.menu->isLoading());
  EXPECT_EQ(harness.menu->readingProgress(), std::nullopt);
  EXPECT_EQ(harness.pageStack.size(), 1u);
  EXPECT_TRUE(harness.completionServer.requests().empty());
}

TEST(MenuFlowTest, ClosingThePickerWithoutAChoiceKeepsTheOptions) {
  MenuHarness harness;
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  // finish(nullptr) means the picker was closed without a choice.
  harness.picker.finish(nullptr);
  harness.loop.runUntilIdle();
  // Cancelling closes the picker but leaves the input options and starts no spinner.
  EXPECT_FALSE(harness.menu->showPhotoPicker());
  EXPECT_TRUE(harness.menu->showInputOptions());
  EXPECT_FALSE(harness.menu->isLoading());
  EXPECT_TRUE(harness.isOnScreen("Upload screenshot"));
}

TEST(MenuFlowTest, UnreadableScreenshotsStopTheSpinnerAndSaySo) {
  struct Case {
    const char* name;
    platform::Result<std::optional<std::string>> data;
    std::optional<std::string> ocr;  // the OCR service's result document, if it gets that far
    std::string notice;
  };
  const std::string unreadable(kUnreadableScreenshotNotice);
  // A load error, missing data and non-image data fail before OCR. A JPEG that the OCR service
  // refuses fails at OCR. An OCR result with no lines gives the empty-screenshot notice instead of
  // the unreadable one.
  const Case cases[] = {
      {"load error", platform::fail("photos", 3, "The photo is in the cloud."), std::nullopt,
       unreadable},
      {"no data", std::optional<std::string>(), std::nullopt, unreadable},
      {"not an image", std::optional<std::string>("GIF89a..."), std::nullopt, unreadable},
      {"OCR service refuses", screenshotJpeg(), std::nullopt, unreadable},
      {"no text in it", screenshotJpeg(), ocrResult(""), std::string(kEmptyScreenshotNotice)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuHarness harness;
    harness.tap("Add Humor");
    harness.tap("Upload screenshot");
    if (c.ocr) {
      scriptOcr(harness, *c.ocr);
    } else {
      // Without a scripted result the OCR server answers 401; cases that fail before OCR never
      // reach it.
      harness.ocrServer.enqueue(ScriptedReply::with(401, R"({"error":{"code":"401"}})"));
    }
    pickScreenshot(harness, c.data);
    ASSERT_TRUE(harness.runUntil([&] { return harness.menu->screenshotNotice().has_value(); }));
    harness.loop.runUntilIdle();
    EXPECT_FALSE(harness.menu->isLoading());
    EXPECT_TRUE(harness.menu->showInputOptions());
    EXPECT_EQ(harness.pageStack.size(), 1u);
    EXPECT_EQ(harness.menu->screenshotNotice(), c.notice);
    // The notice is drawn as a semibold 13-point caption.
    EXPECT_NE(harness.view->outline().find("Text \"" + c.notice + "\" .font(13, semibold)"),
              std::string::npos);
    EXPECT_TRUE(harness.isOnScreen("Upload screenshot"));
    EXPECT_TRUE(harness.completionServer.requests().empty()) << "nothing is generated";
    // The notice lasts until the next action.
    harness.tap("back");
    EXPECT_EQ(harness.menu->screenshotNotice(), std::nullopt);
  }
}

TEST(MenuFlowTest, ImproveReplacesTheHostTextAndClosesThePage) {
  platform::ConsoleCapture console;
  MenuHarness harness({testing::sampleRoot()}, "i has a cat");
  harness.completionServer.enqueue(answer("I have a cat."));
  // Improve needs no typed details: tapping the page sends the host text itself.
  harness.tap("Fix Grammar");
  ASSERT_TRUE(harness.settle());

  EXPECT_EQ(harness.field.text(), "I have a cat.");
  EXPECT_EQ(harness.pageStack.size(), 1u) << "the Improve page is popped";
  EXPECT_TRUE(harness.isOnScreen("Fix Grammar"));
  // The button type is back to none once the text has been replaced.
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::none);
  const auto sent = prompts(harness);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_THAT(sent[0], HasSubstr("Fix the grammar: i has a cat"));
  const auto lines = console.lines();
  const std::vector<std::string> expected = {"notification received", ".improve called",
                                             "INPUT TEXT READ: i has a cat", "starting to delete",
                                             "finished deletion"};
  // std::search requires these log lines to appear consecutively and in this order: notification,
  // improve call, read of the host text, then deletion.
  EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end());
}

TEST(MenuFlowTest, RepeatReplacesTheWholeHostText) {
  MenuHarness harness;
  harness.completionServer.enqueue(answer("First answer"));
  harness.completionServer.enqueue(answer("\"Second answer\""));
  typeDetails(harness, "Poem with her name", "Anna");
  ASSERT_TRUE(harness.settle());
  ASSERT_EQ(harness.field.text(), "First answer");
  // The user adds to the answer, then asks again.
  harness.field.setInsertionPoint(0);
  harness.field.insertText("Hey! ");
  harness.loop.runUntilIdle();
  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());

  // The second answer is inserted without its quotes.
  EXPECT_EQ(harness.field.text(), "Second answer");
  EXPECT_EQ(harness.pageStack.size(), 2u) << "Repeat keeps the page";
  const auto sent = prompts(harness);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_THAT(sent[1], HasSubstr("Write a poem with her name: Anna"));
}

TEST(MenuFlowTest, FailedGenerationInsertsNothingAndShowsTheFailure) {
  struct Case {
    int status;
    const char* body;
    const char* cause;
  };
  const Case cases[] = {
      {200, "not json", "The AI server's answer is not a chat completion."},
      {401, R"({"error":{"message":"Incorrect API key provided"}})",
       "The AI server refused the key (HTTP 401)."},
      {404, R"({"error":{"message":"The model does not exist"}})",
       "The AI server does not know this model or address (HTTP 404)."},
      {503, "busy", "The AI server failed (HTTP 503)."},
      // The proxy's own 502 when the AI server behind it is down names that cause.
      {502,
       R"({"error":{"message":"The upstream server could not be reached: Failed to connect to )"
       R"(127.0.0.1 port 9","type":"upstream_error","code":"upstream_unreachable"}})",
       "The AI server could not be reached (Failed to connect to 127.0.0.1 port 9)."},
      {502, R"({"error":{"message":"Bad gateway","type":"upstream_error"}})",
       "The AI server failed (HTTP 502)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    platform::ConsoleCapture console;
    MenuHarness harness({testing::sampleRoot()}, "Hi");
    // Four failing replies are queued, one for each attempt.
    harness.completionServer.enqueue(ScriptedReply::with(c.status, c.body), 4);
    harness.tap("Games");
    harness.tap("Joke");
    ASSERT_TRUE(harness.settle());
    EXPECT_EQ(harness.completionServer.requests().size(), 4u) << "the first try and three retries";
    EXPECT_EQ(harness.field.text(), "Hi");
    // The copy text becomes the generic error message, while the cause is kept separately.
    EXPECT_EQ(harness.menu->textToCopy(), "Server error has occurred.");
    EXPECT_EQ(harness.menu->failureCause(), c.cause);
    // The caption and its cause have a line of their own under the row, so the row's buttons
    // keep their size and the texts wrap rather than being cut.
    const std::string outline = harness.view->outline();
    const std::size_t back = outline.find("#back");
    const std::size_t notice = outline.find("#notice");
    const std::size_t caption =
        outline.find("Text \"Server error has occurred.\" .font(13, semibold)");
    ASSERT_NE(caption, std::string::npos) << outline;
    // In the outline the back button comes first, then the notice, then the caption.
    EXPECT_TRUE(back < notice && notice < caption) << outline;
    EXPECT_NE(outline.find("Text \"" + std::string(c.cause) + "\""), std::string::npos) << outline;
    const auto lines = console.lines();
    // Each failure also logs a line starting with "Error: ".
    EXPECT_TRUE(std::ranges::any_of(
        lines, [](const std::string& line) { return line.starts_with("Error: "); }));
    // Gone with the next action.
    harness.completionServer.enqueue(answer("Knock knock"));
    // Repeat is the next action, and starting it clears both the caption and the cause.
    harness.tap("Repeat Request");
    EXPECT_FALSE(harness.menu->showFailureCaption());
    EXPECT_EQ(harness.menu->failureCause(), std::nullopt);
  }
}

TEST(MenuFlowTest, RepeatAndImprovePutTheTextBackWhenNoAnswerComes) {
  struct Case {
    const char* name;
    const char* page;  // "" for Repeat on a typed page
    std::vector<ScriptedReply> replies;
  };
  // An answer made only of quote characters counts as no answer, just like a failing server.
  const Case cases[] = {
      {"Improve, server fails", "Fix Grammar",
       std::vector<ScriptedReply>(4, ScriptedReply::with(500, "oops", "text/plain"))},
      {"Improve, only quotes", "Fix Grammar", {answer("\"\"''")}},
      {"Repeat, server fails", "",
       std::vector<ScriptedReply>(4, ScriptedReply::with(200, "not json"))},
      {"Repeat, only quotes", "", {answer("\"\"")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The original contains a multi-code-point emoji, so putting it back must keep whole
    // characters.
    const std::string original = "Wie gehts? 👩‍👩‍👧 ok";
    MenuHarness harness({testing::sampleRoot()}, original);
    // Only the Fix Grammar case is an Improve; the others open a typed page, get a first answer,
    // then Repeat.
    const bool isImprove = std::string(c.page) == "Fix Grammar";
    if (isImprove) {
      for (const auto& reply : c.replies) harness.completionServer.enqueue(reply);
      harness.tap(c.page);
    } else {
      harness.completionServer.enqueue(answer("Roses"));
      typeDetails(harness, "Poem with her name", "Anna");
      ASSERT_TRUE(harness.settle());
      // The first answer went after the original with a separating space.
      ASSERT_EQ(harness.field.text(), original + " Roses");
      for (const auto& reply : c.replies) harness.completionServer.enqueue(reply);
      harness.tap("Repeat Request");
    }
    ASSERT_TRUE(harness.settle());
    // Improve puts back the original, while Repeat puts back the field as it was after the first
    // answer.
    const std::string expected = isImprove ? original : original + " Roses";
    EXPECT_EQ(harness.field.text(), expected);
    EXPECT_FALSE(harness.menu->isLoading());
    EXPECT_TRUE(harness.isOnScreen("Repeat Request")) << "the page stays open";
    // The page keeps its input: the host text for Improve, the typed name for Repeat.
    EXPECT_EQ(harness.pageStack.back().input, isImprove ? original : "Anna");
  }
}

TEST(MenuFlowTest, TextBeyondTheFirstCursorMoveIsPutBackInPlace) {
  // 5 characters, the cursor, then 1500: the first move stops 1000 further on.
  const std::string original = "AAAAA" + std::string(1500, 'B');
  MenuHarness harness({testing::sampleRoot()}, original);
  harness.field.setInsertionPoint(5);
  harness.loop.runUntilIdle();
  // Four failing replies make every attempt fail, so the text must be put back.
  harness.completionServer.enqueue(ScriptedReply::with(200, "not json"), 4);
  harness.tap("Fix Grammar");
  ASSERT_TRUE(harness.settle());
  EXPECT_EQ(harness.field.text(), original);
  // The put-back text is whole, but the insertion point is left at 5 + 1000 = 1005.
  EXPECT_EQ(harness.field.insertionPoint(), 1005u);

  harness.completionServer.enqueue(answer("Fixed"));
  harness.field.setInsertionPoint(5);
  harness.loop.runUntilIdle();
  harness.tap("Repeat Request");
  ASSERT_TRUE(harness.settle());
  // The snapshot's text after the cursor stays; the answer goes after it.
  EXPECT_EQ(harness.field.text(), std::string(500, 'B') + "Fixed");
}

TEST(MenuFlowTest, NoHostReportWithinFiveSecondsStopsTheSpinner) {
  MenuHarness harness({testing::sampleRoot()}, "text");
  harness.field.setInputDelegate({});  // a host that never reports
  harness.tap("Fix Grammar");
  EXPECT_TRUE(harness.menu->isLoading());
  // 4999 ms is still within the wait. The next millisecond reaches 5000 ms and ends it.
  harness.loop.advanceBy(std::chrono::milliseconds(4999));
  EXPECT_TRUE(harness.menu->isLoading());
  harness.loop.advanceBy(std::chrono::milliseconds(1));
  harness.loop.runUntilIdle();
  EXPECT_FALSE(harness.menu->isLoading());
  // The page stays with its button type reset and the host text untouched, and no request was ever
  // sent.
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::none);
  EXPECT_TRUE(harness.isOnScreen("Repeat Request"));
  EXPECT_EQ(harness.field.text(), "text");
  EXPECT_TRUE(harness.completionServer.requests().empty());
}

TEST(MenuFlowTest, ButtonClickedWithNothingPendingOnlyResetsTheButtonType) {
  MenuHarness harness({testing::sampleRoot()}, "keep me");
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  ASSERT_EQ(harness.menu->buttonType(), ButtonType::reply);
  // Posting ButtonClicked with no pending operation only resets the button type to none.
  platform::NotificationCenter::defaultCenter().post("ButtonClicked");
  harness.loop.runUntilIdle();
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::none);
  EXPECT_EQ(harness.field.text(), "keep me");
  EXPECT_EQ(harness.pageStack.size(), 1u);
}

TEST(MenuFlowTest, TypedInputRowDoesNotListenForHostChanges) {
  MenuHarness harness({testing::sampleRoot()}, "abc");
  harness.tap("Add Humor");
  harness.tap("Upload screenshot");
  harness.picker.finish(nullptr);
  harness.loop.runUntilIdle();
  harness.tap("Enter details manually");
  // Once the picker is cancelled and the typed row is open, this notification is not observed, so
  // the type stays reply.
  platform::NotificationCenter::defaultCenter().post("ButtonClicked");
  EXPECT_EQ(harness.menu->buttonType(), ButtonType::reply) << "no back button, no subscription";
}

TEST(MenuFlowTest, ALateAnswerForAMenuThatIsGoneDoesNothing) {
  MenuHarness harness({testing::sampleRoot()}, "Hi");
  harness.completionServer.enqueue(answer("Too late"));
  // generate sends the request at once, and the menu and stack are dropped before any reply is
  // handled.
  harness.menu->generate();
  // The keyboard goes away before the answer is back.
  harness.menu.reset();
  harness.pageStack.clear();
  ASSERT_TRUE(harness.completionServer.waitForRequests(1));
  // A predicate that is never true runs the loop for the full 10 virtual seconds, giving the late
  // answer every chance to arrive.
  harness.loop.runUntil([] { return false; }, std::chrono::seconds(10));
  EXPECT_EQ(harness.field.text(), "Hi");
}

}  // namespace
}  // namespace lumeno::menu
