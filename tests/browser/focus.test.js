// The computer's keyboard and the phone: a click anywhere on the phone gives it the keys back
// (after the panel's switch, say), the panel's controls give them back once used, and Enter on a
// focused phone button keeps the focus on the phone rather than dropping it to the page.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
import { Phone } from "./phone.js";

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

const appearance = (page) => page.evaluate(() => document.body.dataset.appearance);
const focusedPhoneView = (page) => page.evaluate(() => {
  const active = document.activeElement;
  return document.getElementById("screen").contains(active) ? (active.dataset.action ?? active.dataset.id) : null;
});

test("after the Dark switch, clicks on the phone give it the computer's keyboard back", async () => {
  phone = await Phone.open();
  await phone.waitForText("Openers");
  const page = phone.page;
  // Each control of the panel, then a click on a different part of the phone, then typing.
  const controls = [
    ["the Dark switch", () => page.locator("#dark").click(), "#screen [data-action$='#key.q']"],
    ["the Dark switch again", () => page.locator("#dark").click(), "#screen [data-id$='#chat.field']"],
    ["the console filter", () => page.locator(".console-filter label", { hasText: "Errors" }).click(),
     "#screen [data-action$='#home.openers']"],
  ];
  for (const [name, use, phonePart] of controls) {
    await use();
    await page.locator(phonePart).first().click();
    const before = await appearance(page);
    await page.keyboard.type("a b");
    await phone.waitForHostText((text) => text.replace(/^A/, "a").endsWith("a b"));
    assert.equal(await appearance(page), before, `${name}: a space typed on the phone toggled the appearance`);
    if (phonePart.includes("openers")) await phone.tapAction("#back");
  }
});

test("a panel control hands the keys back by itself once used", async () => {
  phone = await Phone.open();
  await phone.waitForText("Openers");
  await phone.page.locator("#dark").click();
  await phone.page.waitForFunction(() => document.body.dataset.appearance === "dark");
  // No click on the phone: the typing goes to it all the same.
  await phone.page.keyboard.type("ok");
  await phone.waitForHostText((text) => text.toLowerCase() === "ok");
  assert.equal(await appearance(phone.page), "dark");
});

test("Enter on a focused phone button works it and keeps the focus on the phone", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hi");
  await phone.waitForText("Openers");
  const page = phone.page;
  // A button that stays: the focus stays on it.
  const key = page.locator("#screen [data-action$='#key.x']");
  await key.focus();
  await page.keyboard.press("Enter");
  await phone.waitForHostText((text) => text === "Hix");
  assert.equal(await focusedPhoneView(page), await key.getAttribute("data-action"));
  // A button whose page goes: the focus moves to what took its place, still on the phone.
  await page.locator("#screen [data-action$='#home.openers']").focus();
  await page.keyboard.press("Enter");
  await phone.waitForText("Craft a poem");
  const focused = await focusedPhoneView(page);
  assert.ok(focused, "the focus is still on a view of the phone");
  // Tab goes on from there to the next view, not from the start of the page.
  await page.keyboard.press("Tab");
  const next = await focusedPhoneView(page);
  assert.ok(next && next !== focused, `Tab moved from ${focused} to ${next}`);
});

test("the character keys are one Tab stop, walked with the arrow keys", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hi");
  await phone.waitForText("Openers");
  const page = phone.page;
  // Tab through the phone from its first view: every key of the keyboard it meets, in order.
  await page.locator("#screen [data-action$='#home.openers']").focus();
  const met = [];
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press("Tab");
    const view = await focusedPhoneView(page);
    if (!view) break;
    if (view.includes("#key.")) met.push(view.slice(view.lastIndexOf("#key.") + 5));
  }
  const letters = met.filter((name) => /^[a-z]$/i.test(name));
  assert.deepEqual(letters, ["q"], `Tab met ${met.join(" ")}`);
  for (const other of ["shift", "delete", "space", "return"]) assert.ok(met.includes(other), `Tab met ${met.join(" ")}`);

  // From Q: right to W, down to the nearest key of the row below, Enter types it.
  await page.locator("#screen [data-action$='#key.q']").focus();
  await page.keyboard.press("ArrowRight");
  assert.match(await focusedPhoneView(page), /#key\.w$/);
  await page.keyboard.press("ArrowDown");
  assert.match(await focusedPhoneView(page), /#key\.[as]$/);
  const down = (await focusedPhoneView(page)).slice(-1);
  await page.keyboard.press("Enter");
  await phone.waitForHostText((text) => text === `Hi${down}`);
  // The stop stays on the key last moved to.
  const stops = await page.evaluate(() => [...document.querySelectorAll("#screen [data-action*='#key.'][tabindex='0']")]
    .map((el) => el.dataset.action.split("#key.").pop()));
  assert.ok(stops.includes(down) && !stops.includes("q"), `the Tab stops are ${stops.join(" ")}`);
});

test("a chip reached with Tab comes whole into view, clear of the row's arrows", async () => {
  phone = await Phone.open();
  await phone.page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Openers", "Whip Up a Witty Joke"]) await phone.tap(title);
  await phone.waitForText("Random Joke");
  const page = phone.page;
  const row = page.locator("#screen .view-scrollview.is-horizontal").filter({ hasText: "Random Joke" }).last();
  const chip = row.locator(".is-tappable").filter({ hasText: "Random Joke" });
  // Tab walks the chips from the row's first one.
  await row.locator(".is-tappable").first().focus();
  for (let i = 0; i < 8 && !(await chip.evaluate((el) => el === document.activeElement)); i++) {
    await page.keyboard.press("Tab");
  }
  assert.ok(await chip.evaluate((el) => el === document.activeElement), "Tab reaches Random Joke");
  await page.waitForTimeout(100);
  const [chipBox, rowBox, scale] = await Promise.all([
    chip.boundingBox(), row.boundingBox(),
    row.evaluate((el) => el.getBoundingClientRect().width / el.offsetWidth)]);
  const arrow = 30 * scale;
  assert.ok(chipBox.x >= rowBox.x + arrow - 1, `its left edge ${chipBox.x} is clear of the arrow from ${rowBox.x}`);
  assert.ok(chipBox.x + chipBox.width <= rowBox.x + rowBox.width - arrow + 1,
            `its right edge ${chipBox.x + chipBox.width} is clear of the arrow before ${rowBox.x + rowBox.width}`);
  await phone.screenshot("chip-reached-with-tab");
});

// How far the focus ring of the focused view reaches outside the box that clips it (its scroll
// view), on each side, in screen pixels; all zero when the ring shows whole.
const ringCut = (page) => page.evaluate(() => {
  const chip = document.activeElement;
  const style = getComputedStyle(chip);
  const clip = chip.closest(".view-scrollview").getBoundingClientRect();
  const box = chip.getBoundingClientRect();
  const reach = (parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset)) * (box.width / chip.offsetWidth);
  const cut = (n) => Math.max(0, Math.round(n * 10) / 10);
  return {
    left: cut(clip.left - (box.left - reach)), right: cut(box.right + reach - clip.right),
    top: cut(clip.top - (box.top - reach)), bottom: cut(box.bottom + reach - clip.bottom),
  };
});

test("a focused chip's ring shows whole: the tone chips and a menu's chips", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");
  await phone.tapAction("#send");
  await page.locator("#screen [data-action$='#tone']").waitFor();
  await phone.tapAction("#tone");
  const whole = { left: 0, right: 0, top: 0, bottom: 0 };
  // The first chip sits at the row's very edge, the selected one is filled with the ring's blue.
  for (const tone of ["none", "flirty", "sincere"]) {
    const chip = page.locator(`#screen [data-action$='#tone.${tone}']`);
    await chip.focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    assert.ok(await chip.evaluate((el) => el === document.activeElement && el.matches(":focus-visible")));
    await page.waitForTimeout(100);
    assert.deepEqual(await ringCut(page), whole, `the ${tone} chip's ring`);
  }
  await phone.screenshot("tone-chip-focus-ring");
  await phone.tapAction("#back");
  await phone.tapAction("#back");
  const first = page.locator("#screen .view-scrollview.is-horizontal .is-tappable").first();
  await first.waitFor();
  await first.focus();
  await page.keyboard.press("Tab");
  await page.keyboard.press("Shift+Tab");
  assert.deepEqual(await ringCut(page), whole, "a menu's first chip's ring");
});

test("Escape cancels the photo picker, and a photo selected in it is named by its file and number", async () => {
  phone = await Phone.open();
  const page = phone.page;
  for (const title of ["Reply", "Add Humor", "Upload screenshot"]) await phone.tap(title);
  await phone.waitForText("Photos");
  await page.keyboard.press("Escape");
  await phone.waitForTextGone("Photos");
  // The page that asked for the photo is still there: Escape went no further.
  await phone.waitForText("Upload screenshot");

  await phone.tap("Upload screenshot");
  await phone.tapAction("#picker.select");
  const photo = page.locator("#screen [data-action$='#photo.chat-light-blue.png']");
  await photo.focus();
  await page.keyboard.press("Enter");
  await photo.getByText("1", { exact: true }).waitFor();
  assert.equal(await photo.getAttribute("aria-label"), "chat-light-blue.png, selected 1");
  const other = page.locator("#screen [data-action$='#photo.chat-dark-blue.png']");
  assert.equal(await other.getAttribute("aria-label"), "chat-dark-blue.png");
  assert.deepEqual(await accessibilityFindings(phone), [], "the picker in its Select mode");
});

// The phone's focused view: its action or identity, its name for screen readers and whether it
// is a text field; null when the focus is not on the phone.
const focusedView = (page) => page.evaluate(() => {
  const active = document.activeElement;
  if (!document.getElementById("screen").contains(active)) return null;
  return {
    id: active.dataset.action ?? active.dataset.id, name: active.getAttribute("aria-label") ?? active.textContent,
    isField: active.classList.contains("view-textfield"), inPicker: Boolean(active.closest("[data-id$='#photoPicker']")),
  };
});
// The first control of the menu that is no way back: what a page opened with Enter should focus.
const firstMenuOption = (page) => page.evaluate(() => {
  const menu = document.querySelector("#screen [data-id$='#menu']");
  return [...menu.querySelectorAll("[tabindex='0']")].find((el) => !el.dataset.action?.endsWith("#back"))?.dataset.action;
});

// Waits until the focus is on a control that came with what replaced the focused one (an
// answer's row), not left on a key or on Back.
const focusOnWhatCame = (page) => page.waitForFunction(() => {
  const action = document.activeElement?.dataset.action ?? "";
  return action && !action.includes("#key.") && !action.endsWith("#back");
});

test("keyboard alone: Enter opens a page on its first option, and a details field takes the typing, spaces and all", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await phone.waitForText("Openers");
  await page.locator("#screen [data-action$='#home.reply']").focus();
  await page.keyboard.press("Enter");
  await phone.waitForText("Random Answer");
  assert.equal((await focusedView(page))?.id, await firstMenuOption(page), "the menu opens on its first option");
  await phone.tappable("Random Answer").focus();
  await page.keyboard.press("Enter");
  await phone.waitForText("Enter details manually");
  const onPage = await focusedView(page);
  assert.equal(onPage?.id, await firstMenuOption(page), `the page opens on its first option, not ${onPage?.id}`);

  await phone.tappable("Enter details manually").focus();
  await page.keyboard.press("Enter");
  const field = page.locator("#screen [data-id$='#menu'] .view-textfield");
  await field.waitFor();
  assert.ok((await focusedView(page))?.isField, "the details field has the focus");
  // Escape closes the row, and the focus goes back to the button that opened it, from the field
  // or from the row's send button.
  for (const from of ["field", "send button"]) {
    if (from === "send button") await page.keyboard.press("Tab");
    await page.keyboard.press("Escape");
    await field.waitFor({ state: "detached" });
    await page.waitForFunction(() => document.activeElement?.textContent === "Enter details manually");
    await page.keyboard.press("Enter");
    await field.waitFor();
    assert.ok((await focusedView(page))?.isField, `the details field has the focus again after Escape from its ${from}`);
  }
  await page.keyboard.type("she: hi there");
  await phone.waitForFieldText("she: hi there");
  // Tab on to the row's send button, named apart from the message's: Space still types, Enter sends.
  await page.keyboard.press("Tab");
  assert.deepEqual(await focusedView(page).then((view) => view?.name), "Send details");
  await page.keyboard.type(" ok");
  await phone.waitForFieldText("she: hi there ok");
  assert.deepEqual(await accessibilityFindings(phone), [], "the menu with its details row");
  assert.equal(await phone.waitForHostText(() => true), "Message", "nothing reached the message field");
  await page.keyboard.press("Enter");
  await phone.waitForHostText((text) => text !== "Message" && text.length > 0);
  await field.waitFor({ state: "detached" });
  // The answer replaced the row: the focus is on what it offers, not on a key or Back.
  await focusOnWhatCame(page);
  assert.equal(await page.locator("#screen [data-action$='#chat.send']").getAttribute("aria-label"), "Send");
});

test("keyboard alone: the photo picker takes the focus while it is up and gives it back when it goes", async () => {
  phone = await Phone.open();
  const page = phone.page;
  for (const title of ["Reply", "Add Humor"]) await phone.tap(title);
  const upload = phone.tappable("Upload screenshot");
  await upload.focus();
  await page.keyboard.press("Enter");
  await phone.waitForText("Photos");
  // On a control of the picker that is not Cancel; Tab and Shift+Tab stay in it.
  const opened = await focusedView(page);
  assert.ok(opened?.inPicker && !opened.id.endsWith(".cancel"), `the picker opens on ${opened?.id}`);
  for (const key of ["Tab", "Tab", "Shift+Tab", "Shift+Tab", "Shift+Tab"]) {
    await page.keyboard.press(key);
    assert.ok((await focusedView(page))?.inPicker, `after ${key}: ${(await focusedView(page))?.id}`);
  }
  // Escape: back on the button that opened it.
  await page.keyboard.press("Escape");
  await phone.waitForTextGone("Photos");
  await page.waitForFunction(() => document.activeElement?.textContent === "Upload screenshot");

  await page.keyboard.press("Enter");
  await phone.waitForText("Photos");
  await page.locator("#screen [data-action$='#photo.chat-light-blue.png']").focus();
  await page.keyboard.press("Enter");
  await phone.waitForTextGone("Photos");
  // While the screenshot is read nothing has replaced the button yet; then the answer has.
  await phone.waitForHostText((text) => text !== "Message" && text.length > 0);
  await focusOnWhatCame(page);
});

// Whether the focus ring (its blue, #0a84ff) shows at the middle of each side of the focused
// view (or, `aroundClip`, of the clipping shape around it), within 4 page pixels of its edge, in a
// screenshot of the page; `inside`: whether it shows anywhere on the middle row or column of the
// box more than 5 pixels inside its edges.
const ringShowsOnEachSide = async (page, { aroundClip = false } = {}) => {
  const box = await page.evaluate((aroundClip) => {
    const el = aroundClip ? document.activeElement.parentElement.closest(".mod-clip") : document.activeElement;
    const { left, top, right, bottom } = el.getBoundingClientRect();
    return { left, top, right, bottom };
  }, aroundClip);
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(async ({ png, box }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const context = new OffscreenCanvas(image.width, image.height).getContext("2d");
    context.drawImage(image, 0, 0);
    const isRing = (x, y) => {
      const [r, g, b] = context.getImageData(Math.round(x), Math.round(y), 1, 1).data;
      return r < 70 && g > 100 && g < 170 && b > 215;
    };
    const near = (points) => points.some(([x, y]) => isRing(x, y));
    const across = (at, along, isX) => Array.from({ length: 9 }, (_, i) => (isX ? [at - 4 + i, along] : [along, at - 4 + i]));
    const middleX = (box.left + box.right) / 2;
    const middleY = (box.top + box.bottom) / 2;
    const range = (from, to) => Array.from({ length: Math.max(0, Math.floor(to - from)) }, (_, i) => from + i);
    const inside = range(box.top + 6, box.bottom - 6).some((y) => isRing(middleX, y)) ||
                   range(box.left + 6, box.right - 6).some((x) => isRing(x, middleY));
    return {
      left: near(across(box.left, middleY, true)), right: near(across(box.right, middleY, true)),
      top: near(across(box.top, middleX, false)), bottom: near(across(box.bottom, middleX, false)), inside,
    };
  }, { png, box });
};

test("settings rows in their rounded groups show their whole focus ring, light and dark, at 1280 × 720", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await page.setViewportSize({ width: 1280, height: 720 });
  await phone.tapAction("#home.settings");
  await phone.waitForText("YOUR VOICE");
  const rows = [
    ["the second suggestions choice", "#screen [role='radio']", 1],
    ["a switch row", "#screen [role='switch']", 0],
    ["Default tone", "#screen .is-tappable:has(> * :text-is('Default tone'))", 0],
    ["About me", "#screen .is-tappable:has(> * :text-is('About me'))", 0],
  ];
  const every = { left: true, right: true, top: true, bottom: true, inside: false };
  for (const appearance of ["light", "dark"]) {
    if (appearance === "dark") {
      await page.locator("#dark").click();
      await page.waitForFunction(() => document.body.dataset.appearance === "dark");
    }
    for (const [name, selector, nth] of rows) {
      const row = page.locator(selector).nth(nth);
      // Reached with the keyboard, as its ring shows then.
      await row.focus();
      await page.keyboard.press("Shift+Tab");
      await page.keyboard.press("Tab");
      assert.ok(await row.evaluate((el) => el === document.activeElement && el.matches(":focus-visible")), name);
      assert.deepEqual(await ringShowsOnEachSide(page), every, `${name}, ${appearance}`);
    }
  }
  // A row drawn anew while focused (its switch turned with Enter) keeps its ring whole.
  const row = page.locator("#screen [role='switch']").first();
  const before = await row.getAttribute("aria-checked");
  await row.focus();
  await page.keyboard.press("Shift+Tab");
  await page.keyboard.press("Tab");
  await page.keyboard.press("Enter");
  await page.waitForFunction((was) => document.activeElement.getAttribute("aria-checked") !== was, before);
  assert.deepEqual(await ringShowsOnEachSide(page), every, "a switch row after Enter");
});

// The message field scrolls its text when it holds more lines than it shows: reached with the
// keyboard, its ring goes around its capsule, and no part of it crosses the text.
test("the message field's focus ring goes around it, clear of its scrolled text, light and dark", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await page.setViewportSize({ width: 1280, height: 720 });
  const field = page.locator("#screen [data-id$='#chat.field']");
  await field.click();
  const text = Array.from({ length: 9 }, (_, i) => `Line ${i + 1} of a long message`).join("\n");
  await page.keyboard.type(text);
  await phone.waitForHostText((shown) => shown === text);
  assert.ok(await field.evaluate((el) => el.scrollHeight > el.clientHeight + 1 && el.scrollTop > 0), "the field scrolled its text");
  for (const appearance of ["light", "dark"]) {
    if (appearance === "dark") {
      await page.locator("#dark").click();
      await page.waitForFunction(() => document.body.dataset.appearance === "dark");
    }
    await field.focus();
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    assert.ok(await field.evaluate((el) => el === document.activeElement && el.matches(":focus-visible")), `${appearance}: the field is focused`);
    assert.deepEqual(await ringShowsOnEachSide(page, { aroundClip: true }),
                     { left: true, right: true, top: true, bottom: true, inside: false }, `${appearance}: the ring around the capsule`);
    assert.equal((await ringShowsOnEachSide(page)).inside, false, `${appearance}: no ring across the text`);
  }
  await phone.screenshot("message-field-focus-ring-1280x720-dark");
});

test("Space on a focused phone button works it, as Enter does, while the message field takes the keys", async () => {
  phone = await Phone.open();
  await phone.waitForText("Openers");
  const page = phone.page;
  await phone.tappable("Openers").focus();
  await page.keyboard.press("Space");
  await phone.waitForText("Drop a Compliment");
  assert.equal(await phone.waitForHostText(() => true), "Message", "the space was typed into the message field");
});
