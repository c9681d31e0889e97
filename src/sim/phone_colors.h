#pragma once
// The colours of the phone's own apps (chat, containing app, settings, home screen), light and
// dark as the phone's system palette has them. Texts keep at least 4.5:1 against what they stand
// on in both appearances, so the system's grey and blue are darkened where they are text.

#include "ui/color.h"

namespace lumeno::sim::colors {

// Behind the content of a screen: white, or black in the dark.
inline ui::Color background() {
  return ui::Color::dynamic({255, 255, 255}, {0, 0, 0});
}
// Behind grouped lists, and the bars at the top and bottom of a screen.
inline ui::Color groupedBackground() {
  return ui::Color::secondarySystemBackground();
}
// The rows of a grouped list, and text fields on a bar.
inline ui::Color cell() {
  return ui::Color::dynamic({255, 255, 255}, {44, 44, 46});
}
inline ui::Color separator() {
  return ui::Color::dynamic({198, 198, 200}, {72, 72, 74});
}
// Texts that say less than the body: placeholders, section headers, captions.
inline ui::Color secondaryText() {
  return ui::Color::dynamic({108, 108, 112}, {174, 174, 178});
}
// Buttons drawn as text, checkmarks, and the user's own chat bubbles.
inline ui::Color tint() {
  return ui::Color::dynamic({0, 102, 214}, {64, 156, 255});
}
inline ui::Color ownBubble() {
  return ui::Color::rgb(0, 102, 214);
}
// Texts that say something went wrong.
inline ui::Color failureText() {
  return ui::Color::dynamic({204, 0, 0}, {255, 105, 97});
}
// A switch that is on, and one that is off.
inline ui::Color switchOn() {
  return ui::Color::dynamic({52, 199, 89}, {48, 209, 88});
}
inline ui::Color switchOff() {
  return ui::Color::dynamic({233, 233, 235}, {57, 57, 61});
}

}  // namespace lumeno::sim::colors
