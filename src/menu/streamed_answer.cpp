#include "menu/streamed_answer.h"

#include "menu/strip_quotes.h"

namespace lumeno::menu {

namespace {

bool isQuote(char c) {
  return c == '\'' || c == '"';
}

// Where the UTF-8 character that ends before `end` starts.
std::size_t startOfCharacterBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

}  // namespace

std::string StreamedAnswer::add(std::string_view piece) {
  raw_ += piece;
  std::size_t certain = raw_.size();
  while (certain > done_ && isQuote(raw_[certain - 1])) --certain;
  return cleanUpTo(certain);
}

std::string StreamedAnswer::finish() {
  return cleanUpTo(raw_.size());
}

std::string StreamedAnswer::cleanUpTo(std::size_t end) {
  if (end <= done_) return "";
  // The quotes from done_ on are judged with the one character before them as context, which
  // is no quote and comes back from stripQuotes as it was.
  const std::size_t context = done_ == 0 ? 0 : startOfCharacterBefore(raw_, done_);
  std::string piece = stripQuotes(std::string_view(raw_).substr(context, end - context));
  piece.erase(0, done_ - context);
  done_ = end;
  cleaned_ += piece;
  return piece;
}

}  // namespace lumeno::menu
