// What the keyboard writes into the message field, in Chromium: Repeat replaces the answer, Undo
// takes a write back, and three suggestions are chips that swap the text. A recording server on
// loopback stands in for the model, so every answer is known.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";
import { RecordingUpstream } from "./recording_upstream.js";

let phone;
let upstream;
afterEach(async () => {
  await phone?.close();
  await upstream?.close();
  phone = undefined;
  upstream = undefined;
});

async function openWithUpstream(answers) {
  upstream = await RecordingUpstream.start(answers);
  phone = await Phone.open({
    env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-recorded-1234" },
  });
}

async function sendDetails(path, details) {
  for (const title of path) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type(details);
  await phone.waitForFieldText(details);
  await phone.tapAction("#send");
}

const poem = ["Openers", "Craft a poem", "Use her name in a poem"];

test("Repeat replaces the answer in the field with exactly the new one", async () => {
  await openWithUpstream(["First answer from upstream", "Second answer from upstream"]);
  await sendDetails(poem, "Emma");
  await phone.waitForHostText((text) => text === "First answer from upstream");
  await phone.waitForText("Repeat Request");
  await phone.tap("Repeat Request");
  await phone.waitForHostText((text) => text === "Second answer from upstream");
  await phone.waitForText("Repeat Request");
  assert.equal(await phone.waitForHostText(() => true), "Second answer from upstream");
  assert.equal(upstream.requests.length, 2);
  assert.equal(upstream.requests[0].headers.authorization, "Bearer sk-recorded-1234");
  await phone.screenshot("repeat-request");
});

test("Undo puts the field back as it was before the answer", async () => {
  await openWithUpstream(["Undo me please"]);
  await phone.page.keyboard.type("Hi there");
  await phone.waitForHostText((text) => text === "Hi there");
  await sendDetails(poem, "Emma");
  await phone.waitForHostText((text) => text === "Hi there Undo me please");
  await phone.tapAction("#undo");
  await phone.waitForHostText((text) => text === "Hi there");
  assert.equal(await phone.page.locator("#screen [data-action$='#undo']").count(), 0,
               "one Undo per write");
  await phone.screenshot("undo");
});

test("three suggestions are chips, and a chip swaps the text without a new request", async () => {
  await openWithUpstream([["Roses for Emma", "The moon asked about you", "Hello Emma"]]);
  await phone.tapAction("#home.settings");
  await phone.waitForText("SUGGESTIONS");
  await phone.tapAction("#suggestions.3");
  await phone.tapAction("#app.back");
  await sendDetails(poem, "Emma");
  await phone.waitForHostText((text) => text === "Roses for Emma");
  await phone.waitForText("Hello Emma");
  await phone.tapAction("#suggestion.2");
  await phone.waitForHostText((text) => text === "The moon asked about you");
  assert.equal(upstream.requests.length, 1, "a chip sends no request");
  assert.equal(upstream.bodies()[0].n, 3);
  assert.equal(upstream.requests[0].headers.authorization, "Bearer sk-recorded-1234");
  await phone.screenshot("suggestions");
});

// With no server set, the offline samples answer: Repeat after Repeat gives another sample each
// time until the samples run out, and a reply to her question is an answer, not the question
// pasted back.
test("offline, Repeat goes through the samples, and a reply answers her question", async () => {
  phone = await Phone.open();
  const question = "girl: Hey! I saw you like hiking too. Where did you go last?";
  await sendDetails(["Reply", "Random Answer"], question);
  const answers = [];
  for (let i = 0; i < 3; ++i) {
    if (i > 0) await phone.tap("Repeat Request");
    const shown = await phone.waitForHostText((text) => text !== "Message" && !answers.includes(text) && !text.startsWith("girl"));
    answers.push(shown);
  }
  assert.equal(new Set(answers).size, 3, answers.join(" | "));
  for (const answer of answers) {
    assert.ok(!answer.includes("Where did you go last"), `${answer}: her question is not pasted back`);
    assert.match(answer, /[.?!]$/);
  }
});
