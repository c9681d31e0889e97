// Any typed input, transcript or language name on any catalogue leaf: the builder must not crash
// and must carry the user's text into the prompt unchanged, after the leaf's own prompt.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/feature.h"
#include "platform/random.h"
#include "prompt/prompt_builder.h"

namespace {

using lumeno::catalogue::ConditionalPageData;

// Every stack that ends in a leaf.
std::vector<std::vector<ConditionalPageData>> journeys() {
  std::vector<std::vector<ConditionalPageData>> all;
  auto walk = [&](auto& self, std::vector<ConditionalPageData> stack) -> void {
    if (!stack.back().isNode()) {
      all.push_back(stack);
      return;
    }
    for (const auto& child : *stack.back().children) {
      auto next = stack;
      next.push_back(child);
      self(self, std::move(next));
    }
  };
  for (const auto& feature : lumeno::catalogue::features()) walk(walk, {rootPage(feature)});
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto all = journeys();
  if (size < 2) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  const auto split = text.find('\0');
  const auto language = text.substr(0, split);
  const auto input = split == std::string_view::npos ? std::string_view() : text.substr(split + 1);

  auto stack = all[data[0] % all.size()];
  stack.back().input = std::string(input);
  lumeno::platform::SeededRandom random(data[1]);
  const auto prompt = lumeno::prompt::buildPrompt(stack, language, random);

  const auto tail = stack.back().prompt.value_or("") +
                    (input.empty() ? std::string() : std::string(input) + "\n");
  if (!prompt.ends_with(tail)) std::abort();
  return 0;
}
