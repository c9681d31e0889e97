// Typing on the computer's keyboard into the phone: what the phone's keyboard has no key for
// (accented letters, emoji, pasted text) reaches the message field as text.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// The message field's whole text as the phone's current frame holds it.
async function frameText(page) {
  return page.evaluate(async () => JSON.stringify(await (await fetch("/api/frame")).json()));
}

test("an accented letter and an emoji typed on the computer reach the message field", async () => {
  phone = await Phone.open();
  // Playwright types "é" and the emoji as an input method would: text with no key events.
  await phone.page.keyboard.type("Olé 😀 ñ");
  assert.equal(await phone.waitForHostText((text) => text.length >= 8), "Olé 😀 ñ");
  // The emoji is drawn with the served colour emoji font, not as a box.
  await phone.page.waitForFunction(() =>
    [...document.fonts].some((face) => face.family.replaceAll('"', "") === "Noto Color Emoji" && face.status === "loaded"));
  await phone.screenshot("typed-accents-and-emoji");
});

test("Escape leaves the typed-details row without sending, and the keys go to the message field again", async () => {
  phone = await Phone.open();
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem", "Enter details manually"]) {
    await phone.tap(title);
  }
  await phone.page.keyboard.type("Em");
  await phone.waitForFieldText("Em");
  await phone.page.keyboard.press("Escape");
  await phone.waitForText("Enter details manually");
  assert.equal(await phone.page.locator("#screen [data-action$='#send']").count(), 0);
  await phone.page.keyboard.type("!");
  // The chat's field was empty: it shows its placeholder until the "!" arrives.
  assert.equal(await phone.waitForHostText((text) => text.includes("!")), "!");
});

test("pasted text goes in whole, a long paste in pieces", async () => {
  phone = await Phone.open();
  const paste = (text) => phone.page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
  }, text);
  await paste("¡Hola, señor! Café ☕");
  assert.equal(await phone.waitForHostText((text) => text.includes("☕")), "¡Hola, señor! Café ☕");

  // About 40 KB, more than one text event carries; every character arrives, in order.
  const long = Array.from({ length: 3000 }, (_, i) => `ñandú ${i} 🙂`).join(" ");
  await paste(` ${long}`);
  await phone.waitForHostText((text) => text.includes("2999"));
  assert.ok((await frameText(phone.page)).includes(`¡Hola, señor! Café ☕ ${long}`));
});

test("holding the delete key on screen deletes for as long as it is held, and no further", async () => {
  phone = await Phone.open();
  const typed = "one two three four five six seven";
  await phone.page.keyboard.type(typed);
  await phone.waitForHostText((text) => text === typed);

  // Every "down" the page sends while the key is held, and when.
  const downs = [];
  phone.page.on("request", (request) => {
    if (request.url().endsWith("/api/key/down")) downs.push(Date.now());
  });
  const key = await phone.page.locator('#screen [data-action$="key.delete"]').last().boundingBox();
  await phone.page.mouse.move(key.x + key.width / 2, key.y + key.height / 2);
  await phone.page.mouse.down();
  // Thirteen characters take more than a second of holding: the page keeps confirming the hold.
  await phone.waitForHostText((text) => text.length <= typed.length - 13);
  const released = Date.now();
  await phone.page.mouse.up();
  // The phone lets go of a hold not confirmed within a second: the page confirms well within it.
  const gaps = downs.slice(1).map((at, i) => at - downs[i]).concat(released - downs.at(-1));
  assert.ok(downs.length >= 2 && Math.max(...gaps) < 700, `confirmations ${downs.length}, gaps ${gaps}`);

  // What is typed after the release stays, and so does what was left before it.
  await phone.page.keyboard.type("x");
  const left = await phone.waitForHostText((text) => text.endsWith("x"));
  assert.ok(typed.startsWith(left.slice(0, -1)) && left.length > 1, left);
  await phone.page.keyboard.type("yz");
  assert.equal(await phone.waitForHostText((text) => text.endsWith("z")), `${left}yz`);
  await phone.screenshot("delete-key-held");
});

test("one press of Backspace deletes one character, and large graphemes just past a piece's end go in whole", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hello");
  await phone.waitForHostText((text) => text === "Hello");
  await phone.page.keyboard.press("Backspace");
  await phone.waitForHostText((text) => text === "Hell");
  await phone.page.waitForTimeout(1500);
  assert.equal(await phone.waitForHostText(() => true), "Hell", "one press, one character");

  // Family emoji of 25 bytes each, a few more than one text event of 16 KiB carries.
  const family = "👨‍👩‍👧‍👦";
  const count = Math.ceil((16 * 1024) / new TextEncoder().encode(family).length) + 3;
  const long = family.repeat(count);
  await phone.page.evaluate((pasted) => {
    const data = new DataTransfer();
    data.setData("text/plain", pasted);
    document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
  }, long);
  await phone.page.waitForFunction((want) => document.querySelector("#screen [data-id$='#chat.field']")
    ?.textContent.length >= want, `Hell${long}`.length, { timeout: 60_000 });
  assert.ok((await frameText(phone.page)).includes(`Hell${long}`), "every grapheme, in order");
});

test("in dark mode the typed-details field's text reads on its white surface", async () => {
  phone = await Phone.open({ args: ["--dark"] });
  for (const title of ["Reply", "Add Humor", "Enter details manually"]) await phone.tap(title);
  await phone.page.keyboard.type("her: hi");
  await phone.page.keyboard.press("Enter");
  await phone.page.keyboard.type("me: yo");
  await phone.page.waitForFunction(() =>
    document.querySelector("#screen .view-textfield.is-focused .field-text")?.textContent.includes("me: yo"));
  const [ink, surface] = await phone.page.evaluate(() => {
    const text = document.querySelector("#screen .view-textfield.is-focused .field-text");
    let box = text;
    while (box && getComputedStyle(box).backgroundColor === "rgba(0, 0, 0, 0)") box = box.parentElement;
    return [getComputedStyle(text).color, box && getComputedStyle(box).backgroundColor];
  });
  // White text on the white field was invisible: what the user types must differ from its surface.
  assert.notEqual(ink, surface, `text ${ink} on ${surface}`);
  assert.equal(surface, "rgb(255, 255, 255)");
});
