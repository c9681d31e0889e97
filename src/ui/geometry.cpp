/*
 * Maps each layout enum to the names the JSON renderer writes.
 */
#include "ui/geometry.h"

#include <utility>

namespace lumeno::ui {

const char* name(Axis axis) {
  // Each table is indexed by the enum's underlying value, so its order must match the enum's
  // declaration.
  static constexpr const char* kNames[] = {"horizontal", "vertical"};
  return kNames[std::to_underlying(axis)];
}

const char* name(Alignment alignment) {
  static constexpr const char* kNames[] = {"center",      "leading",       "trailing",
                                           "top",         "bottom",        "topLeading",
                                           "topTrailing", "bottomLeading", "bottomTrailing"};
  return kNames[std::to_underlying(alignment)];
}

const char* name(TextAlignment alignment) {
  static constexpr const char* kNames[] = {"leading", "center", "trailing"};
  return kNames[std::to_underlying(alignment)];
}

const char* name(ContentMode mode) {
  static constexpr const char* kNames[] = {"fit", "fill"};
  return kNames[std::to_underlying(mode)];
}

}  // namespace lumeno::ui
