// Any bytes as text: the cluster functions must agree with each other and keep every byte. The
// first two bytes choose a slice to check; the rest is the text. The break rules live in ICU, which
// is not instrumented, so coverage cannot lead the fuzzer to them: run it with
// -dict=fuzz/platform/unicode_text.dict, whose pieces are what those rules look at.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unicode_text.h"

namespace {

// The per-cluster checks walk the text once per cluster; longer inputs get only the whole-text
// ones.
constexpr std::size_t kMaxBytesForClusterWalk = 1024;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  using namespace lumeno::platform;
  const std::size_t sliceStart = data[0] % 16;
  const std::size_t sliceCount = data[1] % 16;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

  const std::size_t count = graphemeCount(text);
  check(count <= text.size());
  check(text.empty() == (count == 0));
  check(graphemeOffset(text, 0) == 0);
  check(graphemeOffset(text, count) == text.size());
  check(graphemeOffset(text, count + 1) == text.size());
  check(graphemeOffset(text, kTextEnd) == text.size());
  check(graphemeSlice(text, 0, count) == text);
  check(graphemeSlice(text, 0) == text);
  check(graphemeSlice(text, count).empty());

  // A slice is the bytes between the offsets of its first and one-past-last clusters, and holds
  // as many clusters as it asked for, clamped to the text.
  const std::size_t begin = graphemeOffset(text, sliceStart);
  const std::size_t end = graphemeOffset(text, sliceStart + sliceCount);
  const std::string_view slice = graphemeSlice(text, sliceStart, sliceCount);
  check(slice.data() == text.data() + begin);
  check(slice.size() == end - begin);
  const std::size_t available = sliceStart < count ? count - sliceStart : 0;
  check(graphemeCount(slice) == (sliceCount < available ? sliceCount : available));

  if (text.size() > kMaxBytesForClusterWalk) return 0;
  // One cluster at a time: offsets rise strictly, every cluster is one cluster on its own, and
  // together they are the text again.
  std::string joined;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view cluster = graphemeSlice(text, i, 1);
    check(!cluster.empty());
    check(graphemeCount(cluster) == 1);
    check(graphemeCount(text.substr(0, previous)) == i);
    const std::size_t next = graphemeOffset(text, i + 1);
    check(next > previous && next - previous == cluster.size());
    joined += cluster;
    previous = next;
  }
  check(joined == text);
  return 0;
}
