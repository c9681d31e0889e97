// What stays in sight as the phone's screen changes under the user, at the common window sizes:
// the conversation's newest message while messages come and the message field grows, and on the
// containing app's back-end page with the phone's keyboard up, the focused field and the buttons
// below it.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

const kWindows = [[390, 844], [1280, 720], [1440, 900]];

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// Waits until every animation that ends (the keyboard's slide, fades) has ended.
async function settled() {
  await phone.page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
  await phone.page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// How much of the conversation's last bubble is hidden, in page pixels (0: all of it shows), and
// whether the conversation overflows at all.
const lastBubble = () => phone.page.evaluate(() => {
  const conversation = document.querySelector("#screen [data-id$='#chat.messages']");
  const texts = [...conversation.querySelectorAll(".view-text")];
  const last = texts.at(-1).getBoundingClientRect();
  const shown = conversation.getBoundingClientRect();
  return {
    text: texts.at(-1).textContent,
    hidden: Math.max(0, last.bottom - shown.bottom) + Math.max(0, shown.top - last.top),
    overflows: conversation.scrollHeight > conversation.clientHeight + 1,
  };
});

test("the conversation keeps its newest message in sight as it fills and the field grows", async () => {
  phone = await Phone.open();
  await phone.page.setViewportSize({ width: 390, height: 844 });
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  let overflowed = false;
  for (let n = 1; n <= 12 && !overflowed; ++n) {
    const message = `Message number ${n} of a conversation that goes on`;
    await phone.page.keyboard.type(message);
    await phone.waitForHostText((text) => text === message);
    await phone.tapAction("#chat.send");
    await phone.page.waitForFunction((sent) => [...document.querySelectorAll("#screen [data-id$='#chat.messages'] .view-text")]
      .some((text) => text.textContent === sent), message);
    await settled();
    const bubble = await lastBubble();
    assert.equal(bubble.text, message, "the last bubble is the message sent");
    assert.ok(bubble.hidden < 1, `after message ${n}, ${bubble.hidden}px of it is hidden`);
    overflowed = bubble.overflows;
  }
  assert.ok(overflowed, "the conversation overflowed");

  // The field grows line by line: the bubble above it stays in sight.
  const words = "a few more words to make the field grow ".repeat(5).trim();
  await phone.page.keyboard.type(words);
  await phone.waitForHostText((text) => text === words);
  await settled();
  assert.ok((await lastBubble()).hidden < 1, "the grown field hides none of the last bubble");

  // Scrolled up to read, the user stays where they are while typing.
  await phone.page.evaluate(() => { document.querySelector("#screen [data-id$='#chat.messages']").scrollTop = 0; });
  await phone.page.keyboard.type(" and more");
  await phone.waitForHostText((text) => text === `${words} and more`);
  await settled();
  assert.equal(await phone.page.evaluate(() => document.querySelector("#screen [data-id$='#chat.messages']").scrollTop), 0);
});

// Where the back-end page's focused field, its Save and Test rows and the phone's keyboard lie
// once the page is scrolled as far down as it goes, in page pixels.
const backEndPage = () => phone.page.evaluate(() => {
  const box = (selector) => document.querySelector(selector)?.getBoundingClientRect().toJSON();
  const scroller = document.querySelector("#screen [data-id$='#containingBackEnd'] .view-scrollview:not(.is-horizontal)");
  const before = scroller.getBoundingClientRect().toJSON();
  const focused = box("#screen .view-textfield.is-focused");
  scroller.scrollTop = scroller.scrollHeight;
  return {
    page: before, focused,
    save: box("#screen [data-action$='#backEnd.save']"),
    test: box("#screen [data-action$='#backEnd.test']"),
    keyboard: box("#screen [data-action$='#key.q']"),
    keyboardTop: Math.min(...[...document.querySelectorAll("#screen [data-action*='#key.']")]
      .map((key) => key.getBoundingClientRect().top)),
  };
});

test("with the phone's keyboard up, the back-end page shows the focused field and reaches Test", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tap("AI back end");
  await phone.waitForText("BACK END");
  await phone.tap("OpenAI-compatible server");
  for (const [width, height] of kWindows) {
    await phone.page.setViewportSize({ width, height });
    for (const dark of [false, true]) {
      if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
      await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
      const where = `${width}x${height} ${dark ? "dark" : "light"}`;
      // The last field, far down the page: it is brought into view above the keyboard.
      await phone.page.locator("#screen [data-id$='#backEnd.key']").click();
      await phone.page.locator("#screen [data-action$='#key.q']").waitFor();
      await phone.page.keyboard.type("x");
      await settled();
      const page = await backEndPage();
      assert.ok(page.focused, `${where}: a field has focus`);
      assert.ok(page.focused.top >= page.page.top - 0.5 && page.focused.bottom <= page.keyboardTop + 0.5,
                `${where}: the focused field at ${JSON.stringify(page.focused)} shows above the keyboard at ${page.keyboardTop}`);
      for (const name of ["save", "test"]) {
        assert.ok(page[name], `${where}: ${name} is drawn`);
        assert.ok(page[name].bottom <= page.keyboardTop + 0.5,
                  `${where}: scrolled down, ${name} at ${JSON.stringify(page[name])} is above the keyboard at ${page.keyboardTop}`);
      }
      if (width === 390) await phone.screenshot(`back-end-keyboard-${dark ? "dark" : "light"}`);
      await phone.page.keyboard.press("Backspace");
      await phone.page.keyboard.press("Enter");
      await phone.page.locator("#screen [data-action$='#key.q']").waitFor({ state: "detached" });
    }
  }
});
