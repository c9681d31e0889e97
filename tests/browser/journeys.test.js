// The keyboard's journeys in Chromium, each on a phone of its own, done with clicks on what the
// page draws and keystrokes on the computer's keyboard. Each leaves a screenshot.

import assert from "node:assert/strict";
import fs from "node:fs";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// Walks into a leaf page that takes typed details and sends `details` through the keyboard.
async function sendDetails(path, details) {
  for (const title of path) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type(details);
  await phone.waitForFieldText(details);
  await phone.tapAction("#send");
}

test("a typed opener is written into the message field", async () => {
  phone = await Phone.open();
  await sendDetails(["Openers", "Craft a poem", "Use her name in a poem"], "Emma");
  const prompt = await phone.waitForConsole("[chat] prompt = ");
  assert.match(prompt, /Emma/);
  await phone.waitForHostText((text) => text.length > 0);
  await phone.waitForText("Repeat Request");
  await phone.screenshot("typed-opener");
});

test("an opener from a bio screenshot picked in the photo library", async () => {
  phone = await Phone.open();
  for (const title of ["Openers", "Craft a poem"]) await phone.tap(title);
  // The first of the two pages of that title takes the screenshot.
  await phone.tap("Bio-based poem opener", { nth: 0 });
  await phone.tap("Upload bio screenshot");
  await phone.waitForText("Photos");
  await phone.tapAction("#photo.bio-light.png");
  const result = await phone.waitForConsole("[onChange] result:");
  assert.ok(result.length > "[onChange] result:".length + 10, `the bio was read: ${result}`);
  await phone.waitForConsole("↳ screenshot read by the embedded read service (Tesseract)");
  await phone.waitForHostText((text) => text.length > 0);
  await phone.screenshot("bio-screenshot");
});

test("a reply to a chat screenshot added from disk", async () => {
  phone = await Phone.open();
  // The upload goes into the phone's photo library through the panel beside the phone.
  await phone.page.setInputFiles("#photo", `${Phone.fixtures}/screenshots/chat-light-blue.png`);
  await phone.page.locator("#upload-status", { hasText: "added chat-light-blue.png" }).waitFor();
  for (const title of ["Reply", "Add Humor"]) await phone.tap(title);
  await phone.tap("Upload screenshot");
  await phone.tapAction("#photo.chat-light-blue.png");
  const transcript = await phone.waitForConsole("[onChange] result:");
  assert.match(transcript, /(girl|guy): /);
  await phone.waitForHostText((text) => text.length > 0);
  await phone.screenshot("chat-screenshot");
});

test("several photos chosen at once are named, and are still there after a restart", async () => {
  phone = await Phone.open();
  const png = fs.readFileSync(`${Phone.fixtures}/screenshots/chat-light-blue.png`);
  await phone.page.setInputFiles("#photo", [
    { name: "first chat.png", mimeType: "image/png", buffer: png },
    { name: "notes.png", mimeType: "image/png", buffer: Buffer.from("just text") },
    { name: "second-chat.png", mimeType: "image/png", buffer: png },
  ]);
  const status = phone.page.locator("#upload-status");
  await status.filter({ hasText: /^added / }).waitFor();
  assert.equal(await status.textContent(),
               "added 2 photos: first chat.png, second-chat.png. " +
               "refused notes.png: Only PNG and JPEG images can be added to the photo library.");
  assert.equal(await status.evaluate((el) => el.classList.contains("is-error")), true);

  await phone.stopServer();
  await phone.page.locator("#connection-lost").waitFor({ state: "visible" });
  await phone.startServerAgain();
  await phone.page.locator("#connection-lost").waitFor({ state: "hidden" });
  for (const title of ["Reply", "Add Humor"]) await phone.tap(title);
  await phone.tap("Upload screenshot");
  await phone.waitForText("Photos");
  for (const name of ["first chat.png", "second-chat.png"]) {
    await phone.page.locator(`#screen [data-action$="#photo.${name}"]`).first().waitFor();
  }
  assert.equal(await phone.page.locator('#screen [data-action$="#photo.notes.png"]').count(), 0);
});

test("a reply to a chat read from three screenshots picked in order", async () => {
  phone = await Phone.open();
  for (const title of ["Reply", "Add Humor"]) await phone.tap(title);
  await phone.tap("Upload screenshot");
  await phone.waitForText("Photos");
  await phone.tapAction("#picker.select");
  const picked = ["chat-green-dark.png", "chat-light-blue.png", "chat-dark-blue.png"];
  for (const name of picked) await phone.tapAction(`#photo.${name}`);
  // Each wears its number in the order picked.
  for (const [index, name] of picked.entries()) {
    const badge = phone.page.locator(`#screen [data-action$="#photo.${name}"]`).last();
    await badge.getByText(String(index + 1), { exact: true }).waitFor();
  }
  await phone.tapAction("#picker.done");
  await phone.waitForText("Reading 2 of 3…");
  await phone.waitForConsole("[ocr] Joined 3 screenshots: ");
  const transcript = await phone.waitForConsole("[onChange] result:");
  // The screenshots' lines come in the order picked.
  let previous = -1;
  for (const name of picked) {
    const truth = JSON.parse(
      fs.readFileSync(`${Phone.fixtures}/screenshots/${name.replace(".png", ".json")}`, "utf8"),
    );
    const message = truth.lines.find((line) => transcript.includes(line));
    assert.ok(message, `a line of ${name} is in the transcript: ${transcript}`);
    assert.ok(transcript.indexOf(message) > previous, `${name} comes after the one before`);
    previous = transcript.indexOf(message);
  }
  await phone.waitForHostText((text) => text.length > 0);
  await phone.screenshot("three-chat-screenshots");
});

test("the photo picker shows each chat screenshot nearly whole, from its top", async () => {
  phone = await Phone.open();
  await phone.page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Reply", "Add Humor"]) await phone.tap(title);
  await phone.tap("Upload screenshot");
  await phone.waitForText("Photos");
  const thumbnails = phone.page.locator("#screen [data-action*='#photo.chat-'] img");
  await thumbnails.first().waitFor();
  await phone.page.waitForFunction(() =>
    [...document.querySelectorAll("#screen [data-action*='#photo.chat-'] img")].every((img) => img.complete && img.naturalWidth > 0));
  const shown = await thumbnails.evaluateAll((images) => images.map((img) => {
    const box = img.getBoundingClientRect();
    // The image covers its cell: the share of its height in view, and where the view starts.
    const scale = Math.max(box.width / img.naturalWidth, box.height / img.naturalHeight);
    return {
      name: img.alt,
      heightShown: box.height / (img.naturalHeight * scale),
      fromTop: getComputedStyle(img).objectPosition.split(" ")[1],
    };
  }));
  assert.ok(shown.length >= 3, `chat screenshots in the library: ${shown.length}`);
  for (const { name, heightShown, fromTop } of shown) {
    assert.ok(heightShown >= 0.8, `${name}: ${Math.round(heightShown * 100)}% of its height shows`);
    assert.equal(fromTop, "0%", `${name} shows from its top`);
  }
  await phone.screenshot("photo-picker");
});

test("Improve rewrites the text typed into the message field", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("hey want to get coffee");
  const typed = await phone.waitForHostText((text) => text === "hey want to get coffee");
  await phone.tap("Improve");
  await phone.tap("Add humor");
  const prompt = await phone.waitForConsole("[chat] prompt = ");
  assert.match(prompt, /hey want to get coffee/);
  // The field is emptied before the answer goes in. The offline responder hands the text back
  // corrected with a playful line added, so the field must hold the typed words exactly once.
  await phone.waitForConsole("finished deletion");
  // An Improve answer closes its page: the feature's pages are back.
  await phone.waitForText("Check Grammar");
  const improved = await phone.waitForHostText((text) => text.length > 0);
  assert.match(improved, /^Hey want to get coffee\. \S/);
  assert.equal(improved.split(typed.slice(1)).length, 2, `the typed words once in "${improved}"`);
  await phone.screenshot("improve");
});

test("without Full Access the hint row leads to the settings, and the round trip fixes it", async () => {
  phone = await Phone.open({ args: ["--no-full-access"] });
  await phone.tap("Openers");
  await phone.waitForText("Allow 'Full Access' in Keyboard Settings!");
  await phone.waitForText("Need Help?");
  await phone.screenshot("full-access-hint");

  await phone.tap("Allow 'Full Access' in Keyboard Settings!");
  await phone.waitForText("Allow Full Access");
  assert.equal(await phone.page.locator("#screen [data-id$='#typingKeyboard']").count(), 0,
               "the keyboard goes away with the chat");
  await phone.tapAction("#settings.fullAccess");
  await phone.screenshot("system-settings");
  await phone.tapAction("#app.back");

  // The keyboard is back with a fresh home screen, and the feature opens this time.
  await phone.waitForText("Openers");
  await phone.tap("Openers");
  await phone.waitForText("Craft a poem");
  assert.equal(await phone.textCount("Allow 'Full Access' in Keyboard Settings!"), 0);
});

test("a language chosen in the app's settings reaches the prompt", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.waitForText("OUTPUT LANGUAGE");
  await phone.tap("French");
  await phone.screenshot("language-settings");
  await phone.tapAction("#app.back");
  await sendDetails(["Openers", "Craft a poem", "Use her name in a poem"], "Chloe");
  const prompt = await phone.waitForConsole("[chat] prompt = ");
  assert.match(prompt, /French/);
});

test("Got it! hides the explanation card for good", async () => {
  phone = await Phone.open();
  await phone.tap("Openers");
  await phone.waitForText("Explanation:");
  await phone.tap("Got it!");
  await phone.waitForTextGone("Explanation:");
  await phone.screenshot("card-dismissed");
  // Leaving and opening the feature again keeps it hidden.
  await phone.tapAction("#back");
  await phone.tap("Openers");
  await phone.waitForText("Craft a poem");
  assert.equal(await phone.textCount("Explanation:"), 0);
});

test("keys typed with Shift, and a click in the message text that moves the caret", async () => {
  phone = await Phone.open();
  // Typed as a person does, with Shift held for the capital.
  await phone.page.keyboard.press("Shift+KeyH");
  await phone.page.keyboard.type("ello");
  await phone.waitForHostText((text) => text === "Hello");
  // Click at the left edge of the first letter, then type: the letter goes in before it.
  const text = phone.page.locator("#screen [data-id$='#chat.field'] .view-text").first();
  const box = await text.boundingBox();
  await phone.page.mouse.click(box.x + 1, box.y + box.height / 2);
  await phone.page.keyboard.type("X");
  assert.equal(await phone.waitForHostText((shown) => shown.includes("X")), "XHello");
});
