// Draws the phone's view tree (the JSON frames the C++ side renders) as DOM elements with flexbox.
// It knows the view kinds and modifiers, never the app: every behaviour stays on the C++ side, and
// taps, field focus and text positions go back by the identities the frame carries.
//
// Each node becomes its content element wrapped once per decoration (padding, frame, background,
// clip, scale, shadow, opacity, offset), innermost first, as the platform composes them. Elements
// are kept across frames while a node keeps its identity and shape, so transforms animate.
// layout.js holds the layout rules, fillers.js what each kind of view draws, input.js taps and
// names; what the renderer remembers per element is in view_state.js.

import { fillers } from "./fillers.js";
import { makeTappable, markNotice, markScrollEdges } from "./input.js";
import {
  canWrap, contentFlexibility, decorate, fixedSize, flexibility, framed, hasText, placeItem,
  transitionFor,
} from "./layout.js";
import { stateOf } from "./view_state.js";

export { transitionFor };

const fontWeights = {
  ultraLight: 100, thin: 200, light: 300, regular: 400, medium: 500,
  semibold: 600, bold: 700, heavy: 800, black: 900,
};
const fontFamilies = {
  default: "var(--system-font)",
  rounded: "var(--rounded-font)",
  serif: "var(--serif-font)",
  monospaced: "var(--mono-font)",
};

export class Renderer {
  // `events`: { tap(action, textOffset), focusField(field, isFocused), hold(action) → release }.
  constructor(container, events) {
    this.container = container;
    this.events = events;
    this.root = null;
    // The release of the holdable view a pointer holds down. A pointer lifted anywhere lets go,
    // even when the view was redrawn or went away under it.
    this.releaseHold = null;
    this.holds = { letGo: () => this.letGo(), set: (release) => { this.releaseHold = release; } };
    for (const type of ["pointerup", "pointercancel", "blur"]) window.addEventListener(type, () => this.letGo());
    // A click does not leave the focus on what it touched: keys typed afterwards go to the phone's
    // keyboard, not to the clicked view. Tab still moves the focus through the views.
    // The character keys are one stop for Tab; the arrow keys walk them (see rovingKeys).
    this.rovingAction = null;
    container.addEventListener("keydown", (event) => this.moveAmongKeys(event));
    // Tab walks the phone's views in the order they are read, also from a field that a click gave
    // the phone's keys to; a field that Tab reaches takes those keys, and leaving one for a button
    // puts them away, so typed text goes to the focused field only.
    this.askedField = null;
    this.isMovingFocus = false;  // the renderer moves the focus itself: nothing to follow
    // The field asked to give the keys back until a frame shows it has (Tab went on to a button).
    this.releasedField = null;
    // Where the focus was when a sheet came over the screen: it goes back there when the sheet goes.
    this.placeUnderSheet = null;
    // The focus put in place for a view that went away, while what replaces it is still to come:
    // that place and the identity of the view holding the focus meanwhile.
    this.waitingPlace = null;
    // Views that came in place of a focused control that went away ("Enter details manually"
    // giving way to its details row), newest last: when the focus leaves them the same way and
    // that control is back, the focus returns to it. { opener: its identity, came: their identities }.
    this.openers = [];
    for (const type of ["keydown", "pointerdown"]) {
      document.addEventListener(type, () => { this.waitingPlace = null; }, true);
    }
    document.addEventListener("keydown", (event) => this.tabAmongViews(event));
    container.addEventListener("focusin", (event) => {
      fitFocusRing(event.target);
      if (!this.isMovingFocus) this.followFocus(event.target);
    });
    container.addEventListener("mousedown", (event) => {
      event.preventDefault();
      if (container.contains(document.activeElement)) document.activeElement.blur();
    });
  }

  render(frame) {
    fingerprint(frame.root);
    const focus = this.focusedPlace();
    const atEnd = this.scrolledToEnd();
    const transition = transitionFor(frame.animation);
    this.container.style.setProperty("--frame-transition", transition || "0s");
    const appearanceChanged = this.container.dataset.appearance !== frame.appearance;
    this.container.dataset.appearance = frame.appearance;
    // Views that come into an animated frame fade in with it, as a page change does on a phone.
    this.created = transition ? [] : null;
    const el = this.patch(this.root, frame.root, null);
    // The root view is offered the whole screen.
    el.style.flex = "1 1 auto";
    el.style.alignSelf = "stretch";
    if (el !== this.root) this.container.replaceChildren(el);
    this.root = el;
    const sheetChange = this.coverLayers(focus);
    for (const created of this.created ?? []) {
      if (!created.isConnected || created.parentElement?.closest(".is-entering")) continue;
      created.style.setProperty("--enter-transition", transition);
      created.classList.add("is-entering");
      created.addEventListener("animationend", () => created.classList.remove("is-entering"), { once: true });
    }
    this.created = null;
    this.fitTexts();
    this.labelFields();
    this.keepAtEnd(atEnd);
    this.revealInsertionPoints();
    this.rovingKeys();
    this.releasedField = null;
    this.restoreFocus(sheetChange ?? focus);
    this.followPhoneFocus();
    if (appearanceChanged) repaintScrolledViews(this.container);
    for (const row of this.container.querySelectorAll(".view-scrollview.is-horizontal")) markScrollEdges(row);
    for (const column of this.container.querySelectorAll(".view-scrollview:not(.is-horizontal)")) {
      column.classList.toggle("is-scrolled", column.scrollTop > 0);
    }
  }

  // The vertical scroll views scrolled down to their last item (a conversation showing its last
  // message): they stay there when they get shorter (the message field grows) or longer.
  scrolledToEnd() {
    return [...this.container.querySelectorAll(".view-scrollview:not(.is-horizontal)")]
      .filter((el) => el.scrollTop > 0 && el.scrollTop + el.clientHeight >= el.scrollHeight - 2);
  }

  keepAtEnd(scrollers) {
    for (const el of scrollers) {
      if (el.isConnected) el.scrollTop = el.scrollHeight - el.clientHeight;
    }
  }

  // The views Tab may stop on: not those under a sheet.
  focusables() {
    return [...this.container.querySelectorAll("[tabindex='0']")].filter((el) => !el.closest("[inert]"));
  }

  // Where the keyboard focus is among the phone's focusable views: the view's identity, its place
  // in their order, the identities of the views around it (innermost first) and the focusable
  // views there were; null when it is not on the phone.
  focusedPlace() {
    const active = document.activeElement;
    if (!active || active === document.body || !this.container.contains(active)) return null;
    const all = this.focusables();
    const around = [];
    for (let el = active.parentElement; el && el !== this.container; el = el.parentElement) {
      if (el.dataset.id && el.dataset.id !== around[around.length - 1]) around.push(el.dataset.id);
    }
    return { key: focusKey(active), index: all.indexOf(active), around, known: new Set(all.map(focusKey)) };
  }

  // The phone's screen is a stack of layers, a sheet (the photo picker) over the screen: what lies
  // under the top layer takes no focus. Gives the place to restore the focus to when a sheet came
  // or went in this frame (inside the sheet, or where the focus was before it came), else null.
  coverLayers(focus) {
    const content = stateOf(this.root).layers?.[0] ?? this.root;
    const layers = content.classList.contains("view-zstack") ? [...content.children] : [];
    const covered = layers.slice(0, -1);
    const wasCovered = Boolean(this.placeUnderSheet);
    layers.forEach((layer) => { layer.inert = covered.includes(layer); });
    if (covered.length > 0 && !wasCovered) {
      this.placeUnderSheet = focus;
      // The sheet takes the focus that was on the screen under it.
      return focus && { ...focus, key: null, around: [], known: new Set() };
    }
    if (covered.length === 0 && wasCovered) {
      const under = this.placeUnderSheet;
      this.placeUnderSheet = null;
      return focus && under;
    }
    return null;
  }

  // Keeps the focus where it was across a frame: on the same view, or when that view went away
  // (a page changed under it, a sheet came or went), on the first useful view of what replaced
  // it: the first new view, other than a way out (Back, Cancel), in the nearest part of the
  // screen that is still there. When none has come yet (a screenshot is still being read, an
  // answer written), another view holds the focus until one does, unless the user acts first.
  restoreFocus(place) {
    const waiting = this.waitingPlace;
    this.waitingPlace = null;
    if (!place) return;
    const active = document.activeElement;
    const isKept = active && active !== document.body && this.container.contains(active) && !active.closest("[inert]");
    if (!isKept) this.replaceFocus(place, null);
    // The holder may have been drawn anew: it is the same view while its identity is.
    const holder = document.activeElement;
    if (waiting && !this.waitingPlace && this.container.contains(holder) && focusKey(holder) === waiting.key) {
      this.replaceFocus(waiting.place, holder);
    }
  }

  // Moves the focus from a view that went away (`place`) to the first useful view that replaced
  // it; when none has come yet, `holder` (the view holding the focus meanwhile) keeps it, or a way
  // out that came, or the view that took its place in the order, and the replacement is awaited.
  replaceFocus(place, holder) {
    const all = this.focusables().filter((el) => el.getClientRects().length > 0);
    const fresh = all.filter((el) => !place.known.has(focusKey(el)));
    const useful = fresh.filter((el) => !isWayOut(el));
    let next = place.key && all.find((el) => focusKey(el) === place.key);
    if (!next && place.key) {
      const opened = this.openers.findLast((entry) => entry.came.has(place.key));
      next = opened && all.find((el) => focusKey(el) === opened.opener);
    }
    if (!next && place.key && fresh.length > 0) {
      this.openers = [...this.openers.slice(-(kOpenersKept - 1)), { opener: place.key, came: new Set(fresh.map(focusKey)) }];
    }
    for (const id of place.around) {
      if (next || useful.length === 0) break;
      const part = this.container.querySelector(`[data-id="${CSS.escape(id)}"]`);
      if (part) next = useful.find((el) => part.contains(el));
    }
    next ||= useful[0];
    if (!next) {
      if (holder?.isConnected) {
        this.waitingPlace = { place, key: focusKey(holder) };
        return;
      }
      next = fresh[0] ?? all[Math.min(Math.max(place.index, 0), all.length - 1)];
      if (next) this.waitingPlace = { place, key: focusKey(next) };
    }
    this.moveFocus(next);
  }

  // Whether the computer's printable keys type into a field of the phone: one shows its caret
  // (the message field, a details or settings field), and it was not just asked to let go.
  isTypingInField() {
    const caret = this.container.querySelector(".caret");
    if (!caret || caret.closest("[inert]")) return false;
    return !(this.releasedField && caret.closest(".view-textfield")?.dataset.id === this.releasedField);
  }

  // Whether Space on `button` is typed rather than pressing it: the field beside it in its row
  // takes the keys (the details row's send button), so a half-typed text is never sent by its
  // first space. Anywhere else Space works a focused button, as on any page.
  isTypingBeside(button) {
    if (!this.isTypingInField()) return false;
    const field = this.container.querySelector(".caret")?.closest(".view-textfield");
    return Boolean(field && button.parentElement?.contains(field));
  }

  // The field the phone types into: the one asked for last until a frame shows it focused, else
  // the one a frame shows focused; null when none.
  typedField() {
    const shown = this.container.querySelector(".view-textfield.is-focused");
    if (this.askedField && shown?.dataset.id === this.askedField) this.askedField = null;
    const asked = this.askedField &&
      this.container.querySelector(`.view-textfield[data-id="${CSS.escape(this.askedField)}"]`);
    return asked || shown;
  }

  // When the phone moved its focus from one field to another by itself (Return goes on to the
  // next field), the computer's focus follows it.
  followPhoneFocus() {
    const active = document.activeElement;
    if (!active?.classList.contains("view-textfield") || !this.container.contains(active)) return;
    const typed = this.typedField();
    if (typed && typed !== active) this.moveFocus(typed);
  }

  moveFocus(el) {
    this.isMovingFocus = true;
    try {
      el?.focus({ preventScroll: true });
    } finally {
      this.isMovingFocus = false;
    }
  }

  // The keyboard focus came to `el` (Tab, from the phone or from the page around it): a field
  // takes the phone's keys, a button other than the phone keyboard's keys puts them away. The
  // keyboard's own fields keep their rules (Enter or a tap gives them the keys).
  followFocus(el) {
    const typed = this.typedField();
    if (el.closest("[data-id*='#smartKeyboard']") || typed?.closest("[data-id*='#smartKeyboard']")) return;
    if (el.classList.contains("view-textfield")) {
      if (el !== typed) this.focusField(el.dataset.id);
    } else if (typed && !el.matches("[data-action*='#key.']")) {
      this.focusField(typed.dataset.id, false);
    }
  }

  tabAmongViews(event) {
    if (event.key !== "Tab" || event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey) return;
    const all = this.focusables()
      .filter((el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== "hidden");
    const active = document.activeElement;
    let from = all.indexOf(active);
    // The keys are with the phone (a click on a field left them there): Tab goes on from that field.
    if (from < 0 && active?.classList.contains("typing-catcher")) from = all.indexOf(this.typedField());
    if (from < 0) return;
    const next = all[from + (event.shiftKey ? -1 : 1)];
    if (!next) return;  // past the phone's first or last view: on to the page around it
    event.preventDefault();
    next.focus();  // followed by followFocus
  }

  // The keyboard's character keys (a letter, a digit, a mark: one character after "#key.") are one
  // stop for Tab, as a grid is on the web: the key last moved to (else the first) takes the stop,
  // and the arrow keys move among them. The other keys (shift, delete, space, return) keep a stop
  // each.
  characterKeys() {
    return [...this.container.querySelectorAll(".is-tappable[data-action*='#key.']")]
      .filter((el) => /#key\.[^.]$/u.test(el.dataset.action) || /#key\.\.$/.test(el.dataset.action));
  }

  rovingKeys() {
    const keys = this.characterKeys();
    if (keys.length === 0) return;
    const stop = keys.find((el) => el.dataset.action === this.rovingAction) ?? keys[0];
    for (const key of keys) key.tabIndex = key === stop ? 0 : -1;
  }

  moveAmongKeys(event) {
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const move = moves[event.key];
    const keys = move ? this.characterKeys() : [];
    const at = keys.indexOf(event.target);
    if (at < 0) return;
    event.preventDefault();
    event.stopPropagation();
    let next;
    if (move[0] !== 0) {
      next = keys[Math.min(Math.max(at + move[0], 0), keys.length - 1)];
    } else {
      // The nearest key across in the row above or below.
      const centre = (el) => {
        const box = el.getBoundingClientRect();
        return { x: box.left + box.width / 2, y: box.top + box.height / 2, height: box.height };
      };
      const from = centre(event.target);
      const row = keys.map((el) => ({ el, ...centre(el) }))
        .filter((key) => (key.y - from.y) * move[1] > from.height / 2);
      const nearestY = Math.min(...row.map((key) => Math.abs(key.y - from.y)));
      next = row.filter((key) => Math.abs(key.y - from.y) <= nearestY + 1)
        .sort((a, b) => Math.abs(a.x - from.x) - Math.abs(b.x - from.x))[0]?.el;
    }
    if (!next) return;
    this.rovingAction = next.dataset.action;
    this.rovingKeys();
    next.focus({ preventScroll: true });
  }

  // Texts that may shrink (minimumScale below 1) get smaller, down to that scale, until they fit
  // their line limit, their width and the frame of fixed height around them: a phone shrinks text
  // before it truncates it. Texts that share a fixed frame shrink longest first, each only while
  // the frame still overflows: a short heading keeps its size while the long text under it can
  // still give way (a phone offers the short one its ideal size first).
  fitTexts() {
    const groups = new Map();
    for (const text of this.container.querySelectorAll(".view-text[data-minimum-scale]")) {
      const box = text.closest(".mod-frame.is-fixed-height");
      const key = box ?? text;
      if (!groups.has(key)) groups.set(key, { box, texts: [] });
      groups.get(key).texts.push(text);
      text.style.fontSize = `${Number(text.dataset.fontSize)}px`;
    }
    for (const { box, texts } of groups.values()) {
      const boxOverflows = () => box !== null && box.firstElementChild.offsetHeight > box.clientHeight + 0.5;
      texts.sort((a, b) => b.textContent.length - a.textContent.length);
      for (const text of texts) {
        const lowest = Number(text.dataset.minimumScale);
        const size = Number(text.dataset.fontSize);
        const overflows = () =>
          text.scrollHeight > text.clientHeight + 0.5 || text.scrollWidth > text.clientWidth + 0.5 || boxOverflows();
        for (let scale = 0.95; scale >= lowest - 0.001 && overflows(); scale -= 0.05) {
          text.style.fontSize = `${size * scale}px`;
        }
      }
    }
  }

  // A text field is named by the label drawn before it in its row or form ("Model"), as a screen
  // reader names a labelled field, and by its placeholder only when there is none.
  labelFields() {
    for (const field of this.container.querySelectorAll(".view-textfield")) {
      const label = labelBefore(field, this.container) || field.dataset.placeholder || "Text";
      if (field.getAttribute("aria-label") !== label) field.setAttribute("aria-label", label);
    }
  }

  // Scrolls each scroll view that holds an insertion point or a focused field just enough to
  // show it. Offsets are taken in the phone's own points, whatever the scale it is drawn at.
  revealInsertionPoints() {
    // A focused one-line field shows the end of its text, where its caret is.
    for (const text of this.container.querySelectorAll(".view-textfield.is-focused:not(.is-placeholder) > .field-text")) {
      text.scrollLeft = text.scrollWidth;
    }
    // A field of several lines shows its last line, where its caret is.
    for (const field of this.container.querySelectorAll(".view-textfield.is-multiline.is-focused")) {
      field.scrollTop = field.scrollHeight;
    }
    for (const caret of this.container.querySelectorAll(".caret, .view-textfield.is-focused")) {
      const scroller = caret.closest(".view-scrollview:not(.is-horizontal)");
      if (!scroller) continue;
      const offsetIn = (el) => {
        let top = 0;
        for (; el && el !== scroller; el = el.offsetParent) top += el.offsetTop;
        return top;
      };
      const top = offsetIn(caret);
      const bottom = top + caret.offsetHeight;
      // A text that scrolls by itself (the message field) moves a whole line at a time, so no line
      // is cut (the message field's margins stand outside what scrolls).
      const text = caret.classList.contains("caret") ? caret.parentElement : null;
      const textTop = text ? offsetIn(text) : 0;
      const line = text ? parseFloat(getComputedStyle(text).lineHeight) : 0;
      const isOwnScroller = text && text.offsetHeight + 2 * textTop >= scroller.scrollHeight - 1 && line > 0;
      if (isOwnScroller) {
        const index = Math.round((top - textTop) / line);
        const lowest = Math.ceil(((index + 1) * line + 2 * textTop - scroller.clientHeight) / line - 0.01) * line;
        const highest = index * line;
        if (scroller.scrollTop < lowest) scroller.scrollTop = lowest;
        else if (scroller.scrollTop > highest) scroller.scrollTop = highest;
      } else if (top < scroller.scrollTop) {
        scroller.scrollTop = top;
      } else if (bottom > scroller.scrollTop + scroller.clientHeight) {
        scroller.scrollTop = bottom - scroller.clientHeight;
      }
    }
  }

  // `squeezes`: the parent row lets labels that cannot wrap give way (it holds no text that wraps).
  patch(el, node, parentAxis, squeezes = false) {
    const signature = `${node.id}|${node.kind}|${node.modifiers.map((m) => m.type).join(",")}`;
    let state = el ? stateOf(el) : null;
    if (!el || state.signature !== signature) {
      el = this.create(node);
      state = stateOf(el);
      state.signature = signature;
    } else if (node.__fingerprint !== undefined && state.fingerprint === node.__fingerprint &&
               state.parentAxis === parentAxis && state.squeezes === squeezes) {
      return el;  // nothing in this subtree changed: leave its elements (and layout) alone
    }
    this.update(el, node, parentAxis, squeezes);
    state.fingerprint = node.__fingerprint;
    state.parentAxis = parentAxis;
    state.squeezes = squeezes;
    return el;
  }

  create(node) {
    const content = document.createElement(node.kind === "image" ? "img" : "div");
    stateOf(content).kind = node.kind;
    const layers = [content];
    for (const m of node.modifiers) {
      const wrapper = document.createElement("div");
      wrapper.className = `mod-${m.type}`;
      wrapper.appendChild(layers[layers.length - 1]);
      layers.push(wrapper);
    }
    const outer = layers[layers.length - 1];
    Object.assign(stateOf(outer), { layers, kind: node.kind });
    this.created?.push(outer);
    return outer;
  }

  update(outer, node, parentAxis, squeezes) {
    const { layers } = stateOf(outer);
    const content = layers[0];
    content.className = `view view-${node.kind}`;
    content.dataset.id = node.id;
    this.fill(content, node);

    // Each wrapper is a one-item row around the layer inside it.
    const wraps = canWrap(node);
    const keepsLabel = !wraps && hasText(node);
    let inner = content;
    let innerFlex = contentFlexibility(node, parentAxis);
    node.modifiers.forEach((m, i) => {
      const wrapper = layers[i + 1];
      decorate(wrapper, m, (layer, view) => {
        const patched = this.patch(layer.firstChild, view, null);
        if (layer.firstChild !== patched) layer.replaceChildren(patched);
      });
      // Inside a frame of fixed width even a short label wraps to fit.
      const isBounded = node.modifiers.slice(i).some((f) => f.type === "frame" && f.width !== undefined);
      placeItem(inner, innerFlex, "horizontal", fixedSize(node.modifiers.slice(0, i), wraps || isBounded), keepsLabel);
      innerFlex = framed(innerFlex, m);
      inner = wrapper;
    });
    const fixed = fixedSize(node.modifiers, wraps);
    fixed.squeezable &&= squeezes;
    placeItem(outer, flexibility(node, parentAxis), parentAxis, fixed, keepsLabel);
    outer.classList.toggle("is-disabled", Boolean(node.disabled));
    markNotice(outer, node.notice);
  }

  fill(el, node) {
    if (node.font) {
      el.style.fontSize = `${node.font.size}px`;
      el.style.fontWeight = fontWeights[node.font.weight] ?? 400;
      // Symbols keep the icon font; their font gives only the size and weight.
      if (node.kind !== "symbol") el.style.fontFamily = fontFamilies[node.font.design] ?? fontFamilies.default;
    }
    if (node.color) el.style.color = node.color;
    fillers[node.kind]?.(el, node, this);
    if (node.action && node.kind !== "button") this.tappable(el, node);
  }

  tappable(el, node) {
    makeTappable(el, node, this.events, this.holds, () => this.isTypingBeside(el));
  }

  // Gives the field with that identity the phone's keys, or takes them away (`isFocused` false).
  focusField(field, isFocused = true) {
    this.askedField = isFocused ? field : null;
    this.releasedField = isFocused ? null : field;
    this.events.focusField(field, isFocused);
  }

  patchChildren(el, node, axis) {
    const old = [...el.children];
    // Short labels give way only in a row where no text can wrap instead (the keyboard's home row
    // with Undo); beside a longer text, that text wraps first.
    const squeezes = axis === "horizontal" && !node.children.some(canWrap);
    const next = node.children.map((child, i) => {
      const candidate = old.find((c) => stateOf(c).signature?.startsWith(`${child.id}|`)) ?? old[i];
      return this.patch(candidate, child, axis, squeezes);
    });
    next.forEach((child, i) => {
      if (el.children[i] !== child) el.insertBefore(child, el.children[i] ?? null);
    });
    while (el.children.length > next.length) el.lastElementChild.remove();
  }

  letGo() {
    this.releaseHold?.();
    this.releaseHold = null;
  }
}

// Chromium keeps the old colours behind the contents of a scrolled view when only its
// surroundings change colour (the appearance switched): such views are painted anew.
function repaintScrolledViews(container) {
  for (const el of container.querySelectorAll(".view-scrollview")) {
    if (el.scrollTop === 0 && el.scrollLeft === 0) continue;
    el.style.opacity = "0.999";
    requestAnimationFrame(() => { el.style.opacity = ""; });
  }
}

// The ring reaches this far outside a focused view (3 px wide, 1 px off it), in the phone's points.
const kRingReach = 4;

// Marks a focused view whose ring a box around it would cut (a row at the edge of its rounded
// group, a clipped shape, a scroll view): it draws its ring inside its edges instead. Horizontal
// chip rows leave room for the ring themselves.
function fitFocusRing(el) {
  const box = el.getBoundingClientRect();
  const scale = box.width / el.offsetWidth || 1;
  const reach = kRingReach * scale;
  let cutBy = null;
  for (let clip = el.parentElement?.closest(".mod-clip, .view-scrollview:not(.is-horizontal)"); clip && !cutBy;
       clip = clip.parentElement?.closest(".mod-clip, .view-scrollview:not(.is-horizontal)")) {
    const edges = clip.getBoundingClientRect();
    const isCut = box.left - reach < edges.left - 0.5 || box.right + reach > edges.right + 0.5 ||
                  box.top - reach < edges.top - 0.5 || box.bottom + reach > edges.bottom + 0.5;
    if (isCut) cutBy = clip;
  }
  // A field that scrolls its text (the message field in its capsule) would scroll a ring drawn
  // inside it along with the text, through its lines: the ring goes around the shape that clips
  // it instead, clear of the text.
  const isAround = cutBy?.matches(".mod-clip") && el.matches(".view-scrollview:not(.is-horizontal)");
  if (isAround) cutBy.dataset.ringAround = "";
  // An attribute, not a class: the renderer sets a view's classes anew when it redraws it.
  if (cutBy) el.dataset.ring = isAround ? "around" : "inside";
  else delete el.dataset.ring;
}

// A control that leaves what is shown rather than using it: a back or cancel button.
// How many controls the focus may go back to (see `openers`): a few levels of pages and rows.
const kOpenersKept = 8;

function isWayOut(el) {
  return /[#.](back|cancel)$/.test(focusKey(el));
}

// What identifies a focusable view across frames: its action, or its view's identity.
function focusKey(el) {
  return el.dataset.action ?? el.dataset.id ?? "";
}

// The text drawn just before `field` in its row or column, looking outwards a few levels; none
// when a control comes between.
function labelBefore(field, container) {
  let el = field;
  for (let depth = 0; depth < 8 && el && el !== container; depth++, el = el.parentElement) {
    for (let sibling = el.previousElementSibling; sibling; sibling = sibling.previousElementSibling) {
      if (sibling.matches(".is-tappable, .view-textfield") || sibling.querySelector(".is-tappable, .view-textfield")) return "";
      const texts = sibling.matches(".view-text") ? [sibling] : [...sibling.querySelectorAll(".view-text")];
      const label = texts.map((t) => t.textContent.trim()).filter(Boolean).pop();
      if (label) return label;
    }
  }
  return "";
}

// Gives every node of a tree a number that changes whenever anything in its subtree does (FNV-1a
// over its own fields, then its children's numbers), so that unchanged subtrees are skipped.
function fingerprint(node) {
  const { children, ...own } = node;
  let hash = 0x811c9dc5;
  const mix = (text) => {
    for (let i = 0; i < text.length; i++) {
      hash ^= text.charCodeAt(i);
      hash = Math.imul(hash, 0x01000193);
    }
  };
  mix(JSON.stringify(own));
  for (const child of children) mix(`|${fingerprint(child)}`);
  node.__fingerprint = hash >>> 0;
  return node.__fingerprint;
}
