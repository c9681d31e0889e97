// The Lumeno app's "About me" page with the computer's keyboard alone: Tab walks its controls in
// reading order, each named, and what is typed goes to the field that has the focus however fast it
// comes; Back keeps what was typed and not saved.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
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

// The live regions of the phone: [role, text] of each, in reading order.
const liveRegions = (page) => page.evaluate(() =>
  [...document.querySelectorAll("#screen [role='status'], #screen [role='alert']")]
    .map((el) => [el.getAttribute("role"), el.textContent.trim()]));

// Waits until the page's status region reads `text` in the accessibility tree.
async function expectStatus(page, text) {
  const region = page.locator("#screen").getByRole("status");
  for (let tries = 0; tries < 50; tries += 1) {
    if ((await region.ariaSnapshot()).includes(text)) return;
    await page.waitForTimeout(20);
  }
  assert.fail(`the status region never read "${text}": ${await region.ariaSnapshot()}`);
}

test("About me names a refused age at its field, says Saved. once, and asks before Clear", async () => {
  await openAboutMe();
  const page = phone.page;
  await page.locator("#screen [data-id$='#aboutMe.age']").click();
  await page.keyboard.type("5");
  await page.keyboard.press("Tab");
  await phone.waitForText("Save");
  await phone.tap("Save");
  const reason = "The age is a whole number from 18 to 120.";
  await phone.waitForText(reason);
  // Read out at once, and drawn between the Age field and the one after it.
  assert.deepEqual(await liveRegions(page), [["alert", reason], ["status", "Not saved: see Age above."]]);
  const box = async (selector) => page.locator(selector).first().boundingBox();
  const age = await box("#screen [data-id$='#aboutMe.age']");
  const error = await box("#screen [data-id$='#aboutMe.age.error']");
  const interests = await box("#screen [data-id$='#aboutMe.interests']");
  assert.ok(error.y >= age.y + age.height - 1 && error.y + error.height <= interests.y + 1,
    `the reason (${error.y}) is under Age (${age.y}) and above Interests (${interests.y})`);
  assert.deepEqual(await accessibilityFindings(phone), []);

  // A good age saves; the status region is read once: a redraw with the same notice (the
  // appearance changing) neither replaces the region nor touches its text.
  await page.locator("#screen [data-id$='#aboutMe.age']").click();
  await page.keyboard.press("Backspace");
  await page.keyboard.type("29");
  await page.keyboard.press("Tab");
  // The status region comes first and its text a frame later, as a screen reader reads the
  // changes of a region, not a region that comes with its text.
  await page.evaluate(() => {
    window.textOnArrival = [];
    new MutationObserver((records) => {
      for (const record of records) {
        for (const added of record.addedNodes) {
          const region = added.nodeType === 1 && added.closest("[role='status']");
          if (region) window.textOnArrival.push(!region.querySelector("[aria-hidden='true']"));
        }
      }
    }).observe(document.getElementById("screen"), { childList: true, subtree: true });
  });
  await phone.tap("Save");
  await phone.waitForText("Saved.");
  assert.deepEqual(await page.evaluate(() => window.textOnArrival), [false]);
  await expectStatus(page, "Saved.");
  assert.deepEqual(await liveRegions(page), [["status", "Saved."]]);
  await page.evaluate(() => {
    const region = document.querySelector("#screen [role='status']");
    window.noticeRegion = region;
    window.noticeChanges = 0;
    new MutationObserver((records) => { window.noticeChanges += records.length; })
      .observe(region, { childList: true, characterData: true, subtree: true });
  });
  const appearance = () => page.locator("#screen").getAttribute("data-appearance");
  const before = await appearance();
  await page.locator("#dark").click();
  await page.waitForFunction((was) => document.querySelector("#screen").dataset.appearance !== was, before);
  assert.deepEqual(await page.evaluate(() => [
    window.noticeRegion.isConnected, window.noticeRegion.getAttribute("role"), window.noticeChanges,
  ]), [true, "status", 0]);

  // Clear is drawn as destructive and asks first; Cancel keeps what is saved.
  const clearColor = await page.locator("#screen [data-id$='#aboutMe.clear'] .view-text").evaluate((el) => getComputedStyle(el).color);
  assert.match(clearColor, /^rgb\((\d+), (\d+), (\d+)\)$/);
  const [r, g, b] = clearColor.match(/\d+/g).map(Number);
  assert.ok(r > g + 60 && r > b + 60, `Clear is drawn red, is ${clearColor}`);
  await phone.tapAction("#aboutMe.clear");
  await phone.waitForText("Clear your first name, age, interests and style? What is saved goes too.");
  assert.deepEqual(await accessibilityFindings(phone), [], "in dark, asking before Clear");
  await phone.tapAction("#aboutMe.clear.cancel");
  await phone.waitForTextGone("Clear your first name, age, interests and style? What is saved goes too.");
  assert.equal(await fieldText(page, "age"), "29");
  await phone.tapAction("#aboutMe.clear");
  await phone.tapAction("#aboutMe.clear.confirm");
  await phone.waitForText("Cleared.");
  assert.equal(await fieldText(page, "age"), "");
});
