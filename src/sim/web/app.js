// Connects the page to the simulated phone: frames and console lines arrive as server-sent events;
// taps, keys, field focus, photos and the appearance go back as small JSON posts.

import { Renderer } from "./renderer.js";

const screen = document.getElementById("screen");
const glass = document.getElementById("glass");
const statusBar = document.getElementById("status-bar");
const homeArea = document.getElementById("home-area");
const consoleList = document.getElementById("console");
const badge = document.getElementById("backend");
const connection = document.getElementById("connection");
const darkSwitch = document.getElementById("dark");
const photoInput = document.getElementById("photo");
const uploadStatus = document.getElementById("upload-status");
const dropZone = document.getElementById("drop-zone");
const backendNote = document.getElementById("backend-note");
const jumpButton = document.getElementById("jump");
const workspace = document.getElementById("workspace");

// The phone is scaled as a whole to the room the window leaves it, never above its own size: with
// the panel beside it on wide windows, alone across narrow ones (the panel then comes below).
const kPhoneSize = { width: 414, height: 868 };
const kPanelWidth = 380;
function fitPhone() {
  const isNarrow = window.innerWidth < kPhoneSize.width * 0.6 + kPanelWidth + 72;
  workspace.classList.toggle("is-narrow", isNarrow);
  const padding = isNarrow ? 16 : 32;
  const width = window.innerWidth - padding - (isNarrow ? 0 : kPanelWidth + 24);
  const height = window.innerHeight - padding;
  const scale = Math.min(1, width / kPhoneSize.width, height / kPhoneSize.height);
  document.documentElement.style.setProperty("--phone-scale", Math.max(0.2, scale).toFixed(4));
}
window.addEventListener("resize", fitPhone);
fitPhone();

// Posts go one after another, so fast typing reaches the phone in the order it was typed.
let queue = Promise.resolve();
function send(path, body, contentType) {
  const result = queue.then(() => post(path, body, contentType));
  queue = result.catch(() => {});
  return result;
}

async function post(path, body, contentType = "application/json") {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": contentType },
    body: contentType === "application/json" ? JSON.stringify(body) : body,
  });
  if (!response.ok) throw new Error((await response.json().catch(() => ({}))).error ?? response.statusText);
  return response;
}

// A key or a holdable view held down on the page: the phone hears "down" at once and again every
// kHoldConfirmMs while it stays down, then "up". The phone lets go by itself of a hold it stops
// hearing about, so a tab that freezes or loses its connection cannot delete a whole message.
// Gives back the release.
const kHoldConfirmMs = 250;
function holdKey(body) {
  const hold = () => send("/api/key/down", body).catch(() => {});
  hold();
  const confirming = setInterval(hold, kHoldConfirmMs);
  return () => {
    clearInterval(confirming);
    send("/api/key/up", body).catch(() => {});
  };
}

const renderer = new Renderer(screen, {
  tap: (action, textOffset) => send("/api/tap", textOffset === undefined ? { action } : { action, textOffset }),
  focusField: (field) => send("/api/focus", { field }),
  hold: (action) => holdKey({ action }),
});

const events = new EventSource("/events");
events.addEventListener("open", () => { connection.textContent = "live"; connection.classList.add("is-live"); });
events.addEventListener("error", () => { connection.textContent = "reconnecting…"; connection.classList.remove("is-live"); });
// The colour drawn at a point of the screen: the first opaque background from the element there
// outwards, or none.
function backgroundAt(x, y) {
  for (let el = document.elementFromPoint(x, y); el && el !== screen; el = el.parentElement) {
    const color = getComputedStyle(el).backgroundColor;
    if (color && color !== "transparent" && !color.endsWith(", 0)")) return color;
  }
  return "";
}

// Black ink on a light colour, white on a dark one; none for no colour.
function inkOn(color) {
  const [r, g, b] = color.match(/[\d.]+/g)?.map(Number) ?? [];
  if (b === undefined) return "";
  return 0.299 * r + 0.587 * g + 0.114 * b > 140 ? "#000" : "#fff";
}

// The status bar and the home indicator take the colours of the app's top and bottom edges, and
// draw in the ink that reads on them.
function paintSafeAreas() {
  const box = screen.getBoundingClientRect();
  for (const [area, y] of [[statusBar, box.top + 1], [homeArea, box.bottom - 1]]) {
    const color = backgroundAt(box.left + box.width / 2, y);
    area.style.backgroundColor = color;
    const ink = inkOn(color);
    if (ink) area.style.setProperty("--chrome-ink", ink);
    else area.style.removeProperty("--chrome-ink");
  }
}

// The keyboard slides up from the bottom edge each time it comes on screen.
let shownKeyboard = null;
function slideKeyboardIn() {
  const keyboard = screen.querySelector("[data-id$='#smartKeyboard']");
  if (keyboard && keyboard !== shownKeyboard && !shownKeyboard?.isConnected) {
    keyboard.classList.add("slides-up");
    keyboard.addEventListener("animationend", () => keyboard.classList.remove("slides-up"), { once: true });
  }
  shownKeyboard = keyboard;
}

// A pressed letter key shows its letter magnified above it until it is let go.
const popup = document.createElement("div");
popup.className = "key-popup";
popup.setAttribute("aria-hidden", "true");
function showKeyPopup(key) {
  const label = key.innerText.trim();
  if ([...label].length !== 1 || key.querySelector(".material-icons")) return;
  // Glass coordinates in the phone's points, whatever the scale the phone is drawn at.
  const scale = glass.getBoundingClientRect().width / glass.offsetWidth || 1;
  const box = key.getBoundingClientRect();
  const origin = glass.getBoundingClientRect();
  const left = (box.left - origin.left) / scale;
  const top = (box.top - origin.top) / scale;
  const width = box.width / scale;
  const height = box.height / scale;
  const rise = 54;
  Object.assign(popup.style, {
    left: `${left - 8}px`, top: `${top - rise}px`, width: `${width + 16}px`, height: `${height + rise}px`,
  });
  popup.textContent = label;
  glass.appendChild(popup);
}
screen.addEventListener("pointerdown", (event) => {
  const key = event.target.closest?.("[data-action*='#key.']");
  if (key) showKeyPopup(key);
});
for (const type of ["pointerup", "pointercancel", "pointerleave"]) {
  screen.addEventListener(type, () => popup.remove());
}

// Frames are drawn at the next animation frame, and only the newest of those that arrived since:
// a tap often brings two (the tap, then the host's report of the text change).
// A frame that animates is drawn after the one before it has been laid out, so that its
// transitions start from that frame's state (a button that jumps to 1.2 and then springs back).
let pendingFrame = null;
function drawPendingFrame() {
  const frame = pendingFrame;
  pendingFrame = null;
  if (!frame) return;
  const start = performance.now();
  renderer.render(frame);
  // For the latency benchmark: how much of a tap's time the page itself spends on a frame.
  performance.measure("frame render", { start });
  glass.dataset.appearance = frame.appearance;
  slideKeyboardIn();
  paintSafeAreas();
  document.body.dataset.frame = frame.frame;
  darkSwitch.checked = frame.appearance === "dark";
  document.body.dataset.appearance = frame.appearance;
}

events.addEventListener("frame", (event) => {
  const frame = JSON.parse(event.data);
  if (pendingFrame && frame.animation) {
    drawPendingFrame();
    void screen.offsetWidth;  // lays the drawn frame out now: the transitions start from it
  }
  if (!pendingFrame) requestAnimationFrame(drawPendingFrame);
  pendingFrame = frame;
});
// The console follows new lines while it is scrolled to the bottom; scrolled up, it stays where
// the reader is and offers a way back to the newest line.
const isAtBottom = () => consoleList.scrollHeight - consoleList.scrollTop - consoleList.clientHeight < 24;
let isFollowing = true;
consoleList.addEventListener("scroll", () => {
  isFollowing = isAtBottom();
  if (isFollowing) jumpButton.hidden = true;
});
jumpButton.addEventListener("click", () => {
  isFollowing = true;
  jumpButton.hidden = true;
  consoleList.scrollTop = consoleList.scrollHeight;
});
const timeFormat = new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false });
events.addEventListener("console", (event) => {
  const line = JSON.parse(event.data).line;
  const item = document.createElement("li");
  const now = new Date();
  const stamp = document.createElement("time");
  stamp.dateTime = now.toISOString();
  stamp.textContent = timeFormat.format(now);
  item.append(stamp, line);
  item.classList.toggle("is-error", /\[error\]|\berror\b|\bfailed\b/i.test(line));
  consoleList.appendChild(item);
  while (consoleList.children.length > 500) consoleList.firstElementChild.remove();
  if (isFollowing) consoleList.scrollTop = consoleList.scrollHeight;
  else jumpButton.hidden = false;
});
events.addEventListener("status", (event) => {
  const status = JSON.parse(event.data);
  badge.textContent = status.backend;
  badge.title = `Completion back end: ${status.backend}`;
  badge.classList.toggle("is-offline", status.isOffline);
  backendNote.hidden = !status.isOffline;
});

darkSwitch.addEventListener("change", () => send("/api/appearance", { dark: darkSwitch.checked }));

async function addPhoto(file) {
  uploadStatus.classList.remove("is-error");
  uploadStatus.textContent = `adding ${file.name}…`;
  try {
    await send(`/api/photos?name=${encodeURIComponent(file.name)}`, file, file.type || "application/octet-stream");
    uploadStatus.textContent = `added ${file.name}`;
  } catch (error) {
    uploadStatus.classList.add("is-error");
    uploadStatus.textContent = `refused: ${error.message}`;
  }
}
photoInput.addEventListener("change", async () => {
  for (const file of photoInput.files) await addPhoto(file);
  photoInput.value = "";
});
// Files dragged onto the drop zone go into the library like chosen ones.
dropZone.addEventListener("dragover", (event) => {
  event.preventDefault();
  dropZone.classList.add("is-over");
});
dropZone.addEventListener("dragleave", () => dropZone.classList.remove("is-over"));
dropZone.addEventListener("drop", async (event) => {
  event.preventDefault();
  dropZone.classList.remove("is-over");
  for (const file of event.dataTransfer.files) await addPhoto(file);
});

// The home indicator: the phone's way home from any app.
const homeButton = document.getElementById("home");
homeButton.addEventListener("click", () => send("/api/tap", { action: "home" }));
// Keys pressed in the panel or on the home indicator work them, instead of typing on the phone.
for (const control of [document.querySelector(".side-panel"), homeButton]) {
  control.addEventListener("keydown", (event) => event.stopPropagation());
}

// The computer's keyboard types through the phone's keyboard, as a finger on its keys would. Its
// Shift key stays on the computer: the character typed (upper case or not) says what is meant, and
// the phone's keyboard shifts for it by itself. Backspace is sent as held and let go: the phone
// repeats a held delete itself, so the computer's own repeats are not sent.
// What no phone key types (é, ñ, emoji, an input method's or the emoji picker's text, a paste)
// goes as text events; a hidden text area takes the text that arrives without key events.
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
const isPhoneKey = (key) => key === "Enter" || /^[\x20-\x7e]$/.test(key);
const isOneCharacter = (key) => {
  const all = graphemes.segment(key)[Symbol.iterator]();
  return !all.next().done && all.next().done;
};

// A text event is limited to 16 KiB; longer text goes in pieces, split between characters.
const kTextEventBytes = 16 * 1024 - 64;
const utf8 = new TextEncoder();
function sendText(text) {
  let piece = "";
  let size = 0;
  for (const { segment } of graphemes.segment(text)) {
    const cost = utf8.encode(JSON.stringify(segment)).length - 2;
    if (piece && size + cost > kTextEventBytes) {
      sendTextPiece(piece);
      piece = "";
      size = 0;
    }
    piece += segment;
    size += cost;
  }
  if (piece) sendTextPiece(piece);
}
function sendTextPiece(text) {
  send("/api/text", { text }).catch((error) => {
    const item = document.createElement("li");
    item.textContent = `The phone refused typed text: ${error.message}`;
    consoleList.appendChild(item);
  });
}

const catcher = document.createElement("textarea");
catcher.className = "typing-catcher";
catcher.tabIndex = -1;
catcher.setAttribute("aria-label", "Text typed on the phone");
catcher.style.cssText =
  "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;pointer-events:none;resize:none;border:0;padding:0";
document.body.appendChild(catcher);
function sendCaught() {
  const text = catcher.value;
  catcher.value = "";
  if (text) sendText(text);
}
catcher.addEventListener("input", (event) => { if (!event.isComposing) sendCaught(); });
catcher.addEventListener("compositionend", sendCaught);
const catchTyping = () => catcher.focus({ preventScroll: true });
screen.addEventListener("click", catchTyping);
catchTyping();

let releaseDeleteHold = null;
function releaseDelete() {
  releaseDeleteHold?.();
  releaseDeleteHold = null;
}

document.addEventListener("keydown", (event) => {
  if (event.target instanceof HTMLInputElement || event.metaKey || event.ctrlKey || event.altKey) return;
  if (event.isComposing) return;
  if (event.key === "Backspace") {
    event.preventDefault();
    releaseDeleteHold ??= holdKey({ key: "Backspace" });
  } else if (isPhoneKey(event.key)) {
    event.preventDefault();
    send("/api/key", { key: event.key });
  } else if (isOneCharacter(event.key)) {
    event.preventDefault();
    sendText(event.key);
  }
});
document.addEventListener("keyup", (event) => { if (event.key === "Backspace") releaseDelete(); });
window.addEventListener("blur", releaseDelete);
document.addEventListener("visibilitychange", () => { if (document.hidden) releaseDelete(); });
document.addEventListener("paste", (event) => {
  if (event.target instanceof HTMLInputElement) return;
  event.preventDefault();
  sendText(event.clipboardData?.getData("text/plain") ?? "");
});
