/*
 * Tests ImageRecognition against a scripted HTTP server on a virtual-time run loop: it uploads a
 * shrunk JPEG, polls the operation location it is given, decodes the result into a transcript, and
 * has a failure for each broken step. The fixture builds one recognition aimed at the server's
 * base URL and captures the console, so tests can check requests, timing and log lines together.
 * Each test enqueues its replies in the order the requests will go out: first the upload's answer,
 * then one per poll. Later tests cover resizeImage, analyzeUrl and readScreenshotSeries, which
 * stitches overlapping screenshots into one upload and reads the rest in turn.
 */
#include "ocr/image_recognition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawn_chat.h"
#include "fakes/scripted_http_server.h"
#include "ocr/ocr_result.h"
#include "ocr/screenshot_series.h"
#include "platform/console.h"
#include "platform/image_decoder.h"
#include "platform/run_loop.h"

namespace lumeno::ocr {
namespace {

using catalogue::ButtonType;
using platform::Image;
using platform::RunLoop;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ScriptedHttpServer;
using testing::ScriptedReply;

// Polls must go to this path; operationUrl joins it to the server's base, so the accepted reply
// points the recognition back at the scripted server.
constexpr std::string_view kOperationPath = "/vision/v3.2/read/analyzeResults/op-1";

// Every byte is 255 and the buffer is exactly width × height × 3, so the image is drawable; tests
// that need a broken image shrink the buffer afterwards.
Image blankImage(int width, int height) {
  return Image{
      .pixelWidth = width,
      .pixelHeight = height,
      .channels = 3,
      .scale = 1.0,
      .pixels = std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3, 255)};
}

// A chat line: `text` (one word per space) whose box spans x0..x2.
std::string lineJson(const std::string& text, int x0, int x2) {
  // Words are split at single spaces, each with an all-zero box, since only the line's box places
  // it.
  std::string words;
  std::size_t start = 0;
  // Using <= lets the last word, which has no space after it, be taken; for "Hey there" the loop
  // yields "Hey" (end 3), then "there" (find gives npos, clamped to 9), and stops at start 10.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (!words.empty()) words += ",";
    words +=
        R"({"boundingBox":[0,0,0,0,0,0,0,0],"text":")" + text.substr(start, end - start) + "\"}";
    start = end + 1;
  }
  // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on the one long sum.
  std::string box = "[";
  for (const int x : {x0, x2}) box += std::to_string(x) + ",10,";
  for (const int x : {x2, x0}) box += std::to_string(x) + ",40,";
  // The trailing comma left by the second loop becomes the closing bracket.
  box.back() = ']';
  return R"({"boundingBox":)" + box + R"(,"text":")" + text + R"(","words":[)" + words + "]}";
}

// One page of three lines: hers from 40 to 300, his from 400 to 660, and "9:41" between them,
// which the reply-mode transcript leaves out.
const std::string kChatResult =
    R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[)" +
    lineJson("Hey there", 40, 300) + "," + lineJson("Hi! How are you?", 400, 660) + "," +
    lineJson("9:41", 300, 375) + "]}]}}";

// A 202 with an empty body; only the Operation-Location header tells the recognition where to
// poll.
ScriptedReply accepted(const std::string& operationLocation) {
  ScriptedReply reply = ScriptedReply::with(202, "");
  reply.headers = {{"Operation-Location", operationLocation}};
  return reply;
}

// A poll body with a status but no analyzeResult: "running" keeps the polling going, and
// "succeeded" ends it with empty text.
ScriptedReply status(const std::string& value) {
  return ScriptedReply::with(200, R"({"status":")" + value + R"(","createdDateTime":"x"})");
}

// Member order matters: loop_, server_ and http_ are built before recognition_, which reads
// server_.baseUrl() and holds http_.
class ImageRecognitionTest : public ::testing::Test {
 protected:
  using Outcome = platform::Result<std::string>;

  std::string operationUrl() const { return server_.baseUrl() + std::string(kOperationPath); }

  // Runs one recognition to its end and a minute past it, collecting every outcome delivered.
  std::vector<Outcome> recognize(Image image, ButtonType buttonType = ButtonType::reply) {
    // Only outcomes delivered through the callback are counted, so a second delivery would show as
    // a size above one.
    std::vector<Outcome> outcomes;
    started_ = loop_.now();
    // started_ is taken before the call, so elapsed() covers the first poll's wait as well as the
    // later ones.
    recognition_.recognizeText(std::move(image), buttonType,
                               [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
    // finished_ marks the first outcome; the extra minute afterwards lets any late poll or second
    // delivery happen before the test looks.
    loop_.runUntil([&] { return !outcomes.empty(); }, std::chrono::hours(1));
    finished_ = loop_.now();
    loop_.runUntil([] { return false; }, std::chrono::minutes(1));
    return outcomes;
  }

  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(finished_ - started_);
  }

  // Virtual time makes the 1.5 s waits between polls pass at once and exactly, so elapsed() can be
  // compared to the millisecond.
  RunLoop loop_{RunLoop::Time::virtualTime};
  ScriptedHttpServer server_;
  net::HttpClient http_;
  platform::ConsoleCapture console_;
  ImageRecognition recognition_{{.endpoint = server_.baseUrl()}, http_};
  platform::TimePoint started_, finished_;
};

TEST_F(ImageRecognitionTest, UploadsTheShrunkScreenshotAndDeliversTheTranscript) {
  server_.enqueue(accepted(operationUrl()));
  server_.enqueue(status("running"));
  server_.enqueue(ScriptedReply::with(200, kChatResult));

  // 1080 × 1920 is larger than the 1200 limit: 1920 / 1200 = 1.6, and 1080 / 1.6 = 675, as the
  // uploaded JPEG shows.
  const auto outcomes = recognize(blankImage(1080, 1920));

  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].has_value()) << outcomes[0].error();
  // The image is 675 wide: 9:41 is ignored and too far from both columns.
  EXPECT_EQ(*outcomes[0], "girl: Hey there\nguy: Hi! How are you?");
  EXPECT_EQ(recognition_.ocrText(), *outcomes[0]);
  // The first poll goes out at once and answers "running"; one 1.5 s wait later the second returns
  // the result.
  EXPECT_EQ(elapsed(), std::chrono::milliseconds(1500));

  const auto requests = server_.requests();
  // One upload and two polls.
  ASSERT_EQ(requests.size(), 3u);
  const auto& upload = requests[0];
  EXPECT_EQ(upload.method, "POST");
  EXPECT_EQ(upload.path, "/vision/v3.2/read/analyze");
  EXPECT_EQ(upload.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(upload.header("Ocp-Apim-Subscription-Key"), "7b41f9d03e8a5c26b1fd4e97a0c3582f");
  EXPECT_EQ(upload.header("Ocp-Apim-Subscription-Region"), "westus2");
  const auto uploaded = platform::decodeImage(upload.body);
  ASSERT_TRUE(uploaded.has_value()) << "the body is a JPEG";
  EXPECT_EQ(uploaded->pixelWidth, 675);
  EXPECT_EQ(uploaded->pixelHeight, 1200);
  // Polls carry the subscription key but neither the region, a content type nor a body.
  for (const auto& poll : {requests[1], requests[2]}) {
    EXPECT_EQ(poll.method, "GET");
    EXPECT_EQ(poll.path, kOperationPath);
    EXPECT_EQ(poll.header("Ocp-Apim-Subscription-Key"), "7b41f9d03e8a5c26b1fd4e97a0c3582f");
    EXPECT_EQ(poll.header("Ocp-Apim-Subscription-Region"), "");
    EXPECT_EQ(poll.header("Content-Type"), "");
    EXPECT_EQ(poll.body, "");
  }

  // The log runs in request order: the resize, the upload, the location, each poll body, and then
  // the transcript.
  EXPECT_THAT(console_.lines(),
              ElementsAre("newWidth = 675, newHeight = 1200",
                          "[ocr] Sending request to Azure, image size: width = 675.0, height = "
                          "1200.0, ",
                          "[ocr] Operation-location: " + operationUrl(),
                          "[ocr] Received data:\n" + status("running").body + "\n",
                          "[ocr] Received data:\n" + kChatResult + "\n",
                          "[ocr] RESULT:\ngirl: Hey there\nguy: Hi! How are you?"));
}

// ButtonType::none yields the lines with no speaker labels; the result comes on the first poll, so
// no wait passes.
TEST_F(ImageRecognitionTest, OtherModesGiveThePlainLines) {
  server_.enqueue(accepted(operationUrl()));
  server_.enqueue(ScriptedReply::with(200, kChatResult));
  const auto outcomes = recognize(blankImage(1000, 800), ButtonType::none);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].value_or("failed"), "Hey there\nHi! How are you?");
  EXPECT_EQ(elapsed(), std::chrono::milliseconds(0)) << "the first poll follows at once";
}

// The header name differs from "Operation-Location" only in case and is still found.
TEST_F(ImageRecognitionTest, ReadsTheOperationLocationWhateverItsCase) {
  ScriptedReply reply = ScriptedReply::with(202, "");
  reply.headers = {{"OPERATION-LOCATION", operationUrl()}};
  server_.enqueue(reply);
  server_.enqueue(status("succeeded"));
  const auto outcomes = recognize(blankImage(100, 100));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].has_value());
}

// A success status without analyzeResult is a success with empty text, not an error.
TEST_F(ImageRecognitionTest, SuccessWithoutAnalyzeResultIsEmptyText) {
  server_.enqueue(accepted(operationUrl()));
  server_.enqueue(status("succeeded"));
  const auto outcomes = recognize(blankImage(1000, 800));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].value_or("failed"), "");
  EXPECT_EQ(recognition_.ocrText(), "");
  EXPECT_THAT(console_.lines(), ::testing::Contains("[ocr] RESULT:\n"));
}

TEST_F(ImageRecognitionTest, StopsAfterTwentyTwoPollsThatAreNotReady) {
  server_.enqueue(accepted(operationUrl()));
  // With 21 "running" replies plus one "failed", all 22 polls answer not ready; the queued
  // "succeeded" is left over, which proves there is no 23rd poll.
  server_.enqueue(status("running"), 21);
  server_.enqueue(status("failed"));     // a failure status is polled like any other
  server_.enqueue(status("succeeded"));  // never asked for

  std::vector<Outcome> outcomes;
  const auto start = loop_.now();
  recognition_.recognizeText(blankImage(1000, 800), ButtonType::reply,
                             [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
  // The 22nd poll goes out 21 waits of 1.5 s after the first.
  ASSERT_TRUE(
      loop_.runUntil([&] { return server_.requests().size() == 1u + 22u; }, std::chrono::hours(1)));
  // The first poll is immediate, so the 22nd goes out after 21 waits: 31.5 s.
  EXPECT_EQ(loop_.now() - start, std::chrono::milliseconds(21 * 1500));
  // Its answer is not ready either; after one more wait the limit ends the recognition.
  ASSERT_TRUE(loop_.runUntil([&] { return !outcomes.empty(); }, std::chrono::hours(1)));
  // One more wait after the 22nd answer, 33 s in all, before the limit ends it.
  EXPECT_EQ(loop_.now() - start, std::chrono::milliseconds(22 * 1500));
  loop_.runUntil([] { return false; }, std::chrono::minutes(1));

  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().domain, kOCRErrorDomain);
  EXPECT_EQ(outcomes[0].error().code, kOCRNotReady);
  EXPECT_EQ(server_.requests().size(), 1u + 22u);
  const auto lines = console_.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "[ocr] Max attempts reached. Operation result not available.");
  EXPECT_EQ(lines.back(), "[ocr] RESULT:\n");
  // ocrText keeps its earlier value here; only a success sets it.
  EXPECT_EQ(recognition_.ocrText(), "") << "only success sets the text";
}

// A "failed" status counts as not ready: the next poll brings the result, three requests in all.
TEST_F(ImageRecognitionTest, FailureStatusIsPolledAgain) {
  server_.enqueue(accepted(operationUrl()));
  server_.enqueue(status("failed"));
  server_.enqueue(ScriptedReply::with(200, kChatResult));
  const auto outcomes = recognize(blankImage(1000, 800), ButtonType::refresh);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].has_value());
  EXPECT_EQ(server_.requests().size(), 3u);
}

// Without the header the recognition never polls, and the HTTP status, 401, is carried in the
// error's description.
TEST_F(ImageRecognitionTest, MissingOperationLocationFailsWithoutPolling) {
  server_.enqueue(
      ScriptedReply::with(401, R"({"error":{"code":"401","message":"Access denied"}})"));
  const auto outcomes = recognize(blankImage(1000, 800));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().code, kOCRNoOperationLocation);
  EXPECT_THAT(outcomes[0].error().description, HasSubstr("401"));
  EXPECT_EQ(server_.requests().size(), 1u);
  EXPECT_THAT(console_.lines(), ::testing::Contains("No operation-location value found"));
}

// A body that is not result JSON ends the recognition at once; the queued success stays unasked,
// so there are two requests.
TEST_F(ImageRecognitionTest, PollBodyThatDoesNotDecodeEndsTheRecognition) {
  server_.enqueue(accepted(operationUrl()));
  server_.enqueue(ScriptedReply::with(500, "<html>Server Error</html>", "text/html"));
  server_.enqueue(status("succeeded"));  // never asked for
  const auto outcomes = recognize(blankImage(1000, 800));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().domain, kOCRResultErrorDomain);
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(console_.lines().back(),
            "[ocr] Failed to parse OCR result\nResponse = HTTP status 500\nError = nil");
}

TEST_F(ImageRecognitionTest, NoAnswerToTheUploadIsATransportFailure) {
  ImageRecognition unreachable(
      {.endpoint = "http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort())}, http_);
  std::vector<Outcome> outcomes;
  unreachable.recognizeText(blankImage(100, 100), ButtonType::reply,
                            [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
  loop_.runUntil([] { return false; }, std::chrono::minutes(1));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().domain, "curl");
  EXPECT_EQ(console_.lines().back(), "[ocr] Response is not an HTTPURLResponse");
}

TEST_F(ImageRecognitionTest, NoAnswerToAPollIsATransportFailure) {
  // Here the upload succeeds but the location points to a dead port, so the first poll fails in
  // the transport.
  server_.enqueue(accepted("http://127.0.0.1:" + std::to_string(testing::unusedLoopbackPort()) +
                           std::string(kOperationPath)));
  const auto outcomes = recognize(blankImage(100, 100));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().domain, "curl");
  EXPECT_EQ(console_.lines().back(), "[ocr] No data received.");
}

TEST_F(ImageRecognitionTest, RefusedUrlsFailWithoutSendingTheKeyThere) {
  // Plain http to a host that is not loopback, for the endpoint and for the operation location.
  ImageRecognition plainHttp({.endpoint = "http://ocr.example.com"}, http_);
  std::vector<Outcome> outcomes;
  plainHttp.recognizeText(blankImage(100, 100), ButtonType::reply,
                          [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
  loop_.runUntil([] { return false; }, std::chrono::minutes(1));
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_FALSE(outcomes[0].has_value());
  EXPECT_TRUE(server_.requests().empty());

  // A refused operation location ends the recognition after the upload alone, without polling
  // there with the key.
  server_.enqueue(accepted("http://ocr.example.com/vision/v3.2/read/analyzeResults/op-1"));
  const auto refused = recognize(blankImage(100, 100));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_FALSE(refused[0].has_value());
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(ImageRecognitionTest, AnImageThatCannotBeDrawnFailsWithoutUploading) {
  Image broken = blankImage(2400, 2400);
  // The buffer no longer fits 2400 × 2400 × 3, so drawing fails in the image domain before
  // anything is uploaded.
  broken.pixels.resize(10);
  const auto outcomes = recognize(std::move(broken));
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().domain, platform::kImageErrorDomain);
  EXPECT_TRUE(server_.requests().empty());
}

TEST(ImageRecognitionWithoutLoopTest, FailsAtOnceOffTheMainLoop) {
  // No run loop is current here, so recognizeText delivers its error before it returns; no loop is
  // run to collect it.
  ASSERT_EQ(RunLoop::current(), nullptr);
  net::HttpClient http;
  ImageRecognition recognition({.endpoint = "https://ocr.example.com"}, http);
  std::vector<platform::Result<std::string>> outcomes;
  recognition.recognizeText(blankImage(10, 10), ButtonType::reply,
                            [&](auto outcome) { outcomes.push_back(std::move(outcome)); });
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_FALSE(outcomes[0].has_value());
  EXPECT_EQ(outcomes[0].error().code, kOCRNoRunLoop);
}

TEST(ResizeImageTest, ShrinksOnlyWhatIsLargerThanTheLimit) {
  struct Case {
    int width, height;
    int expectedWidth, expectedHeight;
    std::vector<std::string> console;
  };
  const Case cases[] = {
      {1080, 1920, 675, 1200, {"newWidth = 675, newHeight = 1200"}},
      {1000, 800, 1000, 800, {}},
      {1200, 900, 1200, 900, {}},  // ratio exactly 1
      {2400, 1000, 1200, 500, {"newWidth = 1200, newHeight = 500"}},
      {1290, 2796, 554, 1200, {"newWidth = 553, newHeight = 1200"}},
  };
  for (const auto& c : cases) {
    platform::ConsoleCapture console;
    const auto resized = ImageRecognition::resizeImage(blankImage(c.width, c.height), 1200);
    ASSERT_TRUE(resized.has_value()) << c.width;
    EXPECT_EQ(resized->pixelWidth, c.expectedWidth) << c.width;
    EXPECT_EQ(resized->pixelHeight, c.expectedHeight) << c.width;
    EXPECT_EQ(console.lines(), c.console) << c.width;
  }
}

// A zero-sized image and a scale of zero are both refused rather than divided by.
TEST(ResizeImageTest, RefusesAnImageWithoutSize) {
  EXPECT_FALSE(ImageRecognition::resizeImage(Image{}, 1200).has_value());
  Image flat = blankImage(10, 10);
  flat.scale = 0;
  EXPECT_FALSE(ImageRecognition::resizeImage(flat, 1200).has_value());
}

TEST(ReadServiceConfigurationTest, AppendsTheAnalyzePathToTheBase) {
  EXPECT_EQ(ReadServiceConfiguration{.endpoint = "https://westus2.api.example.com"}.analyzeUrl(),
            "https://westus2.api.example.com/vision/v3.2/read/analyze");
  // A trailing slash on the endpoint does not double the slash before the path.
  EXPECT_EQ(ReadServiceConfiguration{.endpoint = "http://127.0.0.1:8080/"}.analyzeUrl(),
            "http://127.0.0.1:8080/vision/v3.2/read/analyze");
}

// A series of one screenshot is the single read of today: the same upload, polls, console lines
// and transcript.
TEST_F(ImageRecognitionTest, ASeriesOfOneScreenshotIsTheSingleRead) {
  // Two rounds of replies: one for the single read, one for the series.
  for (int i = 0; i < 2; ++i) {
    server_.enqueue(accepted(operationUrl()));
    server_.enqueue(ScriptedReply::with(200, kChatResult));
  }
  const auto single = recognize(blankImage(1080, 1920));
  const auto singleLines = console_.lines();

  std::vector<Outcome> outcomes;
  readScreenshotSeries(
      recognition_,
      {.count = 1,
       .source = [](std::size_t,
                    ScreenshotSeries::ImageDelivery deliver) { deliver(blankImage(1080, 1920)); },
       .buttonType = ButtonType::reply},
      [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
  loop_.runUntil([&] { return !outcomes.empty(); }, std::chrono::hours(1));

  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(single.at(0).has_value() && outcomes[0].has_value());
  EXPECT_EQ(*outcomes[0], *single[0]);
  const auto lines = console_.lines();
  // The console lines added by the series repeat the single read's lines exactly.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + singleLines.size(), lines.end()), singleLines);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The requests are upload, poll, upload, poll; the two uploads have equal bodies.
  EXPECT_EQ(requests[2].body, requests[0].body) << "the same upload";
}

// Reads `screenshots` as one series, noting the progress reported.
std::vector<platform::Result<std::string>> readSeries(
    ImageRecognition& recognition, RunLoop& loop, std::vector<Image> screenshots,
    std::vector<std::pair<std::size_t, std::size_t>>& progress) {
  std::vector<platform::Result<std::string>> outcomes;
  const std::size_t count = screenshots.size();
  readScreenshotSeries(
      recognition,
      {.count = count,
       .source =
           [screenshots = std::move(screenshots)](std::size_t index,
                                                  ScreenshotSeries::ImageDelivery deliver) mutable {
             deliver(std::move(screenshots[index]));
           },
       .progress = [&](std::size_t number, std::size_t of) { progress.emplace_back(number, of); },
       .buttonType = ButtonType::reply},
      [&](platform::Result<std::string> outcome) { outcomes.push_back(std::move(outcome)); });
  loop.runUntil([&] { return !outcomes.empty(); }, std::chrono::hours(1));
  return outcomes;
}

TEST_F(ImageRecognitionTest, OverlappingScreenshotsAreStitchedAndReadAsTheWhole) {
  for (int i = 0; i < 2; ++i) {
    server_.enqueue(accepted(operationUrl()));
    server_.enqueue(ScriptedReply::with(200, kChatResult));
  }
  // One 1080 × 1940 screen of drawn conversation; the crops 0–1400 and 1000–1940 share 400 rows.
  const Image whole = drawn::drawScreen(drawn::drawConversation(1080, 1940, 2), 0, 1940);
  const auto single = recognize(whole);
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  const auto outcomes = readSeries(
      recognition_, loop_,
      {drawn::cropRows(whole, 0, 1400), drawn::cropRows(whole, 1000, whole.pixelHeight)}, progress);

  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(single.at(0).has_value() && outcomes[0].has_value());
  EXPECT_EQ(*outcomes[0], *single[0]);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 4u) << "one upload and one poll each";
  EXPECT_EQ(requests[2].method, "POST");
  // The overlap lets the two crops be stitched back into the whole, so the series uploads the same
  // bytes as the single read.
  EXPECT_TRUE(requests[2].body == requests[0].body) << "the whole screenshot's upload";
  // A stitched series is read once, so progress reports one of one.
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 1}}))
      << "one read, not two";
  EXPECT_THAT(console_.lines(),
              ::testing::Contains("[ocr] Joined 2 screenshots: stitched into 1 image, 2 lines "
                                  "read, 0 overlapping, 2 in the transcript"));
}

TEST_F(ImageRecognitionTest, ScreenshotsThatDoNotOverlapAreReadInTurnAndJoined) {
  const std::vector<std::string> results = {
      R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[)" +
          lineJson("Hey there", 40, 300) + "," + lineJson("Hi you", 400, 660) + "]}]}}",
      R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[)" +
          lineJson("Loud and fun", 400, 700) + "," + lineJson("Wish I was there", 40, 420) +
          "]}]}}"};
  for (const std::string& result : results) {
    server_.enqueue(accepted(operationUrl()));
    server_.enqueue(ScriptedReply::with(200, result));
  }
  // The screens show rows 0–1500 and 2000–3500 of the conversation, 500 rows apart, so nothing can
  // be stitched.
  const Image conversation = drawn::drawConversation(1080, 4000, 3);
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  const auto outcomes = readSeries(
      recognition_, loop_,
      {drawn::drawScreen(conversation, 0, 1500), drawn::drawScreen(conversation, 2000, 1500)},
      progress);

  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].has_value()) << outcomes[0].error();
  // Each screen's reply supplies its own lines; the transcript joins them in screen order, each
  // line taking the side of its column.
  EXPECT_EQ(*outcomes[0],
            "girl: Hey there\nguy: Hi you\nguy: Loud and fun\ngirl: Wish I was there");
  EXPECT_EQ(server_.requests().size(), 4u) << "two uploads, one poll each";
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}, {2, 2}}));
  EXPECT_THAT(console_.lines(),
              ::testing::Contains("[ocr] Joined 2 screenshots: 4 lines read, 0 overlapping, 4 "
                                  "in the transcript"));
}

TEST_F(ImageRecognitionTest, ASeriesOfNoneOrTooManyIsRefused) {
  // Both an empty series and one above kMaxSeriesScreenshots are refused at once, before any
  // screenshot is uploaded.
  for (const std::size_t count : {std::size_t(0), kMaxSeriesScreenshots + 1}) {
    std::vector<Outcome> outcomes;
    readScreenshotSeries(
        recognition_,
        {.count = count,
         .source = [](std::size_t,
                      ScreenshotSeries::ImageDelivery deliver) { deliver(blankImage(10, 10)); }},
        [&](Outcome outcome) { outcomes.push_back(std::move(outcome)); });
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_FALSE(outcomes[0].has_value());
    EXPECT_EQ(outcomes[0].error().code, kOCRBadSeries);
  }
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace lumeno::ocr
