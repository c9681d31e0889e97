// The containing app's "AI back end" page, in Chromium: a server's URL, model and key typed on the
// phone's keyboard, "Test" answered through the keyboard's proxy, and then the keyboard's own
// requests going to that server with the key. A recording server on loopback stands in for the
// model. The key never comes back out: not in a frame or any other event the page receives, not on
// the page, not in what `lumeno serve --verbose` prints.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { afterEach, test } from "node:test";
import { promisify } from "node:util";
import { Phone, lumenoBinary, serverEnvironment } from "./phone.js";
import { RecordingUpstream } from "./recording_upstream.js";

const kKey = "sk-journey-secret-4242";

let phone;
let upstream;
afterEach(async () => {
  await phone?.close();
  await upstream?.close();
  phone = undefined;
  upstream = undefined;
});

test("a server chosen on the AI back end page answers Test and then the keyboard", async () => {
  upstream = await RecordingUpstream.start(["Hello from the recorded model", "Roses for Emma"]);
  phone = await Phone.open({ args: ["--verbose"] });
  await phone.recordEvents();
  const badge = phone.page.locator("#backend");
  await phone.page.waitForFunction(() => /offline/.test(document.getElementById("backend").textContent));

  await phone.tapAction("#home.settings");
  await phone.tap("AI back end");
  await phone.waitForText("BACK END");
  await phone.typeServerBackEnd({ url: upstream.url, model: "recorded-model", key: kKey });
  await phone.waitForFieldText("•".repeat(kKey.length));
  await phone.page.keyboard.press("Enter");
  await phone.page.locator("#screen [data-action$='#key.q']").waitFor({ state: "detached" });

  await phone.tap("Test");
  await phone.waitForText("Hello from the recorded model");
  // A key is saved; nothing of it shows, not even its end.
  await phone.waitForText("••••");
  assert.equal((await phone.page.content()).includes(`••••${kKey.slice(-4)}`), false);
  assert.equal(upstream.requests.length, 1);
  assert.equal(upstream.requests[0].headers.authorization, `Bearer ${kKey}`);
  assert.equal(upstream.bodies()[0].model, "recorded-model");
  // The badge beside the phone follows the saved back end, without a reload.
  await phone.page.waitForFunction(
    (host) => document.getElementById("backend").textContent.includes(host), new URL(upstream.url).host);
  assert.equal(await badge.evaluate((element) => element.classList.contains("is-offline")), false);
  await phone.screenshot("back-end");

  await phone.tapAction("#app.back");
  await phone.waitForText("OUTPUT LANGUAGE");
  await phone.tapAction("#app.back");
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");
  await phone.tapAction("#send");
  await phone.waitForHostText((text) => text === "Roses for Emma");
  assert.equal(upstream.requests.length, 2);
  assert.equal(upstream.requests[1].headers.authorization, `Bearer ${kKey}`);
  assert.equal(upstream.bodies()[1].model, "recorded-model");

  const events = await phone.recordedEvents();
  assert.match(events, /Hello from the recorded model/, "the recording saw the page's frames");
  assert.equal(events.includes(kKey), false, "no event the page receives holds the key");
  assert.equal((await phone.page.content()).includes(kKey), false, "the page never shows the key");
  assert.equal(phone.serverOutput().includes(kKey), false, "lumeno serve never prints the key");
});

// A server that quotes the key it was sent, in an error and in an answer: the page is shown it
// masked, in the field's frames and in the console lines ("CURRENT TEXT: ..."), and lumeno serve
// prints it masked too.
test("a key that the server echoes back is masked in every frame and console line", async () => {
  const echoed = (request) => request.headers.authorization;
  const refusal = (request) => ({
    status: 401,
    body: JSON.stringify({ error: { message: `Incorrect API key provided: ${echoed(request)}` } }),
  });
  const answer = (request) => ({
    status: 200,
    body: JSON.stringify({
      id: "chatcmpl-echo", object: "chat.completion", created: 1, model: "recorded",
      usage: { total_tokens: 1 },
      choices: [{ index: 0, message: { role: "assistant", content: `Sent with ${echoed(request)}` },
                  finish_reason: "stop" }],
    }),
  });
  let isRefusing = true;  // until the first request has failed, however often it was tried
  const reply = (request) => (isRefusing ? refusal(request) : answer(request));
  upstream = await RecordingUpstream.start(Array(20).fill(reply));
  phone = await Phone.open({
    args: ["--verbose"],
    env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: kKey },
  });
  await phone.recordEvents();
  const poem = ["Openers", "Craft a poem", "Use her name in a poem"];
  for (const title of poem) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");
  await phone.tapAction("#send");
  await phone.waitForText("Server error has occurred.");
  isRefusing = false;
  await phone.tap("Repeat Request");
  await phone.waitForHostText((text) => text.startsWith("Sent with Bearer"));
  await phone.waitForConsole("Sent with Bearer ••••");
  assert.equal(upstream.requests.at(-1).headers.authorization, `Bearer ${kKey}`);

  const events = await phone.recordedEvents();
  assert.match(events, /Sent with Bearer ••••/, "the recording saw the answer's frames");
  assert.equal(events.includes(kKey), false, "no event the page receives holds the key");
  assert.equal((await phone.page.content()).includes(kKey), false, "the page never shows the key");
  assert.equal(phone.serverOutput().includes(kKey), false, "lumeno serve never prints the key");
});

// `lumeno backend reset` run beside the phone: the Lumeno app's pages show the stored setting
// without being opened again, on the settings page and on the back-end page itself.
test("the app's pages follow a back end reset from the command line", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tap("AI back end");
  await phone.waitForText("BACK END");
  await phone.typeServerBackEnd({ url: "http://127.0.0.1:9/v1", key: kKey });
  await phone.waitForFieldText("•".repeat(kKey.length));
  await phone.page.keyboard.press("Enter");
  await phone.tap("Save");
  await phone.waitForText("Saved.");
  await phone.tapAction("#app.back");
  const summary = phone.page.locator("#screen [data-action$='#settings.backEnd']");
  await phone.page.waitForFunction(() =>
    document.querySelector("#screen [data-action$='#settings.backEnd']")?.textContent.includes("Server"));

  const reset = await promisify(execFile)(lumenoBinary, ["backend", "reset"], { env: serverEnvironment(phone.home) });
  assert.equal(reset.stderr, "");
  await phone.page.waitForFunction(() =>
    document.querySelector("#screen [data-action$='#settings.backEnd']")?.textContent.includes("Offline samples"));
  assert.equal((await summary.textContent()).includes("Server"), false);
  await phone.tap("AI back end");
  await phone.waitForText("Answers are sample texts, and nothing leaves the phone.");
});

// Back with a URL typed and not saved: the settings row says so, and the page opened again shows
// the URL with a note until Save or "Discard changes".
test("Back keeps what was typed on the AI back end page", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tap("AI back end");
  await phone.waitForText("BACK END");
  await phone.typeServerBackEnd({ url: "http://127.0.0.1:9/v1", key: "" });
  await phone.waitForFieldText("http://127.0.0.1:9/v1");
  await phone.tapAction("#app.back");
  await phone.page.locator("#screen [data-action$='#settings.backEnd']", { hasText: "Not saved" }).waitFor();
  await phone.tap("AI back end");
  await phone.waitForText("Your changes from before are not saved yet.");
  await phone.waitForFieldText("http://127.0.0.1:9/v1");
  await phone.tap("Discard changes");
  await phone.waitForText("Answers are sample texts, and nothing leaves the phone.");
  await phone.tapAction("#app.back");
  await phone.page.locator("#screen [data-action$='#settings.backEnd']", { hasText: "Offline samples" }).waitFor();
});
