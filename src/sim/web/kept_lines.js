// The panel's own console lines after an answer ("↳ answered by …", "↳ screenshot read by …") are
// written by the page, so the server cannot send them again to a tab that reloads. This browser
// keeps the newest of them for the server's run, each with the number of the server's line it
// follows. (A failure's cause is the server's own line: every tab gets it.)

const kStorageKey = "lumeno.console.own";
const kMaxKept = 100;

function read() {
  try {
    return JSON.parse(localStorage.getItem(kStorageKey));
  } catch {
    return null;  // storage refused, or a broken entry: nothing is kept
  }
}

// `entry`: { after, line, time }; `after` is 0 before the run's first line. A line kept already
// (by another tab of this browser: same place, same text) is kept once.
export function keepOwnLine(run, entry) {
  let kept = read();
  if (kept?.run !== run || !Array.isArray(kept.lines)) kept = { run, lines: [] };
  const at = kept.lines.findIndex((line) => line.after === entry.after && line.line === entry.line);
  if (at >= 0) return;
  kept.lines = [...kept.lines, entry].slice(-kMaxKept);
  try {
    localStorage.setItem(kStorageKey, JSON.stringify(kept));
  } catch {
    // Not kept: a reload shows the server's lines only.
  }
}

// The lines kept for `run`, oldest first.
export function keptOwnLines(run) {
  const kept = read();
  return kept?.run === run && Array.isArray(kept.lines) ? kept.lines : [];
}
