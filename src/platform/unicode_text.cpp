#include "platform/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>
#include <new>

namespace lumeno::platform {

namespace {

// Walks the cluster boundaries of UTF-8 text in place: ICU reads the bytes through UText and
// reports boundaries as byte offsets, so nothing is converted or copied.
class GraphemeWalker {
 public:
  explicit GraphemeWalker(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&utext_, text.data(), static_cast<std::int64_t>(text.size()), &status);
    iterator().setText(&utext_, status);
    if (U_FAILURE(status)) throw std::bad_alloc();
  }
  ~GraphemeWalker() { utext_close(&utext_); }
  GraphemeWalker(const GraphemeWalker&) = delete;
  GraphemeWalker& operator=(const GraphemeWalker&) = delete;

  // The offset of the next boundary after the current one, or icu::BreakIterator::DONE.
  std::int32_t next() { return iterator().next(); }

 private:
  // Creating an iterator loads the rules, which costs far more than a walk: keep one per thread.
  static icu::BreakIterator& iterator() {
    thread_local std::unique_ptr<icu::BreakIterator> shared = [] {
      UErrorCode status = U_ZERO_ERROR;
      std::unique_ptr<icu::BreakIterator> created(
          icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
      if (U_FAILURE(status) || !created) throw std::bad_alloc();
      return created;
    }();
    return *shared;
  }

  UText utext_ = UTEXT_INITIALIZER;
};

}  // namespace

std::size_t utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

std::size_t graphemeCount(std::string_view text) {
  if (text.empty()) return 0;
  GraphemeWalker walker(text);
  std::size_t count = 0;
  while (walker.next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::size_t graphemeOffset(std::string_view text, std::size_t index) {
  if (index == 0 || text.empty()) return 0;
  GraphemeWalker walker(text);
  for (std::size_t i = 0; i < index; ++i) {
    const std::int32_t boundary = walker.next();
    if (boundary == icu::BreakIterator::DONE) return text.size();
    if (i + 1 == index) return static_cast<std::size_t>(boundary);
  }
  return text.size();
}

void forEachGraphemeBoundary(std::string_view text, const std::function<bool(std::size_t)>& visit) {
  if (text.empty()) return;
  GraphemeWalker walker(text);
  for (std::int32_t boundary = walker.next(); boundary != icu::BreakIterator::DONE;
       boundary = walker.next()) {
    if (!visit(static_cast<std::size_t>(boundary))) return;
  }
}

std::string_view graphemeSlice(std::string_view text, std::size_t start, std::size_t count) {
  const std::size_t begin = graphemeOffset(text, start);
  const std::string_view rest = text.substr(begin);
  return rest.substr(0, count == kTextEnd ? rest.size() : graphemeOffset(rest, count));
}

}  // namespace lumeno::platform
