/*
 * Tests decodeOCRResult, which turns a JSON OCR response into an AzureOCRResult or an error, and
 * pins which members it keeps and which inputs it refuses. The full-document test compares against
 * a hand-built value, so any member missing from that value must be read past rather than kept. A
 * table of cases separates inputs that decode from inputs that fail, and each failure must carry
 * kOCRResultErrorDomain. Further tests check exact int64 box values, an absent analyzeResult for
 * both a missing and a null key, and an error text that names the path of the bad element.
 */
#include "ocr/ocr_result.h"

#include <gtest/gtest.h>

#include <string>

namespace lumeno::ocr {
namespace {

using Line = AzureOCRResult::AnalyzeResult::ReadResult::Line;

// A one-page, one-line, one-word document with `box` as the line's box and `lineExtra` spliced into
// the line object.
std::string documentWithLine(const std::string& box, const std::string& lineExtra = "") {
  // The raw string leaves the line object open after its words array, so lineExtra lands inside
  // that line before the closing braces; for example, box "[1]" with extra `,"x":1` yields
  // `{"boundingBox":[1],"words":[...],"x":1}]}]}}`.
  return R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[{"boundingBox":)" +
         box + R"(,"words":[{"boundingBox":[1,2,3,4,5,6,7,8],"text":"hi"}])" + lineExtra + "}]}]}}";
}

TEST(OCRResultTest, DecodesAFullDocument) {
  const auto result = decodeOCRResult(R"({
    "status": "succeeded", "createdDateTime": "2024-01-01T00:00:00Z",
    "analyzeResult": {"version": "3.2.0", "readResults": [
      {"page": 1, "angle": 0, "width": 1000, "height": 2000, "unit": "pixel", "lines": [
        {"boundingBox": [40, 10, 300, 10, 300, 40, 40, 40], "text": "Hey there", "appearance": {},
         "words": [
           {"boundingBox": [40, 10, 120, 10, 120, 40, 40, 40], "text": "Hey", "confidence": 0.99},
           {"boundingBox": [130, 10, 300, 10, 300, 40, 130, 40], "text": "there"}]},
        {"boundingBox": [600, 50, 960, 50, 960, 80, 600, 80], "words": []}]},
      {"lines": []}]}})");
  ASSERT_TRUE(result.has_value()) << result.error();
  // createdDateTime, version, page, angle, width, height, unit, the first line's text, appearance
  // and confidence have no place here, so decoding must accept them without keeping them. The
  // second line has no text at all and still decodes.
  const AzureOCRResult expected{
      .status = "succeeded",
      .analyzeResult = AzureOCRResult::AnalyzeResult{
          .readResults = {
              {.lines = {Line{.boundingBox = {40, 10, 300, 10, 300, 40, 40, 40},
                              .words = {{.boundingBox = {40, 10, 120, 10, 120, 40, 40, 40},
                                         .text = "Hey"},
                                        {.boundingBox = {130, 10, 300, 10, 300, 40, 130, 40},
                                         .text = "there"}}},
                         Line{.boundingBox = {600, 50, 960, 50, 960, 80, 600, 80}, .words = {}}}},
              {.lines = {}}}}};
  // One equality over the whole struct catches both a wrong value and a member that was kept when
  // it should not have been.
  EXPECT_EQ(*result, expected);
}

TEST(OCRResultTest, ReadingRules) {
  struct Case {
    const char* name;
    std::string json;
    bool decodes;
  };
  // The first group decodes and the rest fail. Box elements must be whole numbers within int64:
  // 12.0 and 1e2 pass, while 12.5, 1e300 and 2^63 fail. analyzeResult may be missing or null, but
  // an object there needs a readResults array whose pages each have lines. Each line needs
  // boundingBox and words, and each word needs string text.
  const Case cases[] = {
      {"status only", R"({"status":"running"})", true},
      {"null analyzeResult", R"({"status":"succeeded","analyzeResult":null})", true},
      {"empty readResults", R"({"status":"succeeded","analyzeResult":{"readResults":[]}})", true},
      {"empty lines", R"({"status":"succeeded","analyzeResult":{"readResults":[{"lines":[]}]}})",
       true},
      {"whole float", documentWithLine("[12.0, 1e2, -3, 0]"), true},
      {"largest int64", documentWithLine("[9223372036854775807, -9223372036854775808]"), true},
      {"empty box", documentWithLine("[]"), true},
      {"extra text member on a line", documentWithLine("[1,2,3]", R"(,"text":"ignored")"), true},
      {"extra member of any type", documentWithLine("[1]", R"(,"x":{"y":[null,true]})"), true},

      {"not JSON", "status: running", false},
      {"empty input", "", false},
      {"trailing garbage", R"({"status":"running"} x)", false},
      {"top level array", R"([{"status":"running"}])", false},
      {"missing status", R"({"analyzeResult":null})", false},
      {"status not a string", R"({"status":1})", false},
      {"status null", R"({"status":null})", false},
      {"empty analyzeResult", R"({"status":"succeeded","analyzeResult":{}})", false},
      {"analyzeResult array", R"({"status":"succeeded","analyzeResult":[]})", false},
      {"readResults object", R"({"status":"s","analyzeResult":{"readResults":{}}})", false},
      {"page not object", R"({"status":"s","analyzeResult":{"readResults":[[]]}})", false},
      {"page without lines", R"({"status":"s","analyzeResult":{"readResults":[{}]}})", false},
      {"fractional box element", documentWithLine("[12.5]"), false},
      {"box element string", documentWithLine(R"(["12"])"), false},
      {"box element null", documentWithLine("[null]"), false},
      {"box not array", documentWithLine("12"), false},
      {"box element above int64", documentWithLine("[9223372036854775808]"), false},
      {"box element below int64", documentWithLine("[-9223372036854775809]"), false},
      {"box element huge float", documentWithLine("[1e300]"), false},
      // Written as a float beyond 2^53, a value can no longer be told from its neighbours.
      {"box element inexact float", documentWithLine("[9007199254740993.0]"), false},
      {"line without words", R"({"status":"s","analyzeResult":{"readResults":[{"lines":[
         {"boundingBox":[]}]}]}})",
       false},
      {"line without box", R"({"status":"s","analyzeResult":{"readResults":[{"lines":[
         {"words":[]}]}]}})",
       false},
      {"word without text", R"({"status":"s","analyzeResult":{"readResults":[{"lines":[
         {"boundingBox":[],"words":[{"boundingBox":[]}]}]}]}})",
       false},
      {"word text number", R"({"status":"s","analyzeResult":{"readResults":[{"lines":[
         {"boundingBox":[],"words":[{"boundingBox":[],"text":5}]}]}]}})",
       false},
      {"word not object", R"({"status":"s","analyzeResult":{"readResults":[{"lines":[
         {"boundingBox":[],"words":["hi"]}]}]}})",
       false},
      {"invalid UTF-8 in a string", "{\"status\":\"\xff\"}", false},
  };
  for (const auto& c : cases) {
    const auto result = decodeOCRResult(c.json);
    // The case name is streamed so that a failing row can be identified in the loop's output.
    EXPECT_EQ(result.has_value(), c.decodes) << c.name;
    if (!result) {
      // Whatever rule broke, the error reports the same domain.
      EXPECT_EQ(result.error().domain, kOCRResultErrorDomain) << c.name;
    }
  }
}

TEST(OCRResultTest, WholeNumbersKeepTheirValue) {
  // -0.0 must read as 0. 9007199254740991.0 is 2^53 − 1, which a double still holds exactly, so it
  // is kept. The value 1e2 must come out as 100.
  const auto result = decodeOCRResult(documentWithLine(
      "[12.0, 1e2, -3, 9223372036854775807, -9223372036854775808, -0.0, 9007199254740991.0]"));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->analyzeResult->readResults[0].lines[0].boundingBox,
            (std::vector<std::int64_t>{12, 100, -3, INT64_MAX, INT64_MIN, 0, 9007199254740991}));
}

// A missing key and an explicit null both give an empty analyzeResult, and status is still read.
TEST(OCRResultTest, MissingAndNullAnalyzeResultGiveNone) {
  for (const char* json :
       {R"({"status":"running"})", R"({"status":"running","analyzeResult":null})"}) {
    const auto result = decodeOCRResult(json);
    ASSERT_TRUE(result.has_value()) << json;
    EXPECT_EQ(result->status, "running");
    EXPECT_FALSE(result->analyzeResult.has_value());
  }
}

TEST(OCRResultTest, ErrorNamesWhereTheRuleBroke) {
  // Element 1 of the box is 12.5, so the description must give the full path down to
  // boundingBox[1], with array indices in brackets.
  const auto result = decodeOCRResult(documentWithLine("[1, 12.5]"));
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().description.find("analyzeResult.readResults[0].lines[0].boundingBox[1]"),
            std::string::npos)
      << result.error().description;
}

}  // namespace
}  // namespace lumeno::ocr
