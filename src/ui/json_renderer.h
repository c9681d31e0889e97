#pragma once
// The JSON form of a view tree for the browser, which draws it without knowing the app.
//
// Every node: "kind", "id" (its identity), "modifiers" (decorations in the order applied, each
// {"type": ...}) and "children". Style values are resolved onto the views they affect: texts,
// symbols, shapes and text fields carry "font" and "color"; buttons carry "buttonStyle". Colours
// are "#RRGGBB" or "#RRGGBBAA" for the tree's appearance, sizes are points, unbounded maxima are
// "infinity". Tappable views carry "action" and text fields "field" (both their identity), which
// the browser sends back; those that can be held down (onHold) also carry "holdable": true. A
// notice carries "notice": "status" or "alert", as a screen reader is to hear it change. Text
// that is not valid UTF-8 shows U+FFFD in place of the bad bytes, so the result always serialises.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "ui/animation.h"
#include "ui/render_tree.h"

namespace lumeno::ui {

nlohmann::json toJson(const RenderTree& tree);
nlohmann::json toJson(const Animation& animation);

// One frame for the browser: {"frame": number, "appearance": "light"|"dark",
// "animation": how to move from the previous frame or null, "root": the tree}.
nlohmann::json frameJson(const RenderTree& tree, std::uint64_t number,
                         const std::optional<Animation>& animation);

}  // namespace lumeno::ui
