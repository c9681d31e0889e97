// Light and dark: the phone follows the computer's setting until the user chooses with the
// panel's switch, and keeps that choice; the switch works from the keyboard without typing.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { chromium } from "playwright-core";
import { Phone, launchArgs } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

const appearance = () => phone.page.evaluate(() => document.querySelector("#screen").dataset.appearance);
const waitForAppearance = (want) =>
  phone.page.waitForFunction((w) => document.querySelector("#screen").dataset.appearance === w, want);

test("the phone follows the system's dark setting until the user chooses", async () => {
  phone = await Phone.open({ colorScheme: "dark" });
  await waitForAppearance("dark");
  assert.equal(await phone.page.isChecked("#dark"), true, "the switch says so");

  // The system turns light, and the phone with it.
  await phone.page.emulateMedia({ colorScheme: "light" });
  await waitForAppearance("light");

  // The user chooses dark: a later change of the system's setting no longer moves it.
  await phone.page.locator("#dark").click();
  await waitForAppearance("dark");
  await phone.page.emulateMedia({ colorScheme: "dark" });
  await phone.page.emulateMedia({ colorScheme: "light" });
  await phone.page.waitForTimeout(300);
  assert.equal(await appearance(), "dark", "the user's choice holds");
  await phone.page.reload();
  await phone.page.waitForSelector("#screen [data-action]");
  await phone.page.waitForTimeout(300);
  assert.equal(await appearance(), "dark", "and is kept across a reload");
});

test("a server started again hears the window's appearance, and a choice still wins", async () => {
  for (const { system, choice, want } of [
    { system: "dark", choice: null, want: "dark" },
    { system: "dark", choice: "light", want: "light" },
    { system: "light", choice: "dark", want: "dark" },
  ]) {
    phone = await Phone.open({ colorScheme: system });
    await waitForAppearance(system);
    if (choice !== null && (choice === "dark") !== (await phone.page.isChecked("#dark"))) {
      await phone.page.locator("#dark").click();
      await waitForAppearance(choice);
    }
    await phone.stopServer();
    await phone.page.locator("#connection-lost").waitFor({ state: "visible" });
    // Marks the frame on the page as old: each frame drawn sets its own number.
    await phone.page.evaluate(() => { document.body.dataset.frame = "before the restart"; });
    await phone.startServerAgain();
    await phone.page.locator("#connection-lost").waitFor({ state: "hidden" });
    await phone.page.waitForFunction(() => document.body.dataset.frame !== "before the restart");
    // The server starts light; the page tells it again what this window shows.
    await waitForAppearance(want);
    await phone.page.waitForTimeout(300);
    assert.equal(await appearance(), want);
    assert.equal(await phone.page.isChecked("#dark"), want === "dark", `${system}, chosen ${choice}`);
    await phone.close();
    phone = undefined;
  }
});

test("one window's system setting is not imposed on a window of another browser", async () => {
  phone = await Phone.open({ colorScheme: "dark" });
  await waitForAppearance("dark");
  // A second browser, on a computer set to light, opens the same phone and nobody touches a
  // switch: it sees a light phone with its switch off.
  const other = await chromium.launch({ executablePath: "/usr/bin/chromium", args: launchArgs });
  try {
    const page = await (await other.newContext({ colorScheme: "light" })).newPage();
    await page.goto(phone.url);
    await page.waitForFunction(() => document.querySelector("#screen").dataset.appearance === "light");
    assert.equal(await page.isChecked("#dark"), false);
    // The first window, back in front, shows its own computer's setting again.
    await phone.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await waitForAppearance("dark");
    // A choice made with the switch is shared: the user chooses light in the first window, and
    // the other browser's computer turning dark no longer moves the phone.
    await phone.page.locator("#dark").click();
    await waitForAppearance("light");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.waitForTimeout(300);
    assert.equal(await appearance(), "light");
    assert.equal(await page.isChecked("#dark"), false);
  } finally {
    await other.close();
  }
});

test("Space on the focused Dark switch toggles it and types nothing", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hi");
  await phone.waitForHostText((text) => text === "Hi");
  await phone.page.locator("#dark").focus();
  await phone.page.keyboard.press("Space");
  await waitForAppearance("dark");
  // Worked from the keyboard, the switch keeps the focus: Space again toggles it back.
  await phone.page.waitForTimeout(200);
  assert.equal(await phone.page.evaluate(() => document.activeElement?.id), "dark", "the focus stays on the switch");
  await phone.page.keyboard.press("Space");
  await waitForAppearance("light");
  assert.equal(await phone.page.evaluate(() => document.activeElement?.id), "dark");
  await phone.page.waitForTimeout(300);
  assert.equal(await phone.waitForHostText(() => true), "Hi", "no space reached the message field");
});
