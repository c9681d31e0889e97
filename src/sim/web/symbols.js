// System symbol names used by the phone's views, drawn with the Material Icons font: each maps to
// the icon that carries the same meaning. The keyboard's shift and caps-lock glyphs are drawn as
// the phone draws them (filled arrows), as small vector paths. Unknown names show a neutral dot
// rather than text, and are marked so that a test finds them.
export const symbolIcons = {
  "quote.bubble.fill": "format_quote",
  "lightbulb.fill": "lightbulb",
  "arrowshape.turn.up.left": "reply",
  "gearshape": "settings",
  "keyboard": "keyboard",
  "questionmark.circle": "help_outline",
  "pencil": "edit",
  "pencil.circle.fill": "edit_note",
  "chevron.left": "chevron_left",
  "chevron.right": "chevron_right",
  "arrow.clockwise": "refresh",
  "arrow.uturn.backward": "undo",
  "stop.circle": "stop_circle",
  "camera.fill": "photo_camera",
  "arrow.right": "arrow_forward",
  "arrow.up": "arrow_upward",
  "arrow.up.circle.fill": "arrow_circle_up",
  "circle": "radio_button_unchecked",
  "delete.left": "backspace",
  "delete.left.fill": "backspace",
  "globe": "language",
  "return": "keyboard_return",
  "xmark": "close",
  "xmark.circle.fill": "cancel",
  "checkmark": "check",
  "checkmark.circle.fill": "check_circle",
  "lock.fill": "lock",
  "photo": "photo",
  "photo.on.rectangle": "photo_library",
  "plus": "add",
  "paperplane.fill": "send",
  "person.crop.circle.fill": "account_circle",
  "ellipsis": "more_horiz",
  "video.fill": "videocam",
  "phone.fill": "call",
  "wifi": "wifi",
  "battery.100": "battery_full",
  "antenna.radiowaves.left.and.right": "signal_cellular_alt",
  "cellularbars": "signal_cellular_alt",
  "heart.fill": "favorite",
  "info.circle": "info",
  "globe.europe.africa": "public",
  "character.bubble": "translate",
  "message.fill": "chat_bubble",
  "theatermasks": "theater_comedy",
  "star": "star_border",
  "star.fill": "star",
  "doc.on.doc": "content_copy",
  "bookmark.fill": "bookmark",
};

// What a symbol means, for the name of a button that shows only symbols.
const symbolMeanings = {
  "quote.bubble.fill": "Openers",
  "lightbulb.fill": "Improve",
  "arrowshape.turn.up.left": "Reply",
  "gearshape": "Settings",
  "keyboard": "Keyboard",
  "questionmark.circle": "Help",
  "pencil": "Edit",
  "pencil.circle.fill": "Edit",
  "chevron.left": "Back",
  "chevron.right": "Next",
  "arrow.clockwise": "Repeat",
  "arrow.uturn.backward": "Undo",
  "stop.circle": "Stop",
  "camera.fill": "Camera",
  "arrow.right": "Send",
  "arrow.up": "Send",
  "arrow.up.circle.fill": "Send",
  "paperplane.fill": "Send",
  "shift": "Shift",
  "shift.fill": "Shift",
  "capslock.fill": "Caps Lock",
  "delete.left": "Delete",
  "delete.left.fill": "Delete",
  "globe": "Next keyboard",
  "return": "Return",
  "xmark": "Close",
  "xmark.circle.fill": "Clear",
  "checkmark": "Selected",
  "checkmark.circle.fill": "Selected",
  "photo": "Photo",
  "photo.on.rectangle": "Photos",
  "plus": "Add",
  "ellipsis": "More",
  "info.circle": "Information",
  "lock.fill": "Fixed",
  "message.fill": "Messages",
  "theatermasks": "Tone",
  "star": "Favourite",
  "star.fill": "Favourite",
  "doc.on.doc": "Copy",
  "bookmark.fill": "Saved",
};

// The phone's keyboard glyphs, as SVG paths in a 24-unit box: the shift arrow outlined (off),
// filled (on for one letter), and filled with a bar under it (caps lock).
const kShiftArrow = "M12 3.2 2.6 12.6h5.2V20h8.4v-7.4h5.2z";
export const symbolPaths = {
  "shift": { d: kShiftArrow, filled: false },
  "shift.fill": { d: kShiftArrow, filled: true },
  "capslock.fill": { d: "M12 2.2 2.6 11.4h5.2V16h8.4v-4.6h5.2zM7.8 18.2h8.4V21H7.8z", filled: true },
};

// Whether the page has a glyph for a symbol name.
export function hasSymbol(name) {
  return name in symbolIcons || name in symbolPaths;
}

export function iconFor(name) {
  return symbolIcons[name] ?? "fiber_manual_record";
}

// Whether a symbol shows a key or a mark that is on (shift once, caps lock, a favourite's star),
// off (shift, an empty star), or neither.
export function pressedStateOf(name) {
  if (name === "shift.fill" || name === "capslock.fill" || name === "star.fill") return true;
  if (name === "shift" || name === "star") return false;
  return undefined;
}

export function meaningOf(name) {
  return symbolMeanings[name] ?? name.split(".")[0].replace(/^./, (c) => c.toUpperCase());
}
