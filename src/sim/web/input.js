// How drawn views take input as the phone's would: taps (with where in a text they landed), holds
// of holdable views, Enter and Space on a focused view, sideways scrolling of chip rows by wheel
// and drag; and how they are announced: names from their texts or symbols, switches with their
// state, keys that show theirs (shift).

import { meaningOf, pressedStateOf } from "./symbols.js";
import { transitionFor } from "./layout.js";
import { stateOf } from "./view_state.js";

// Makes `el` draw `node` as a tappable view. `events`: { tap(action, textOffset),
// hold(action) → release }; `holds`: { letGo(), set(release) } for the one held view;
// `isTyping()`: whether a field of the phone takes the printable keys (see activateOnKey).
export function makeTappable(el, node, events, holds, isTyping) {
  el.classList.add("is-tappable");
  el.dataset.action = node.action;
  // Reachable from the keyboard and named for screen readers: by its text (its content names it,
  // so what is read is what is shown), or for a symbol-only view by what its symbols mean
  // ("Back", "Send", "Settings").
  // A scroll view that keeps its newest end in sight is a log (the conversation): a tap on its
  // surface hides the keyboard, but it is no button. Its messages are read as they are, received
  // or sent, and Tab stops on it so that the keys scroll it.
  const isSurface = node.kind === "scrollview" && Boolean(node.keepsEndInSight);
  el.tabIndex = node.disabled ? -1 : 0;
  if (node.disabled) el.setAttribute("aria-disabled", "true");
  else el.removeAttribute("aria-disabled");
  setOrRemove(el, "aria-label", node.label || (isSurface ? "" : symbolLabel(node)));
  // A row with a drawn switch is a switch, on or off; a key that shows its state (shift, caps
  // lock) is pressed or not.
  // A row with a checkmark (drawn, or unseen) is one choice of several, checked or not.
  const isOn = isSurface ? undefined : switchStateOf(node);
  const isChecked = isOn === undefined && !isSurface ? checkStateOf(node) : undefined;
  const role = isOn !== undefined ? "switch" : isChecked !== undefined ? "radio" : "button";
  el.setAttribute("role", isSurface ? "log" : role);
  setOrRemove(el, "aria-checked", String(isOn ?? isChecked ?? ""));
  // A chip picked from a set (a suggestion, a tone) is pressed; the phone says which.
  const pressed = isSurface ? undefined : node.selected ?? symbolStateOf(node);
  setOrRemove(el, "aria-pressed", pressed === undefined ? "" : String(pressed));

  const tap = (event) => {
    event.stopPropagation();
    if (!node.disabled) events.tap(node.action, textOffsetAt(event));
  };
  el.onclick = tap;
  el.onkeydown = isSurface ? null : activateOnKey(() => { if (!node.disabled) events.tap(node.action); }, isTyping);
  const style = node.buttonStyle;
  const scale = style && style.pressedScale !== 1 ? style.pressedScale : 1;
  const press = (isPressed) => {
    el.classList.toggle("is-pressed", isPressed);
    if (scale === 1) return;
    el.style.transition = `transform ${transitionFor(style.animation) || "0.15s ease-out"}`;
    el.style.transform = isPressed ? `scale(${scale})` : "";
  };
  el.onpointerdown = () => press(true);
  el.onpointerup = el.onpointerleave = el.onpointercancel = () => press(false);
  el.style.touchAction = "";
  if (!node.holdable || node.disabled) return;
  // A holdable view (the delete key) is held while the pointer stays down on it: the phone hears
  // it go down and up, which taps it once however short the press; the click is no second tap.
  el.style.touchAction = "none";
  // A click without a pointer press (a screen reader, a script) is one tap; after a press the
  // phone has already heard it.
  el.onclick = (event) => (event.detail === 0 ? tap(event) : event.stopPropagation());
  el.onpointerdown = (event) => {
    press(true);
    if (event.button !== 0) return;
    holds.letGo();
    holds.set(events.hold(node.action));
  };
  el.onpointerleave = () => {
    press(false);
    holds.letGo();
  };
}

// Makes `el` a live region when its node is a notice ("Saved." is a status, read when the reader
// is idle; "Not saved: …" an alert, read at once), and an ordinary element again when it no
// longer is. The renderer keeps the element while the notice keeps its identity and leaves an
// unchanged one alone, so a redraw does not read it out again.
export function markNotice(el, kind) {
  const state = stateOf(el);
  if (!kind && !state.notice) return;
  const isNew = !state.notice;
  state.notice = kind;
  setOrRemove(el, "role", kind ?? "");
  setOrRemove(el, "aria-live", kind ? (kind === "alert" ? "assertive" : "polite") : "");
  setOrRemove(el, "aria-atomic", kind ? "true" : "");
  // Screen readers read a live region's changes, not a region that comes with its text: a notice
  // that just appeared keeps its text from them until the next frame, when it is read.
  const content = isNew && kind ? el.firstElementChild : null;
  if (!content || content.hasAttribute("aria-hidden")) return;
  content.setAttribute("aria-hidden", "true");
  requestAnimationFrame(() => requestAnimationFrame(() => content.removeAttribute("aria-hidden")));
}

function setOrRemove(el, name, value) {
  if (value) el.setAttribute(name, value);
  else el.removeAttribute(name);
}

// The name of a tappable view that shows no text: the meanings of its symbols, else the names of
// its images; "" for a view with text, which its text names.
export function symbolLabel(node) {
  const symbols = [];
  const images = [];
  let hasText = false;
  const collect = (n) => {
    if ((n.kind === "text" && n.text.trim()) || n.kind === "textfield") hasText = true;
    else if (n.kind === "symbol") symbols.push(meaningOf(n.name));
    else if (n.kind === "image") images.push(n.name.replace(/^[a-z]+:/, ""));
    n.children.forEach(collect);
    for (const m of n.modifiers) if (m.type === "background" && m.view) collect(m.view);
  };
  collect(node);
  return hasText ? "" : (symbols.length ? symbols : images).join(", ");
}

// Whether the switch a view draws is on: a capsule with a round knob over it, the knob moved to
// the right when on. Undefined when the view draws no switch.
function switchStateOf(node) {
  if (node.kind === "zstack" && node.children.length === 2) {
    const [track, knob] = node.children;
    if (track.kind === "shape" && track.shape.shape === "capsule" && knob.kind === "shape" &&
        knob.shape.shape === "circle") {
      const offset = knob.modifiers.find((m) => m.type === "offset");
      return (offset?.x ?? 0) > 0;
    }
  }
  for (const child of node.children) {
    const state = switchStateOf(child);
    if (state !== undefined) return state;
  }
  return undefined;
}

// The on/off state a symbol-only view shows (the shift key), or undefined.
// Whether a view's checkmark is shown (true), drawn unseen (false), or it has none (undefined).
function checkStateOf(node) {
  if (node.kind === "symbol" && node.name === "checkmark") {
    return node.modifiers.find((m) => m.type === "opacity")?.value !== 0;
  }
  for (const child of node.children) {
    const state = checkStateOf(child);
    if (state !== undefined) return state;
  }
  return undefined;
}

function symbolStateOf(node) {
  const shown = [];
  const collect = (n) => {
    if (n.kind === "text" && n.text.trim()) shown.push(null);
    if (n.kind === "symbol") shown.push(n.name);
    n.children.forEach(collect);
  };
  collect(node);
  return shown.length === 1 && shown[0] ? pressedStateOf(shown[0]) : undefined;
}

// A key handler that runs `action` for Enter and Space, as a focused button does; the key goes no
// further, so it is not also typed on the phone. Where Space belongs to a field (`isTyping()`: the
// field beside the button takes the keys), it is typed there like every printable key, and only
// Enter works the button: a half-typed text is never sent by its first space.
export function activateOnKey(action, isTyping = () => false) {
  return (event) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    if (event.key === " " && isTyping()) return;
    event.preventDefault();
    event.stopPropagation();
    action();
  };
}

// A horizontal scroll view (a row of chips) also scrolls with a mouse wheel's vertical turn and by
// dragging, as a finger would swipe it.
export function makeSidewaysScrollable(el) {
  const state = stateOf(el);
  if (state.scrollsSideways) return;
  state.scrollsSideways = true;
  el.addEventListener("wheel", (event) => {
    if (Math.abs(event.deltaY) <= Math.abs(event.deltaX)) return;
    const room = el.scrollWidth - el.clientWidth;
    if (room <= 0) return;
    const step = event.deltaMode === 1 ? event.deltaY * 16 : event.deltaY;
    const next = Math.max(0, Math.min(room, el.scrollLeft + step));
    if (next === el.scrollLeft) return;
    event.preventDefault();
    el.scrollLeft = next;
  }, { passive: false });
  let drag = null;
  el.addEventListener("pointerdown", (event) => {
    if (event.pointerType !== "mouse" || event.button !== 0) return;
    drag = { x: event.clientX, left: el.scrollLeft, moved: false, id: event.pointerId };
  });
  el.addEventListener("pointermove", (event) => {
    if (!drag || event.pointerId !== drag.id) return;
    const dx = event.clientX - drag.x;
    if (!drag.moved && Math.abs(dx) < 6) return;
    if (!drag.moved) el.setPointerCapture(drag.id);
    drag.moved = true;
    // Screen pixels to the phone's points: the phone may be drawn scaled.
    const scale = el.getBoundingClientRect().width / el.offsetWidth || 1;
    el.scrollLeft = drag.left - dx / scale;
  });
  const swallowClick = (event) => event.stopPropagation();
  const end = () => {
    // A drag is not a tap on the chip it started on: the click that ends it goes nowhere.
    if (drag?.moved) {
      el.addEventListener("click", swallowClick, { capture: true, once: true });
      setTimeout(() => el.removeEventListener("click", swallowClick, { capture: true }));
    }
    drag = null;
  };
  el.addEventListener("pointerup", end);
  el.addEventListener("pointercancel", () => { drag = null; });
  el.addEventListener("scroll", () => markScrollEdges(el), { passive: true });
  el.addEventListener("click", (event) => scrollByArrow(el, event));
  // A chip reached with Tab comes whole into view, clear of the arrows at the row's edges, with
  // room for its focus ring (the browser would stop at the very edge, under an arrow).
  el.addEventListener("focusin", (event) => {
    const chip = event.target;
    if (chip === el || !el.contains(chip)) return;
    const scale = el.getBoundingClientRect().width / el.offsetWidth || 1;
    const row = el.getBoundingClientRect();
    const box = chip.getBoundingClientRect();
    const left = (box.left - row.left) / scale;
    const right = (box.right - row.left) / scale;
    if (left < kChipMargin) el.scrollLeft += left - kChipMargin;
    else if (right > el.clientWidth - kChipMargin) el.scrollLeft += right - (el.clientWidth - kChipMargin);
  });
}

// A chip row's arrow at its edge (30 points) and a little room beyond it.
const kChipMargin = 34;

// Marks a vertical scroll view scrolled down from its top, whose top edge then fades rather than
// cutting through a line of text; kept up to date as it scrolls.
export function markScrolledDown(el) {
  const state = stateOf(el);
  if (!state.watchesScroll) {
    state.watchesScroll = true;
    el.addEventListener("scroll", () => el.classList.toggle("is-scrolled", el.scrollTop > 0), { passive: true });
  }
}

// Marks whether more of a horizontal scroll view lies beyond its left or right edge, where it
// shows an arrow.
export function markScrollEdges(el) {
  el.classList.toggle("has-more-right", el.scrollLeft + el.clientWidth < el.scrollWidth - 1);
  el.classList.toggle("has-more-left", el.scrollLeft > 1);
}

// A click on a row's arrow (drawn by the row itself, so the click lands on the row and not on a
// chip) scrolls the row by most of its width that way.
function scrollByArrow(el, event) {
  if (event.target !== el) return;
  const box = el.getBoundingClientRect();
  const scale = box.width / el.offsetWidth || 1;
  const x = (event.clientX - box.left) / scale;
  const step = el.clientWidth * 0.8;
  if (el.classList.contains("has-more-right") && x >= el.clientWidth - kArrowWidth) {
    el.scrollBy({ left: step, behavior: "smooth" });
  } else if (el.classList.contains("has-more-left") && x <= kArrowWidth) {
    el.scrollBy({ left: -step, behavior: "smooth" });
  }
}

// The arrow at a chip row's edge with its plate, in the phone's points (as in lumeno.css).
const kArrowWidth = 40;

// Where a tap landed in the text of the tapped element, in grapheme clusters from its start
// (so a text shown in several runs counts as one); undefined when it did not land on text.
function textOffsetAt(event) {
  const position = document.caretPositionFromPoint?.(event.clientX, event.clientY);
  const target = position?.offsetNode;
  if (!target || target.nodeType !== Node.TEXT_NODE) return undefined;
  const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });
  const count = (text) => [...segmenter.segment(text)].length;
  const walker = document.createTreeWalker(event.currentTarget, NodeFilter.SHOW_TEXT);
  let offset = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node === target) return offset + count(node.textContent.slice(0, position.offset));
    if (!node.parentElement?.classList.contains("material-icons")) offset += count(node.textContent);
  }
  return undefined;
}
