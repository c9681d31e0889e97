// Any pixels as a screenshot for the read service's layout analysis, and any bytes as an upload
// for its header probe: nothing may crash, and every block must lie inside the image with an ink
// image of its own size. The first byte gives the pixel rows' width.

#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/ocr_image.h"
#include "screenshot/text_blocks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumeno::reader;
  using namespace lumeno::screenshot;
  const auto bytes = std::span(data, size);
  if (const auto probed = probeImage(bytes); probed && (probed->width <= 0 || probed->height <= 0))
    __builtin_trap();
  if (size < 2) return 0;

  const int width = 1 + data[0] % 64;
  const auto pixels = bytes.subspan(1);
  const int height = static_cast<int>(pixels.size() / 3 / width);
  for (const TextBlock& block : findTextBlocks({width, height, pixels})) {
    const PixelBox& box = block.box;
    if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height ||
        box.width() <= 0 || box.height() <= 0 || block.glyphHeight <= 0 ||
        block.ink.size() != static_cast<std::size_t>(box.width()) * box.height()) {
      __builtin_trap();
    }
  }
  return 0;
}
