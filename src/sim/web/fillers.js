// What each kind of view puts into its content element: one filler per kind. `r` is the renderer,
// for a view's children (r.patchChildren) and its input (r.tappable, r.focusField).

import { anchorOrigin, boxAlignment, canWrap, radiusFor } from "./layout.js";
import { activateOnKey, makeSidewaysScrollable, markScrolledDown } from "./input.js";
import { hasSymbol, iconFor, symbolPaths } from "./symbols.js";
import { stateOf } from "./view_state.js";

// Cross-axis alignment of stack items.
const hStackItems = { top: "flex-start", bottom: "flex-end", center: "center" };
const vStackItems = { leading: "flex-start", trailing: "flex-end", center: "center" };
const gridPlace = { "flex-start": "start", "flex-end": "end", center: "center" };

function stack(el, node, r) {
  const horizontal = node.kind === "hstack";
  el.style.flexDirection = horizontal ? "row" : "column";
  el.style.gap = `${node.spacing}px`;
  el.style.alignItems = (horizontal ? hStackItems : vStackItems)[node.alignment] ?? "center";
  r.patchChildren(el, node, horizontal ? "horizontal" : "vertical");
}

function text(el, node) {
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
  el.style.textAlign = { leading: "left", center: "center", trailing: "right" }[node.textAlignment];
  el.style.webkitLineClamp = node.lineLimit ?? "none";
  el.classList.toggle("is-clamped", node.lineLimit !== null);
  // One line is cut short with an ellipsis at its end, as the phone does, rather than wrapped; so
  // is a short label squeezed by its row.
  el.classList.toggle("is-single-line", node.lineLimit === 1);
  el.classList.toggle("is-label", !canWrap(node) && node.lineLimit === null && node.insertionPoint === undefined);
}

// Draws a symbol given as a vector path (the keyboard's shift glyphs) in the text's colour, one
// em high.
const svgNamespace = "http://www.w3.org/2000/svg";
function drawPath(el, { d, filled }) {
  let svg = el.firstElementChild;
  if (svg?.tagName !== "svg") {
    svg = document.createElementNS(svgNamespace, "svg");
    svg.setAttribute("viewBox", "0 0 24 24");
    svg.classList.add("symbol-path");
    svg.appendChild(document.createElementNS(svgNamespace, "path"));
    el.replaceChildren(svg);
  }
  const path = svg.firstElementChild;
  path.setAttribute("d", d);
  path.classList.toggle("is-filled", filled);
}

function symbol(el, node) {
  el.setAttribute("aria-hidden", "true");
  el.dataset.symbol = node.name;
  el.classList.toggle("is-missing-symbol", !hasSymbol(node.name));
  const path = symbolPaths[node.name];
  el.classList.toggle("material-icons", !path);
  // The icon's ligature goes in through CSS (::before), so that it is no text of the page: not
  // read out, not taken for the label of the button around it.
  if (path) drawPath(el, path);
  else {
    el.replaceChildren();
    el.dataset.icon = iconFor(node.name);
  }
  const frame = node.modifiers.find((m) => m.type === "frame");
  const size = node.resizable && frame ? Math.min(frame.width ?? 24, frame.height ?? 24)
                                       : (node.font?.size ?? 17) * 1.2;
  el.style.fontSize = `${size}px`;
}

function scrollview(el, node, r) {
  el.classList.toggle("is-horizontal", node.axis === "horizontal");
  el.classList.toggle("hide-indicators", !node.showsIndicators);
  if (node.axis === "horizontal") makeSidewaysScrollable(el);
  else markScrolledDown(el);
  r.patchChildren(el, node, node.axis);
  if (node.keepsEndInSight) keepEndInSight(el);
  // Other items than before (the next level of a menu): the row starts at its beginning.
  if (node.axis === "horizontal") {
    const state = stateOf(el);
    const items = node.children.flatMap((c) => [c.id, ...c.children.map((g) => g.id)]).join(" ");
    if (state.items !== undefined && state.items !== items) el.scrollLeft = 0;
    state.items = items;
  }
}

// A conversation shows its newest message: whenever it or its content changes size (a message
// comes, the message field grows, the keyboard slides in), it scrolls to its end, unless the
// user scrolled away from the end. Resizes are seen after layout and before paint: no frame
// shows the end hidden.
function keepEndInSight(el) {
  const state = stateOf(el);
  if (!state.endKeeper) {
    state.isAtEnd = true;
    el.addEventListener("scroll", () => {
      state.isAtEnd = el.scrollTop + el.clientHeight >= el.scrollHeight - 2;
    });
    state.endKeeper = new ResizeObserver(() => {
      if (state.isAtEnd) el.scrollTop = el.scrollHeight - el.clientHeight;
    });
    state.endKeeper.observe(el);
  }
  if (el.firstElementChild && state.content !== el.firstElementChild) {
    if (state.content) state.endKeeper.unobserve(state.content);
    state.content = el.firstElementChild;
    state.endKeeper.observe(state.content);
  }
}

// A one-line field: its text cut with "…" when it does not fit (a placeholder wraps onto a second
// line first), and while it has focus a caret, before the placeholder (nothing is typed yet) or
// after the text, whose end then stays in view (the renderer scrolls it there). A field of
// several lines ("maxLines") wraps its text, keeps its line breaks and grows up to that many
// lines, then scrolls.
function textfield(el, node, r) {
  const empty = node.text === "";
  el.classList.toggle("is-placeholder", empty);
  el.classList.toggle("is-focused", node.isFocused);
  const lines = node.maxLines ?? 1;
  el.classList.toggle("is-multiline", lines > 1);
  if (lines > 1) el.style.setProperty("--field-lines", lines);
  else el.style.removeProperty("--field-lines");
  let shown = el.querySelector(":scope > .field-text");
  if (!shown) {
    shown = document.createElement("span");
    shown.className = "field-text";
    el.replaceChildren(shown);
  }
  shown.textContent = empty ? node.placeholder : node.text;
  let caret = el.querySelector(":scope > .caret");
  if (node.isFocused && !caret) {
    caret = document.createElement("span");
    caret.className = "caret";
    caret.setAttribute("aria-hidden", "true");
  } else if (!node.isFocused) {
    caret?.remove();
    caret = null;
    shown.scrollLeft = 0;  // shows its start again, cut with "…"
  }
  if (caret) {
    if (empty) el.insertBefore(caret, shown);
    else el.appendChild(caret);
  }
  el.setAttribute("role", "textbox");
  el.dataset.placeholder = node.placeholder;
  el.tabIndex = 0;
  el.onclick = () => r.focusField(node.field);
  // Enter gives a field the phone's keys; in the field that has them, it goes to the phone (Return).
  const giveKeys = activateOnKey(() => r.focusField(node.field), () => r.isTypingInField());
  el.onkeydown = (event) => { if (r.typedField() !== el) giveKeys(event); };
}

export const fillers = {
  hstack: stack,
  vstack: stack,
  zstack(el, node, r) {
    const [justify, align] = boxAlignment[node.alignment] ?? boxAlignment.center;
    el.style.justifyItems = gridPlace[justify];
    el.style.alignItems = gridPlace[align];
    r.patchChildren(el, node, null);
  },
  text,
  symbol,
  image(el, node) {
    el.src = `/images/${encodeURIComponent(node.name)}`;
    el.alt = node.name.replace(/^[a-z]+:/, "");
    el.style.objectFit = node.resizable === "fill" ? "cover" : "contain";
    // An image that fills its frame shows the part the frame aligns it to (a tall screenshot's top
    // in a frame aligned to the top), as the phone lays out the overflowing image before clipping.
    const frame = node.modifiers.find((m) => m.type === "frame");
    el.style.objectPosition = anchorOrigin[frame?.alignment] ?? "center";
  },
  spacer(el, node) {
    el.style.minWidth = el.style.minHeight = `${node.minLength}px`;
  },
  fill(el, node) {
    el.style.background = node.color;
  },
  shape(el, node) {
    el.style.background = node.color;
    el.style.borderRadius = radiusFor(node.shape);
    if (node.shape.shape === "circle") el.style.aspectRatio = "1";
  },
  divider() {},
  button(el, node, r) {
    r.patchChildren(el, node, null);
    r.tappable(el, node);
  },
  scrollview,
  // A wait: a spinner with the caption that says what is happening, when the view gives one.
  progressview(el, node) {
    if (!el.firstChild) {
      const spinner = document.createElement("div");
      spinner.className = "spinner";
      const caption = document.createElement("span");
      caption.className = "progress-caption";
      el.setAttribute("role", "status");
      el.append(spinner, caption);
    }
    const caption = el.lastChild;
    if (caption.textContent !== (node.caption ?? "")) caption.textContent = node.caption ?? "";
    caption.hidden = !node.caption;
  },
  textfield,
};
