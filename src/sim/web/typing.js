// The computer's keyboard types through the phone's keyboard, as a finger on its keys would. Its
// Shift key stays on the computer: the character typed (upper case or not) says what is meant, and
// the phone's keyboard shifts for it by itself. Backspace is sent as held and let go: the phone
// repeats a held delete itself, so the computer's own repeats are not sent.
// What no phone key types (é, ñ, emoji, an input method's or the emoji picker's text, a paste)
// goes as text events; a hidden text area takes the text that arrives without key events, and
// holds the keyboard focus whenever the phone has it.

import { holdKey, send } from "./connection.js";

const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });
const isPhoneKey = (key) => key === "Enter" || /^[\x20-\x7e]$/.test(key);
const isOneCharacter = (key) => {
  const all = graphemes.segment(key)[Symbol.iterator]();
  return !all.next().done && all.next().done;
};

// A text event is limited to 16 KiB; longer text goes in pieces, split between characters.
const kTextEventBytes = 16 * 1024 - 64;
const utf8 = new TextEncoder();

// `refused(message)` hears of text the phone would not take.
export function startTyping({ refused }) {
  const sendTextPiece = (text) => send("/api/text", { text }).catch((error) => refused(error.message));
  const sendText = (text) => {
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
  };

  const catcher = document.createElement("textarea");
  catcher.className = "typing-catcher";
  catcher.tabIndex = -1;
  catcher.setAttribute("aria-label", "Text typed on the phone");
  // Inside the page's main landmark, like everything a screen reader may reach; fixed in place
  // there, so that its focus never scrolls the page.
  document.getElementById("workspace").appendChild(catcher);
  const sendCaught = () => {
    const text = catcher.value;
    catcher.value = "";
    if (text) sendText(text);
  };
  catcher.addEventListener("input", (event) => { if (!event.isComposing) sendCaught(); });
  catcher.addEventListener("compositionend", sendCaught);

  let releaseDeleteHold = null;
  const releaseDelete = () => {
    releaseDeleteHold?.();
    releaseDeleteHold = null;
  };
  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement || event.metaKey || event.ctrlKey || event.altKey) return;
    if (event.isComposing) return;
    if (event.key === "Backspace") {
      event.preventDefault();
      releaseDeleteHold ??= holdKey({ key: "Backspace" });
    } else if (event.key === "Escape") {
      // Leaves what the phone offers a way out of (the keyboard's typed-details row); the page's
      // own dialogs that take Escape keep it.
      if (!event.defaultPrevented) send("/api/key", { key: "Escape" });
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

  // Gives the phone the computer's keyboard.
  const catchTyping = () => catcher.focus({ preventScroll: true });
  catchTyping();
  return catchTyping;
}
