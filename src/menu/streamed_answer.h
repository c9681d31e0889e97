#pragma once
// An answer cleaned of its quotes while it streams in: the text that is certain after each piece,
// so that what is written into the field is, piece after piece, what stripQuotes makes of the
// whole answer at the end.
//
// Whether a quote goes depends on the characters on both sides of it. The one before is known
// when the quote arrives; the one after is not, so quotes at the end of what has arrived are held
// back until the next character (or the end) decides them.

#include <cstddef>
#include <string>
#include <string_view>

namespace lumeno::menu {

class StreamedAnswer {
 public:
  // Adds the next piece of the answer; returns the cleaned text that it makes certain.
  std::string add(std::string_view piece);
  // The answer is complete: the cleaned text still held back.
  std::string finish();

  // Everything cleaned and handed out so far.
  const std::string& cleaned() const { return cleaned_; }
  // The answer as it arrived.
  const std::string& raw() const { return raw_; }

 private:
  std::string cleanUpTo(std::size_t end);

  std::string raw_;
  std::size_t done_ = 0;  // bytes of raw_ cleaned so far; raw_[done_ - 1] is no quote
  std::string cleaned_;
};

}  // namespace lumeno::menu
