#include "ocr/transcript_join.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lumeno::ocr {
namespace {

// Lines longer than this (in code points) are never real chat lines: they are compared whole, so
// that no input can make a comparison quadratic in a huge line.
constexpr std::size_t kMaxTolerantLength = 2000;
// Screen chrome that every screenshot shows (a header, an input bar) is at most this many lines.
constexpr std::size_t kMaxChromeLines = 8;

struct NormalLine {
  std::string_view speaker;  // "girl: ", "guy: " or empty
  std::u32string text;       // white space folded, times taken out
  std::u32string folded;     // white space folded: a misread or cut time is no time any more
};

bool isAsciiDigit(char32_t c) {
  return c >= '0' && c <= '9';
}
bool isWordChar(char32_t c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xA0;
}

// The length of a time ("9:41", "21.05", "9:41 PM", "9:41pm") at `i`, 0 when there is none. A time
// starts and ends at a word's boundary.
std::size_t timeLength(const std::u32string& s, std::size_t i) {
  if (i > 0 && isWordChar(s[i - 1])) return 0;
  std::size_t j = i;
  while (j < s.size() && j - i < 2 && isAsciiDigit(s[j])) ++j;
  if (j == i || j + 2 >= s.size() || (s[j] != ':' && s[j] != '.')) return 0;
  if (!isAsciiDigit(s[j + 1]) || !isAsciiDigit(s[j + 2])) return 0;
  j += 3;
  std::size_t k = j;
  if (k < s.size() && s[k] == ' ') ++k;
  if (k + 1 < s.size() && (s[k] == 'a' || s[k] == 'A' || s[k] == 'p' || s[k] == 'P') &&
      (s[k + 1] == 'm' || s[k + 1] == 'M') && (k + 2 == s.size() || !isWordChar(s[k + 2])))
    return k + 2 - i;
  return j < s.size() && isWordChar(s[j]) ? 0 : j - i;
}

std::u32string codePoints(std::string_view text) {
  std::u32string out;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::int64_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? char32_t(0xFFFD) : char32_t(c));
  }
  return out;
}

NormalLine normalise(std::string_view line) {
  NormalLine normal;
  for (std::string_view prefix : {std::string_view("girl: "), std::string_view("guy: ")}) {
    if (line.starts_with(prefix)) {
      normal.speaker = prefix;
      line.remove_prefix(prefix.size());
      break;
    }
  }
  const std::u32string text = codePoints(line);
  auto fold = [&text](bool dropsTimes) {
    std::u32string out;
    bool isAfterSpace = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (const std::size_t time = dropsTimes ? timeLength(text, i) : 0) {
        i += time - 1;
      } else if (!isSpace(text[i])) {
        out.push_back(text[i]);
        isAfterSpace = false;
      } else if (!isAfterSpace) {
        out.push_back(' ');
        isAfterSpace = true;
      }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  normal.text = fold(true);
  normal.folded = fold(false);
  return normal;
}

// The edit distance of `a` and `b` when it is at most `limit`, otherwise limit + 1. Only the band
// of cells within `limit` of the diagonal is computed.
std::size_t boundedEditDistance(const std::u32string& a, const std::u32string& b,
                                std::size_t limit) {
  const std::size_t n = a.size(), m = b.size();
  if ((n > m ? n - m : m - n) > limit) return limit + 1;
  const std::size_t outside = limit + 1;
  std::vector<std::size_t> previous(m + 1, outside), current(m + 1, outside);
  for (std::size_t j = 0; j <= std::min(m, limit); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t from = i > limit ? i - limit : 0, to = std::min(m, i + limit);
    std::fill(current.begin(), current.end(), outside);
    if (from == 0) current[0] = i;
    std::size_t best = current[0];
    for (std::size_t j = std::max<std::size_t>(from, 1); j <= to; ++j) {
      const std::size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
      current[j] = std::min({substitute, previous[j] + 1, current[j - 1] + 1, outside});
      best = std::min(best, current[j]);
    }
    if (best > limit) return outside;
    std::swap(previous, current);
  }
  return std::min(previous[m], outside);
}

// How many characters two readings of a line of `length` characters may differ in: none on a word
// or two of three letters, one on a short line, two on a longer one, a sixteenth on a long one: two
// lines that differ in a short word
// ("with" and "without") are two lines.
std::size_t misreadAllowance(std::size_t length) {
  if (length <= 3) return 0;
  if (length <= 8) return 1;
  return std::max<std::size_t>(2, length / 16);
}

bool isNear(const std::u32string& a, const std::u32string& b, bool isCutByEdge) {
  const std::size_t length = std::max(a.size(), b.size());
  if (length > kMaxTolerantLength) return a == b;
  const std::size_t allowance = isCutByEdge ? length / 2 : misreadAllowance(length);
  return boundedEditDistance(a, b, allowance) <= allowance;
}

bool isSame(const NormalLine& a, const NormalLine& b, bool isCutByEdge) {
  if (a.speaker != b.speaker) return false;
  return isNear(a.text, b.text, isCutByEdge) || isNear(a.folded, b.folded, isCutByEdge);
}

// One line of a transcript with where it stood in its screenshot: how many lines were above and
// below it there.
struct Reading {
  std::string line;
  NormalLine normal;
  std::size_t screenshot = 0, index = 0;  // which transcript and which of its lines
  std::size_t fromTop = 0, fromBottom = 0;
};

std::vector<Reading> readingsOf(const std::vector<std::string>& transcript,
                                std::size_t screenshot) {
  std::vector<Reading> readings;
  readings.reserve(transcript.size());
  for (std::size_t i = 0; i < transcript.size(); ++i) {
    readings.push_back(
        {transcript[i], normalise(transcript[i]), screenshot, i, i, transcript.size() - 1 - i});
  }
  return readings;
}

// How far a reading stands from the edges of its screenshot's chat, the chrome (`header` lines
// above the chat, `footer` lines below it) left aside.
std::size_t edgeDistance(const Reading& reading, std::size_t header, std::size_t footer) {
  const auto above = reading.fromTop > header ? reading.fromTop - header : 0;
  const auto below = reading.fromBottom > footer ? reading.fromBottom - footer : 0;
  return std::min(above, below);
}

// Lines at the head of both (`fromEnd` false) or at the tail of both, at most `most`.
std::size_t commonRun(const std::vector<Reading>& a, std::size_t aSize,
                      const std::vector<Reading>& b, std::size_t most, bool fromEnd) {
  std::size_t count = 0;
  while (count < std::min(aSize, most)) {
    const Reading& x = fromEnd ? a[aSize - 1 - count] : a[count];
    const Reading& y = fromEnd ? b[b.size() - 1 - count] : b[count];
    if (!isSame(x.normal, y.normal, false)) break;
    ++count;
  }
  return count;
}

// Two readings of one line match fully (score 2) or, where one of them stands at the edge of its
// chat, as a line that the edge cut (score 1). A line that only one reading has costs 1.
constexpr int kFullMatch = 2;
constexpr int kCutMatch = 1;
constexpr int kOneSided = 1;
// The overlap is looked for among this many lines at the foot of the earlier transcript and at the
// head of the later one: more than a screen holds, and a bound on the work for any input.
constexpr std::size_t kMaxOverlapLines = 96;

enum class Step : std::uint8_t { none, both, earlierOnly, laterOnly };

// The overlap of `joined[0, earlierEnd)` and `later[laterStart, laterEnd)`: an alignment of the
// earlier's last lines with the later's first lines, in which a line may lack its counterpart (one
// reading missed it). It ends the earlier transcript and begins the later one.
struct Overlap {
  int score = 0;             // above 0 when there is an overlap
  std::size_t earlierStart;  // where it begins in `joined`
  std::size_t laterEnd;      // where it ends in `later`
  std::vector<Step> steps;   // top to bottom
};

Overlap findOverlap(const std::vector<Reading>& joined, std::size_t earlierEnd,
                    const std::vector<Reading>& later, std::size_t laterStart,
                    std::size_t laterEnd) {
  const std::size_t aFrom = earlierEnd > kMaxOverlapLines ? earlierEnd - kMaxOverlapLines : 0;
  const std::size_t rows = earlierEnd - aFrom;
  const std::size_t columns = std::min(laterEnd - laterStart, kMaxOverlapLines);
  Overlap best{0, earlierEnd, laterStart, {}};
  if (rows == 0 || columns == 0) return best;
  const std::size_t width = columns + 1;
  // score[a][b]: the best alignment of earlier lines ending at row a with later lines [0, b). The
  // earlier side may begin anywhere; the overlap begins with the later's first line, matched, and
  // ends with the earlier's last, matched: a line read on one side only lies within it.
  constexpr int kNone = INT32_MIN / 2;
  std::vector<int> score((rows + 1) * width, kNone);
  std::vector<Step> from((rows + 1) * width, Step::none);
  for (std::size_t a = 0; a <= rows; ++a) score[a * width] = 0;
  for (std::size_t a = 1; a <= rows; ++a) {
    for (std::size_t b = 1; b <= columns; ++b) {
      const NormalLine& x = joined[aFrom + a - 1].normal;
      const NormalLine& y = later[laterStart + b - 1].normal;
      int value = score[(a - 1) * width + b] - kOneSided;
      Step step = Step::earlierOnly;
      if (b > 1 && score[a * width + b - 1] - kOneSided > value) {
        value = score[a * width + b - 1] - kOneSided;
        step = Step::laterOnly;
      }
      const bool isAtEdge = a == rows || b == 1;
      const int match = isSame(x, y, false)              ? kFullMatch
                        : isAtEdge && isSame(x, y, true) ? kCutMatch
                                                         : 0;
      if (match > 0 && score[(a - 1) * width + b - 1] + match > value) {
        value = score[(a - 1) * width + b - 1] + match;
        step = Step::both;
      }
      score[a * width + b] = std::max(value, kNone);
      from[a * width + b] = step;
    }
  }
  std::size_t end = 0;
  for (std::size_t b = 1; b <= columns; ++b) {
    const bool endsMatched = from[rows * width + b] == Step::both;
    if (endsMatched && score[rows * width + b] > score[rows * width + end]) end = b;
  }
  if (end == 0 || score[rows * width + end] <= 0) return best;

  best.score = score[rows * width + end];
  best.laterEnd = laterStart + end;
  std::size_t a = rows, b = end;
  bool hasFullMatch = false;
  while (b > 0) {
    const Step step = from[a * width + b];
    best.steps.push_back(step);
    if (step == Step::both)
      hasFullMatch |= isSame(joined[aFrom + a - 1].normal, later[laterStart + b - 1].normal, false);
    if (step != Step::laterOnly) --a;
    if (step != Step::earlierOnly) --b;
  }
  std::ranges::reverse(best.steps);
  best.earlierStart = aFrom + a;
  // Lines cut by the edges alone are no overlap.
  if (!hasFullMatch) return Overlap{0, earlierEnd, laterStart, {}};
  return best;
}

// Where `later` joins onto `joined`: the chrome both show (`footer` lines below the chat, the
// later's kept; `header` lines above it, the earlier's kept) and the overlap between.
struct Seam {
  std::size_t footer = 0, header = 0;
  Overlap overlap;
  int value() const { return overlap.score + kFullMatch * int(footer + header); }
};

// The seam that keeps the most lines once. Chrome counts only where a chat overlap lies between
// it, so that two screenshots whose chats do not overlap keep every line.
Seam findSeam(const std::vector<Reading>& joined, const std::vector<Reading>& later) {
  Seam best{0, 0, findOverlap(joined, joined.size(), later, 0, later.size())};
  const std::size_t footers =
      commonRun(joined, joined.size(), later, std::min(later.size(), kMaxChromeLines), true);
  for (std::size_t footer = 0; footer <= footers; ++footer) {
    const std::size_t headers = commonRun(joined, joined.size() - footer, later,
                                          std::min(later.size() - footer, kMaxChromeLines), false);
    for (std::size_t header = 0; header <= headers; ++header) {
      if (footer + header == 0) continue;
      Seam seam{footer, header,
                findOverlap(joined, joined.size() - footer, later, header, later.size() - footer)};
      if (seam.overlap.score > 0 && seam.value() > best.value()) best = std::move(seam);
    }
  }
  return best;
}

// Joins `later` onto `joined`; returns how many of its lines were kept once and adds the pairs of
// readings of one line to `matches`.
std::size_t joinOnto(std::vector<Reading>& joined, std::vector<Reading> later,
                     std::vector<JoinedTranscript::Match>& matches) {
  const Seam seam = findSeam(joined, later);
  const auto& [footer, header, overlap] = seam;
  std::vector<Reading> merged;
  std::size_t a = overlap.earlierStart, b = header, both = 0;
  const std::size_t lastEarlier = joined.size() - footer - 1;
  for (const Step step : overlap.steps) {
    if (step == Step::earlierOnly) {
      merged.push_back(std::move(joined[a++]));
      continue;
    }
    if (step == Step::laterOnly) {
      merged.push_back(std::move(later[b++]));
      continue;
    }
    Reading& kept = joined[a];
    Reading& other = later[b];
    matches.push_back({kept.screenshot, kept.index, other.screenshot, other.index});
    // A pair that is not a full match holds a cut line: kept from the reading that is not at its
    // chat's edge (the later one at the foot of the earlier's chat, else the earlier one).
    bool takesLater;
    if (!isSame(kept.normal, other.normal, false)) {
      takesLater = a == lastEarlier;
    } else {
      takesLater = edgeDistance(other, header, footer) > edgeDistance(kept, header, footer);
    }
    merged.push_back(std::move(takesLater ? other : kept));
    ++a, ++b, ++both;
  }
  joined.resize(overlap.earlierStart);
  std::ranges::move(merged, std::back_inserter(joined));
  for (std::size_t i = overlap.laterEnd; i < later.size(); ++i)
    joined.push_back(std::move(later[i]));
  return footer + header + both;
}

}  // namespace

bool isSameLine(std::string_view a, std::string_view b, bool isCutByEdge) {
  return isSame(normalise(a), normalise(b), isCutByEdge);
}

JoinedTranscript joinTranscripts(const std::vector<std::vector<std::string>>& transcripts,
                                 std::size_t maxBytes) {
  JoinedTranscript out;
  std::vector<Reading> joined;
  for (std::size_t i = 0; i < transcripts.size(); ++i) {
    if (i == 0) {
      joined = readingsOf(transcripts[i], i);
    } else {
      out.overlapping += joinOnto(joined, readingsOf(transcripts[i], i), out.matches);
    }
  }
  std::size_t bytes = 0;
  for (const Reading& reading : joined) bytes += reading.line.size() + 1;
  std::size_t first = 0;
  // The newest line stays even when it alone is longer than the limit.
  // `bytes` counts a line break after every line: one more than the text has.
  while (bytes - 1 > maxBytes && first + 1 < joined.size())
    bytes -= joined[first++].line.size() + 1;
  out.droppedForLength = first;
  for (std::size_t i = first; i < joined.size(); ++i)
    out.lines.push_back(std::move(joined[i].line));
  return out;
}

}  // namespace lumeno::ocr
