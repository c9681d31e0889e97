// The Lumeno app's "About me" page with the computer's keyboard alone: Tab walks its controls in
// reading order, each named, and what is typed goes to the field that has the focus however fast it
// comes; Back keeps what was typed and not saved.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

// The accessible name of the view with the computer's focus on the phone, or what has the focus
// instead ("page: <tag>") when it is not a view of the phone.
const focusedName = (page) => page.evaluate(() => {
  const active = document.activeElement;
  if (!document.getElementById("screen").contains(active)) return `page: ${active?.tagName}`;
  return (active.getAttribute("aria-label") || active.textContent).trim();
});

// The text typed into an About me field ("" while it shows its placeholder).
const fieldText = (page, name) => page.locator(`#screen [data-id$='#aboutMe.${name}']`).evaluate((el) =>
  el.classList.contains("is-placeholder") ? "" : el.querySelector(".field-text").textContent);

async function openAboutMe() {
  phone = await Phone.open();
  await phone.page.setViewportSize({ width: 390, height: 844 });
  await phone.tapAction("#home.settings");
  await phone.tap("About me");
  await phone.waitForText("ABOUT ME");
}

test("Tab walks About me in reading order and fast typing lands in the focused field", async () => {
  await openAboutMe();
  const page = phone.page;
  await page.locator("#screen [data-id$='#aboutMe.name']").click();
  // Each entry typed at full speed right after the Tab that reached its field.
  const entries = [["name", "Samantha"], ["age", "29"], ["interests", "climbing, jazz"], ["style", "short"]];
  const names = [];
  for (const [i, [, text]] of entries.entries()) {
    if (i > 0) {
      await page.keyboard.press("Tab");
      names.push(await focusedName(page));
    }
    await page.keyboard.type(text, { delay: 0 });
  }
  await page.keyboard.press("Tab");
  names.push(await focusedName(page));
  assert.deepEqual(names, ["Age", "Interests", "Style", "Save"]);
  await phone.waitForText("Save");
  await page.waitForFunction(() => document.querySelector("#screen [data-id$='#aboutMe.style']").textContent === "short");
  for (const [name, text] of entries) assert.equal(await fieldText(page, name), text, `the ${name} field`);
  // Leaving the last field for Save put the phone's keyboard away.
  await page.locator("#screen [data-action$='#key.q']").waitFor({ state: "detached" });
  // Shift+Tab walks back the same way; Enter on Save stores all four.
  await page.keyboard.press("Shift+Tab");
  assert.equal(await focusedName(page), "Style");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Enter");
  await phone.waitForText("Saved.");
  // The focus arriving from outside the phone (the page's own Tab order, a screen reader) gives a
  // field the keys too.
  await page.locator("#screen [data-id$='#aboutMe.interests']").focus();
  await page.keyboard.type(", chess", { delay: 0 });
  await page.waitForFunction(() =>
    document.querySelector("#screen [data-id$='#aboutMe.interests']").textContent === "climbing, jazz, chess");
  assert.equal(await fieldText(page, "name"), "Samantha");
  await page.keyboard.press("Tab");
  assert.equal(await focusedName(page), "Style");
  await page.keyboard.press("Tab");
  assert.equal(await focusedName(page), "Save");
  await page.keyboard.press("Enter");
  await phone.waitForText("Saved.");
  await phone.tapAction("#app.back");
  await phone.waitForText("Samantha, 29");
});

test("Back keeps what was typed on About me until it is saved or discarded", async () => {
  await openAboutMe();
  const page = phone.page;
  await page.locator("#screen [data-id$='#aboutMe.name']").click();
  await page.keyboard.type("Bea");
  await phone.waitForFieldText("Bea");
  await phone.tapAction("#app.back");
  // The settings page says the page holds unsaved changes, and they are there again.
  await phone.waitForText("Not saved");
  await phone.tap("About me");
  await phone.waitForText("Your changes from before are not saved yet.");
  assert.equal(await fieldText(page, "name"), "Bea");
  await phone.tap("Discard changes");
  await phone.waitForText("Changes discarded.");
  assert.equal(await fieldText(page, "name"), "");
  await phone.tapAction("#app.back");
  await phone.waitForText("Not set");
});
