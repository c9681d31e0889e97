// Tap-to-frame latency of the simulated phone in the browser, on loopback: from a click on a key of
// the typing keyboard until the browser has painted the frame that shows its letter in the message
// field. Prints the median and the 95th percentile over 200 taps (target: p95 below 50 ms).
//
//   node bench/sim/tap_latency.mjs [path/to/lumeno]      (run from the repository; needs
//                                                         tests/browser's node packages)

import path from "node:path";
import { fileURLToPath } from "node:url";

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
if (process.argv[2]) process.env.LUMENO_BIN = path.resolve(process.argv[2]);
// The browser tests' phone: its own server, data directory and Chromium profile.
const { Phone } = await import(path.join(repository, "tests/browser/phone.js"));

const kTaps = 200;
const phone = await Phone.open();
try {
  const { times: samples, nextFrames, renders } = await phone.page.evaluate(async (taps) => {
    const field = () => document.querySelector("#screen [data-id$='#chat.field']").innerText;
    const key = (id) => document.querySelector(`#screen [data-action$="#key.${id}"]`);
    // Resolves once the message field's drawn text differs from `before`.
    const changed = (before) =>
      new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (field() !== before) {
            observer.disconnect();
            resolve();
          }
        });
        observer.observe(document.getElementById("screen"), {
          subtree: true, childList: true, characterData: true,
        });
      });
    const times = [];
    const nextFrames = [];
    for (let i = 0; i < taps; i++) {
      // Type and delete in turn, so the text stays short.
      const target = i % 2 === 0 ? key("a") : key("delete");
      const before = field();
      const drawn = changed(before);
      const start = performance.now();
      target.click();
      await drawn;
      // The page changes the field inside an animation-frame callback, and the browser paints that
      // frame as soon as the callbacks are done; a task queued now runs once it has. (Waiting for
      // the next animation frame instead would count one more refresh interval after the paint.)
      await new Promise((resolve) => setTimeout(resolve, 0));
      times.push(performance.now() - start);
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      nextFrames.push(performance.now() - start);
    }
    const renders = performance.getEntriesByName("frame render").slice(-taps).map((e) => e.duration);
    return { times, nextFrames, renders };
  }, kTaps);

  const at = (q, list = samples) => list[Math.min(list.length - 1, Math.floor(q * list.length))];
  samples.sort((a, b) => a - b);
  nextFrames.sort((a, b) => a - b);
  renders.sort((a, b) => a - b);
  console.log(`tap to frame over ${samples.length} taps on loopback: ` +
              `median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, ` +
              `max ${samples[samples.length - 1].toFixed(1)} ms (target p95 < 50 ms)`);
  console.log(`  to the animation frame after that paint: ` +
              `median ${at(0.5, nextFrames).toFixed(1)} ms, p95 ${at(0.95, nextFrames).toFixed(1)} ms`);
  console.log(`  of which the page's own work per frame (parse and draw): ` +
              `median ${at(0.5, renders).toFixed(1)} ms, p95 ${at(0.95, renders).toFixed(1)} ms`);
  const server = await serverLatency(phone.url, kTaps);
  console.log(`  the server alone (tap posted to its frame on the event stream): ` +
              `median ${at(0.5, server).toFixed(1)} ms, p95 ${at(0.95, server).toFixed(1)} ms`);
} finally {
  await phone.close();
}

// The same taps without a browser: from posting a tap on a key to the first frame on the event
// stream that shows its effect in the message field.
async function serverLatency(url, taps) {
  const find = (node, accept) =>
    accept(node) ? node : node.children.reduce((found, child) => found ?? find(child, accept), null);
  const texts = (node) => (node.kind === "text" ? node.text : "") + node.children.map(texts).join("");
  const fieldText = (frame) => texts(find(frame.root, (node) => node.id.endsWith("#chat.field")));
  const keyAction = (frame, key) => find(frame.root, (node) => node.action?.endsWith(`#key.${key}`)).action;

  const frame = await (await fetch(`${url}/api/frame`)).json();
  const typeA = keyAction(frame, "a");
  const remove = keyAction(frame, "delete");
  const stream = (await fetch(`${url}/events`)).body.getReader();
  const decoder = new TextDecoder();
  let buffered = "";
  // Reads frames until one shows the message field other than `text` (none: the first frame), and
  // returns what it shows. The keyboard decides what a key writes (a capital at the start of a
  // sentence, say), so a change is waited for, not a given text.
  const frameChanging = async (text) => {
    for (;;) {
      const end = buffered.indexOf("\n\n");
      if (end < 0) {
        let timer;
        const late = new Promise((_, reject) => {
          timer = setTimeout(() => reject(new Error("no frame came within 10 s")), 10_000);
        });
        const { value, done } = await Promise.race([stream.read(), late]).finally(() => clearTimeout(timer));
        if (done) throw new Error("the server ended the event stream");
        buffered += decoder.decode(value, { stream: true });
        continue;
      }
      const message = buffered.slice(0, end);
      buffered = buffered.slice(end + 2);
      if (!message.startsWith("event: frame")) continue;
      const shown = fieldText(JSON.parse(message.slice(message.indexOf("data: ") + 6)));
      if (shown !== text) return shown;
    }
  };
  let shown = await frameChanging(undefined);  // the current frame, sent when the stream opens
  const times = [];
  for (let i = 0; i < taps; i++) {
    const start = performance.now();
    const post = fetch(`${url}/api/tap`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ action: i % 2 === 0 ? typeA : remove }),
    });
    shown = await frameChanging(shown);
    times.push(performance.now() - start);
    await post;
  }
  stream.cancel();
  return times.sort((a, b) => a - b);
}
