/*
 * Checks two functions of the joining code. isSameLine must match two readings of one transcript
 * line despite small misreads, extra spaces, accents or a time read into the line; when its third
 * argument says a line is cut by a screenshot edge, it must accept heavier damage. joinTranscripts
 * must merge the transcripts of overlapping screenshots in screen order. It keeps lines they share
 * once, counts those lines in overlapping, and drops the oldest lines first when a byte limit is
 * passed. Each table of cases runs in a loop whose failure message names the case or the pair of
 * lines.
 */
#include "ocr/transcript_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeno::ocr {
namespace {

using Lines = std::vector<std::string>;

// Each case gives two readings, whether they are the same line, and whether they are when cut. The
// cut comparison accepts "tnat souncs arnazirg" and a dropped "?" with "0" for "o". It still
// refuses a different speaker, a missing speaker prefix, a short fragment such as "tl.at s", and
// unrelated text.
TEST(TranscriptJoinTest, ComparesTwoReadingsOfALineTolerantly) {
  struct Case {
    std::string a, b;
    bool isSame;
    bool isSameWhenCut;
  };
  const std::vector<Case> cases = {
      {"girl: how was your weekend?", "girl: how was your weekend?", true, true},
      {"girl: how was your weekend?", "girl: how was vour weekend?", true, true},
      {"girl: how was your weekend?", "girl: h0w was vour weekend", false, true},
      {"girl: how was your weekend?", "guy: how was your weekend?", false, false},
      {"girl: how was your weekend?", "how was your weekend?", false, false},
      {"guy: see you at 8", "guy: see you at 8 9:41 PM", true, true},
      {"guy: see you at 8", "guy: 21:05 see you at 8", true, true},
      {"guy: see  you at 8 ", "guy: see you at 8", true, true},
      {"guy: ok", "guy: no", false, false},
      {"guy: lol", "guy: lol", true, true},
      {"guy: haha", "guy: hahah", true, true},
      {"girl: that sounds amazing", "girl: what about tomorrow", false, false},
      {"girl: that sounds amazing", "girl: tnat souncs arnazirg", false, true},
      {"girl: that sounds amazing", "girl: tl.at s", false, false},
      {"girl: café au lait", "girl: cafe au lait", true, true},
      {"guy: bubble special one with tail", "guy: bubble special one without tail", false, true},
  };
  // Both argument orders are checked for the plain comparison, so it has to be symmetric; the cut
  // comparison is checked with `a` first only.
  for (const Case& c : cases) {
    EXPECT_EQ(isSameLine(c.a, c.b), c.isSame) << c.a << " | " << c.b;
    EXPECT_EQ(isSameLine(c.b, c.a), c.isSame) << c.b << " | " << c.a;
    EXPECT_EQ(isSameLine(c.a, c.b, true), c.isSameWhenCut) << c.a << " | " << c.b;
  }
}

// Each case lists the screenshots' transcripts in screen order, the joined lines expected, and how
// many lines were counted as overlap. The overlap must end the earlier transcript and begin the
// later one, and it is the longest such run. A text repeated by the other speaker does not count,
// and neither does one cut line on its own.
TEST(TranscriptJoinTest, KeepsTheOverlapOnce) {
  struct Case {
    std::string name;
    std::vector<Lines> transcripts;
    Lines joined;
    std::size_t overlapping;
  };
  // In the header and input bar case the count of 4 is the name, the status, the shared bubble and
  // the input bar. So the lines that open and close every screenshot are kept once as well.
  const std::vector<Case> cases = {
      {"no overlap keeps every line",
       {{"girl: a first line", "guy: a second line"}, {"girl: a third line", "guy: a fourth"}},
       {"girl: a first line", "guy: a second line", "girl: a third line", "guy: a fourth"},
       0},
      {"a repeated text by the other speaker is no overlap",
       {{"girl: hello there", "guy: see you soon"}, {"girl: see you soon", "guy: bye now"}},
       {"girl: hello there", "guy: see you soon", "girl: see you soon", "guy: bye now"},
       0},
      {"the longest run that ends one and begins the other",
       {{"girl: one line", "guy: two lines", "girl: one line", "guy: two lines"},
        {"girl: one line", "guy: two lines", "girl: and three"}},
       {"girl: one line", "guy: two lines", "girl: one line", "guy: two lines", "girl: and three"},
       2},
      {"a run must end the earlier transcript",
       {{"girl: one line", "guy: two lines", "girl: closing words"},
        {"girl: one line", "guy: two lines", "girl: new words"}},
       {"girl: one line", "guy: two lines", "girl: closing words", "girl: one line",
        "guy: two lines", "girl: new words"},
       0},
      {"misreads and a time read into a line",
       {{"girl: where are you from", "guy: I grew up by the sea", "girl: oh nice, which one?"},
        {"guy: I grew up bv the sea 9:41", "girl: oh nice, whlch one?", "guy: the north one"}},
       {"girl: where are you from", "guy: I grew up by the sea", "girl: oh nice, whlch one?",
        "guy: the north one"},
       2},
      {"a line cut by the bottom edge is kept whole from the later screenshot",
       {{"girl: where are you from", "guy: I grew up by the sea", "girl: ch rnce, wh ch oe"},
        {"guy: I grew up by the sea", "girl: oh nice, which one?", "guy: the north one"}},
       {"girl: where are you from", "guy: I grew up by the sea", "girl: oh nice, which one?",
        "guy: the north one"},
       2},
      {"a line cut by the top edge is kept whole from the earlier screenshot",
       {{"girl: where are you from", "guy: I grew up by the sea", "girl: oh nice, which one?"},
        {"guy: I gfew u0 bv tle se", "girl: oh nice, which one?", "guy: the north one"}},
       {"girl: where are you from", "guy: I grew up by the sea", "girl: oh nice, which one?",
        "guy: the north one"},
       2},
      {"a lone cut line is no overlap",
       {{"girl: where are you from", "guy: I grew up by the sea"},
        {"guy: I gfew u0 bv tle se", "girl: oh nice, which one?"}},
       {"girl: where are you from", "guy: I grew up by the sea", "guy: I gfew u0 bv tle se",
        "girl: oh nice, which one?"},
       0},
      {"the header and the input bar of every screenshot are kept once",
       {{"girl: Anna", "girl: Active now", "girl: hi there", "guy: hey you",
         "girl: Type a message"},
        {"girl: Anna", "girl: Active now", "guy: hey you", "girl: what's up",
         "girl: Type a message"}},
       {"girl: Anna", "girl: Active now", "girl: hi there", "guy: hey you", "girl: what's up",
        "girl: Type a message"},
       4},
      {"a screenshot shown twice",
       {{"girl: hi there", "guy: hey you"}, {"girl: hi there", "guy: hey you"}},
       {"girl: hi there", "guy: hey you"},
       2},
      {"three screenshots",
       {{"girl: line one", "guy: line two", "girl: line three"},
        {"guy: line two", "girl: line three", "guy: line four", "girl: line five"},
        {"girl: line five", "guy: line six"}},
       {"girl: line one", "guy: line two", "girl: line three", "guy: line four", "girl: line five",
        "guy: line six"},
       3},
      {"an empty screenshot",
       {{"girl: line one"}, {}, {"guy: line two"}},
       {"girl: line one", "guy: line two"},
       0},
      {"profile lines without speakers",
       {{"Loves hiking", "and dogs", "Looking for"},
        {"and dogs", "Looking for", "a partner in crime"}},
       {"Loves hiking", "and dogs", "Looking for", "a partner in crime"},
       2},
  };
  // With the default limit none of these short cases loses a line to length, so droppedForLength
  // stays 0.
  for (const Case& c : cases) {
    const JoinedTranscript joined = joinTranscripts(c.transcripts);
    EXPECT_EQ(joined.lines, c.joined) << c.name;
    EXPECT_EQ(joined.overlapping, c.overlapping) << c.name;
    EXPECT_EQ(joined.droppedForLength, 0u) << c.name;
  }
}

// A single transcript is returned line for line, including a repeated line, a bare time and an
// empty text; no transcripts give no lines.
TEST(TranscriptJoinTest, OneTranscriptIsKeptAsItIs) {
  const Lines lines = {"girl: hi", "girl: hi", "guy: 9:41", "guy: ", "girl: hello"};
  EXPECT_EQ(joinTranscripts({lines}).lines, lines);
  EXPECT_TRUE(joinTranscripts({}).lines.empty());
}

TEST(TranscriptJoinTest, TheOldestLinesGoFirstWhenTooLong) {
  // Eleven bytes a line with its line break.
  const Lines earlier = {"girl: aaaa", "guy: bbbbb", "girl: cccc"};
  const Lines later = {"girl: cccc", "guy: ddddd", "girl: eeee"};
  // The join gives five lines, "girl: cccc" being shared, and 32 bytes do not hold them all, so
  // the two oldest are dropped and the newest three kept.
  const JoinedTranscript joined = joinTranscripts({earlier, later}, 32);
  EXPECT_EQ(joined.lines, (Lines{"girl: cccc", "guy: ddddd", "girl: eeee"}));
  EXPECT_EQ(joined.droppedForLength, 2u);
  // The shared "girl: cccc" counts as overlap once, whatever is later dropped for length.
  EXPECT_EQ(joined.overlapping, 1u);
  // The newest line stays, even alone longer than the limit.
  EXPECT_EQ(joinTranscripts({earlier, later}, 5).lines, (Lines{"girl: eeee"}));
}

// Two 100000-letter lines that differ only at the end must not match, and equal ones must. Bytes
// that are not valid UTF-8 must not stop two otherwise equal readings from matching.
TEST(TranscriptJoinTest, HugeAndIllFormedLinesEndQuickly) {
  const std::string huge(100000, 'a');
  const std::string almost = huge.substr(1) + "b";
  EXPECT_FALSE(isSameLine("girl: " + huge, "girl: " + almost));
  EXPECT_TRUE(isSameLine("girl: " + huge, "girl: " + huge));
  EXPECT_TRUE(isSameLine("guy: \xff\xfe broken", "guy: \xfe\xff broken"));
  // Every pair of lines differs in speaker, so nothing overlaps and, with SIZE_MAX as the limit,
  // all 6000 lines are kept.
  std::vector<Lines> many(2);
  for (int i = 0; i < 3000; ++i) {
    many[0].push_back("girl: line " + std::to_string(i));
    many[1].push_back("guy: line " + std::to_string(i));
  }
  EXPECT_EQ(joinTranscripts(many, SIZE_MAX).lines.size(), 6000u);
}

}  // namespace
}  // namespace lumeno::ocr
