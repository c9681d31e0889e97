/*
 * Decodes a poll answer strictly. The text is parsed without exceptions, then each level is
 * checked by helpers that throw RuleViolation with a dotted path naming the offending member, such
 * as analyzeResult.readResults[0].lines[2].boundingBox[3]. decodeOCRResult catches that throw once
 * and turns it into a decoding-domain error with code 2, while unparseable text gets code 1, so no
 * partly built result escapes. Members not asked for are never looked at.
 */
#include "ocr/ocr_result.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace lumeno::ocr {
namespace {

using nlohmann::json;
using Line = AzureOCRResult::AnalyzeResult::ReadResult::Line;

// A reading rule was broken at `path`; caught once, in decodeOCRResult.
struct RuleViolation : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void violate(const std::string& path, std::string_view what) {
  throw RuleViolation(path + " " + std::string(what));
}

// Builds the member's path first so both failures can name it; a top-level member has an empty
// path, giving just its name, as in "status is missing".
const json& member(const json& object, const std::string& path, const char* name,
                   json::value_t type, std::string_view typeName) {
  const std::string memberPath = path.empty() ? name : path + "." + name;
  const auto it = object.find(name);
  if (it == object.end()) violate(memberPath, "is missing");
  // Signed, unsigned and floating numbers are one JSON type; only arrays, objects and strings
  // are asked for here.
  if (it->type() != type) violate(memberPath, "is not " + std::string(typeName));
  return *it;
}

const json& arrayMember(const json& object, const std::string& path, const char* name) {
  return member(object, path, name, json::value_t::array, "an array");
}

std::string stringMember(const json& object, const std::string& path, const char* name) {
  return member(object, path, name, json::value_t::string, "a string").get<std::string>();
}

void requireObject(const json& value, const std::string& path) {
  if (!value.is_object()) violate(path, "is not an object");
}

std::string indexPath(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

std::int64_t wholeNumber(const json& value, const std::string& path) {
  constexpr std::string_view kRule = "is not a whole number that fits 64 bits";
  switch (value.type()) {
    case json::value_t::number_integer:
      return value.get<std::int64_t>();
    case json::value_t::number_unsigned: {
      const auto n = value.get<std::uint64_t>();
      // An unsigned value above INT64_MAX, such as 9223372036854775808, is refused rather than
      // wrapped to a negative number.
      if (n > static_cast<std::uint64_t>(INT64_MAX)) violate(path, kRule);
      return static_cast<std::int64_t>(n);
    }
    case json::value_t::number_float: {
      // Integer literals arrive as integers above. A number written as a float (12.0, 1e2) is
      // accepted below 2^53 in magnitude: from there on a double no longer tells neighbouring
      // whole numbers apart, so the value could be silently off. NaN fails the comparison.
      const double d = value.get<double>();
      // This is 2^53; 1e2 passes as 100, while 12.5 fails the truncation test and 1e16 fails the
      // range.
      constexpr double kLimit = 9007199254740992.0;
      if (!(d > -kLimit && d < kLimit) || std::trunc(d) != d) violate(path, kRule);
      return static_cast<std::int64_t>(d);
    }
    // Strings, booleans, null, arrays and objects land here; violate never returns, so no value is
    // needed after the switch.
    default:
      violate(path, kRule);
  }
}

// Keeps every element, however many; lineBoxOf later needs at least eight and uses only the first
// eight.
std::vector<std::int64_t> boundingBox(const json& object, const std::string& path) {
  const json& array = arrayMember(object, path, "boundingBox");
  std::vector<std::int64_t> box;
  box.reserve(array.size());
  for (std::size_t i = 0; i < array.size(); ++i) {
    box.push_back(wholeNumber(array[i], indexPath(path + ".boundingBox", i)));
  }
  return box;
}

Line::Word decodeWord(const json& value, const std::string& path) {
  requireObject(value, path);
  // Braced initialization evaluates left to right, so a bad bounding box is reported before a
  // missing text.
  return {.boundingBox = boundingBox(value, path), .text = stringMember(value, path, "text")};
}

Line decodeLine(const json& value, const std::string& path) {
  requireObject(value, path);
  Line line{.boundingBox = boundingBox(value, path), .words = {}};
  const json& words = arrayMember(value, path, "words");
  line.words.reserve(words.size());
  for (std::size_t i = 0; i < words.size(); ++i) {
    line.words.push_back(decodeWord(words[i], indexPath(path + ".words", i)));
  }
  return line;
}

AzureOCRResult::AnalyzeResult decodeAnalyzeResult(const json& value, const std::string& path) {
  requireObject(value, path);
  AzureOCRResult::AnalyzeResult result;
  const json& pages = arrayMember(value, path, "readResults");
  result.readResults.reserve(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string pagePath = indexPath(path + ".readResults", p);
    // A page must be an object before its lines are looked up.
    requireObject(pages[p], pagePath);
    const json& lines = arrayMember(pages[p], pagePath, "lines");
    auto& page = result.readResults.emplace_back();
    page.lines.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      page.lines.push_back(decodeLine(lines[i], indexPath(pagePath + ".lines", i)));
    }
  }
  return result;
}

}  // namespace

platform::Result<AzureOCRResult> decodeOCRResult(std::string_view text) {
  // With exceptions off, bad input yields a discarded value instead of a throw, so only
  // RuleViolation needs catching below.
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) {
    return platform::fail(std::string(kOCRResultErrorDomain), 1,
                          "The OCR result is not a valid JSON document.");
  }
  try {
    requireObject(document, "the document");
    // Any string is accepted as status; whether it reads "succeeded" is left to the caller.
    AzureOCRResult result{.status = stringMember(document, "", "status"), .analyzeResult = {}};
    const auto analyze = document.find("analyzeResult");
    // A missing or null analyzeResult leaves the optional empty; any other non-object fails inside
    // decodeAnalyzeResult.
    if (analyze != document.end() && !analyze->is_null()) {
      result.analyzeResult = decodeAnalyzeResult(*analyze, "analyzeResult");
    }
    return result;
  } catch (const RuleViolation& e) {
    // e.what() carries the path and the rule, so the message reads, for example, "...its format:
    // status is not a string."
    return platform::fail(
        std::string(kOCRResultErrorDomain), 2,
        std::string("The OCR result does not match its format: ") + e.what() + ".");
  }
}

}  // namespace lumeno::ocr
