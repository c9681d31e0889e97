// What the renderer remembers about the elements it made (their layers, the node they last drew,
// scroll and hold state), kept beside the elements rather than as properties on them.

const states = new WeakMap();

export function stateOf(el) {
  let state = states.get(el);
  if (!state) {
    state = {};
    states.set(el, state);
  }
  return state;
}
