// The page's line to the phone's server: frames, console lines and the status arrive as
// server-sent events; taps, keys, text, photos and settings go back as small JSON posts, one
// after another, so fast typing reaches the phone in the order it was typed.

let queue = Promise.resolve();

export function send(path, body, contentType) {
  const result = queue.then(() => post(path, body, contentType));
  queue = result.catch(() => {});
  return result;
}

async function post(path, body, contentType = "application/json") {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": contentType },
    body: contentType === "application/json" ? JSON.stringify(body) : body,
  });
  if (!response.ok) throw new Error((await response.json().catch(() => ({}))).error ?? response.statusText);
  return response;
}

// A key or a holdable view held down on the page: the phone hears "down" at once and again every
// kHoldConfirmMs while it stays down, then "up". The phone lets go by itself of a hold it stops
// hearing about, so a tab that freezes or loses its connection cannot delete a whole message.
// Gives back the release.
const kHoldConfirmMs = 250;
export function holdKey(body) {
  const hold = () => send("/api/key/down", body).catch(() => {});
  hold();
  const confirming = setInterval(hold, kHoldConfirmMs);
  return () => {
    clearInterval(confirming);
    send("/api/key/up", body).catch(() => {});
  };
}

// Opens the event stream. `handlers`: { frame, console, status } get each event's decoded data;
// connected(isLive) hears the stream open and fail (it reconnects by itself).
export function connect(handlers) {
  const events = new EventSource("/events");
  events.addEventListener("open", () => handlers.connected(true));
  events.addEventListener("error", () => handlers.connected(false));
  for (const type of ["frame", "console", "status"]) {
    events.addEventListener(type, (event) => handlers[type](JSON.parse(event.data)));
  }
  return events;
}
