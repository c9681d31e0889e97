// Answers that appear as they are written, in Chromium, with the offline responder: the message
// field grows word by word, and Stop keeps what is there.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// A page that asks for nothing: the offline responder answers with one of the prompt's examples.
const randomJoke = ["Openers", "Whip Up a Witty Joke", "Random Joke"];
// What the empty message field shows.
const kPlaceholder = "Message";

async function turnStreamingOn() {
  await phone.tapAction("#home.settings");
  await phone.waitForText("Show answers as they are written");
  await phone.tapAction("#settings.stream");
  await phone.tapAction("#app.back");
}

async function askForARandomJoke() {
  for (const title of randomJoke) await phone.tap(title);
}

// Keeps every text the message field shows, in order, as the page draws it.
async function recordFieldTexts() {
  await phone.page.evaluate(() => {
    window.fieldTexts = [];
    const note = () => {
      const text = document.querySelector("#screen [data-id$='#chat.field']")?.textContent ?? "";
      if (window.fieldTexts.at(-1) !== text) window.fieldTexts.push(text);
    };
    new MutationObserver(note).observe(document.querySelector("#screen"),
                                       { subtree: true, childList: true, characterData: true });
  });
}

// A text without its quote marks: the keyboard strips those at the ends of words ("saying 'you
// too'" is written "saying you too"), so an answer and its example compare without them.
const unquoted = (text) => text.replace(/["']/g, "");

// The example texts that the `nth` prompt quotes, unquoted: the offline responder answers with one
// of them.
async function quotedExamples(nth = 0) {
  const prompt = await phone.waitForConsole("[chat] prompt = ", { nth });
  return [...prompt.matchAll(/^"(.+)",?$/gm)].map((match) => unquoted(match[1]));
}

test("the field shows the answer growing, and Stop keeps the part written", async () => {
  phone = await Phone.open();
  await turnStreamingOn();
  await recordFieldTexts();
  await askForARandomJoke();
  await phone.waitForText("Repeat Request");
  const whole = await phone.waitForHostText(() => true);
  const examples = await quotedExamples();
  assert.ok(examples.includes(unquoted(whole)), `"${whole}" is one of the prompt's examples`);
  const texts = (await phone.page.evaluate(() => window.fieldTexts)).filter((text) => text !== "" && text !== kPlaceholder);
  assert.ok(texts.length >= 3, `the field grew in steps: ${JSON.stringify(texts)}`);
  for (const text of texts) assert.ok(whole.startsWith(text), `"${text}" begins "${whole}"`);

  // Stop as soon as the first words show; an answer that was quicker than the click is repeated.
  let kept;
  let before = whole;
  for (let attempt = 1; attempt <= 5 && kept === undefined; ++attempt) {
    await phone.tap("Repeat Request");
    await phone.page.waitForFunction((placeholder) => {
      const text = document.querySelector("#screen [data-id$='#chat.field']")?.textContent ?? "";
      return text !== "" && text !== placeholder &&
             document.querySelector("#screen [data-action$='#stop']") !== null;
    }, kPlaceholder);
    await phone.tapAction("#stop").catch(() => {});
    await phone.waitForText("Repeat Request");
    const text = await phone.waitForHostText(() => true);
    const answered = await quotedExamples(attempt);
    if (answered.includes(unquoted(text))) {
      before = text;
      continue;
    }
    assert.ok(answered.some((example) => example.startsWith(unquoted(text))),
              `"${text}" is the beginning of one of the examples`);
    kept = text;
  }
  assert.ok(kept, "Stop came before the end of the answer at least once");
  await phone.page.waitForTimeout(500);
  assert.equal(await phone.waitForHostText(() => true), kept, "nothing is written after Stop");
  await phone.screenshot("streaming-stopped");
  await phone.tapAction("#undo");
  await phone.waitForHostText((text) => text === before);
});
