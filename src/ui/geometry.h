#pragma once
// Layout vocabulary of the view layer. Every length is in points (one point = one CSS pixel).

#include <limits>

namespace lumeno::ui {

// A frame bound that takes all the room its container offers ("as wide as the row allows").
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The platform's default distance between stack items, and around padded content.
inline constexpr double kDefaultSpacing = 8;
inline constexpr double kDefaultPadding = 16;

enum class Axis { horizontal, vertical };

// Where content sits in a larger box; stacks use the part that runs across their axis.
enum class Alignment {
  center,
  leading,
  trailing,
  top,
  bottom,
  topLeading,
  topTrailing,
  bottomLeading,
  bottomTrailing,
};

enum class TextAlignment { leading, center, trailing };

// How resizable artwork fills its frame: whole and letterboxed, or cropped to cover it.
enum class ContentMode { fit, fill };

// A set of the four edges of a box.
enum class Edges : unsigned {
  top = 1,
  leading = 2,
  bottom = 4,
  trailing = 8,
  horizontal = leading | trailing,
  vertical = top | bottom,
  all = horizontal | vertical,
};

constexpr Edges operator|(Edges a, Edges b) {
  return static_cast<Edges>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool contains(Edges set, Edges edge) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) != 0;
}

struct EdgeInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;

  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

const char* name(Axis axis);
const char* name(Alignment alignment);
const char* name(TextAlignment alignment);
const char* name(ContentMode mode);

}  // namespace lumeno::ui
