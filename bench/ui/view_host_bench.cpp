// What one frame of the keyboard costs: computing a tree of about 200 views, committing it
// (identities, inherited style, appear/disappear diff, notification subscriptions), and turning
// it into JSON for the browser or an outline.

#include <benchmark/benchmark.h>

#include <cctype>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace lumeno::ui {
namespace {

// Built once at file scope and applied at the keyboard's root through buttonStyle, so every Button
// in the tree inherits it, keys and page buttons alike.
const ButtonStyle kPressStyle{"press", 0.9, Animation::spring(0.5, 1.0, 0)};

// A key: its letter over a rounded face, with the shifted letter small in the corner.
View key(const std::string& letter, const std::string& shifted) {
  // The ZStack layers the face, the letter, and the shifted letter. An unbounded frame pins the
  // shifted letter to the top-trailing corner of the 32 x 42 key. The action is empty because only
  // building and committing are measured.
  return Button(ZStack({ShapeView(Shape::roundedRectangle(5, CornerStyle::continuous)) |
                            foreground(Color::white()) | shadow({.radius = 1, .y = 1}),
                        Text(letter) | font(Font::system(22)),
                        Text(shifted) | font(Font::caption2()) | foreground(Color::gray()) |
                            frame({.maxWidth = kInfinity,
                                   .maxHeight = kInfinity,
                                   .alignment = Alignment::topTrailing})}) |
                    frame({.width = 32, .height = 42}),
                [] {});
}

// A menu row of page buttons, an explanation card and a four-row typing keyboard.
View keyboard(bool isShifted, int selected) {
  // Twelve page buttons; only the one at `selected` gets the blue background. Their `id("pageN")`
  // identities let the commit match each button with its counterpart in the previous frame.
  std::vector<View> pages;
  for (int i = 0; i < 12; ++i) {
    pages.push_back(
        Button(HStack({Symbol("pencil") | font(Font::system(12)) | foreground(Color::gray()),
                       Text("Page " + std::to_string(i)) |
                           font(Font::system(12, FontWeight::semibold)) | lineLimit(2) |
                           frame({.width = 90, .alignment = Alignment::leading})},
                      {.spacing = 4}) |
                   padding(8) | frame({.height = 45}) |
                   background(i == selected ? Color::blue() : Color::systemGray5()) |
                   clip(Shape::roundedRectangle(10, CornerStyle::continuous)),
               [] {}) |
        id("page" + std::to_string(i)));
  }
  // The back button's onReceive adds a notification subscription, which the commit has to
  // register.
  const View menuRow = HStack({
      ScrollView(HStack(std::move(pages)) | padding(Edges::vertical, 8),
                 {.axis = Axis::horizontal, .showsIndicators = false}),
      Spacer(),
      Button(Symbol("chevron.left") | font(Font::system(20)) | frame(32, 32) |
                 background(Color::gray()),
             [] {}) |
          onReceive("ButtonClicked", [] {}),
  });
  // The card's onAppear gives the appear/disappear diff an action to track.
  const View card = HStack({VStack({Text("Explanation:") | font(Font::headline()),
                                    Text("A hint that explains this page.") |
                                        font(Font::subheadline()) | minimumScale(0.5)},
                                   {.alignment = Alignment::leading}),
                            Spacer(), Button("Got it!", [] {}) | background(Color::red())}) |
                    padding() | background(Color::secondarySystemBackground()) |
                    shadow({.radius = 10}) | onAppear([] {});

  // The rows hold 10 + 9 + 7 + 6 = 32 keys. std::toupper leaves digits, the space and punctuation
  // unchanged, so those keys show the same character twice.
  static const std::string kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "123 ,."};
  std::vector<View> rows;
  for (const std::string& letters : kRows) {
    std::vector<View> keys;
    for (char c : letters) {
      const std::string lower(1, c);
      const std::string upper(1, static_cast<char>(std::toupper(c)));
      // Shifting swaps which character is large and which sits small in the corner.
      keys.push_back(isShifted ? key(upper, lower) : key(lower, upper));
    }
    rows.push_back(HStack(std::move(keys), {.spacing = 6}));
  }
  // The root's buttonStyle and foreground are inherited by everything below, which exercises the
  // commit's inherited-style pass.
  return VStack({menuRow, card, VStack(std::move(rows), {.spacing = 10}) | padding(3)},
                {.spacing = 0}) |
         buttonStyle(kPressStyle) | foreground(Color::primary());
}

void BM_BuildTree(benchmark::State& state) {
  // Measures only constructing the View value: no host, commit or diff.
  for (auto _ : state) benchmark::DoNotOptimize(keyboard(false, 0));
}
BENCHMARK(BM_BuildTree);

// A frame after a state change: body, commit, diff against the previous tree.
void BM_RenderAndDiff(benchmark::State& state) {
  platform::NotificationCenter center;
  bool isShifted = false;
  int selected = 0;
  // The body closure captures `isShifted` and `selected` by reference, so changing them between
  // renders changes the next tree.
  ViewHost host([&](const Environment&) { return keyboard(isShifted, selected); },
                {nullptr, &center, {}});
  // The first render happens outside the loop, so every timed frame is diffed against an existing
  // tree.
  host.renderNow();
  for (auto _ : state) {
    isShifted = !isShifted;
    // Each frame flips every key's letters and moves the blue background to the next page,
    // wrapping from 11 back to 0. As a result, two page buttons and all 32 keys change on every
    // frame.
    selected = (selected + 1) % 12;
    host.renderNow();
  }
  // Reports the size of the committed tree, which the header puts at about 200 views.
  state.counters["nodes"] = static_cast<double>(host.tree().nodes().size());
}
BENCHMARK(BM_RenderAndDiff)->Unit(benchmark::kMicrosecond);

void BM_Json(benchmark::State& state) {
  // The tree is committed once, with dark appearance, so the loop times only toJson.
  const RenderTree tree(keyboard(false, 0), {Appearance::dark});
  for (auto _ : state) benchmark::DoNotOptimize(toJson(tree));
}
BENCHMARK(BM_Json)->Unit(benchmark::kMicrosecond);

// The frame as the browser receives it.
void BM_JsonText(benchmark::State& state) {
  const RenderTree tree(keyboard(false, 0), {Appearance::dark});
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Also times dumping the JSON to text. `bytes` keeps the size of the last frame's text.
    const std::string text = toJson(tree).dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JsonText)->Unit(benchmark::kMicrosecond);

void BM_Outline(benchmark::State& state) {
  // The outline is taken from the uncommitted View, so no RenderTree is built.
  const View tree = keyboard(false, 0);
  for (auto _ : state) benchmark::DoNotOptimize(outline(tree));
}
BENCHMARK(BM_Outline)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumeno::ui
