// The page: draws the phone's frames as they arrive and wires the page's parts together (the
// connection to the server, the chrome around the phone, the computer's keyboard, the panel).

import { Renderer } from "./renderer.js";
import { connect, holdKey, send } from "./connection.js";
import * as chrome from "./chrome.js";
import * as panel from "./panel.js";
import { startTyping } from "./typing.js";

const screen = document.getElementById("screen");

chrome.startChrome();
const keyboardToPhone = startTyping({ refused: (message) => panel.addLine(`The phone refused typed text: ${message}`, { isOwn: true }) });
// Any press on the phone gives it the computer's keyboard back (from the panel's switch, say);
// the phone's views themselves keep no focus from a click.
document.getElementById("phone").addEventListener("pointerdown", keyboardToPhone, true);
panel.startPanel({ keyboardToPhone });

const renderer = new Renderer(screen, {
  tap: (action, textOffset) => send("/api/tap", textOffset === undefined ? { action } : { action, textOffset }),
  focusField: (field, isFocused) => send("/api/focus", { field, isFocused }),
  hold: (action) => holdKey({ action }),
});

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
  chrome.frameDrawn(frame);
  panel.frameDrawn(screen);
  panel.showAppearance(frame.appearance);
  document.body.dataset.frame = frame.frame;
}

connect({
  frame: (frame) => {
    if (pendingFrame && frame.animation) {
      drawPendingFrame();
      void screen.offsetWidth;  // lays the drawn frame out now: the transitions start from it
    }
    if (!pendingFrame) requestAnimationFrame(drawPendingFrame);
    pendingFrame = frame;
  },
  console: panel.showConsoleLine,
  status: panel.showStatus,
  connected: (isLive) => {
    panel.showConnected(isLive);
    chrome.showConnected(isLive);
  },
});
