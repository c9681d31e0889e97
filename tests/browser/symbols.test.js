// Every system symbol the phone's views use has a glyph on the page: each symbol name written in
// the C++ sources resolves in the page's table, and a walk through the phone's screens (keyboard
// layers and shift states, the menu, Undo, settings, the back-end page, the photo library, the
// home screen) draws no symbol without one.

import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, test } from "node:test";
import { Phone } from "./phone.js";
import { hasSymbol } from "../../src/sim/web/symbols.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const sources = path.resolve(here, "../../src");

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

function* sourceFiles(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) yield* sourceFiles(full);
    else if (/\.(cpp|h)$/.test(entry.name)) yield full;
  }
}

test("every symbol name in the sources has a glyph on the page", () => {
  const names = new Set();
  const add = (text, pattern) => { for (const match of text.matchAll(pattern)) names.add(match[1]); };
  for (const file of sourceFiles(sources)) {
    const text = readFileSync(file, "utf8");
    // Every literal among the arguments of Symbol(...) (the shift key chooses among three).
    for (const call of text.matchAll(/\bSymbol\(([^;]*?)\)\s*\|/gs)) add(call[1], /"([^"]+)"/g);
    // The helpers and tables that hand a name to Symbol: the hint row, the menu's input
    // options, the home row's features, the home screen's apps.
    add(text, /hintSymbol\("([^"]+)"\)/g);
    add(text, /inputOptionButton\("([^"]+)"/g);
    add(text, /\{"([a-z]+(?:\.[a-z]+)+)",\s*ui::Color/g);
    add(text, /\{"[^"]*",\s*"([a-z]+(?:\.[a-z]+)*)",\s*ui::Color/g);
  }
  for (const expected of ["arrow.uturn.backward", "capslock.fill", "shift.fill", "message.fill",
                          "lightbulb.fill", "questionmark.circle", "camera.fill"]) {
    assert.ok(names.has(expected), `the scan finds "${expected}" (found ${[...names].join(", ")})`);
  }
  const missing = [...names].filter((name) => !hasSymbol(name));
  assert.deepEqual(missing, [], "symbols without a glyph");
});

test("no screen of the phone draws a symbol without a glyph", async () => {
  phone = await Phone.open();
  const seen = new Set();
  const look = async (where) => {
    const { names, missing } = await phone.page.evaluate(() => ({
      names: [...document.querySelectorAll("#screen [data-symbol]")].map((el) => el.dataset.symbol),
      missing: [...document.querySelectorAll("#screen .is-missing-symbol")].map((el) => el.dataset.symbol),
    }));
    names.forEach((name) => seen.add(name));
    assert.deepEqual(missing, [], `${where}: symbols without a glyph`);
  };
  const shift = phone.page.locator("#screen [data-action$='#key.shift']");

  await phone.waitForText("Openers");
  await look("the keyboard, shifted for the first letter");
  assert.equal(await shift.getAttribute("aria-pressed"), "true", "shift on is announced");
  await phone.page.keyboard.type("Hi");
  await phone.waitForHostText((text) => text === "Hi");
  await look("the keyboard, shift off");
  assert.equal(await shift.getAttribute("aria-pressed"), "false", "shift off is announced");
  await shift.click();
  await shift.click();
  await phone.page.locator("#screen [data-symbol='capslock.fill']").waitFor();
  await look("caps lock");
  assert.equal(await shift.getAttribute("aria-label"), "Caps Lock");
  assert.equal(await shift.getAttribute("aria-pressed"), "true");
  await shift.click();
  await phone.tapAction("#key.123");
  await look("the numbers");
  await phone.tapAction("#key.symbols");
  await look("the symbols");
  await phone.tapAction("#key.abc");

  // An Improve writes, and Undo shows beside Repeat.
  await phone.tap("Improve");
  await phone.tap("Check Grammar");
  await phone.waitForHostText((text) => text === "Hi.");
  await phone.page.locator("#screen [data-action$='#undo']").first().waitFor();
  await look("the answer row with Undo");
  assert.equal(await phone.page.locator("#screen [data-action$='#undo']").first().getAttribute("aria-label"), "Undo");
  await phone.tapAction("#back");
  await phone.tap("Openers");
  await phone.tap("Craft a poem");
  await phone.tap("Use her name in a poem");
  await look("the input options");
  await phone.tap("Enter details manually");
  await look("the menu's input step");

  await phone.page.locator("#home").click();
  await phone.waitForText("Messages");
  await look("the home screen");
  await phone.tap("Lumeno");
  await phone.waitForText("SUGGESTIONS");
  await look("the Lumeno app");
  await phone.tap("AI back end");
  await phone.waitForText("BACK END");
  await look("the back-end page");
  await phone.page.locator("#home").click();
  await phone.tap("Settings");
  await phone.waitForText("Lumeno Keys");
  await look("the keyboard settings");
  for (const name of ["arrow.uturn.backward", "gearshape", "delete.left", "globe", "shift", "capslock.fill"]) {
    assert.ok(seen.has(name), `the walk met "${name}" (met ${[...seen].join(", ")})`);
  }
});
