// First-word latency of a streamed answer in the simulated phone, on loopback: from the moment an
// upstream model server sends the first word of its answer as a server-sent event until the page
// has drawn the frame that shows that word in the message field. The word goes through the
// embedded completion proxy, the keyboard's completion client, the menu's write into the field,
// the simulator's frame and the browser's drawing. Prints the median and the 95th percentile over
// 40 answers (target: median below 30 ms).
//
//   node bench/sim/stream_latency.mjs [path/to/lumeno]   (run from the repository; needs
//                                                         tests/browser's node packages)

import http from "node:http";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";

const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
if (process.argv[2]) process.env.LUMENO_BIN = path.resolve(process.argv[2]);
const { Phone } = await import(path.join(repository, "tests/browser/phone.js"));

const kAnswers = 40;
// Time between the answer's head and its first word: the request and everything it started on the
// phone are long done by then, as with a model that thinks before it writes.
const kThinking = 150;

// Milliseconds since 1970 with sub-millisecond precision, on the same clock as the page's.
const now = () => performance.timeOrigin + performance.now();

const event = (content) =>
  `data: ${JSON.stringify({ object: "chat.completion.chunk", choices: [{ index: 0, delta: { content } }] })}\n\n`;

// An upstream that streams "wordN and the rest" for its N-th request, noting when it sent "wordN".
const sentAt = [];
const upstream = http.createServer((request, response) => {
  request.resume();
  request.on("end", () => {
    const n = sentAt.length;
    sentAt.push(undefined);
    response.writeHead(200, { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" });
    response.write(`data: ${JSON.stringify({ choices: [{ index: 0, delta: { role: "assistant" } }] })}\n\n`);
    setTimeout(() => {
      sentAt[n] = now();
      response.write(event(`word${n}`));
      setTimeout(() => response.end(event(" and the rest") + "data: [DONE]\n\n"), 50);
    }, kThinking);
  });
});
await new Promise((resolve) => upstream.listen(0, "127.0.0.1", resolve));

const phone = await Phone.open({
  env: { LUMENO_UPSTREAM_URL: `http://127.0.0.1:${upstream.address().port}/v1` },
});
try {
  await phone.tapAction("#home.settings");
  await phone.waitForText("Show answers as they are written");
  await phone.tapAction("#settings.stream");
  await phone.tapAction("#app.back");
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");

  const drawnAt = [];
  for (let n = 0; n < kAnswers; n++) {
    // Watches the message field for "wordN" and notes when the frame showing it was painted.
    const drawn = phone.page.evaluate((word) => new Promise((resolve) => {
      const shows = () =>
        document.querySelector("#screen [data-id$='#chat.field']")?.textContent.includes(word);
      const observer = new MutationObserver(() => {
        if (!shows()) return;
        observer.disconnect();
        requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now()));
      });
      observer.observe(document.getElementById("screen"),
                       { subtree: true, childList: true, characterData: true });
    }), `word${n}`);
    await (n === 0 ? phone.tapAction("#send") : phone.tap("Repeat Request"));
    drawnAt.push(await drawn);
    await phone.waitForText("Repeat Request");
  }

  const latencies = drawnAt.map((drawn, n) => drawn - sentAt[n]).sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))];
  console.log(`first streamed word, upstream event to frame painted, over ${latencies.length} ` +
              `answers on loopback: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, ` +
              `max ${latencies.at(-1).toFixed(1)} ms (target median < 30 ms)`);
} finally {
  await phone.close();
  upstream.close();
}
