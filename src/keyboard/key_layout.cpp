/*
 * Builds the key rows of the three layers once, from helpers that make character keys, layer
 * switches and the fixed modifier keys. A row lists its keys with fixed widths; a key with no
 * width takes the space left in its row. keyRows serves these rows and a web-address variant of
 * the letters. findKey and locateKey search the same rows, so any change to a layout also changes
 * which id and layer they return.
 */
#include "keyboard/key_layout.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/unicode_text.h"

namespace lumeno::keyboard {

namespace {

// The id is "key." followed by the typed text, so "q" gives "key.q". Label and text are identical,
// and the default width is kCharacterKeyWidth.
Key character(std::string_view text, double width = kCharacterKeyWidth) {
  return {.role = KeyRole::character,
          .id = "key." + std::string(text),
          .label = std::string(text),
          .text = std::string(text),
          .width = width};
}

// Each character of `keys` as a key.
KeyRow characters(std::string_view keys, double width = kCharacterKeyWidth) {
  KeyRow row;
  // Counting grapheme clusters, not bytes, keeps multi-byte characters such as "€" as one key
  // each.
  const std::size_t count = platform::graphemeCount(keys);
  for (std::size_t i = 0; i < count; ++i) {
    row.push_back(character(platform::graphemeSlice(keys, i, 1), width));
  }
  return row;
}

Key layerSwitch(std::string id, std::string label, KeyLayer target, double width) {
  return {.role = KeyRole::layerSwitch,
          .id = std::move(id),
          .label = std::move(label),
          .target = target,
          .width = width};
}

Key shiftKey() {
  return {.role = KeyRole::shift, .id = "key.shift", .label = "shift", .width = kModifierKeyWidth};
}
Key deleteKey() {
  return {.role = KeyRole::deleteBackward,
          .id = "key.delete",
          .label = "delete",
          .width = kModifierKeyWidth};
}

// The space key has no width, so it fills whatever the other three keys leave.
KeyRow bottomRow() {
  return {
      layerSwitch("key.abc", "ABC", KeyLayer::letters, kBottomKeyWidth),
      {.role = KeyRole::nextKeyboard,
       .id = "key.globe",
       .label = "globe",
       .width = kBottomKeyWidth},
      {.role = KeyRole::space, .id = "key.space", .label = "space", .text = " "},
      {.role = KeyRole::newline,
       .id = "key.return",
       .label = "return",
       .text = "\n",
       .width = kReturnKeyWidth},
  };
}

KeyRow withEnds(Key first, KeyRow middle, Key last) {
  KeyRow row{std::move(first)};
  row.insert(row.end(), middle.begin(), middle.end());
  row.push_back(std::move(last));
  return row;
}

std::vector<KeyRow> letterRows() {
  auto bottom = bottomRow();
  // The letters use the shared bottom row, but its first key switches to numbers ("123") instead
  // of letters.
  bottom.front() = layerSwitch("key.123", "123", KeyLayer::numbers, kBottomKeyWidth);
  return {characters("qwertyuiop"), characters("asdfghjkl"),
          withEnds(shiftKey(), characters("zxcvbnm"), deleteKey()), bottom};
}

// The letters for a web address: "/", "." and ".com" where the space bar was.
std::vector<KeyRow> urlLetterRows() {
  auto rows = letterRows();
  auto& bottom = rows.back();
  // The search always finds a key, because letterRows always puts the space key in the bottom row.
  const auto space = std::ranges::find(bottom, KeyRole::space, &Key::role);
  const Key dotCom{
      .role = KeyRole::character, .id = "key..com", .label = ".com", .text = ".com"};
  // Before the erase the row is 123, globe, space, return; after the erase and the insert it is
  // 123, globe, "/", ".", ".com", return. ".com" has no width, so it takes the freed room.
  bottom.erase(space);
  bottom.insert(bottom.end() - 1, {character("/", kBottomKeyWidth), character(".", kBottomKeyWidth), dotCom});
  return rows;
}

std::vector<KeyRow> numberRows() {
  return {characters("1234567890"), characters("-/:;()$&@\""),
          withEnds(layerSwitch("key.symbols", "#+=", KeyLayer::symbols, kModifierKeyWidth),
                   characters(".,?!'", kWideCharacterKeyWidth), deleteKey()),
          bottomRow()};
}

std::vector<KeyRow> symbolRows() {
  return {characters("[]{}#%^*+="), characters("_\\|~<>€£¥•"),
          withEnds(layerSwitch("key.123", "123", KeyLayer::numbers, kModifierKeyWidth),
                   characters(".,?!'", kWideCharacterKeyWidth), deleteKey()),
          bottomRow()};
}

}  // namespace

const std::vector<KeyRow>& keyRows(KeyLayer layer, KeyboardKind kind) {
  // The function-local statics are built once, on first call, and live for the whole program. The
  // references returned here and the pointers from findKey therefore stay valid.
  static const std::array<std::vector<KeyRow>, 3> layers = {letterRows(), numberRows(),
                                                            symbolRows()};
  static const std::vector<KeyRow> urlLetters = urlLetterRows();
  if (kind == KeyboardKind::url && layer == KeyLayer::letters) return urlLetters;
  // The array is indexed by the enum's value, so its order must stay letters, numbers, symbols.
  return layers[static_cast<std::size_t>(layer)];
}

const Key* findKey(std::string_view id) {
  // Some ids appear more than once ("key.123", the ".,?!'" keys, "key./"). For those, the text
  // kind's layers are searched first and then in layer order, and the first match wins.
  for (auto kind : {KeyboardKind::text, KeyboardKind::url}) {
    for (auto layer : {KeyLayer::letters, KeyLayer::numbers, KeyLayer::symbols}) {
      for (const auto& row : keyRows(layer, kind)) {
        for (const auto& key : row) {
          if (key.id == id) return &key;
        }
      }
    }
  }
  return nullptr;
}

std::optional<KeyLocation> locateKey(std::string_view character) {
  if (character == " ") return KeyLocation{KeyLayer::letters, "key.space", false};
  if (character == "\n") return KeyLocation{KeyLayer::letters, "key.return", false};
  // Only single-byte ASCII capitals are mapped to their lower-case key with shift. Any other
  // character must match a key's text exactly.
  if (character.size() == 1 && std::isupper(static_cast<unsigned char>(character[0]))) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(character[0])));
    return KeyLocation{KeyLayer::letters, "key." + std::string(1, lower), true};
  }
  // Uses the text kind only, so ".com" is never a location. A character on two layers gets the
  // first one, for example "." gets numbers.
  for (auto layer : {KeyLayer::letters, KeyLayer::numbers, KeyLayer::symbols}) {
    for (const auto& row : keyRows(layer)) {
      for (const auto& key : row) {
        if (key.role == KeyRole::character && key.text == character) {
          return KeyLocation{layer, key.id, false};
        }
      }
    }
  }
  return std::nullopt;
}

const char* name(KeyLayer layer) {
  switch (layer) {
    case KeyLayer::letters:
      return "letters";
    case KeyLayer::numbers:
      return "numbers";
    case KeyLayer::symbols:
      return "symbols";
  }
  // Reached only for a value outside the enumerators.
  return "letters";
}

}  // namespace lumeno::keyboard
