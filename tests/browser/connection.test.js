// Losing the server: the phone is dimmed under a banner that says so and takes no taps; once the
// server is back the banner goes and the phone works again.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

test("a stopped server dims the phone under a banner until it is back", async () => {
  phone = await Phone.open();
  await phone.waitForText("Openers");
  const page = phone.page;
  const banner = page.locator("#connection-lost");
  assert.equal(await banner.isVisible(), false);

  await phone.stopServer();
  await banner.waitFor({ state: "visible" });
  assert.match(await banner.textContent(), /not connected/);
  assert.equal(await page.locator("#glass").evaluate((el) => el.classList.contains("is-disconnected")), true);
  assert.equal(await page.locator("#screen").evaluate((el) => getComputedStyle(el).pointerEvents), "none",
               "taps do not reach a phone that cannot hear them");
  await phone.screenshot("connection-lost");

  await phone.startServerAgain();
  await banner.waitFor({ state: "hidden" });
  await page.keyboard.type("Back");
  await phone.waitForHostText((text) => text === "Back");
});
