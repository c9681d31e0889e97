// The console beside the phone: repeated lines fold into one with a count, a filter shows all
// lines, the keyboard's only or the errors, and after an answer a line of the panel's own says
// which back end answered.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// The console's lines as shown: their text, their fold count, whether they are the panel's own.
const shownLines = () => phone.page.evaluate(() =>
  [...document.querySelectorAll("#console li")].filter((li) => li.offsetParent !== null).map((li) => ({
    text: li.querySelector(".text").textContent, count: Number(li.dataset.count),
    isOwn: li.classList.contains("is-own"), isError: li.classList.contains("is-error"),
  })));

test("the console folds repeats, filters, and names the back end that answered", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hello there");
  await phone.waitForHostText((text) => text === "Hello there");
  await phone.waitForConsole("CURRENT TEXT: Hello there");
  const typed = (await shownLines()).filter((line) => line.text.startsWith("CURRENT TEXT: "));
  assert.equal(typed.length, 1, "the field's running text is one line");
  assert.equal(typed[0].text, "CURRENT TEXT: Hello there", "showing the newest text");
  assert.ok(typed[0].count >= 10, `with the count of its repeats (${typed[0].count})`);

  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Anna");
  await phone.waitForFieldText("Anna");
  await phone.tapAction("#send");
  const answered = await phone.waitForConsole("↳ answered through the offline responder");
  assert.match(answered, /model "lumeno-offline"/);
  assert.match(await phone.waitForHostText((text) => text.includes("Anna")), /Anna/);

  await phone.page.locator(".console-filter label", { hasText: "Keyboard" }).click();
  const keyboardOnly = await shownLines();
  assert.ok(keyboardOnly.length > 0 && keyboardOnly.every((line) => !line.isOwn), "no line of the panel's own");
  await phone.page.locator(".console-filter label", { hasText: "Errors" }).click();
  assert.ok((await shownLines()).every((line) => line.isError), "only errors");
  await phone.page.locator(".console-filter label", { hasText: "All" }).click();
  assert.ok((await shownLines()).some((line) => line.isOwn), "all lines again");
  await phone.screenshot("console-panel");
});
