#include "ocr/bubble_transcript.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "ocr/transcript.h"

namespace lumeno::ocr {
namespace {

using Page = AzureOCRResult::AnalyzeResult::ReadResult;
using Line = Page::Line;
using Lines = std::vector<std::string>;
using screenshot::BubbleSide;
using screenshot::ChatBubble;

struct BoxedLine {
  std::string text;
  std::int64_t left, top, right, bottom;
};

AzureOCRResult resultWith(const std::vector<std::vector<BoxedLine>>& pages) {
  AzureOCRResult result{.status = "succeeded", .analyzeResult = AzureOCRResult::AnalyzeResult{}};
  for (const auto& boxedLines : pages) {
    Page& page = result.analyzeResult->readResults.emplace_back();
    for (const BoxedLine& s : boxedLines) {
      Line& line = page.lines.emplace_back();
      line.boundingBox = {s.left, s.top, s.right, s.top, s.right, s.bottom, s.left, s.bottom};
      std::istringstream words(s.text);
      for (std::string word; words >> word;) line.words.push_back({line.boundingBox, word});
    }
  }
  return result;
}

constexpr std::int64_t kWidth = 400;

// Her bubbles on the left at x 16, his on the right ending at 384, under a header whose name lies
// left of her text's column.
const std::vector<ChatBubble> kChat = {
    {{16, 80, 220, 124}, {233, 233, 235}, BubbleSide::left, {}, {}},
    {{180, 140, 384, 184}, {10, 132, 255}, BubbleSide::right, {}, {}},
    {{16, 200, 200, 270}, {233, 233, 235}, BubbleSide::left, {}, {}},
};

TEST(BubbleTranscript, LinesTakeTheirBubblesSideAndTheScreensChromeIsLeftOut) {
  const auto result = resultWith({{
      {"Anna", 10, 20, 80, 40},                  // header name, left of her text
      {"Hey there", 28, 92, 160, 112},           // hers
      {"Today", 170, 126, 230, 138},             // date divider between bubbles
      {"Hi! How are you?", 192, 152, 372, 172},  // his
      {"Good, you?", 28, 210, 150, 230},         // hers, two lines
      {"long day", 28, 236, 120, 256},
      {"Type a message", 20, 600, 200, 620},  // input bar
  }});
  EXPECT_EQ(
      buildBubbleTranscript(result, kWidth, kChat),
      (Lines{"girl: Hey there", "guy: Hi! How are you?", "girl: Good, you?", "girl: long day"}));
}

// A bubble that was not found (over a patterned wallpaper, a gradient of its own): its lines are
// read, on the side they lean to; a sender's name just above a found bubble, a time just below it,
// an avatar's letters level with it, a stray mark and a relative time are not.
TEST(BubbleTranscript, LinesOfAMissedBubbleTakeTheSideTheyLeanTo) {
  const auto result = resultWith({{
      {"Hey there, how was the trip", 28, 92, 210, 112},
      {"Anna Lee", 200, 124, 260, 136},  // her name, just above his bubble: a name
      {"Hi! How are you?", 192, 152, 372, 172},
      {"Sending failed", 300, 186, 372, 196},  // just below his bubble
      {"AL", 2, 210, 14, 222},                 // an avatar's letters, level with her bubble
      {"Good, you?", 28, 210, 150, 230},
      {"I am fine, thanks", 220, 300, 372, 320},  // his bubble, not found
      {"and you?", 300, 324, 372, 344},
      {"Glad to hear it", 28, 380, 180, 400},  // hers, not found
      {"%", 30, 420, 40, 430},
      {"3 mins ago", 28, 440, 120, 452},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat),
            (Lines{"girl: Hey there, how was the trip", "guy: Hi! How are you?", "girl: Good, you?",
                   "guy: I am fine, thanks", "guy: and you?", "girl: Glad to hear it"}));
}

// When the bubbles found hold less than half of the text that could be messages (only the input
// field looked like one over a doodle wallpaper), the page is read as if it had none: here by the
// columns, since it has two.
TEST(BubbleTranscript, BubblesHoldingLittleOfTheTextAreNotTrusted) {
  const std::vector<BoxedLine> lines = {
      {"Hey there how are you", 40, 300, 300, 330},
      {"Hi! I am fine and you?", 600, 350, 960, 380},
      {"Good thanks, long day", 40, 400, 300, 430},
      {"Say something", 40, 900, 300, 930},
  };
  const std::vector<ChatBubble> inputField = {
      {{20, 890, 700, 940}, {255, 255, 255}, BubbleSide::left, {}, {}}};
  const auto result = resultWith({lines});
  EXPECT_EQ(buildBubbleTranscript(result, 1000, inputField), buildTranscript(result, 1000, true));
}

// A page without bubbles whose text stands in one column at the left (a list of messages under
// their senders' names) is hers; the header, a centred date, the names, times and the input bar
// are left out. A page with a second column is read by the column rules.
TEST(BubbleTranscript, APageWithoutBubblesInOneColumnIsHers) {
  const std::vector<BoxedLine> list = {
      {"Carrier", 10, 10, 80, 28},          // status bar
      {"Housemates", 400, 60, 600, 90},     // header
      {"NOV 1, 2017", 430, 250, 570, 270},  // centred date
      {"Kevin", 150, 300, 230, 324},        // name
      {"9:23 AM", 250, 302, 340, 322},      // time beside it
      {"Hey, our sink is clogged. Can", 150, 350, 700, 380},
      {"someone help us?", 150, 390, 400, 420},
      {"Spot", 150, 470, 220, 494},
      {"I'll be there at noon", 150, 520, 500, 550},
      {"Kevin", 150, 600, 230, 624},
      {"Thanks a lot", 150, 650, 400, 680},
      {"Type here", 90, 900, 400, 930},  // input bar, left of the column
  };
  const Lines hers = {"girl: Hey, our sink is clogged. Can", "girl: someone help us?",
                      "girl: I'll be there at noon", "girl: Thanks a lot"};
  EXPECT_EQ(buildBubbleTranscript(resultWith({list}), 1000, {}), hers);
  std::vector<BoxedLine> twoColumns = list;
  twoColumns.push_back({"Sure, see you then my friend", 560, 720, 960, 750});
  twoColumns.push_back({"Bring the tools please", 640, 760, 960, 790});
  const auto result = resultWith({twoColumns});
  EXPECT_EQ(buildBubbleTranscript(result, 1000, {}), buildTranscript(result, 1000, true));
}

TEST(BubbleTranscript, AQuotedReplyInsideHisBubbleIsLeftOut) {
  std::vector<ChatBubble> bubbles = kChat;
  bubbles[1].box = {120, 140, 384, 240};
  bubbles[1].insets = {{130, 150, 374, 194}};
  const auto result = resultWith({{
      {"Hey there", 28, 92, 160, 112},
      {"Anna", 140, 154, 200, 170},       // the quoted sender
      {"Hey there", 140, 172, 260, 190},  // the quoted text
      {"Hi! Good to see you", 132, 204, 372, 226},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, bubbles),
            (Lines{"girl: Hey there", "guy: Hi! Good to see you"}));
}

// A file's name and size stand beside its icon, a tile twice their height; the message below it
// stands beside an icon no taller than itself (a lock, a tick), and is kept.
// The icon stands left of the name in most apps, right of it in others.
TEST(BubbleTranscript, AFilesNameAndSizeBesideItsIconAreLeftOut) {
  for (const bool isIconLeft : {true, false}) {
    SCOPED_TRACE(isIconLeft ? "icon left of the name" : "icon right of the name");
    ChatBubble his = kChat[1];
    his.box = {120, 140, 384, 240};
    const screenshot::PixelBox icon = isIconLeft ? screenshot::PixelBox{132, 150, 172, 200}
                                                 : screenshot::PixelBox{330, 150, 370, 200};
    his.insets = {icon, {352, 206, 372, 226}};
    const std::int64_t nameLeft = isIconLeft ? 184 : 132;
    const std::vector<ChatBubble> bubbles = {kChat[0], his};
    const auto result = resultWith({{
        {"holiday.png", nameLeft, 152, nameLeft + 116, 170},
        {"2.4 MB", nameLeft, 176, nameLeft + 66, 190},
        {"png", nameLeft + 116, 176, nameLeft + 156, 190},
        {"Here you go", 132, 206, 260, 226},
    }});
    EXPECT_EQ(buildBubbleTranscript(result, kWidth, bubbles), Lines{"guy: Here you go"});
  }
}

// A time, a receipt or "Edited" inside a bubble: the ignore patterns catch most, and a smaller face
// at the bubble's foot is left out whatever it reads.
TEST(BubbleTranscript, TimesAndSmallerFacesInsideABubbleAreLeftOut) {
  const auto result = resultWith({{
      {"Hey there 9:41 PM", 28, 92, 200, 112},  // a time read into the text: the patterns drop it
      {"Hi! How are you?", 192, 146, 372, 166},
      {"Edited", 320, 168, 372, 180},  // smaller face at the foot of his bubble
      {"Good, you?", 28, 210, 150, 230},
      {"09:50", 150, 250, 190, 262},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat),
            (Lines{"guy: Hi! How are you?", "girl: Good, you?"}));
}

// A last line without tall or descending letters ("on it!", "toast") is shorter than the lines
// above it, though of the same face, and starts where they start; a smaller face at the foot
// ("Edited") starts further right.
TEST(BubbleTranscript, ALastLineOfTheSameFaceIsKept) {
  struct Case {
    std::int64_t left, height;
    Lines expected;
  };
  const Lines both = {"guy: Please try and give", "guy: on it!"};
  // A time starting 12 or 20 right of the text's left edge (0.6 and 1 line-height of 20) is a
  // smaller face, as one far right is.
  const Lines first = {"guy: Please try and give"};
  for (const Case& c : {Case{192, 15, both}, Case{194, 12, both}, Case{204, 12, first},
                        Case{212, 12, first}, Case{320, 12, first}}) {
    const auto result = resultWith({{
        {"Please try and give", 192, 144, 372, 164},
        {"on it!", c.left, 168, c.left + 50, 168 + c.height},
    }});
    EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat), c.expected)
        << c.left << " " << c.height;
  }
}

TEST(BubbleTranscript, ABubbleOfOneSmallLineKeepsIt) {
  const auto result = resultWith({{{"ok", 28, 96, 60, 108}}});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat), (Lines{"girl: ok"}));
}

// Her bubble in a group chat, 100 rows from y 200: the ink of the top line (rows 204 to 224) in
// `nameInk`, of the lines below in black.
ChatBubble inkedBubble(std::array<std::uint8_t, 3> nameInk) {
  ChatBubble bubble{{16, 200, 220, 300}, {233, 233, 235}, BubbleSide::left, {}, {}};
  bubble.ink.resize(100);
  for (std::size_t row = 4; row < 24; ++row) bubble.ink[row] = {12, nameInk};
  for (std::size_t row = 28; row < 90; ++row) bubble.ink[row] = {40, {0, 0, 0}};
  return bubble;
}

// A sender's name heads her bubble in a colour of its own; a first line in the text's colour, or a
// grey fainter than it, is text; a name read against a bubble's last line (a time with an icon,
// beyond what the patterns catch) is text too.
TEST(BubbleTranscript, ASendersNameInAnotherColourIsLeftOut) {
  constexpr std::array<std::uint8_t, 3> kBlue{10, 132, 255}, kBlack{0, 0, 0}, kFaint{120, 120, 120};
  const std::vector<BoxedLine> threeLines = {
      {"Anna Lee", 28, 204, 110, 224},
      {"See you at eight", 28, 228, 190, 248},
      {"at the pub then", 28, 252, 180, 272},
      {"9:41", 150, 276, 200, 288},
  };
  const std::vector<BoxedLine> nameAndFoot = {
      {"Anna Lee", 28, 204, 110, 224},
      {"seen at noon", 28, 228, 190, 248},
  };
  struct Case {
    std::array<std::uint8_t, 3> nameInk;
    std::vector<BoxedLine> lines;
    Lines expected;
  };
  const Lines text = {"girl: See you at eight", "girl: at the pub then"};
  const Lines all = {"girl: Anna Lee", "girl: See you at eight", "girl: at the pub then"};
  for (const Case& c :
       {Case{kBlue, threeLines, text}, Case{kBlack, threeLines, all}, Case{kFaint, threeLines, all},
        Case{kBlue, nameAndFoot, {"girl: Anna Lee", "girl: seen at noon"}}}) {
    EXPECT_EQ(buildBubbleTranscript(resultWith({c.lines}), kWidth, {inkedBubble(c.nameInk)}),
              c.expected)
        << int(c.nameInk[0]) << " " << c.lines.size();
  }
}

ChatBubble withInk(ChatBubble bubble, std::array<std::uint8_t, 3> ink) {
  bubble.ink.assign(std::size_t(bubble.box.height()), {20, ink});
  return bubble;
}

// The input field at the foot looks like a bubble; its placeholder is written fainter than the
// messages above it. The last bubble of messages, at the same place, is kept.
TEST(BubbleTranscript, APlaceholderFainterThanTheMessagesIsLeftOut) {
  constexpr std::array<std::uint8_t, 3> kBlack{0, 0, 0}, kWhite{255, 255, 255},
      kPlaceholder{150, 150, 150};
  const auto result = resultWith({{
      {"Hey there", 28, 92, 160, 112},
      {"Hi! How are you?", 192, 152, 372, 172},
      {"Say something nice", 28, 590, 220, 610},
  }});
  // Her black ink on grey stands 235 from it, the faintest message; a placeholder at 165 (70% of
  // that) is left out too.
  constexpr std::array<std::uint8_t, 3> kDarkerPlaceholder{90, 90, 90};
  for (const auto& [ink, expected] :
       {std::pair{kPlaceholder, Lines{"girl: Hey there", "guy: Hi! How are you?"}},
        std::pair{kDarkerPlaceholder, Lines{"girl: Hey there", "guy: Hi! How are you?"}},
        std::pair{kBlack,
                  Lines{"girl: Hey there", "guy: Hi! How are you?", "girl: Say something nice"}}}) {
    const std::vector<ChatBubble> bubbles = {
        withInk(kChat[0], kBlack), withInk(kChat[1], kWhite),
        withInk({{16, 580, 384, 620}, {255, 255, 255}, BubbleSide::left, {}, {}}, ink)};
    EXPECT_EQ(buildBubbleTranscript(result, kWidth, bubbles), expected) << int(ink[0]);
  }
}

// Without bubbles, or where no line lies in one, the column rules apply unchanged, page by page.
TEST(BubbleTranscript, WithoutBubblesTheColumnRulesApply) {
  const std::vector<BoxedLine> columns = {
      {"Hey there", 40, 10, 300, 40},
      {"Hi! How are you?", 600, 50, 960, 80},
      {"Today 9:41 PM", 420, 90, 580, 120},
      {"Sent", 598, 130, 660, 160},
  };
  const Lines expected = {"girl: Hey there", "guy: Hi! How are you?", "guy: Sent"};
  const auto result = resultWith({columns});
  EXPECT_EQ(buildTranscript(result, 1000, true), expected);
  EXPECT_EQ(buildBubbleTranscript(result, 1000, {}), expected);
  // The first page's lines lie outside the one bubble, the second's inside it.
  const std::vector<ChatBubble> bubble = {{{10, 500, 400, 560}, {}, BubbleSide::right, {}, {}}};
  const auto twoPages = resultWith({columns, {{"Inside", 20, 510, 200, 540}}});
  Lines both = expected;
  both.push_back("guy: Inside");
  EXPECT_EQ(buildBubbleTranscript(twoPages, 1000, bubble), both);
}

TEST(BubbleTranscript, LinesWithShortOrWildBoxesAreLeftOut) {
  auto result = resultWith({{{"Hey there", 28, 92, 160, 112}, {"Good, you?", 28, 210, 150, 230}}});
  result.analyzeResult->readResults[0].lines[0].boundingBox.resize(4);
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat), Lines{"girl: Good, you?"});
  EXPECT_EQ(buildBubbleTranscript(AzureOCRResult{.status = "succeeded", .analyzeResult = {}},
                                  kWidth, kChat),
            Lines{});
  // A box far outside any sensible range neither overflows nor lands in a bubble.
  const std::int64_t huge = INT64_MAX;
  const auto wild =
      resultWith({{{"Hey there", -huge, -huge, huge, huge}, {"Good, you?", 28, 210, 150, 230}}});
  EXPECT_EQ(buildBubbleTranscript(wild, kWidth, kChat), Lines{"girl: Good, you?"});
}

// A blob of wallpaper in his bubbles' colour joined three bubbles into one surface as wide as the
// screen allows: its box tells no side, but each message in it stands apart from the next, and
// takes the side of the column its own text stands in. A bubble found around another, smaller one
// (a patch of wallpaper reaching round it) holds none of that one's lines.
TEST(BubbleTranscript, EachMessageInABubbleFoundTooWideTakesItsOwnSide) {
  constexpr std::array<std::uint8_t, 3> kBlue{10, 132, 255}, kGrey{233, 233, 235};
  const std::vector<ChatBubble> bubbles = {
      {{16, 80, 220, 124}, kGrey, BubbleSide::left, {}, {}},
      {{180, 140, 384, 184}, kBlue, BubbleSide::right, {}, {}},
      {{16, 200, 384, 420}, kBlue, BubbleSide::right, {}, {}},
      {{200, 440, 384, 484}, kBlue, BubbleSide::right, {}, {}},
      {{16, 430, 300, 560}, kGrey, BubbleSide::left, {}, {}},
  };
  const auto result = resultWith({{
      {"Hey there", 28, 92, 160, 112},
      {"Hi! How are you?", 192, 152, 372, 172},
      {"Pizza at eight", 212, 210, 372, 230},  // his, in the bubble found too wide
      {"then a movie", 212, 234, 340, 254},
      {"9:41", 340, 260, 372, 270},
      {"Sounds lovely", 28, 300, 180, 320},  // hers
      {"see you there", 28, 324, 170, 344},
      {"Bring a coat", 212, 370, 372, 390},  // his again
      {"Will do", 212, 452, 300, 472},       // his bubble, inside the wallpaper's patch
  }});
  EXPECT_EQ(
      buildBubbleTranscript(result, kWidth, bubbles),
      (Lines{"girl: Hey there", "guy: Hi! How are you?", "guy: Pizza at eight", "guy: then a movie",
             "girl: Sounds lovely", "girl: see you there", "guy: Bring a coat", "guy: Will do"}));
}

// A bubble that was not found, whose text wraps onto a last line of one word: the word is read
// with the lines above it, and all of them take the side the whole text leans to.
TEST(BubbleTranscript, AMissedBubblesLastWordIsReadWithItsText) {
  const auto result = resultWith({{
      {"Hey there, how was the trip", 28, 92, 210, 112},
      {"Hi! How are you doing?", 192, 152, 372, 172},
      {"Good, and you? It was a", 28, 210, 190, 230},
      {"long day at work today", 28, 236, 190, 256},
      {"Fine, we could meet at the", 160, 300, 372, 320},  // his, not found
      {"lake", 160, 324, 200, 344},
      {"Sounds great, I will bring", 28, 380, 240, 400},  // hers, not found
      {"snacks", 28, 404, 90, 424},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, kChat),
            (Lines{"girl: Hey there, how was the trip", "guy: Hi! How are you doing?",
                   "girl: Good, and you? It was a", "girl: long day at work today",
                   "guy: Fine, we could meet at the", "guy: lake",
                   "girl: Sounds great, I will bring", "girl: snacks"}));
}

// Bubbles of a word or two that were missed between found ones stand where a name or a time
// would, just under or over a found bubble; they are in the messages' face and read on the side
// they lean to, while a name and a failure notice in a smaller face are left out.
TEST(BubbleTranscript, AMissedShortBubbleInTheMessagesFaceIsKept) {
  const std::vector<ChatBubble> spaced = {
      {{16, 80, 220, 124}, {233, 233, 235}, BubbleSide::left, {}, {}},
      {{180, 170, 384, 214}, {10, 132, 255}, BubbleSide::right, {}, {}},
      {{16, 270, 220, 314}, {233, 233, 235}, BubbleSide::left, {}, {}},
  };
  const auto result = resultWith({{
      {"Hey there", 28, 92, 160, 112},
      {"Coffee", 28, 134, 96, 154},  // hers, not found, just under her bubble
      {"Hi! How are you?", 192, 182, 372, 202},
      {"Sending failed", 300, 216, 372, 226},  // smaller, just under his bubble
      {"Sure", 330, 232, 372, 252},            // his, not found
      {"Anna", 28, 256, 60, 268},              // her name, smaller, just over her bubble
      {"Good, you?", 28, 282, 150, 302},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, spaced),
            (Lines{"girl: Hey there", "girl: Coffee", "guy: Hi! How are you?", "guy: Sure",
                   "girl: Good, you?"}));
}

// Over a dark photo her bubbles and the wallpaper can merge into a region reaching the right edge,
// found as his bubble: its lines start in her column (where a bubble found as hers has its text,
// near the left edge) and are hers. His text, starting further right, stays his.
TEST(BubbleTranscript, LinesInHerColumnAreHersWhateverTheirBubbleSays) {
  const std::vector<ChatBubble> merged = {
      {{40, 80, 172, 124}, {40, 44, 48}, BubbleSide::left, {}, {}},
      {{40, 140, 384, 210}, {40, 44, 48}, BubbleSide::right, {}, {}},  // hers and wallpaper
      {{150, 230, 384, 274}, {0, 92, 75}, BubbleSide::right, {}, {}},
  };
  const auto result = resultWith({{
      {"Hey there", 52, 92, 160, 112},
      {"Good, and you? It was a very long", 53, 150, 360, 170},
      {"long day at work", 51, 176, 220, 196},
      {"Glad to hear it, see you", 162, 242, 372, 262},
  }});
  EXPECT_EQ(buildBubbleTranscript(result, kWidth, merged),
            (Lines{"girl: Hey there", "girl: Good, and you? It was a very long",
                   "girl: long day at work", "guy: Glad to hear it, see you"}));
}

}  // namespace
}  // namespace lumeno::ocr
