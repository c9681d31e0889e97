#include "screenshot/chat_bubbles.h"

#include <gtest/gtest.h>

#include "canvas.h"

namespace lumeno::screenshot {
namespace {

constexpr Colour kBar{246, 246, 246};
constexpr Colour kQuote{70, 160, 255};

constexpr int kWidth = 400;

// A chat screen: a header bar across the top with a back arrow and a name, and below it the
// bubbles drawn by the test, each with a line of text.
Canvas chatScreen() {
  Canvas canvas(kWidth, 640, kWhite);
  canvas.fill({0, 0, kWidth, 60}, kBar);
  canvas.strokes(12, 20, 2, kBlue);
  canvas.letters(60, 20, 5, kBlack);
  return canvas;
}

void bubble(Canvas& canvas, PixelBox box, Colour colour, Colour ink) {
  canvas.fill(box, colour);
  canvas.strokes(box.left + 12, box.top + (box.height() - 20) / 2,
                 std::max(1, (box.width() - 24) / 9), ink);
}

TEST(ChatBubbles, EachBubbleTakesTheSideItLeansOnAndBarsAreNoBubbles) {
  Canvas canvas = chatScreen();
  bubble(canvas, {16, 80, 220, 124}, kGrey, kBlack);
  bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
  bubble(canvas, {16, 200, 120, 244}, kGrey, kBlack);
  canvas.fill({0, 580, kWidth, 640}, kBar);  // an input bar
  canvas.letters(20, 600, 6, kBlack);

  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 3u);
  EXPECT_EQ(bubbles[0].box, (PixelBox{16, 80, 220, 124}));
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[1].box, (PixelBox{180, 140, 384, 184}));
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  EXPECT_EQ(bubbles[1].colour, kBlue);
  EXPECT_EQ(bubbles[2].side, BubbleSide::left);
  for (const auto& b : bubbles) EXPECT_TRUE(b.insets.empty());
}

// Her bubbles a dozen steps from the white page: text reading takes them for the page itself.
TEST(ChatBubbles, APaleBubbleOnWhiteIsFound) {
  constexpr Colour kPale{240, 241, 243};
  Canvas canvas = chatScreen();
  bubble(canvas, {16, 80, 220, 124}, kPale, kBlack);
  bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_EQ(bubbles[0].box, (PixelBox{16, 80, 220, 124}));
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
}

// White bubbles on a page only a few steps greyer, their edges smoothed into it as a screenshot's
// are, beside his blue ones.
TEST(ChatBubbles, AWhiteBubbleOnAPaleGreyPageIsFound) {
  constexpr Colour kPaleGrey{248, 249, 250};
  Canvas canvas(kWidth, 640, kPaleGrey);
  canvas.fill({0, 0, kWidth, 60}, kWhite);
  for (PixelBox box : {PixelBox{16, 80, 220, 124}, PixelBox{16, 200, 260, 244}}) {
    canvas.fill({box.left - 2, box.top - 2, box.right + 2, box.bottom + 2}, {251, 252, 252});
    canvas.fill({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, {253, 254, 254});
    bubble(canvas, box, kWhite, kBlack);
  }
  bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 3u);
  for (std::size_t hers : {0u, 2u}) {
    EXPECT_EQ(bubbles[hers].side, BubbleSide::left);
    EXPECT_NEAR(bubbles[hers].box.left, 16, 2);
    EXPECT_NEAR(bubbles[hers].box.bottom, hers == 0 ? 124 : 244, 2);
  }
}

// A bubble nearly as wide as the screen leans on neither side: it wears his colour or hers.
TEST(ChatBubbles, ANearlyFullWidthBubbleIsToldByItsColour) {
  struct Case {
    Colour colour;
    BubbleSide side;
  };
  for (const Case& c : {Case{kBlue, BubbleSide::right}, Case{kGrey, BubbleSide::left}}) {
    Canvas canvas = chatScreen();
    bubble(canvas, {16, 80, 200, 124}, kGrey, kBlack);
    bubble(canvas, {200, 140, 384, 184}, kBlue, kWhite);
    bubble(canvas, {12, 200, 388, 244}, c.colour, c.colour == kBlue ? kWhite : kBlack);
    const auto bubbles = findChatBubbles(canvas.image());
    ASSERT_EQ(bubbles.size(), 3u);
    EXPECT_EQ(bubbles[2].box, (PixelBox{12, 200, 388, 244}));
    EXPECT_EQ(bubbles[2].side, c.side);
  }
}

// A group chat: every bubble stands in her column beside the senders' avatars, and the long ones
// reach as far right as his would.
TEST(ChatBubbles, BubblesThatShareHerColumnAreHersHoweverFarRightTheyReach) {
  Canvas canvas = chatScreen();
  for (int top : {80, 150, 220}) canvas.disc(30, top + 20, 16, kRed);
  bubble(canvas, {60, 80, 384, 124}, kGrey, kBlack);
  bubble(canvas, {60, 150, 250, 194}, kGrey, kBlack);
  bubble(canvas, {60, 220, 386, 284}, kGrey, kBlack);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 3u);
  for (const auto& b : bubbles) EXPECT_EQ(b.side, BubbleSide::left) << b.box.top;
}

// A bubble of one short word is as tall as wide, like a key or an avatar: it is told from them by
// the colour of the other bubbles, and from keys by standing alone on its rows.
TEST(ChatBubbles, AShortBubbleWearsTheColourOfTheOthers) {
  Canvas canvas = chatScreen();
  bubble(canvas, {16, 80, 220, 124}, kGrey, kBlack);
  bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
  bubble(canvas, {340, 200, 384, 250}, kBlue, kWhite);  // "hi"
  bubble(canvas, {16, 270, 60, 320}, kGrey, kBlack);    // "ok"
  canvas.fill({300, 340, 340, 380}, kRed);              // a button of its own colour
  canvas.fill({0, 440, kWidth, 640}, kBar);             // keyboard, its keys her bubbles' grey
  for (int key = 0; key < 10; ++key)
    bubble(canvas, {6 + 39 * key, 460, 40 + 39 * key, 506}, kGrey, kBlack);

  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 4u);
  EXPECT_EQ(bubbles[2].box, (PixelBox{340, 200, 384, 250}));
  EXPECT_EQ(bubbles[2].side, BubbleSide::right);
  EXPECT_EQ(bubbles[3].box, (PixelBox{16, 270, 60, 320}));
  EXPECT_EQ(bubbles[3].side, BubbleSide::left);
}

// A sender's name in red above black text: each row of the bubble holds the colour of its ink.
TEST(ChatBubbles, EachRowOfABubbleHoldsTheColourOfItsInk) {
  Canvas canvas = chatScreen();
  canvas.fill({16, 80, 260, 170}, kGrey);
  canvas.strokes(40, 90, 5, kRed);
  canvas.strokes(40, 120, 20, kBlack);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 1u);
  const auto& ink = bubbles[0].ink;
  ASSERT_EQ(ink.size(), 90u);
  EXPECT_EQ(ink[0].pixels, 0);
  EXPECT_EQ(ink[15].colour, kRed);
  EXPECT_EQ(ink[15].pixels, 15);
  EXPECT_EQ(ink[45].colour, kBlack);
  EXPECT_EQ(ink[45].pixels, 60);
  EXPECT_EQ(ink[80].pixels, 0);
}

// A gradient runs across his bubble on a dark page close to its colours: the bands at its left end
// are too narrow to be bubbles, and covered with text.
TEST(ChatBubbles, TheBandsOfAGradientAreOneBubble) {
  constexpr Colour kDark{28, 27, 35};
  Canvas canvas(kWidth, 640, kDark);
  bubble(canvas, {16, 80, 220, 124}, kRed, kWhite);
  canvas.fill({180, 140, 208, 184}, {58, 56, 70});
  canvas.fill({208, 140, 236, 184}, {52, 50, 64});
  canvas.fill({236, 140, 384, 184}, {46, 44, 58});
  canvas.strokes(188, 152, 20, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_EQ(bubbles[1].box, (PixelBox{180, 140, 384, 184}));
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  EXPECT_TRUE(bubbles[1].insets.empty());
}

TEST(ChatBubbles, AQuotedReplyIsAnInsetOfTheBubbleAroundIt) {
  Canvas canvas = chatScreen();
  bubble(canvas, {16, 80, 220, 124}, kGrey, kBlack);
  canvas.fill({120, 140, 384, 240}, kBlue);
  bubble(canvas, {130, 150, 374, 194}, kQuote, kBlack);
  canvas.strokes(132, 206, 20, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_EQ(bubbles[1].box, (PixelBox{120, 140, 384, 240}));
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  ASSERT_EQ(bubbles[1].insets.size(), 1u);
  EXPECT_EQ(bubbles[1].insets[0], (PixelBox{130, 150, 374, 194}));
}

// A dark app's quote is a block a few steps darker than its bubble, as wide as the bubble allows:
// the two are one plane, and the quote fills most of the bubble. It is still an inset of one
// bubble, not a bubble of its own beside the name above it and the message below.
TEST(ChatBubbles, AFullWidthQuoteOnADarkBubbleIsAnInset) {
  constexpr Colour kDarkPage{11, 20, 26}, kDarkBubble{38, 45, 49}, kDarkQuote{31, 37, 41};
  Canvas canvas = chatScreen();
  canvas.fill({0, 60, kWidth, 640}, kDarkPage);
  canvas.fill({16, 80, 300, 220}, kDarkBubble);
  canvas.strokes(26, 82, 4, kRed);  // the sender's name
  const PixelBox quote{20, 104, 296, 196};
  canvas.fill(quote, kDarkQuote);
  canvas.strokes(30, 120, 20, kWhite);
  canvas.strokes(26, 198, 12, kWhite);  // the message, under the quote
  bubble(canvas, {180, 240, 384, 284}, kBlue, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_EQ(bubbles[0].box, (PixelBox{16, 80, 300, 220}));
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[0].insets, std::vector<PixelBox>{quote});
}

// A bubble of one short word in a large face: its letters cover most of it.
TEST(ChatBubbles, AOneWordBubbleCoveredByItsLettersIsFound) {
  Canvas canvas = chatScreen();
  bubble(canvas, {16, 80, 220, 124}, kGrey, kBlack);
  const PixelBox word{316, 140, 384, 176};
  canvas.fill(word, kBlue);
  for (int letter = 0; letter < 5; ++letter)
    canvas.fill({word.left + 6 + 12 * letter, 143, word.left + 14 + 12 * letter, 173}, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  EXPECT_EQ(bubbles[1].box, word);
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
}

// A patch of a patterned or photo wallpaper can have a bubble's size and flat colour, but it holds
// no text: it is no bubble, and does not widen her column so far that her bubbles stand in neither.
TEST(ChatBubbles, AWallpaperPatchWithoutTextIsNoBubble) {
  Canvas canvas = chatScreen();
  bubble(canvas, {40, 80, 250, 124}, kGrey, kBlack);
  canvas.fill({8, 300, 200, 360}, kYellow);
  bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
  bubble(canvas, {40, 400, 360, 444}, kGrey, kBlack);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 3u);
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  EXPECT_EQ(bubbles[2].box, (PixelBox{40, 400, 360, 444}));
  EXPECT_EQ(bubbles[2].side, BubbleSide::left);
}

// A group chat of her messages only, each bubble with its sender's photo beside it, some as wide
// as the screen allows, one with a tail reaching under the photo: a flat patch of a photo is
// beside a wider bubble, on its rows, and is no bubble that would make her column start left of
// her bubbles.
TEST(ChatBubbles, AnAvatarBesideABubbleIsNoBubble) {
  Canvas canvas = chatScreen();
  for (const int top : {80, 160, 240, 320}) {
    const int right = top == 160 || top == 320 ? 384 : 300;
    bubble(canvas, {60, top, right, top + 60}, kGrey, kBlack);
    canvas.fill({8, top + 34, 52, top + 60}, kYellow);  // the top of the sender's photo
    canvas.strokes(12, top + 36, 4, kBrown);
    if (top == 240) canvas.fill({50, top + 50, 60, top + 60}, kGrey);  // a tail under the photo
  }
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 4u);
  for (const auto& found : bubbles) {
    EXPECT_EQ(found.box.left, found.box.top == 240 ? 50 : 60);
    EXPECT_EQ(found.side, BubbleSide::left);
  }
}

// Both sides in one colour, her bubbles beside avatars, and the input field below reaching further
// left than any of them: her column starts where her bubbles do, so a long bubble of hers, in
// neither column and leaning on no side, is hers by the nearer column, not his by colour.
TEST(ChatBubbles, HerColumnIsWhereSeveralOfHerBubblesStart) {
  Canvas canvas = chatScreen();
  bubble(canvas, {60, 80, 310, 124}, kPurple, kWhite);  // long, not reaching his column
  canvas.disc(30, 110, 14, kGrey);
  bubble(canvas, {200, 140, 384, 184}, kPurple, kWhite);
  bubble(canvas, {60, 200, 160, 244}, kPurple, kWhite);
  canvas.disc(30, 230, 14, kGrey);
  bubble(canvas, {250, 260, 384, 304}, kPurple, kWhite);
  canvas.fill({0, 560, kWidth, 640}, kBar);
  bubble(canvas, {12, 576, 320, 620}, kYellow, kBrown);  // the input field with its placeholder
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_GE(bubbles.size(), 4u);
  EXPECT_EQ(bubbles[0].box, (PixelBox{60, 80, 310, 124}));
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  EXPECT_EQ(bubbles[2].side, BubbleSide::left);
  EXPECT_EQ(bubbles[3].side, BubbleSide::right);
}

// A quote with no surface of its own, marked by a bar down its left, as tall as its two lines; the
// strokes of letters are shorter and make no quote.
TEST(ChatBubbles, AQuoteMarkedByABarIsAnInset) {
  Canvas canvas = chatScreen();
  canvas.fill({16, 80, 300, 220}, kGrey);
  canvas.strokes(28, 88, 6, kBlack);
  canvas.fill({28, 116, 31, 172}, kPurple);
  canvas.strokes(40, 118, 20, kBlack);
  canvas.strokes(40, 146, 12, kBlack);
  canvas.strokes(28, 186, 24, kBlack);
  bubble(canvas, {180, 240, 384, 284}, kBlue, kWhite);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 2u);
  ASSERT_EQ(bubbles[0].insets.size(), 1u);
  EXPECT_EQ(bubbles[0].insets[0], (PixelBox{28, 116, 300, 172}));
  EXPECT_TRUE(bubbles[1].insets.empty());
}

// A border drawn down a bubble's side, inside its box where a tail widens it, is no quote bar: it
// has the page on its left (here also a page near the bubble's own grey, as on a dark screen, and
// a wallpaper's bit in the bubble's own grey), it runs down most of the bubble, and along its top.
TEST(ChatBubbles, ABubblesBorderIsNoQuote) {
  const std::pair<Colour, bool> looks[] = {
      {kWhite, false}, {Colour{225, 225, 228}, false}, {kWhite, true}};
  for (const auto& [page, hasWallpaperBit] : looks) {
    SCOPED_TRACE(int(page[0]) + (hasWallpaperBit ? 1000 : 0));
    Canvas canvas = chatScreen();
    canvas.fill({0, 60, kWidth, 640}, page);
    if (hasWallpaperBit) canvas.fill({4, 84, 15, 196}, kGrey);
    canvas.fill({18, 82, 298, 218}, kGrey);
    // The border down its left, below a rounded corner (a larger one beside the wallpaper's bit).
    canvas.fill(hasWallpaperBit ? PixelBox{16, 110, 18, 190} : PixelBox{16, 92, 18, 208}, kBrown);
    canvas.fill({18, 80, 298, 82}, kBrown);
    canvas.fill({6, 200, 18, 218}, kGrey);  // the tail at its foot widens its box to the left
    canvas.strokes(30, 96, 20, kBlack);
    canvas.strokes(30, 124, 20, kBlack);
    canvas.strokes(30, 152, 12, kBlack);
    bubble(canvas, {180, 240, 384, 284}, kBlue, kWhite);
    const auto bubbles = findChatBubbles(canvas.image());
    ASSERT_EQ(bubbles.size(), 2u);
    EXPECT_TRUE(bubbles[0].insets.empty()) << bubbles[0].insets.size();
  }
}

// Keys of a keyboard and an avatar's square are no wider than tall, and a date divider is centred
// and narrow; a profile has bars and text on the page but no bubble.
// Bits of a doodle wallpaper in her bubbles' colour touch a bubble on a few of its rows and join
// its surface, reaching into his column: the bubble is its body, whose sides run down most rows.
TEST(ChatBubbles, WallpaperInABubblesColourTouchingItIsNoPartOfIt) {
  constexpr Colour kDoodlePage{236, 236, 240};
  Canvas canvas(kWidth, 640, kDoodlePage);
  canvas.fill({0, 0, kWidth, 60}, kBar);
  bubble(canvas, {16, 80, 220, 140}, kWhite, kBlack);
  canvas.fill({220, 84, 376, 96}, kWhite);  // a bar of the doodle, on its right
  canvas.fill({4, 120, 16, 134}, kWhite);   // and a blob on its left
  bubble(canvas, {180, 160, 384, 204}, kBlue, kWhite);
  bubble(canvas, {16, 220, 200, 264}, kWhite, kBlack);
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 3u);
  EXPECT_EQ(bubbles[0].box, (PixelBox{16, 80, 220, 140}));
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[1].side, BubbleSide::right);
  EXPECT_EQ(bubbles[2].side, BubbleSide::left);
}

// Both sides in one colour, two long bubbles of hers ending near each other, his only bubble
// against the screen's right side, and a white input field in her column: his column is where
// his bubble stands, not where her two end, so hers stand in her column alone.
TEST(ChatBubbles, HisOnlyBubbleAgainstTheRightSideMakesHisColumn) {
  constexpr Colour kPurple{126, 87, 194};
  Canvas canvas = chatScreen();
  canvas.fill({0, 60, kWidth, 640}, kGrey);
  bubble(canvas, {16, 80, 300, 124}, kPurple, kWhite);
  bubble(canvas, {16, 140, 292, 184}, kPurple, kWhite);
  bubble(canvas, {200, 200, 390, 244}, kPurple, kWhite);
  bubble(canvas, {16, 580, 300, 620}, kWhite, kBlack);  // the input field
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 4u);
  EXPECT_EQ(bubbles[0].side, BubbleSide::left);
  EXPECT_EQ(bubbles[1].side, BubbleSide::left);
  EXPECT_EQ(bubbles[2].side, BubbleSide::right);
}

// Both sides in one colour on a dark photo, her long bubbles beside avatars; a patch of the photo
// and the input field, each in a colour of its own, reach further left together: her column is
// where bubbles of one colour start, so her bubbles stand in it.
TEST(ChatBubbles, HerColumnIsWhereBubblesOfOneColourStart) {
  constexpr Colour kPink{254, 84, 131};
  Canvas canvas = chatScreen();
  canvas.fill({0, 60, kWidth, 640}, {20, 20, 28});
  bubble(canvas, {50, 80, 330, 124}, kPink, kWhite);
  bubble(canvas, {150, 140, 384, 184}, kPink, kWhite);
  bubble(canvas, {50, 200, 320, 244}, kPink, kWhite);
  bubble(canvas, {180, 260, 384, 304}, kPink, kWhite);
  bubble(canvas, {8, 420, 120, 470}, {70, 40, 40}, kWhite);   // the photo's patch
  bubble(canvas, {12, 580, 300, 620}, {40, 60, 80}, kWhite);  // the input field
  const auto bubbles = findChatBubbles(canvas.image());
  ASSERT_EQ(bubbles.size(), 6u);
  for (const std::size_t hers : {0u, 2u}) EXPECT_EQ(bubbles[hers].side, BubbleSide::left);
  for (const std::size_t his : {1u, 3u}) EXPECT_EQ(bubbles[his].side, BubbleSide::right);
}

TEST(ChatBubbles, KeysAvatarsBarsAndPlainTextAreNoBubbles) {
  Canvas canvas = chatScreen();
  canvas.letters(20, 100, 20, kBlack);
  canvas.letters(20, 140, 12, kBlack);
  canvas.fill({20, 200, 60, 240}, kBlue);  // avatar
  canvas.strokes(36, 210, 1, kWhite);
  bubble(canvas, {140, 300, 260, 336}, kGrey, kBlack);  // a centred date divider
  canvas.fill({0, 440, kWidth, 640}, kBar);             // keyboard
  for (int key = 0; key < 10; ++key) {
    canvas.fill({6 + 39 * key, 460, 40 + 39 * key, 506}, kWhite);
    canvas.strokes(20 + 39 * key, 473, 1, kBlack);
  }
  // The bottom row: "123", the space bar, and "return", which is as wide as a short bubble.
  for (PixelBox key :
       {PixelBox{6, 560, 60, 606}, PixelBox{70, 560, 290, 606}, PixelBox{300, 560, 394, 606}}) {
    canvas.fill(key, kWhite);
    canvas.strokes(key.left + 12, 573, 3, kBlack);
  }
  EXPECT_TRUE(findChatBubbles(canvas.image()).empty());
}

// A photo of flat patches, with its file name above it, in a thin frame on the page: the inside
// of the frame is the page's colour and no bubble. The same photo in her grey bubble is one.
TEST(ChatBubbles, AFrameAroundAPhotoIsNoBubble) {
  for (const bool isInBubble : {false, true}) {
    Canvas canvas = chatScreen();
    bubble(canvas, {16, 80, 220, 124}, kGrey, kBlack);
    bubble(canvas, {180, 140, 384, 184}, kBlue, kWhite);
    const PixelBox card{30, 300, 330, 470};
    if (isInBubble) {
      canvas.fill(card, kGrey);
    } else {
      canvas.fill(card, kBlack);
      canvas.fill({card.left + 1, card.top + 1, card.right - 1, card.bottom - 1}, kWhite);
    }
    canvas.strokes(40, 306, 12, kBlack);
    const Colour patches[] = {kYellow, kBrown, kRed, kPurple};
    for (int y = 330, row = 0; y < 460; y += 26, ++row)
      for (int x = 40, column = 0; x < 320; x += 28, ++column)
        canvas.fill({x, y, x + 28, y + 26}, patches[(row + column) % 4]);
    const auto bubbles = findChatBubbles(canvas.image());
    ASSERT_EQ(bubbles.size(), isInBubble ? 3u : 2u);
    if (isInBubble) {
      EXPECT_EQ(bubbles[2].box, card);
    }
  }
}

// A team chat: each message under its sender's avatar tile and name, its lines left-aligned on the
// page. No bubble, so the transcript keeps to the column rules.
TEST(ChatBubbles, MessagesUnderAvatarsWithoutBubblesHaveNone) {
  Canvas canvas = chatScreen();
  for (int top = 80; top < 440; top += 120) {
    canvas.fill({16, top, 56, top + 40}, top == 200 ? kRed : kPurple);
    canvas.letters(68, top, 5, kBlack);
    canvas.strokes(68, top + 30, 30, kBlack);
    canvas.strokes(68, top + 60, 24, kBlack);
  }
  canvas.fill({0, 580, kWidth, 640}, kBar);
  EXPECT_TRUE(findChatBubbles(canvas.image()).empty());
}

// A card holding a whole conversation, with margins all round, is a panel rather than a bubble.
TEST(ChatBubbles, APanelTallerThanABubbleIsNone) {
  Canvas canvas = chatScreen();
  canvas.fill({12, 80, 388, 420}, kGrey);
  for (int y = 100; y < 400; y += 40) canvas.strokes(24, y, 30, kBlack);
  EXPECT_TRUE(findChatBubbles(canvas.image()).empty());
}

TEST(ChatBubbles, AnEmptyOrShortImageHasNoBubbles) {
  EXPECT_TRUE(findChatBubbles({}).empty());
  const std::vector<std::uint8_t> few(10, 0);
  EXPECT_TRUE(findChatBubbles({100, 100, few}).empty());
}

}  // namespace
}  // namespace lumeno::screenshot
