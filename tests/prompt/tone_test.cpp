/*
 * Checks each tone's name, display label and prompt sentence, and checks that parseTone reads a
 * tone back from either its name or its label, rejecting anything that is not an exact match apart
 * from letter case.
 */
#include "prompt/tone.h"

#include <gtest/gtest.h>

namespace lumeno::prompt {
namespace {

TEST(ToneTest, NamesLabelsAndSentences) {
  struct Case {
    Tone tone;
    std::string_view name;
    std::string_view label;
    std::string sentence;
  };
  const Case cases[] = {
      {Tone::flirty, "flirty", "Flirty", "Write it in a flirty tone."},
      {Tone::funny, "funny", "Funny", "Write it in a funny tone."},
      {Tone::sincere, "sincere", "Sincere", "Write it in a sincere tone."},
      {Tone::bold, "bold", "Bold", "Write it in a bold tone."},
      {Tone::casual, "casual", "Casual", "Write it in a casual tone."},
  };
  // The table must have one row per entry of kTones, so adding a tone without a row here fails at
  // once.
  ASSERT_EQ(std::size(cases), kTones.size());
  for (const auto& c : cases) {
    EXPECT_EQ(toneName(c.tone), c.name);
    EXPECT_EQ(toneLabel(c.tone), c.label);
    EXPECT_EQ(toneSentence(c.tone), c.sentence);
    EXPECT_EQ(parseTone(c.name), c.tone);
    EXPECT_EQ(parseTone(c.label), c.tone);
  }
  EXPECT_EQ(toneNames(), "flirty, funny, sincere, bold, casual");
}

TEST(ToneTest, AnythingElseIsNoTone) {
  for (const std::string_view name : {"", "flirt", "flirtyy", " flirty", "none", "FLIRTY\n"}) {
    EXPECT_EQ(parseTone(name), std::nullopt) << name;
  }
  // Upper case alone is accepted, so matching ignores case but not whitespace, extra letters or a
  // trailing newline.
  EXPECT_EQ(parseTone("FLIRTY"), Tone::flirty);
}

}  // namespace
}  // namespace lumeno::prompt
