// How the phone's layout rules map onto flexbox: which views grow to fill the room offered, which
// keep their size, how each decoration (padding, frame, background, clip, scale, shadow,
// opacity, offset) wraps what it decorates, and how animations become transitions.

import { stateOf } from "./view_state.js";

// How content sits inside a box, as [justify-content, align-items] of a row.
export const boxAlignment = {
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
export const anchorOrigin = {
  center: "center", leading: "left center", trailing: "right center", top: "center top",
  bottom: "center bottom", topLeading: "left top", topTrailing: "right top",
  bottomLeading: "left bottom", bottomTrailing: "right bottom",
};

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

// The frame rule: a fixed width or height stops the view growing along that axis, an infinite
// maximum makes it grow, and a finite maximum height lets it hug its content up to that height
// (a field that grows, then scrolls) instead of taking room from its siblings.
export function framed(flex, m) {
  const out = { ...flex };
  if (m.type !== "frame") return out;
  if (m.width !== undefined) out.w = false;
  if (m.height !== undefined) out.h = false;
  if (isInfinite(m.maxWidth)) out.w = true;
  if (isInfinite(m.maxHeight)) out.h = true;
  if (isFiniteBound(m.maxHeight)) out.h = false;
  return out;
}

// Whether a bare view (before its frames) grows to fill the room its parent offers, along each
// axis.
export function contentFlexibility(node, parentAxis) {
  switch (node.kind) {
    case "spacer":
      return { w: parentAxis !== "vertical", h: parentAxis !== "horizontal" };
    case "fill":
    case "shape":
      return { w: true, h: true };
    case "image":
      return { w: node.resizable !== null, h: node.resizable !== null };
    case "textfield":
      return { w: true, h: false };
    case "scrollview":
      return {
        w: node.axis === "horizontal" || anyChild(node, "horizontal", "w"),
        h: node.axis === "vertical" || anyChild(node, "vertical", "h"),
      };
    case "hstack":
    case "vstack":
    case "zstack":
    case "button": {
      const axis = node.kind === "hstack" ? "horizontal" : node.kind === "vstack" ? "vertical" : null;
      return { w: anyChild(node, axis, "w"), h: anyChild(node, axis, "h") };
    }
    default:
      return { w: false, h: false };
  }
}

// The same, with the view's frames applied. Kept on the node for the frame it belongs to: a
// parent asks about its children again for each of its layers.
export function flexibility(node, parentAxis) {
  const memo = (node.__flexibility ??= {});
  return (memo[parentAxis] ??= node.modifiers.reduce(framed, contentFlexibility(node, parentAxis)));
}

function anyChild(node, axis, which) {
  return node.children.some((child) => flexibility(child, axis)[which]);
}

// Whether a frame (or a content that cannot wrap) fixes the size of what it wraps, along each axis.
// A width fixed only by a label that cannot wrap may still be squeezed when its row has no other
// room: the label is then cut short with an ellipsis, as the phone does.
export function fixedSize(modifiers, wraps) {
  const fixed = { w: !wraps, h: false, squeezable: !wraps };
  for (const m of modifiers) {
    if (m.type !== "frame") continue;
    if (m.width !== undefined) fixed.w = true;
    if (m.width !== undefined) fixed.squeezable = false;
    if (m.height !== undefined) fixed.h = true;
  }
  return fixed;
}

// Whether a view holds text long enough to wrap when room runs out; shorter labels keep their
// natural width, as a phone's layout serves the least flexible views first, unless a line limit
// of two or more says they may wrap. A text limited to one line is cut short with an ellipsis
// rather than wrapped, whatever its length.
const kWrappingTextLength = 20;
export function canWrap(node) {
  if (node.__canWrap !== undefined) return node.__canWrap;
  if (node.kind === "scrollview" || node.kind === "textfield") node.__canWrap = true;
  else if (node.kind === "text") node.__canWrap = node.text.length > kWrappingTextLength || node.lineLimit !== null;
  else node.__canWrap = node.children.some(canWrap);
  return node.__canWrap;
}

// Sizes an element as an item of a flex container running along `axis` ("horizontal" rows,
// "vertical" columns, null for a box that overlays its items). An item without a fixed size gives
// way when its row runs out of room, as a text wraps on a phone rather than overflowing.
// `keepsLabel`: the item holds labels that cannot wrap.
export function placeItem(el, flex, axis, fixed = { w: false, h: false }, keepsLabel = false) {
  const state = stateOf(el);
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
    const grow = state.kind === "spacer" ? "1" : "1000";
    const squeeze = axis === "horizontal" && fixed.squeezable ? "1" : "0";
    el.style.flex = along ? `${grow} 1 0` : isFixed ? `0 ${squeeze} auto` : "0 1 auto";
    el.style.alignSelf = across ? "stretch" : "";
  }
  // Items may shrink below their content, but never below the least size their own frame sets,
  // and a view that grows along a row keeps at least the width of its labels when they cannot
  // wrap ("Repeat Request" beside chips).
  const keepsWidth = keepsLabel && axis === "horizontal" && along;
  el.style.minWidth = state.minWidth ?? (keepsWidth ? "max-content" : "0");
  el.style.minHeight = state.minHeight ?? "0";
}

// Whether a view shows any text.
export function hasText(node) {
  node.__hasText ??= (node.kind === "text" && node.text.trim() !== "") || node.children.some(hasText);
  return node.__hasText;
}

export function radiusFor(shape) {
  if (shape.shape === "roundedRectangle") return `${shape.radius}px`;
  if (shape.shape === "capsule" || shape.shape === "circle") return "9999px";
  return "0";
}

// Styles the wrapper element of one decoration. `patchBackground(layer, view)` draws a view given
// as a background into its layer.
export function decorate(wrapper, m, patchBackground) {
  const style = wrapper.style;
  const state = stateOf(wrapper);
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
      state.minWidth = m.minWidth !== undefined ? px(m.minWidth) : undefined;
      state.minHeight = m.minHeight !== undefined ? px(m.minHeight) : undefined;
      style.maxWidth = m.maxWidth !== undefined ? px(m.maxWidth) : "";
      style.maxHeight = m.maxHeight !== undefined ? px(m.maxHeight) : "";
      break;
    }
    case "background":
      if (m.view) {
        let layer = state.backgroundLayer;
        if (!layer) {
          layer = document.createElement("div");
          layer.className = "background-layer";
          wrapper.insertBefore(layer, wrapper.firstChild);
          state.backgroundLayer = layer;
        }
        patchBackground(layer, m.view);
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
}
