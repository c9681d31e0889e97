// Bubble mode against the column rules on every committed chat screenshot: each fixture's true
// texts and boxes (what a perfect reader returns) go through both, with the bubbles found on the
// fixture's image, and bubble mode must keep at least as many of the true message lines that the
// ignore patterns leave (the rules keep a caught line standing in a column; bubble mode, as any
// reader following the patterns, does not).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ocr/bubble_transcript.h"
#include "ocr/ignored_line_patterns.h"
#include "ocr/transcript.h"
#include "platform/image_decoder.h"
#include "screenshot/chat_bubbles.h"

namespace lumeno::ocr {
namespace {

namespace fs = std::filesystem;

AzureOCRResult perfectRead(const nlohmann::json& truth) {
  AzureOCRResult result{.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}};
  auto& page = result.analyzeResult->readResults.emplace_back();
  std::vector<nlohmann::json> items(truth["boxes"].begin(), truth["boxes"].end());
  std::ranges::stable_sort(items, {}, [](const nlohmann::json& item) {
    return std::pair(item["box"][1].get<std::int64_t>(), item["box"][0].get<std::int64_t>());
  });
  for (const nlohmann::json& item : items) {
    const auto box = item["box"].get<std::vector<std::int64_t>>();
    auto& line = page.lines.emplace_back();
    line.boundingBox = {box[0], box[1], box[2], box[1], box[2], box[3], box[0], box[3]};
    line.words.push_back({line.boundingBox, item["text"].get<std::string>()});
  }
  return result;
}

std::vector<screenshot::ChatBubble> bubblesOf(const fs::path& png, std::int64_t& width) {
  std::ifstream file(png, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  auto image = platform::decodeImage(bytes);
  if (!image) {
    ADD_FAILURE() << png << ": " << image.error().description;
    return {};
  }
  width = image->pixelWidth;
  std::vector<std::uint8_t> rgb;
  const std::size_t pixels = std::size_t(image->pixelWidth) * std::size_t(image->pixelHeight);
  for (std::size_t i = 0; i < pixels; ++i)
    for (int c = 0; c < 3; ++c) rgb.push_back(image->pixels[i * std::size_t(image->channels) + c]);
  return screenshot::findChatBubbles({image->pixelWidth, image->pixelHeight, rgb});
}

std::size_t kept(std::vector<std::string> want, const std::vector<std::string>& got) {
  std::size_t count = 0;
  for (const std::string& line : got) {
    const auto it = std::ranges::find(want, line);
    if (it == want.end()) continue;
    want.erase(it);
    ++count;
  }
  return count;
}

// The true lines that the rules keep and bubble mode does not, for the failure's message.
std::string lost(const std::vector<std::string>& want, const std::vector<std::string>& rules,
                 const std::vector<std::string>& fromBubbles) {
  std::string text;
  for (const std::string& line : want)
    if (std::ranges::find(rules, line) != rules.end() &&
        std::ranges::find(fromBubbles, line) == fromBubbles.end())
      text += "\n  " + line;
  return text;
}

TEST(BubbleFixtures, BubbleModeKeepsAtLeastTheMessageLinesTheRulesKeep) {
  std::size_t chats = 0;
  for (const char* set : {"screenshots", "screenshots-holdout"}) {
    const fs::path folder = fs::path(LUMENO_SOURCE_DIR) / "tests" / "fixtures" / set;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() != ".json") continue;
      const auto truth = nlohmann::json::parse(std::ifstream(entry.path()));
      if (truth["mode"] != "reply") continue;
      ++chats;
      const AzureOCRResult read = perfectRead(truth);
      std::int64_t width = 0;
      const auto bubbles = bubblesOf(fs::path(entry.path()).replace_extension(".png"), width);
      // A line the ignore patterns catch is dropped by any reader that follows the rules.
      std::vector<std::string> want;
      for (const std::string& line : truth["lines"].get<std::vector<std::string>>()) {
        const std::string text = line.substr(line.find(": ") + 2);
        if (!isIgnoredLine(text)) want.push_back(line);
      }
      const auto rules = buildTranscript(read, width, true);
      const auto fromBubbles = buildBubbleTranscript(read, width, bubbles);
      EXPECT_GE(kept(want, fromBubbles), kept(want, rules))
          << entry.path().filename() << " of " << want.size()
          << ", lost: " << lost(want, rules, fromBubbles);
    }
  }
  EXPECT_GT(chats, 0u) << "no chat fixtures found";
}

}  // namespace
}  // namespace lumeno::ocr
