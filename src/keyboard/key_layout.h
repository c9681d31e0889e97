#pragma once
// The keys of the typing keyboard, row by row for each of its three layers, as on a phone:
//   letters  qwertyuiop / asdfghjkl / shift zxcvbnm delete / 123 globe space return
//   numbers  1234567890 / -/:;()$&@" / #+= .,?!' delete / ABC globe space return
//   symbols  []{}#%^*+= / _\|~<>€£¥• / 123 .,?!' delete / ABC globe space return
// Every key has a stable id ("key.q", "key.1", "key.space") that stays the same whatever the shift
// state, so a browser or an automation driver can press it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeno::keyboard {

enum class KeyLayer { letters, numbers, symbols };
// What the field being typed into holds: text, or a web address, for which the letters' bottom
// row has "/", "." and ".com" in place of the space bar, as on a phone.
enum class KeyboardKind { text, url };

enum class KeyRole { character, shift, deleteBackward, layerSwitch, nextKeyboard, space, newline };

struct Key {
  KeyRole role = KeyRole::character;
  std::string id{};     // "key.q"
  std::string label{};  // what the key shows (letters in lower case; shift shows them upper case)
  std::string text{};   // what a character key types (lower case for letters)
  KeyLayer target = KeyLayer::letters;  // layer switches: the layer they show
  std::optional<double> width{};        // points; none: as wide as the row allows
};

using KeyRow = std::vector<Key>;

// Key heights and widths in points, for a 390-point-wide screen.
inline constexpr double kKeyHeight = 42;
inline constexpr double kCharacterKeyWidth = 33;
inline constexpr double kWideCharacterKeyWidth = 47;
inline constexpr double kModifierKeyWidth = 42;
inline constexpr double kBottomKeyWidth = 45;
inline constexpr double kReturnKeyWidth = 88;

const std::vector<KeyRow>& keyRows(KeyLayer layer, KeyboardKind kind = KeyboardKind::text);
// The key with that id on whichever layer has it first; nullptr for an unknown id.
const Key* findKey(std::string_view id);

// Where one user-perceived character is typed: the layer to show, the key to press and whether
// shift must be on (upper-case letters). None for characters the keyboard has no key for.
struct KeyLocation {
  KeyLayer layer = KeyLayer::letters;
  std::string id;
  bool needsShift = false;
};
std::optional<KeyLocation> locateKey(std::string_view character);

// "letters", "numbers", "symbols".
const char* name(KeyLayer layer);

}  // namespace lumeno::keyboard
