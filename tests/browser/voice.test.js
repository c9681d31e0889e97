// The user's voice on the phone: a tone picked on the answer row asks again in that tone, the
// answer left in the field shows in the Lumeno app's History, a star makes it a favourite, and the
// keyboard's Saved entry inserts it. The new pages of the Lumeno app pass an accessibility scan in
// both appearances.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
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

// Every serious finding of the scan, in light and in dark, on the page shown now.
async function scanBothAppearances(name) {
  for (const dark of [false, true]) {
    if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
    await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
    await phone.page.evaluate(() => Promise.all(document.getAnimations()
      .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
      .map((a) => a.finished.catch(() => {}))));
    assert.deepEqual(await accessibilityFindings(phone), [], `${name}, ${dark ? "dark" : "light"}`);
    await phone.screenshot(`voice-${name.replaceAll(" ", "-")}-${dark ? "dark" : "light"}`);
  }
  if (await phone.page.isChecked("#dark")) await phone.page.locator("#dark").click();
}

test("a tone picked on the answer row, the answer kept and starred, and Saved inserting it", async () => {
  upstream = await RecordingUpstream.start([["Emma, you plus me"], ["Emma, are you a parking ticket? You have fine written all over you"]]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-voice-1234" } });
  const flirty = "Emma, are you a parking ticket? You have fine written all over you";

  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");
  await phone.tapAction("#send");
  await phone.waitForHostText((text) => text === "Emma, you plus me");
  assert.ok(!JSON.parse(upstream.requests[0].body).messages[0].content.includes("tone"));

  // The tone control opens the five; Flirty asks again for the page in that tone.
  await phone.tapAction("#tone");
  await phone.waitForText("Casual");
  for (const tone of ["Flirty", "Funny", "Sincere", "Bold", "Casual"]) {
    assert.equal(await phone.textCount(tone), 1, `${tone} is offered`);
  }
  await scanBothAppearances("the tones on the answer row");
  await phone.tap("Flirty");
  await phone.waitForHostText((text) => text === flirty);
  assert.equal(upstream.requests.length, 2);
  const prompt = JSON.parse(upstream.requests[1].body).messages[0].content;
  assert.ok(prompt.includes(" Write it in a flirty tone. "), prompt);
  await phone.page.locator("#screen [data-action$='#tone']").getByText("Flirty").waitFor();

  // The answer left in the field is in the History; a star makes it a favourite.
  await phone.tapAction("#back");
  await phone.tapAction("#back");
  await phone.tapAction("#back");
  await phone.tapAction("#home.settings");
  await phone.waitForText("YOUR VOICE");
  await phone.tap("History");
  await phone.waitForText(flirty);
  // Its buttons say which answer they act on, and the star whether it is on; what a button did
  // shows without moving the answers.
  const star = phone.page.locator("#screen [data-action*='#history.star.']").first();
  const copy = phone.page.locator("#screen [data-action*='#history.copy.']").first();
  assert.equal(await copy.getAttribute("aria-label"), `Copy: ${flirty.length > 60 ? `${flirty.slice(0, 60).trimEnd()}…` : flirty}`);
  assert.match(await star.getAttribute("aria-label"), /^Favourite: /);
  assert.equal(await star.getAttribute("aria-pressed"), "false");
  const top = async () => (await star.boundingBox()).y;
  const before = await top();
  await copy.click();
  await phone.waitForText("Copied.");
  assert.equal(await top(), before, "the notice does not push the answers down");
  await star.click();
  await phone.waitForText("Starred: the keyboard's Saved entry offers it.");
  // What a button did is read out by screen readers, without the focus going there.
  assert.equal(await phone.page.locator("#screen [role='status'][aria-live='polite']").textContent(),
    "Starred: the keyboard's Saved entry offers it.");
  await phone.page.waitForFunction(() =>
    document.querySelector("#screen [data-action*='#history.star.']").getAttribute("aria-pressed") === "true");
  assert.equal(await top(), before);
  await scanBothAppearances("the History page");
  await phone.tapAction("#app.back");
  await phone.tap("About me");
  await phone.waitForText("ABOUT ME");
  await scanBothAppearances("the About me page");
  await phone.tapAction("#app.back");
  await phone.tap("Default tone");
  await phone.waitForText("TONE");
  await scanBothAppearances("the Default tone page");
  await phone.tapAction("#app.back");
  await phone.tapAction("#app.back");

  // Saved on the home row inserts it where the click left the insertion point, as an answer.
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.tapAction("#home.saved");
  await scanBothAppearances("the keyboard's favourites");
  await phone.page.locator("#screen [data-action$='#saved.1']").getByText(flirty).waitFor();
  await phone.tapAction("#saved.1");
  await phone.waitForHostText((text) => text.length === 2 * flirty.length + 1 && text.includes(` ${flirty}`));
  assert.equal(upstream.requests.length, 2, "a favourite is inserted without a request");
  await phone.page.locator("#screen [data-action$='#home.openers']").waitFor();

  // Clear history asks first, and says that the starred answer goes too; Cancel keeps it.
  await phone.tapAction("#home.settings");
  await phone.tap("History");
  await phone.waitForText(flirty);
  const question = "Clear all history? Your starred answers go too.";
  await phone.tapAction("#history.clear");
  await phone.waitForText(question);
  assert.equal(await phone.textCount(flirty), 1, "nothing is cleared before the answer");
  await scanBothAppearances("asking before Clear history");
  await phone.tapAction("#history.clear.cancel");
  await phone.waitForTextGone(question);
  assert.equal(await phone.textCount(flirty), 1);
  await phone.tapAction("#history.clear");
  await phone.tapAction("#history.clear.confirm");
  await phone.waitForText("History cleared.");
  assert.equal(await phone.textCount(flirty), 0);
});
