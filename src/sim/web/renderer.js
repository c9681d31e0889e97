// Draws the phone's view tree (the JSON frames the C++ side renders) as DOM elements with flexbox.
// It knows the view kinds and modifiers, never the app: every behaviour stays on the C++ side, and
// taps, field focus and text positions go back by the identities the frame carries.
//
// Each node becomes its content element wrapped once per decoration (padding, frame, background,
// clip, scale, shadow, opacity, offset), innermost first, as the platform composes them. Elements
// are kept across frames while a node keeps its identity and shape, so transforms animate.

import { iconFor, meaningOf } from "./symbols.js";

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
// How content sits inside a box, as [justify-content, align-items] of a row.
const boxAlignment = {
  center: ["center", "center"],
  leading: ["flex-start", "center"],
  trailing: ["flex-end", "center"],
  top: ["center", "flex-start"],
  bottom: ["center", "flex-end"],
  topLeading: ["flex-start", "flex-start"],
  topTrailing: ["flex-end", "flex-start"],
  bottomLeading: ["flex-start", "flex-end"],
  bottomTrailing: ["flex-end", "flex-end"],
};
const anchorOrigin = {
  center: "center", leading: "left center", trailing: "right center", top: "center top",
  bottom: "center bottom", topLeading: "left top", topTrailing: "right top",
  bottomLeading: "left bottom", bottomTrailing: "right bottom",
};
// Cross-axis alignment of stack items.
const hStackItems = { top: "flex-start", bottom: "flex-end", center: "center" };
const vStackItems = { leading: "flex-start", trailing: "flex-end", center: "center" };

const isInfinite = (v) => v === "infinity";
const px = (v) => (isInfinite(v) ? "none" : `${v}px`);
const isFiniteBound = (v) => v !== undefined && !isInfinite(v);

// A CSS transition for an animation record of the frame ("default", a curve with a duration, or a
// spring with a response), or "" for none.
export function transitionFor(animation) {
  if (!animation) return "";
  if (animation.curve === "spring") {
    const settle = Math.max(0.1, animation.response * (1.6 - 0.6 * animation.dampingFraction));
    return `${settle}s cubic-bezier(0.2, 0.9, 0.3, 1)`;
  }
  const easing = { easeInOut: "ease-in-out", easeIn: "ease-in", easeOut: "ease-out", linear: "linear" };
  return `${animation.duration ?? 0.35}s ${easing[animation.curve] ?? "ease-in-out"}`;
}

// Whether a node grows to fill the room its parent offers, across and along each axis.
function flexibility(node, parentAxis) {
  let w = false;
  let h = false;
  switch (node.kind) {
    case "spacer":
      w = parentAxis !== "vertical";
      h = parentAxis !== "horizontal";
      break;
    case "fill":
    case "shape":
      w = h = true;
      break;
    case "image":
      w = h = node.resizable !== null;
      break;
    case "textfield":
      w = true;
      break;
    case "scrollview":
      w = node.axis === "horizontal" || anyChild(node, "horizontal", "w");
      h = node.axis === "vertical" || anyChild(node, "vertical", "h");
      break;
    case "hstack":
    case "vstack":
    case "zstack":
    case "button": {
      const axis = node.kind === "hstack" ? "horizontal" : node.kind === "vstack" ? "vertical" : null;
      w = anyChild(node, axis, "w");
      h = anyChild(node, axis, "h");
      break;
    }
  }
  for (const m of node.modifiers) {
    if (m.type !== "frame") continue;
    if (m.width !== undefined) w = false;
    if (m.height !== undefined) h = false;
    if (isInfinite(m.maxWidth)) w = true;
    if (isInfinite(m.maxHeight)) h = true;
    // A finite maximum height: the view hugs its content up to it (a field that grows, then
    // scrolls), instead of taking room from its siblings.
    if (isFiniteBound(m.maxHeight)) h = false;
  }
  return { w, h };
}

function anyChild(node, axis, which) {
  return node.children.some((child) => flexibility(child, axis)[which]);
}

// Whether a frame (or a content that cannot wrap) fixes the size of what it wraps, along each axis.
function fixedSize(modifiers, wraps) {
  const fixed = { w: !wraps, h: false };
  for (const m of modifiers) {
    if (m.type !== "frame") continue;
    if (m.width !== undefined) fixed.w = true;
    if (m.height !== undefined) fixed.h = true;
  }
  return fixed;
}

// Whether a view holds text long enough to wrap when room runs out; shorter labels keep their
// natural width, as a phone's layout serves the least flexible views first.
const kWrappingTextLength = 20;
function canWrap(node) {
  if (node.kind === "text") return node.text.length > kWrappingTextLength;
  if (node.kind === "textfield") return true;
  return node.children.some(canWrap);
}

// Sizes an element as an item of a flex container running along `axis` ("horizontal" rows,
// "vertical" columns, null for a box that overlays its items). An item without a fixed size gives
// way when its row runs out of room, as a text wraps on a phone rather than overflowing.
function placeItem(el, flex, axis, fixed = { w: false, h: false }) {
  const along = axis === "vertical" ? flex.h : flex.w;
  const across = axis === "vertical" ? flex.w : flex.h;
  if (!axis) {
    // An item of an overlay (grid) box: it fills the box along the axes where it is flexible.
    el.style.flex = "";
    el.style.gridArea = "1 / 1";
    el.style.justifySelf = flex.w ? "stretch" : "";
    el.style.alignSelf = flex.h ? "stretch" : "";
  } else {
    const isFixed = axis === "vertical" ? fixed.h : fixed.w;
    // Spacers take only the room that no other flexible view wants.
    const grow = el.__kind === "spacer" ? "1" : "1000";
    el.style.flex = along ? `${grow} 1 0` : isFixed ? "0 0 auto" : "0 1 auto";
    el.style.alignSelf = across ? "stretch" : "";
  }
  // Items may shrink below their content, but never below the least size their own frame sets.
  el.style.minWidth = el.__minWidth ?? "0";
  el.style.minHeight = el.__minHeight ?? "0";
}

export class Renderer {
  // `events`: { tap(action, textOffset), focusField(field), hold(action) → release }.
  constructor(container, events) {
    this.container = container;
    this.events = events;
    this.root = null;
    // The release of the holdable view a pointer holds down. A pointer lifted anywhere lets go,
    // even when the view was redrawn or went away under it.
    this.releaseHold = null;
    for (const type of ["pointerup", "pointercancel", "blur"]) window.addEventListener(type, () => this.letGo());
    // A click does not leave the focus on what it touched: keys typed afterwards go to the phone's
    // keyboard, not to the clicked view. Tab still moves the focus through the views.
    container.addEventListener("mousedown", (event) => {
      event.preventDefault();
      if (container.contains(document.activeElement)) document.activeElement.blur();
    });
  }

  render(frame) {
    fingerprint(frame.root);
    const transition = transitionFor(frame.animation);
    this.container.style.setProperty("--frame-transition", transition || "0s");
    this.container.dataset.appearance = frame.appearance;
    // Views that come into an animated frame fade in with it, as a page change does on a phone.
    this.created = transition ? [] : null;
    const el = this.patch(this.root, frame.root, null);
    // The root view is offered the whole screen.
    el.style.flex = "1 1 auto";
    el.style.alignSelf = "stretch";
    if (el !== this.root) this.container.replaceChildren(el);
    this.root = el;
    for (const created of this.created ?? []) {
      if (!created.isConnected || created.parentElement?.closest(".is-entering")) continue;
      created.style.setProperty("--enter-transition", transition);
      created.classList.add("is-entering");
      created.addEventListener("animationend", () => created.classList.remove("is-entering"), { once: true });
    }
    this.created = null;
    this.fitTexts();
    this.revealInsertionPoints();
    for (const row of this.container.querySelectorAll(".view-scrollview.is-horizontal")) markScrollEdges(row);
  }

  // Texts that may shrink (minimumScale below 1) get smaller, down to that scale, until they fit
  // their line limit, their width and the frame of fixed height around them: a phone shrinks text
  // before it truncates it.
  fitTexts() {
    for (const text of this.container.querySelectorAll(".view-text[data-minimum-scale]")) {
      const lowest = Number(text.dataset.minimumScale);
      const size = Number(text.dataset.fontSize);
      const box = text.closest(".mod-frame.is-fixed-height");
      const overflows = () =>
        text.scrollHeight > text.clientHeight + 0.5 || text.scrollWidth > text.clientWidth + 0.5 ||
        (box !== null && box.firstElementChild.offsetHeight > box.clientHeight + 0.5);
      text.style.fontSize = `${size}px`;
      for (let scale = 0.95; scale >= lowest - 0.001 && overflows(); scale -= 0.05) {
        text.style.fontSize = `${size * scale}px`;
      }
    }
  }

  // Scrolls each scroll view that holds an insertion point just enough to show it. Offsets are
  // taken in the phone's own points, whatever the scale it is drawn at.
  revealInsertionPoints() {
    for (const caret of this.container.querySelectorAll(".caret")) {
      const scroller = caret.closest(".view-scrollview");
      if (!scroller) continue;
      let top = 0;
      for (let el = caret; el && el !== scroller; el = el.offsetParent) top += el.offsetTop;
      const bottom = top + caret.offsetHeight;
      if (top < scroller.scrollTop) scroller.scrollTop = top;
      else if (bottom > scroller.scrollTop + scroller.clientHeight) scroller.scrollTop = bottom - scroller.clientHeight;
    }
  }

  patch(el, node, parentAxis) {
    const signature = `${node.id}|${node.kind}|${node.modifiers.map((m) => m.type).join(",")}`;
    if (!el || el.__signature !== signature) {
      el = this.create(node);
      el.__signature = signature;
    } else if (node.__fingerprint !== undefined && el.__fingerprint === node.__fingerprint &&
               el.__parentAxis === parentAxis) {
      return el;  // nothing in this subtree changed: leave its elements (and layout) alone
    }
    this.update(el, node, parentAxis);
    el.__fingerprint = node.__fingerprint;
    el.__parentAxis = parentAxis;
    return el;
  }

  create(node) {
    const tag = node.kind === "textfield" ? "div" : node.kind === "image" ? "img" : "div";
    const content = document.createElement(tag);
    const layers = [content];
    for (const m of node.modifiers) {
      const wrapper = document.createElement("div");
      wrapper.className = `mod-${m.type}`;
      wrapper.appendChild(layers[layers.length - 1]);
      layers.push(wrapper);
    }
    const outer = layers[layers.length - 1];
    outer.__layers = layers;
    outer.__kind = node.kind;
    this.created?.push(outer);
    return outer;
  }

  update(outer, node, parentAxis) {
    const layers = outer.__layers;
    const content = layers[0];
    content.className = `view view-${node.kind}`;
    content.dataset.id = node.id;
    this.fill(content, node);

    // Each wrapper is a one-item row around the layer inside it.
    const wraps = canWrap(node);
    let inner = content;
    let innerFlex = this.contentFlexibility(node, parentAxis);
    node.modifiers.forEach((m, i) => {
      const wrapper = layers[i + 1];
      this.decorate(wrapper, inner, m, node);
      // Inside a frame of fixed width even a short label wraps to fit.
      const isBounded = node.modifiers.slice(i).some((f) => f.type === "frame" && f.width !== undefined);
      placeItem(inner, innerFlex, "horizontal", fixedSize(node.modifiers.slice(0, i), wraps || isBounded));
      if (m.type === "frame") {
        if (m.width !== undefined) innerFlex = { ...innerFlex, w: false };
        if (m.height !== undefined) innerFlex = { ...innerFlex, h: false };
        if (isInfinite(m.maxWidth)) innerFlex = { ...innerFlex, w: true };
        if (isInfinite(m.maxHeight)) innerFlex = { ...innerFlex, h: true };
        if (isFiniteBound(m.maxHeight)) innerFlex = { ...innerFlex, h: false };
      }
      inner = wrapper;
    });
    placeItem(outer, flexibility(node, parentAxis), parentAxis, fixedSize(node.modifiers, wraps));
    if (node.disabled) outer.classList.add("is-disabled");
  }

  // Flexibility of the bare content, before any frame.
  contentFlexibility(node, parentAxis) {
    return flexibility({ ...node, modifiers: [] }, parentAxis);
  }

  fill(el, node) {
    const style = el.style;
    if (node.font) {
      style.fontSize = `${node.font.size}px`;
      style.fontWeight = fontWeights[node.font.weight] ?? 400;
      // Symbols keep the icon font; their font gives only the size and weight.
      if (node.kind !== "symbol") style.fontFamily = fontFamilies[node.font.design] ?? fontFamilies.default;
    }
    if (node.color) style.color = node.color;
    switch (node.kind) {
      case "hstack":
      case "vstack": {
        const horizontal = node.kind === "hstack";
        style.flexDirection = horizontal ? "row" : "column";
        style.gap = `${node.spacing}px`;
        style.alignItems = (horizontal ? hStackItems : vStackItems)[node.alignment] ?? "center";
        this.patchChildren(el, node, horizontal ? "horizontal" : "vertical");
        break;
      }
      case "zstack": {
        const [justify, align] = boxAlignment[node.alignment] ?? boxAlignment.center;
        style.justifyItems = justify === "flex-start" ? "start" : justify === "flex-end" ? "end" : "center";
        style.alignItems = align === "flex-start" ? "start" : align === "flex-end" ? "end" : "center";
        this.patchChildren(el, node, null);
        break;
      }
      case "text":
        if (node.insertionPoint !== undefined) {
          const characters = Array.from(node.text);
          const caret = document.createElement("span");
          caret.className = "caret";
          caret.setAttribute("aria-hidden", "true");
          el.replaceChildren(characters.slice(0, node.insertionPoint).join(""), caret,
                             characters.slice(node.insertionPoint).join(""));
        } else if (el.textContent !== node.text || el.childElementCount > 0) {
          el.textContent = node.text;
        }
        if (node.minimumScale < 1 && node.font) {
          el.dataset.minimumScale = node.minimumScale;
          el.dataset.fontSize = node.font.size;
        } else {
          delete el.dataset.minimumScale;
        }
        style.textAlign = { leading: "left", center: "center", trailing: "right" }[node.textAlignment];
        style.webkitLineClamp = node.lineLimit ?? "none";
        el.classList.toggle("is-clamped", node.lineLimit !== null);
        break;
      case "symbol": {
        el.classList.add("material-icons");
        el.textContent = iconFor(node.name);
        el.setAttribute("aria-hidden", "true");
        const frame = node.modifiers.find((m) => m.type === "frame");
        const size = node.resizable && frame ? Math.min(frame.width ?? 24, frame.height ?? 24)
                                             : (node.font?.size ?? 17) * 1.2;
        style.fontSize = `${size}px`;
        break;
      }
      case "image":
        el.src = `/images/${encodeURIComponent(node.name)}`;
        el.alt = node.name.replace(/^[a-z]+:/, "");
        style.objectFit = node.resizable === "fill" ? "cover" : "contain";
        break;
      case "spacer":
        style.minWidth = style.minHeight = `${node.minLength}px`;
        break;
      case "fill":
        style.background = node.color;
        break;
      case "shape":
        style.background = node.color;
        style.borderRadius = radiusFor(node.shape);
        if (node.shape.shape === "circle") style.aspectRatio = "1";
        break;
      case "divider":
        break;
      case "button":
        this.patchChildren(el, node, null);
        this.makeTappable(el, node);
        break;
      case "scrollview":
        el.classList.toggle("is-horizontal", node.axis === "horizontal");
        el.classList.toggle("hide-indicators", !node.showsIndicators);
        if (node.axis === "horizontal" && !el.__scrollsSideways) makeSidewaysScrollable(el);
        this.patchChildren(el, node, node.axis);
        break;
      case "progressview":
        if (!el.firstChild) el.innerHTML = '<div class="spinner"></div>';
        break;
      case "textfield": {
        const empty = node.text === "";
        el.classList.toggle("is-placeholder", empty);
        el.classList.toggle("is-focused", node.isFocused);
        el.textContent = empty ? node.placeholder : node.text;
        el.setAttribute("role", "textbox");
        el.setAttribute("aria-label", node.placeholder || "Text");
        el.tabIndex = 0;
        el.onclick = () => this.events.focusField(node.field);
        el.onkeydown = activateOnKey(() => this.events.focusField(node.field));
        break;
      }
    }
    if (node.action && node.kind !== "button") this.makeTappable(el, node);
  }

  patchChildren(el, node, axis) {
    const old = [...el.children];
    const next = node.children.map((child, i) => {
      const candidate = old.find((c) => c.__signature?.startsWith(`${child.id}|`)) ?? old[i];
      return this.patch(candidate, child, axis);
    });
    next.forEach((child, i) => {
      if (el.children[i] !== child) el.insertBefore(child, el.children[i] ?? null);
    });
    while (el.children.length > next.length) el.lastElementChild.remove();
  }

  makeTappable(el, node) {
    el.classList.add("is-tappable");
    el.dataset.action = node.action;
    // Reachable from the keyboard and named for screen readers: by its text, or for a symbol-only
    // view by what its symbols mean ("Back", "Send", "Settings").
    el.setAttribute("role", "button");
    el.tabIndex = node.disabled ? -1 : 0;
    if (node.disabled) el.setAttribute("aria-disabled", "true");
    else el.removeAttribute("aria-disabled");
    const label = accessibleLabel(node);
    if (label) el.setAttribute("aria-label", label);
    else el.removeAttribute("aria-label");
    const tap = (event) => {
      event.stopPropagation();
      if (!node.disabled) this.events.tap(node.action, textOffsetAt(event));
    };
    el.onclick = tap;
    el.onkeydown = activateOnKey(() => { if (!node.disabled) this.events.tap(node.action); });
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
      this.letGo();
      this.releaseHold = this.events.hold(node.action);
    };
    el.onpointerleave = () => {
      press(false);
      this.letGo();
    };
  }

  letGo() {
    this.releaseHold?.();
    this.releaseHold = null;
  }

  decorate(wrapper, inner, m, node) {
    const style = wrapper.style;
    switch (m.type) {
      case "padding":
        style.padding = `${m.top}px ${m.trailing}px ${m.bottom}px ${m.leading}px`;
        break;
      case "frame": {
        const [justify, align] = boxAlignment[m.alignment] ?? boxAlignment.center;
        style.justifyContent = justify;
        style.alignItems = align;
        style.width = m.width !== undefined ? px(m.width) : "";
        style.height = m.height !== undefined ? px(m.height) : "";
        wrapper.classList.toggle("is-fixed-height", m.height !== undefined);
        style.minWidth = m.minWidth !== undefined ? px(m.minWidth) : "";
        style.minHeight = m.minHeight !== undefined ? px(m.minHeight) : "";
        wrapper.__minWidth = m.minWidth !== undefined ? px(m.minWidth) : undefined;
        wrapper.__minHeight = m.minHeight !== undefined ? px(m.minHeight) : undefined;
        style.maxWidth = m.maxWidth !== undefined ? px(m.maxWidth) : "";
        style.maxHeight = m.maxHeight !== undefined ? px(m.maxHeight) : "";
        break;
      }
      case "background":
        if (m.view) {
          let layer = wrapper.__backgroundLayer;
          const patched = this.patch(layer?.firstChild ?? null, m.view, null);
          if (!layer) {
            layer = document.createElement("div");
            layer.className = "background-layer";
            wrapper.insertBefore(layer, wrapper.firstChild);
            wrapper.__backgroundLayer = layer;
          }
          if (layer.firstChild !== patched) layer.replaceChildren(patched);
          style.background = "";
        } else {
          style.background = m.color;
        }
        break;
      case "clip":
        style.borderRadius = radiusFor(m);
        wrapper.classList.toggle("is-continuous", m.style === "continuous");
        break;
      case "scale":
        style.transformOrigin = anchorOrigin[m.anchor] ?? "center";
        style.transform = m.x === 1 && m.y === 1 ? "" : `scale(${m.x}, ${m.y})`;
        break;
      case "shadow":
        style.filter = `drop-shadow(${m.x}px ${m.y}px ${m.radius / 2}px ${m.color})`;
        break;
      case "opacity":
        style.opacity = m.value;
        break;
      case "offset":
        style.translate = `${m.x}px ${m.y}px`;
        break;
      case "animation":
        style.setProperty("--frame-transition", transitionFor(m.animation));
        break;
    }
    void inner;
    void node;
  }
}

// The name a tappable view is announced by: its texts when it shows any, else the meanings of its
// symbols, else the names of its images.
function accessibleLabel(node) {
  const texts = [];
  const symbols = [];
  const images = [];
  const collect = (n) => {
    if (n.kind === "text" && n.text.trim()) texts.push(n.text.trim());
    else if (n.kind === "textfield") texts.push(n.text || n.placeholder);
    else if (n.kind === "symbol") symbols.push(meaningOf(n.name));
    else if (n.kind === "image") images.push(n.name.replace(/^[a-z]+:/, ""));
    n.children.forEach(collect);
    for (const m of n.modifiers) if (m.type === "background" && m.view) collect(m.view);
  };
  collect(node);
  if (texts.length) return texts.join(" ");
  return (symbols.length ? symbols : images).join(", ");
}

// A key handler that runs `action` for Enter and Space, as a focused button does; the key goes no
// further, so it is not also typed on the phone.
function activateOnKey(action) {
  return (event) => {
    if (event.target !== event.currentTarget || (event.key !== "Enter" && event.key !== " ")) return;
    event.preventDefault();
    event.stopPropagation();
    action();
  };
}

// A horizontal scroll view (a row of chips) also scrolls with a mouse wheel's vertical turn and by
// dragging, as a finger would swipe it.
function makeSidewaysScrollable(el) {
  el.__scrollsSideways = true;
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
}

// Marks whether more of a horizontal scroll view lies beyond its left or right edge.
function markScrollEdges(el) {
  el.classList.toggle("has-more-right", el.scrollLeft + el.clientWidth < el.scrollWidth - 1);
  el.classList.toggle("has-more-left", el.scrollLeft > 1);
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

function radiusFor(shape) {
  if (shape.shape === "roundedRectangle") return `${shape.radius}px`;
  if (shape.shape === "capsule" || shape.shape === "circle") return "9999px";
  return "0";
}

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
