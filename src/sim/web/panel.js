// The panel beside the phone: the console with its times (repeats folded, a filter, and a line of
// our own after each answer saying which back end and model actually answered, after each
// screenshot which service read it, and for a failed request its cause, with the request's lines
// folded under it), the back end's badge, the light/dark switch and the photo drop zone. Its controls
// hand the computer's keyboard back to the phone once clicked, and keep it when worked by keys.

import { send } from "./connection.js";
import { keepOwnLine, keptOwnLines } from "./kept_lines.js";

const consoleList = document.getElementById("console");
const badge = document.getElementById("backend");
const backendNote = document.getElementById("backend-note");
const backendProblem = document.getElementById("backend-problem");
const darkSwitch = document.getElementById("dark");
const photoInput = document.getElementById("photo");
const uploadStatus = document.getElementById("upload-status");
const dropZone = document.getElementById("drop-zone");
const jumpButton = document.getElementById("jump");
const connection = document.getElementById("connection");
const filters = document.querySelectorAll("input[name='console-filter']");

const kMaxLines = 500;
// A line that repeats one of the last few (the keyboard's notices come in pairs and threes) is
// folded into it: the newest text, a count, the newest time.
const kFoldWindow = 3;
const timeFormat = new Intl.DateTimeFormat(undefined, { hour: "2-digit", minute: "2-digit", second: "2-digit", hour12: false });

let giveKeyboardBack = () => {};
// Whether the panel's control now used was last pressed with a pointer: a click on a control hands
// the computer's keyboard back to the phone, while one worked from the keyboard (arrow keys in
// the filter, Space on the switch, Enter on a button) keeps the focus where the user is.
let isPointerUse = false;
const giveKeyboardBackAfterPointer = () => {
  if (isPointerUse) giveKeyboardBack();
};
let isFollowing = true;
let status = { place: "", reader: "", answer: { model: "", count: 0 }, failure: { count: 0 } };
let hasStatus = false;  // the server's status has come since the page opened
const isAtBottom = () => consoleList.scrollHeight - consoleList.scrollTop - consoleList.clientHeight < 24;
// Where the panel itself last scrolled the console: a scroll event there is not the reader's, even
// when the lines above have grown since (the text face arriving, a long line laid out), so the
// console keeps following the newest line.
let scrolledTo = null;
function scrollToNewest() {
  consoleList.scrollTop = consoleList.scrollHeight;
  scrolledTo = consoleList.scrollTop;
}
// Lines that grow after they were scrolled to (fonts, a resized window) are followed again.
function keepFollowing() {
  if (isFollowing) scrollToNewest();
}

// The field's running text: each such line replaces the one just before it (no count: the texts
// differ), so that typing shows the field's text as it is now rather than a line per key.
const kRunningText = "CURRENT TEXT: ";
const isError = (line) => /\[error\]|\berror\b|\bfailed\b/i.test(line);
// A line longer than this (a whole prompt) shows its start, and the rest on a click.
const kLongLine = 240;

// `at`: when the line was written (ms since the epoch); now when not known.
function stamp(item, at = Date.now()) {
  const now = new Date(at);
  const time = item.querySelector("time") ?? document.createElement("time");
  time.dateTime = now.toISOString();
  time.textContent = timeFormat.format(now);
  return time;
}

// Adds a line; `isOwn` for the panel's own lines, which are not the keyboard's; `isProblem` for
// one of those that belongs under the Errors filter; `repeats`: how many times the server saw it
// (it keeps a repeated line once for tabs that open later).
// Only identical lines fold, moved to the end with their count; the field's running text replaces
// its line among the last few.
export function addLine(line, { isOwn = false, isProblem = false, at, repeats = 1 } = {}) {
  const recent = [...consoleList.children].slice(-kFoldWindow);
  // A line folded under a failure's cause stays with that failure: a later one like it is new.
  let item = recent.find((candidate) => candidate.dataset.key === line && !candidate.classList.contains("is-folded"));
  if (!item && line.startsWith(kRunningText)) {
    recent.find((candidate) => candidate.dataset.key.startsWith(kRunningText))?.remove();
  }
  if (item) {
    const count = Math.max(Number(item.dataset.count) + 1, repeats);
    item.dataset.count = count;
    item.querySelector(".count").textContent = `×${count}`;
    stamp(item, at);
    consoleList.appendChild(item);
  } else {
    item = document.createElement("li");
    item.dataset.key = line;
    const text = document.createElement(line.length > kLongLine ? "details" : "span");
    text.className = "text";
    if (line.length > kLongLine) {
      const summary = document.createElement("summary");
      // The console is one stop for Tab, not one per long line: Enter on it opens them (see
      // startPanel); a click on one still does.
      summary.tabIndex = -1;
      summary.textContent = `${line.slice(0, kLongLine - 40)}… (${line.length} characters)`;
      const whole = document.createElement("span");
      whole.textContent = line;
      text.append(summary, whole);
    } else {
      text.textContent = line;
    }
    const count = document.createElement("span");
    count.className = "count";
    item.dataset.count = repeats;
    if (repeats > 1) count.textContent = `×${repeats}`;
    item.append(stamp(item, at), text, count);
    item.classList.toggle("is-error", isProblem || isError(line));
    item.classList.toggle("is-own", isOwn);
    consoleList.appendChild(item);
    while (consoleList.children.length > kMaxLines) consoleList.firstElementChild.remove();
  }
  if (isFollowing) scrollToNewest();
  else jumpButton.hidden = false;
  return item;
}

// Our own lines after the keyboard's: who answered a request once its wait is over, and which
// service read a screenshot. The request's own line names the model asked for; the answer names
// the one that wrote it (the server tells its count and model before the frame that shows it).
let answersBeforeRequest = null;
function noteKeyboardLine(line) {
  // The retries of a request log their own lines: the first one counts. The lines the server
  // kept from before this page opened come before its first status: their answers were told then.
  if (line.startsWith("[model-gpt] current = ") && answersBeforeRequest === null && hasStatus) {
    answersBeforeRequest = status.answer.count;
  }
  if (line.startsWith("[ocr] RESULT:") && status.reader) {
    addOwnLine(`↳ screenshot read by the ${status.reader}`);
  }
}

// A line of the panel's own, kept for a reload.
function addOwnLine(line) {
  const item = addLine(line, { isOwn: true });
  let before = item.previousElementSibling;
  while (before && before.dataset.number === undefined) before = before.previousElementSibling;
  item.kept = { after: Number(before?.dataset.number ?? 0), line, time: Date.now() };
  if (lastLine.run !== null) keepOwnLine(lastLine.run, item.kept);
  return item;
}

// A failed request reads as one event: its cause, a line of the panel's own that the server keeps
// with the keyboard's (so a tab opened or reloaded later shows it too), comes first and marked,
// and the request's lines (its prompt, each retry's decoding errors) fold under it behind a
// button that shows them. The fold stays open for errors that come after the cause, until a line
// of something else.
let openFold = null;  // the cause whose fold takes late errors

function makeCause(item) {
  item.classList.add("is-cause");
  item.folded = [];
  const button = document.createElement("button");
  button.type = "button";
  button.className = "fold";
  // One Tab stop for the console, as for its long lines: Enter on it opens the folds in view.
  button.tabIndex = -1;
  button.setAttribute("aria-expanded", "false");
  button.addEventListener("click", () => {
    setFoldOpen(item, !isFoldOpen(item));
    giveKeyboardBackAfterPointer();
  });
  item.querySelector(".count").before(button);
}

const isFoldOpen = (cause) => cause.querySelector(".fold").getAttribute("aria-expanded") === "true";
function setFoldOpen(cause, isOpen) {
  cause.querySelector(".fold").setAttribute("aria-expanded", String(isOpen));
  for (const line of cause.folded) line.classList.toggle("is-unfolded", isOpen);
  showFoldCount(cause);
}

function showFoldCount(cause) {
  const button = cause.querySelector(".fold");
  const count = cause.folded.filter((line) => line.isConnected).length;
  button.hidden = count === 0;
  const lines = `${count} line${count === 1 ? "" : "s"} of the request`;
  button.textContent = button.getAttribute("aria-expanded") === "true" ? `Hide the ${lines}` : `Show the ${lines}`;
}

function foldUnder(cause, item) {
  item.classList.add("is-folded");
  item.classList.toggle("is-unfolded", isFoldOpen(cause));
  cause.folded.push(item);
  showFoldCount(cause);
}

// The failure's cause, put before the first of its request's lines (`fold`: the server's numbers
// of the first and last; none when no request's lines were seen), with those lines folded under it.
function showCause(cause, fold) {
  if (!cause.classList.contains("is-cause")) makeCause(cause);
  const numbered = (item) => item !== cause && item.dataset.number !== undefined;
  const inFold = (item) => numbered(item) && Number(item.dataset.number) >= fold.from &&
    Number(item.dataset.number) <= fold.to;
  if (fold) {
    const lines = [...consoleList.children];
    lines.find((item) => numbered(item) && Number(item.dataset.number) >= fold.from)?.before(cause);
    for (const item of lines) {
      if (!inFold(item) || item.classList.contains("is-own") || item.dataset.key.startsWith(kRunningText)) continue;
      foldUnder(cause, item);
    }
  }
  showFoldCount(cause);
  openFold = cause;
}

// A late error of the failure just told belongs to its fold.
function foldIfItBelongs(item, line) {
  if (openFold?.isConnected && isError(line) && !line.startsWith("[model-gpt] current = ")) {
    foldUnder(openFold, item);
  } else {
    openFold = null;
  }
}

// The kept own lines not shown yet, put back among the server's lines as these arrive.
let keptLines = [];
function showKeptLines(beforeNumber) {
  while (keptLines.length > 0 && keptLines[0].after < beforeNumber) {
    const kept = keptLines.shift();
    addLine(kept.line, { isOwn: true, at: kept.time });
  }
}

// After each frame: a request whose wait has ended (no progress shown, no Stop while the answer
// streams in) has its answer, or failed without one.
export function frameDrawn(screen) {
  if (answersBeforeRequest === null || screen.querySelector(".view-progressview, [data-action$='#stop']")) return;
  const hasAnswer = status.answer.count > answersBeforeRequest;
  answersBeforeRequest = null;
  if (!hasAnswer || !status.place) return;
  addOwnLine(status.answer.model ? `↳ answered by model "${status.answer.model}" through the ${status.place}`
                                 : `↳ answered through the ${status.place}; the answer names no model`);
}

// The server sends a tab that opens (or reloads, or reconnects) its newest lines first; each
// names its run and its number in it, so that none shows twice.
let lastLine = { run: null, number: 0 };
// `isCause`: the line names why a request failed, `fold` the numbers of that request's lines.
export function showConsoleLine({ line, run, number, time, repeats, isCause = false, fold }) {
  if (run !== undefined) {
    if (run === lastLine.run && number <= lastLine.number) return;
    if (run !== lastLine.run) keptLines = keptOwnLines(run).filter((kept) => Number.isFinite(kept.after));
    lastLine = { run, number };
    showKeptLines(number);
  }
  const item = addLine(line, { at: time, repeats, isOwn: isCause, isProblem: isCause });
  if (run !== undefined) item.dataset.number = number;
  if (isCause) return showCause(item, fold);
  if (!item.classList.contains("is-folded")) foldIfItBelongs(item, line);
  noteKeyboardLine(line);
}

// The badge names an upstream by its host and port, so that the model after it shows in the
// panel's width; the title keeps the whole URL.
const shortBackEnd = (backend) => (backend ?? "").replace(/\bhttps?:\/\/([^/\s,]+)[^\s,]*/g, "$1");

export function showStatus(newStatus) {
  status = newStatus;
  // The server sends the status after the lines it kept: the own lines after them come now.
  showKeptLines(Infinity);
  const failure = status.failure ?? { count: 0, isFailing: false };
  const isFailing = failure.isFailing && failure.count > 0;
  badge.textContent = shortBackEnd(status.backend);
  badge.title = `Completion back end: ${status.backend}${isFailing ? " (the last request failed)" : ""}`;
  badge.classList.toggle("is-offline", status.isOffline);
  badge.classList.toggle("is-warning", isFailing);
  backendNote.hidden = !status.isOffline || isFailing;
  backendProblem.hidden = !isFailing;
  if (isFailing) backendProblem.textContent = `${failure.cause}.`;
  hasStatus = true;
}

export function showConnected(isLive) {
  connection.textContent = isLive ? "live" : "reconnecting…";
  connection.classList.toggle("is-live", isLive);
  // A server started again has forgotten this window's appearance: the first frame after the
  // stream opens tells it again, as the first frame of the visit did.
  if (isLive) isFirstAppearance = true;
}

// The phone follows the light or dark setting of the computer whose window is in use, until the
// user chooses with the switch: a window that opens or comes to the front asks for its own
// computer's setting ("automatic"), so one window's setting is not kept for another. The choice is
// shared: the server keeps it against automatic requests (as it does a phone started with
// `lumeno serve --dark`), and this browser keeps it for the next visit.
const kAppearanceChoice = "lumeno.appearance";
const systemDark = window.matchMedia("(prefers-color-scheme: dark)");
const storedChoice = () => {
  try {
    return localStorage.getItem(kAppearanceChoice);
  } catch {
    return null;  // storage refused (a locked-down profile): follow the system
  }
};
let isFirstAppearance = true;

function followSystem() {
  if (isFirstAppearance || storedChoice() !== null) return;
  if (systemDark.matches === darkSwitch.checked) return;
  send("/api/appearance", { dark: systemDark.matches, automatic: true }).catch(() => {});
}

export function showAppearance(appearance) {
  darkSwitch.checked = appearance === "dark";
  document.body.dataset.appearance = appearance;
  if (!isFirstAppearance) return;
  isFirstAppearance = false;
  const choice = storedChoice();
  if (choice !== null) {
    send("/api/appearance", { dark: choice === "dark" }).catch(() => {});
  } else {
    followSystem();
  }
}

// Adds the files one after another; the status line names each as it goes, then all that were
// added and each that was refused with its reason.
async function addPhotos(files) {
  const list = [...files];
  if (list.length === 0) return;
  uploadStatus.classList.remove("is-error");
  const added = [];
  const refused = [];
  for (const [index, file] of list.entries()) {
    uploadStatus.textContent = list.length === 1 ? `adding ${file.name}…` : `adding ${file.name} (${index + 1} of ${list.length})…`;
    try {
      await send(`/api/photos?name=${encodeURIComponent(file.name)}`, file, file.type || "application/octet-stream");
      added.push(file.name);
    } catch (error) {
      refused.push(`${file.name}: ${error.message}`);
    }
  }
  const parts = [];
  if (added.length === 1) parts.push(`added ${added[0]}`);
  if (added.length > 1) parts.push(`added ${added.length} photos: ${added.join(", ")}`);
  if (refused.length > 0) parts.push(`refused ${refused.join("; ")}`);
  uploadStatus.classList.toggle("is-error", refused.length > 0);
  uploadStatus.textContent = parts.join(". ");
}

// `keyboardToPhone` gives the computer's keyboard back to the phone.
// The console has the focus (the arrow keys scroll it): Enter shows the long lines and the
// failures' folded lines in view whole, or folds them again when all are open. The key goes no
// further, to the phone.
function toggleLongLinesInView(event) {
  if (event.key !== "Enter" || event.target !== consoleList) return;
  event.preventDefault();
  event.stopPropagation();
  const view = consoleList.getBoundingClientRect();
  const isInView = (element) => {
    const box = element.getBoundingClientRect();
    return box.height > 0 && box.bottom > view.top && box.top < view.bottom;
  };
  const inView = [...consoleList.querySelectorAll("details.text")].filter(isInView);
  const causes = [...consoleList.querySelectorAll("li.is-cause")].filter(
    (cause) => isInView(cause) && cause.folded.length > 0);
  const isOpening = inView.some((line) => !line.open) || causes.some((cause) => !isFoldOpen(cause));
  for (const line of inView) line.open = isOpening;
  for (const cause of causes) setFoldOpen(cause, isOpening);
}

export function startPanel({ keyboardToPhone }) {
  giveKeyboardBack = keyboardToPhone;
  // Scrolled up, the console stays where the reader is and offers a way back to the newest line.
  consoleList.addEventListener("scroll", () => {
    if (consoleList.scrollTop === scrolledTo) return;
    scrolledTo = null;
    isFollowing = isAtBottom();
    if (isFollowing) jumpButton.hidden = true;
  });
  consoleList.addEventListener("keydown", toggleLongLinesInView);
  document.fonts?.addEventListener("loadingdone", keepFollowing);
  document.fonts?.ready.then(keepFollowing);
  window.addEventListener("resize", keepFollowing);
  new ResizeObserver(keepFollowing).observe(consoleList);
  jumpButton.addEventListener("click", () => {
    isFollowing = true;
    jumpButton.hidden = true;
    scrollToNewest();
    // The button goes away: from the keyboard, the focus goes on to the console it scrolled.
    if (isPointerUse) giveKeyboardBack();
    else consoleList.focus({ preventScroll: true });
  });
  for (const filter of filters) {
    filter.addEventListener("change", () => {
      consoleList.dataset.show = filter.value;
      isFollowing = true;
      jumpButton.hidden = true;
      scrollToNewest();
      giveKeyboardBackAfterPointer();
    });
  }
  darkSwitch.addEventListener("change", () => {
    send("/api/appearance", { dark: darkSwitch.checked });
    try {
      localStorage.setItem(kAppearanceChoice, darkSwitch.checked ? "dark" : "light");
    } catch {
      // Not kept: the choice holds for this visit only.
    }
    giveKeyboardBackAfterPointer();
  });
  systemDark.addEventListener("change", followSystem);
  window.addEventListener("focus", followSystem);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") followSystem();
  });
  photoInput.addEventListener("change", async () => {
    giveKeyboardBackAfterPointer();
    await addPhotos(photoInput.files);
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
    await addPhotos(event.dataTransfer.files);
  });
  // The home indicator: the phone's way home from any app.
  const homeButton = document.getElementById("home");
  homeButton.addEventListener("click", () => send("/api/tap", { action: "home" }));
  // Keys pressed in the panel or on the home indicator work them, instead of typing on the phone.
  for (const control of [document.querySelector(".side-panel"), homeButton]) {
    control.addEventListener("keydown", (event) => {
      isPointerUse = false;
      event.stopPropagation();
    });
    control.addEventListener("pointerdown", () => { isPointerUse = true; }, true);
  }
}
