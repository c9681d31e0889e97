// What the page draws around the phone's views as the phone itself would: its scale in the
// window, the status bar and home indicator in the colours of the app's edges, the keyboard
// sliding up, the balloon over a pressed key, a cut-short text shown whole, and the phone dimmed
// while its server is away.

const screen = document.getElementById("screen");
const glass = document.getElementById("glass");
const statusBar = document.getElementById("status-bar");
const homeArea = document.getElementById("home-area");
const workspace = document.getElementById("workspace");
const lostBanner = document.getElementById("connection-lost");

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

// The phone's points per page pixel: the phone may be drawn scaled.
const phoneScale = () => glass.getBoundingClientRect().width / glass.offsetWidth || 1;

// Where an element lies on the glass, in the phone's points.
function boxOnGlass(el) {
  const scale = phoneScale();
  const origin = glass.getBoundingClientRect();
  const box = el.getBoundingClientRect();
  return {
    left: (box.left - origin.left) / scale, top: (box.top - origin.top) / scale,
    width: box.width / scale, height: box.height / scale,
  };
}

// The colour drawn at a height of the screen, in its middle: the first opaque background from the
// element there outwards, or none.
function backgroundAt(y) {
  const box = screen.getBoundingClientRect();
  for (let el = document.elementFromPoint(box.left + box.width / 2, y); el && el !== screen; el = el.parentElement) {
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
    const color = backgroundAt(y);
    area.style.backgroundColor = color;
    // A pixel more of the colour under the screen's edge: on a scaled phone the row where the
    // two meet is only partly covered by each and would show the glass through as a hairline.
    area.style.boxShadow = color ? `0 0 0 1px ${color}` : "";
    const ink = inkOn(color);
    if (ink) area.style.setProperty("--chrome-ink", ink);
    else area.style.removeProperty("--chrome-ink");
  }
}

// The keyboard slides up from the bottom edge each time it comes on screen.
let shownKeyboard = null;
function slideKeyboardIn() {
  const keyboard = screen.querySelector("[data-id$='#smartKeyboard']");
  // It stands on the system's keyboard backdrop.
  keyboard?.classList.add("keyboard-backdrop");
  if (keyboard && keyboard !== shownKeyboard && !shownKeyboard?.isConnected) {
    keyboard.classList.add("slides-up");
    keyboard.addEventListener("animationend", () => keyboard.classList.remove("slides-up"), { once: true });
  }
  shownKeyboard = keyboard;
}

// A pressed letter key shows its letter magnified in a balloon that rises from the key.
const popup = document.createElement("div");
popup.className = "key-popup";
popup.setAttribute("aria-hidden", "true");
const popupLetter = document.createElement("span");
popup.appendChild(popupLetter);
function showKeyPopup(key) {
  const label = key.innerText.trim();
  if ([...label].length !== 1 || key.querySelector(".material-icons, svg")) return;
  const { left, top, width, height } = boxOnGlass(key.querySelector(".mod-background") ?? key);
  const rise = 56;
  const spread = 11;
  Object.assign(popup.style, {
    left: `${left - spread}px`, top: `${top - rise}px`,
    width: `${width + 2 * spread}px`, height: `${height + rise}px`,
  });
  popup.style.setProperty("--key-width", `${width}px`);
  popup.style.setProperty("--key-height", `${height}px`);
  popupLetter.textContent = label;
  glass.appendChild(popup);
}

// A view whose text the phone cut short shows it whole in a bubble above it (a suggestion chip in
// place, growing): while the mouse rests on it, while it has the keyboard focus, and on a long
// press, after which letting go does not tap it.
const fullText = document.createElement("div");
fullText.className = "full-text";
fullText.id = "full-text";
fullText.setAttribute("role", "tooltip");
function cutText(view) {
  for (const text of view?.querySelectorAll(".view-text.is-clamped") ?? []) {
    if (text.scrollHeight > text.clientHeight + 1 || text.scrollWidth > text.clientWidth + 1) return text.textContent;
  }
  return "";
}
// A suggestion chip grows in place to show its whole text instead: a bubble above it would cover
// the row above, and the chips are read one under another.
const isSuggestionChip = (view) => /#suggestion\.\d+$/.test(view?.dataset.action ?? "");
function showFullText(view) {
  const text = cutText(view);
  if (!text) return false;
  hideFullText();
  if (isSuggestionChip(view)) {
    view.classList.add("shows-whole");
    return true;
  }
  fullText.textContent = text;
  glass.appendChild(fullText);
  placeFullText(view);
  view.setAttribute("aria-describedby", fullText.id);
  return true;
}
// Above the view, or below it where there is no room above; always inside the glass.
function placeFullText(view) {
  const box = boxOnGlass(view);
  const left = Math.max(8, Math.min(glass.offsetWidth - fullText.offsetWidth - 8, box.left));
  let top = box.top - fullText.offsetHeight - 6;
  if (top < 8) top = box.top + box.height + 6;
  top = Math.max(8, Math.min(glass.offsetHeight - fullText.offsetHeight - 8, top));
  fullText.style.left = `${left}px`;
  fullText.style.top = `${top}px`;
}
// After a frame: a bubble whose view went away or shows its text whole now goes; else it follows
// its view.
function refreshFullText() {
  if (!fullText.isConnected) return;
  const view = screen.querySelector("[aria-describedby='full-text']");
  if (!view || !cutText(view)) hideFullText();
  else placeFullText(view);
}
function hideFullText() {
  screen.querySelector(".shows-whole")?.classList.remove("shows-whole");
  fullText.remove();
  screen.querySelector("[aria-describedby='full-text']")?.removeAttribute("aria-describedby");
}

function watchPresses() {
  const tappableAt = (event) => event.target.closest?.(".is-tappable");
  let longPress = null;
  screen.addEventListener("pointerdown", (event) => {
    const key = event.target.closest?.("[data-action*='#key.']");
    if (key) showKeyPopup(key);
    const view = tappableAt(event);
    if (!view || event.pointerType === "mouse" || !cutText(view)) return;
    longPress = setTimeout(() => {
      if (!showFullText(view)) return;
      screen.addEventListener("click", (click) => click.stopPropagation(), { capture: true, once: true });
    }, 450);
  });
  for (const type of ["pointerup", "pointercancel", "pointerleave"]) {
    screen.addEventListener(type, (event) => {
      popup.remove();
      clearTimeout(longPress);
      if (event.pointerType !== "mouse" && type !== "pointerleave") setTimeout(hideFullText, 1500);
    });
  }
  screen.addEventListener("pointerover", (event) => {
    if (event.pointerType === "mouse" && tappableAt(event)) showFullText(tappableAt(event));
  });
  screen.addEventListener("pointerout", (event) => {
    if (!tappableAt(event)?.contains(event.relatedTarget)) hideFullText();
  });
  // A tap usually changes what is under the pointer: the bubble goes with the press.
  // (A long press by touch keeps it a moment longer: see above.)
  screen.addEventListener("click", (event) => {
    if (event.pointerType !== "touch" && event.pointerType !== "pen") hideFullText();
  }, { capture: true });
  screen.addEventListener("focusin", (event) => showFullText(tappableAt(event)));
  screen.addEventListener("focusout", hideFullText);
}

export function startChrome() {
  window.addEventListener("resize", fitPhone);
  fitPhone();
  watchPresses();
}

// After each drawn frame: the appearance, the keyboard's arrival and the safe areas' colours,
// also once the keyboard has slid into place.
export function frameDrawn(frame) {
  glass.dataset.appearance = frame.appearance;
  refreshFullText();
  slideKeyboardIn();
  paintSafeAreas();
  if (shownKeyboard?.classList.contains("slides-up")) {
    shownKeyboard.addEventListener("animationend", paintSafeAreas, { once: true });
  }
}

// Without its server the phone cannot change: it is dimmed under a banner and takes no taps
// until the connection is back.
export function showConnected(isLive) {
  glass.classList.toggle("is-disconnected", !isLive);
  lostBanner.hidden = isLive;
  if (!isLive) hideFullText();
}
