// How the phone looks and behaves as a page: it fits common windows in both appearances, reads
// well, draws its text with the served face, passes an accessibility scan, and its field and chip
// rows scroll as a phone's do.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
import { Phone } from "./phone.js";

const kWindows = [[390, 844], [1280, 720], [1440, 900]];

let phone;
afterEach(async () => {
  await phone?.close();
  phone = undefined;
});

async function setAppearance(dark) {
  const page = phone.page;
  if (await page.isChecked("#dark") !== dark) await page.locator("#dark").click();
  await page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
  await settled();
}

// Waits until every animation that ends (fades, springs, slides) has ended.
async function settled() {
  await phone.page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect?.getComputedTiming().iterations !== Infinity)
    .map((a) => a.finished.catch(() => {}))));
}

// The contrast ratio of the message field's text against what it is drawn on.
function fieldContrast() {
  const text = document.querySelector("#screen [data-id$='#chat.field'] .view-text");
  const rgb = (color) => color.match(/[\d.]+/g).map(Number);
  const luminance = ([r, g, b]) => {
    const linear = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  };
  let background = null;
  for (let el = text; el && !background; el = el.parentElement) {
    const color = getComputedStyle(el).backgroundColor;
    if (rgb(color)[3] !== 0) background = color;
  }
  const [a, b] = [luminance(rgb(getComputedStyle(text).color)), luminance(rgb(background))];
  return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
}

// Where the phone, the keyboard and the home row's items lie, in page pixels.
function layout() {
  const box = (el) => el.getBoundingClientRect().toJSON();
  const keyboard = document.querySelector("#screen [data-id$='#smartKeyboard']");
  const row = document.querySelector("#screen [data-id$='#homeRow']");
  return {
    phone: box(document.getElementById("phone")),
    keyboard: box(keyboard),
    items: [...row.children].map((item) => ({ ...box(item), text: item.textContent })),
    // A label is cut when its text needs more room than it is given (it then ends in "…").
    cutLabels: [...row.querySelectorAll(".view-text")]
      .filter((text) => text.scrollWidth > text.clientWidth + 0.5)
      .map((text) => `${text.textContent} (${text.clientWidth} of ${text.scrollWidth})`),
    viewport: { width: window.innerWidth, height: window.innerHeight },
  };
}

test("the phone fits common windows in both appearances, and reads in each", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.page.keyboard.type("Hello there");
  await phone.waitForHostText((text) => text === "Hello there");
  await phone.waitForText("Openers");
  for (const [width, height] of kWindows) {
    await phone.page.setViewportSize({ width, height });
    for (const dark of [false, true]) {
      await setAppearance(dark);
      // The switch may lie below the phone on a narrow window: back to the top of the page.
      await phone.page.evaluate(() => window.scrollTo(0, 0));
      const where = `${width}x${height} ${dark ? "dark" : "light"}`;
      const { phone: body, keyboard, items, cutLabels, viewport } = await phone.page.evaluate(layout);
      assert.ok(body.left >= 0 && body.top >= 0 && body.right <= viewport.width + 0.5 &&
                body.bottom <= viewport.height + 0.5, `${where}: the phone lies at ${JSON.stringify(body)}`);
      for (const item of items) {
        assert.ok(item.left >= keyboard.left - 0.5 && item.right <= keyboard.right + 0.5,
                  `${where}: "${item.text}" reaches ${item.left}-${item.right} of ${keyboard.left}-${keyboard.right}`);
      }
      assert.deepEqual(cutLabels, [], `${where}: the home row's labels are cut`);
      const contrast = await phone.page.evaluate(fieldContrast);
      assert.ok(contrast >= 4.5, `${where}: the typed text has a contrast of ${contrast.toFixed(2)}`);
      await phone.screenshot(`window-${width}x${height}-${dark ? "dark" : "light"}`);
    }
  }
});

test("the keyboard's text is drawn with the served Inter face", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.waitForText("Openers");
  const font = await phone.page.evaluate(async () => {
    await document.fonts.ready;
    const key = document.querySelector("#screen [data-action$='#key.q'] .view-text");
    const style = getComputedStyle(key);
    const fontShorthand = `${style.fontWeight} ${style.fontSize} Inter`;
    const face = [...document.fonts].find((f) => f.family === "Inter" && f.weight === style.fontWeight);
    return { family: style.fontFamily, fontShorthand, checked: document.fonts.check(fontShorthand), status: face?.status };
  });
  assert.match(font.family, /^"?Inter"?,/);
  assert.equal(font.status, "loaded", `the face for ${font.fontShorthand} was served and loaded`);
  assert.ok(font.checked, `document.fonts.check("${font.fontShorthand}")`);
});

test("an accessibility scan finds nothing serious on the phone and the panel", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tapAction("#suggestions.3");
  await phone.tapAction("#app.back");
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.page.keyboard.type("Hi");
  await phone.waitForText("Openers");
  const screens = {
    "chat with the keyboard": async () => {},
    "an open feature": async () => { await phone.tap("Openers"); await phone.waitForText("Craft a poem"); },
    "the menu's input step": async () => {
      await phone.tap("Craft a poem");
      await phone.tap("Use her name in a poem");
      await phone.tap("Enter details manually");
      await phone.page.locator("#screen .view-textfield").first().waitFor();
    },
    "the answer row with three suggestions and the menu's card": async () => {
      await phone.page.keyboard.type("Emma");
      await phone.waitForFieldText("Emma");
      await phone.tapAction("#send");
      await phone.page.locator("#screen [data-action$='#suggestion.3']").waitFor({ timeout: 90_000 });
    },
    "the Lumeno app's settings": async () => {
      await phone.page.locator("#home").click();
      await phone.tap("Lumeno");
      await phone.waitForText("SUGGESTIONS");
    },
    "the AI back end page": async () => {
      await phone.tap("AI back end");
      await phone.waitForText("BACK END");
    },
    "the keyboard settings": async () => {
      await phone.page.locator("#home").click();
      await phone.tap("Settings");
      await phone.waitForText("Lumeno Keys");
    },
  };
  for (const [name, show] of Object.entries(screens)) {
    await show();
    for (const [width, height] of kWindows) {
      await phone.page.setViewportSize({ width, height });
      for (const dark of [false, true]) {
        await setAppearance(dark);
        const findings = await accessibilityFindings(phone);
        assert.deepEqual(findings, [], `${name}, ${width}x${height} ${dark ? "dark" : "light"}`);
      }
    }
  }
});

test("screen readers hear the message field, the switches and the back end's fields by name", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await phone.waitForText("Openers");
  // The empty, focused message field is named by its placeholder.
  assert.equal(await page.getByRole("button", { name: "Message", exact: true }).count(), 1);
  // The conversation is read as its messages, received or sent: a tap on it hides the keyboard,
  // but it is no button.
  const conversation = page.getByRole("log", { name: "Conversation" });
  assert.equal(await conversation.count(), 1);
  assert.equal(await conversation.getByRole("button").count(), 0);
  await conversation.click();
  await page.locator("#screen [data-action$='#key.q']").waitFor({ state: "detached" });
  // What is typed is caught inside the page's main landmark, as all its content is.
  assert.ok(await page.evaluate(() => document.querySelector(".typing-catcher").closest("main") !== null));
  // The keyboard settings' switches say whether they are on.
  await page.locator("#home").click();
  await phone.tap("Settings");
  await phone.waitForText("Allow Full Access");
  const fullAccess = page.locator("#screen [data-action$='#settings.fullAccess']");
  assert.equal(await fullAccess.getAttribute("role"), "switch");
  const before = await fullAccess.getAttribute("aria-checked");
  assert.ok(before === "true" || before === "false", `aria-checked is ${before}`);
  await fullAccess.click();
  await page.waitForFunction((was) =>
    document.querySelector("#screen [data-action$='#settings.fullAccess']")?.getAttribute("aria-checked") !== was, before);
  // The back end's fields are named by their labels, not their placeholders.
  await page.locator("#home").click();
  await phone.tap("Lumeno");
  await phone.tap("AI back end");
  await phone.tap("OpenAI-compatible server");
  await page.locator("#screen .view-textfield").nth(2).waitFor();
  const names = await page.evaluate(() =>
    [...document.querySelectorAll("#screen .view-textfield")].map((f) => [f.dataset.placeholder, f.getAttribute("aria-label")]));
  assert.ok(names.length >= 3, `the page has its fields: ${JSON.stringify(names)}`);
  for (const [placeholder, name] of names) {
    assert.ok(name && name !== placeholder, `a field named "${name}" (placeholder "${placeholder}")`);
  }
});

test("every button on the screen has a name, symbol-only ones by meaning", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.page.keyboard.type("Hi");
  await phone.tap("Openers");
  await phone.waitForText("Craft a poem");
  const names = await phone.page.evaluate(() =>
    [...document.querySelectorAll("#screen [role=button]")].map((b) => b.getAttribute("aria-label") ?? b.textContent));
  assert.ok(names.every((name) => name.trim().length > 0), `unnamed buttons among ${names}`);
  const byRole = (name) => phone.page.getByRole("button", { name, exact: true });
  for (const name of ["Back", "Send", "Delete", "Shift"]) {
    assert.ok(await byRole(name).count() > 0, `a button named "${name}"`);
  }
  // Tab reaches the phone's buttons, and Enter works the focused one as a tap does.
  await byRole("Back").first().focus();
  await phone.page.keyboard.press("Enter");
  await phone.waitForText("Improve");
});

// How the message field shows its text, in its lines: where its view starts and ends in the text,
// how many lines the text has, and the margins (phone points) between the view and its capsule.
function fieldView() {
  const scroller = document.querySelector("#screen .view-scrollview[data-id$='#chat.field']");
  const text = scroller.querySelector(".caret")?.parentElement ?? scroller.querySelector(".view-text");
  const view = scroller.getBoundingClientRect();
  const lines = text.getBoundingClientRect();
  const scale = view.height / scroller.offsetHeight;
  const line = parseFloat(getComputedStyle(text).lineHeight);
  let capsule = scroller.parentElement;
  while (capsule && getComputedStyle(capsule).backgroundColor === "rgba(0, 0, 0, 0)") capsule = capsule.parentElement;
  const box = capsule.getBoundingClientRect();
  return {
    line,
    scrolls: scroller.scrollHeight > scroller.clientHeight,
    firstShown: (view.top - lines.top) / scale / line,
    lastShown: (view.bottom - lines.top) / scale / line,
    lineCount: lines.height / scale / line,
    marginAbove: (view.top - box.top) / scale,
    marginBelow: (box.bottom - view.bottom) / scale,
  };
}

// A scrolled field shows whole lines only: its view starts and ends on line boundaries (half a
// point of rounding allowed), with the 8-point margins outside it, not a part of a line above or
// below the ones shown.
function assertWholeLines(shown, where) {
  const offLine = (at) => Math.abs(at - Math.round(at)) * shown.line;
  assert.ok(offLine(shown.firstShown) < 0.5, `${where}: the top line is cut (view starts at line ${shown.firstShown.toFixed(2)})`);
  assert.ok(offLine(shown.lastShown) < 0.5, `${where}: the bottom line is cut (view ends at line ${shown.lastShown.toFixed(2)})`);
  assert.ok(shown.firstShown > -0.03 && shown.lastShown < shown.lineCount + 0.03, `${where}: the view is inside the text`);
  assert.ok(shown.marginAbove >= 7.5 && shown.marginBelow >= 7.5,
            `${where}: margins ${shown.marginAbove.toFixed(1)} and ${shown.marginBelow.toFixed(1)} around the lines`);
}

test("a long message grows the field, then scrolls it with the caret in view", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  const words = "one two three four five six seven eight nine ten ".repeat(8).trim();
  await phone.page.keyboard.type(words);
  await phone.waitForHostText((text) => text === words);
  const field = () => phone.page.evaluate(() => {
    const scroller = document.querySelector("#screen .view-scrollview[data-id$='#chat.field']");
    const caret = scroller.querySelector(".caret");
    const inner = scroller.getBoundingClientRect();
    const at = caret.getBoundingClientRect();
    return {
      carets: document.querySelectorAll("#screen .caret, #screen .view-textfield.is-focused").length,
      caretInView: at.top >= inner.top - 0.5 && at.bottom <= inner.bottom + 0.5,
    };
  });
  const grown = await field();
  const shown = await phone.page.evaluate(fieldView);
  assert.equal(grown.carets, 1, "one caret on the screen");
  assert.ok(shown.scrolls, "the text is longer than the field");
  assert.ok(Math.round(shown.lastShown - shown.firstShown) === 5, `the field shows ${shown.lastShown - shown.firstShown} lines`);
  assert.ok(grown.caretInView, "the caret at the end is in view");
  assertWholeLines(shown, "typed");

  // Scrolled back to the start, the field shows the caret again as soon as the user types.
  await phone.page.evaluate(() => {
    document.querySelector("#screen .view-scrollview[data-id$='#chat.field']").scrollTop = 0;
  });
  await phone.page.keyboard.type("!");
  await phone.waitForHostText((text) => text === `${words}!`);
  assert.ok((await field()).caretInView, "typing brings the caret back into view");
  assertWholeLines(await phone.page.evaluate(fieldView), "typed after a scroll to the start");
});

// An offline sample longer than the field, put in by a request while three suggestions show
// under the answer row (the field no longer focused), and each other suggestion picked.
test("an answer longer than the field shows whole lines beside three suggestions", async () => {
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tapAction("#suggestions.3");
  await phone.page.waitForFunction(() => document.querySelector("#screen [data-action$='#suggestions.3']")?.getAttribute("aria-checked") === "true");
  await phone.tapAction("#app.back");
  await phone.askForAPoemWith("Emma");
  await phone.page.locator("#screen [data-action$='#suggestion.3']").waitFor();
  let scrolled = 0;
  for (const [width, height] of kWindows) {
    await phone.page.setViewportSize({ width, height });
    for (const number of [1, 2, 3]) {
      await phone.tapAction(`#suggestion.${number}`);
      await phone.page.waitForFunction((selector) => document.querySelector(selector)?.getAttribute("aria-pressed") === "true",
                                       `#screen [data-action$='#suggestion.${number}']`);
      await settled();
      const shown = await phone.page.evaluate(fieldView);
      if (!shown.scrolls) continue;
      scrolled += 1;
      assertWholeLines(shown, `suggestion ${number} at ${width}x${height}`);
    }
  }
  assert.ok(scrolled > 0, "a suggestion is longer than the field");
});

test("a chip row scrolls sideways with the mouse wheel and by dragging", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.tap("Openers");
  await phone.tap("Got it!");
  await phone.waitForTextGone("Explanation:");
  const row = phone.page.locator("#screen .view-scrollview.is-horizontal").first();
  await row.waitFor();
  assert.ok(await row.evaluate((el) => el.scrollWidth > el.clientWidth), "the row holds more than it shows");
  assert.ok(await row.evaluate((el) => el.classList.contains("has-more-right")), "it shows there is more");
  const box = await row.boundingBox();
  await phone.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await phone.page.mouse.wheel(0, 120);
  await row.evaluate((el) => new Promise((resolve) => {
    if (el.scrollLeft > 0) resolve();
    else el.addEventListener("scroll", resolve, { once: true });
  }));
  const wheeled = await row.evaluate((el) => el.scrollLeft);
  assert.ok(wheeled > 0, "the wheel moved the row");

  // A drag moves it back and taps nothing on its way.
  const frame = await phone.page.evaluate(() => document.body.dataset.frame);
  await phone.page.mouse.down();
  await phone.page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2, { steps: 5 });
  await phone.page.mouse.up();
  assert.ok(await row.evaluate((el) => el.scrollLeft) < wheeled, "the drag moved the row back");
  assert.equal(await phone.page.evaluate(() => document.body.dataset.frame), frame, "no tap reached the phone");

  // An arrow at each edge with more beyond says so, drawn on the keyboard's colour; a click on
  // the right one scrolls the row on and taps nothing under it.
  // (An arrow's glyph is drawn, not read: its alternative text after "/" is empty.)
  const arrows = () => row.evaluate((el) => ({
    left: getComputedStyle(el, "::before").content.replace(/ \/ ""$/, ""),
    right: getComputedStyle(el, "::after").content.replace(/ \/ ""$/, ""),
    plate: getComputedStyle(el).getPropertyValue("--row-backdrop").trim(),
  }));
  await row.evaluate((el) => { el.scrollLeft = 0; });
  await phone.page.waitForFunction(() => !document.querySelector("#screen .view-scrollview.is-horizontal").classList.contains("has-more-left"));
  assert.deepEqual(await arrows(), { left: "none", right: '"chevron_right"', plate: "rgb(209, 211, 217)" });
  await phone.page.mouse.click(box.x + box.width - 8, box.y + box.height / 2);
  await phone.page.waitForFunction(() => document.querySelector("#screen .view-scrollview.is-horizontal").scrollLeft > 40);
  assert.equal(await phone.page.evaluate(() => document.body.dataset.frame), frame, "the arrow's click tapped no chip");
  await row.evaluate((el) => { el.scrollLeft = el.scrollWidth; });
  await phone.page.waitForFunction(() => !document.querySelector("#screen .view-scrollview.is-horizontal").classList.contains("has-more-right"));
  assert.deepEqual(await arrows(), { left: '"chevron_left"', right: "none", plate: "rgb(209, 211, 217)" });
  assert.equal((await phone.page.locator("#screen").ariaSnapshot()).includes("chevron"), false, "screen readers skip the arrows");
  await phone.screenshot("chip-row-arrows");

  // No chip's text shows under an arrow: with the row scrolled to show both, each arrow's glyph
  // and the plate under it look the same with the chips hidden, at a phone's size and a wide one.
  for (const width of [390, 1280]) {
    await phone.page.setViewportSize({ width, height: width === 390 ? 844 : 720 });
    await phone.page.evaluate(() => window.scrollTo(0, 0));
    await row.evaluate((el) => { el.scrollLeft = (el.scrollWidth - el.clientWidth) / 2; });
    await phone.page.waitForFunction(() => {
      const el = document.querySelector("#screen .view-scrollview.is-horizontal");
      return el.classList.contains("has-more-left") && el.classList.contains("has-more-right");
    });
    const shown = await row.boundingBox();
    const scale = await row.evaluate((el) => el.getBoundingClientRect().width / el.offsetWidth);
    // The glyph's 22 points at each edge, inside the row's 4-point room for focus rings, in
    // whole page pixels that lie inside those points.
    const inset = Math.ceil(4 * scale) + 1;
    const glyph = Math.floor(22 * scale) - 1;
    const edges = {
      left: { x: Math.ceil(shown.x) + inset, y: shown.y, width: glyph, height: shown.height },
      right: { x: Math.floor(shown.x + shown.width) - inset - glyph, y: shown.y, width: glyph, height: shown.height },
    };
    const look = async () => Object.fromEntries(await Promise.all(
      Object.entries(edges).map(async ([edge, clip]) => [edge, await phone.page.screenshot({ clip })])));
    const withChips = await look();
    await row.evaluate((el) => { for (const chip of el.querySelectorAll(".view-button")) chip.style.visibility = "hidden"; });
    const withoutChips = await look();
    await row.evaluate((el) => { for (const chip of el.querySelectorAll(".view-button")) chip.style.visibility = ""; });
    for (const edge of ["left", "right"]) {
      assert.ok(withChips[edge].equals(withoutChips[edge]), `${width}: chip text shows under the ${edge} arrow`);
    }
  }

  // The next level starts at its first chip, whatever the offset of the level before.
  await phone.tap("Drop a Compliment");
  await phone.waitForText("Bio-Based Openers");
  assert.equal(await phone.page.locator("#screen .view-scrollview.is-horizontal").first().evaluate((el) => el.scrollLeft), 0);
});

test("with Full Access on, the home screen still leads to the keyboard settings", async () => {
  phone = await Phone.open();
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.tap("Openers");
  await phone.waitForText("Craft a poem");
  await phone.page.locator("#home").click();
  await phone.tap("Settings");
  await phone.waitForText("Allow Full Access");
  await phone.tapAction("#settings.fullAccess");
  await phone.page.locator("#home").click();
  await phone.tap("Messages");
  // The field kept its focus: the keyboard is back, and without Full Access a feature shows the hint.
  await phone.tap("Openers");
  await phone.waitForText("Allow 'Full Access' in Keyboard Settings!");
});

// The colour of the screenshot's pixel rows around `y` (page pixels) in the middle of the phone,
// one "r,g,b" per row.
async function pixelRows(page, x, fromY, toY) {
  const png = (await page.screenshot()).toString("base64");
  return page.evaluate(async ({ png, x, fromY, toY }) => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const rows = [];
    for (let y = fromY; y <= toY; ++y) rows.push([...context.getImageData(x, y, 1, 1).data.slice(0, 3)].join(","));
    return rows;
  }, { png, x, fromY, toY });
}

test("the home screen's status bar reads on its colour, with no seam where it meets the screen", async () => {
  phone = await Phone.open();
  await phone.page.locator("#home").click();
  await phone.waitForText("Settings");
  for (const [width, height] of kWindows) {
    await phone.page.setViewportSize({ width, height });
    await settled();
    const bar = await phone.page.evaluate(() => {
      const statusBar = document.getElementById("status-bar");
      const screen = document.getElementById("screen").getBoundingClientRect();
      return {
        ink: getComputedStyle(statusBar).color,
        icons: [...statusBar.querySelectorAll(".material-icons")].map((icon) => getComputedStyle(icon).color),
        edges: [Math.round(screen.top), Math.round(screen.bottom)],
        x: Math.round(screen.left + 20),
      };
    });
    assert.equal(bar.ink, "rgb(255, 255, 255)", `${width}x${height}: white ink on the navy home screen`);
    assert.deepEqual(bar.icons, bar.icons.map(() => bar.ink), `${width}x${height}: the icons draw in the bar's ink`);
    // Away from the icons and the island, the rows from the status bar down into the screen, and
    // from the screen into the home area, are one colour (to a rounding step of the scaling).
    for (const edge of bar.edges) {
      const rows = await pixelRows(phone.page, bar.x, edge - 3, edge + 3);
      const channels = rows.map((row) => row.split(",").map(Number));
      const spread = Math.max(...[0, 1, 2].map((c) => Math.max(...channels.map((p) => p[c])) - Math.min(...channels.map((p) => p[c]))));
      assert.ok(spread <= 4, `${width}x${height}: rows around y=${edge} are ${rows.join(" | ")}`);
    }
  }
});

test("a one-line field shows its caret: at the end of a long entry, before a placeholder", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await phone.tapAction("#home.settings");
  await phone.tap("About me");
  await page.locator("#screen [data-id$='#aboutMe.name']").click();
  await page.locator("#screen .view-textfield.is-focused > .caret").waitFor();
  // Nothing typed yet: the caret stands before the placeholder, as on a phone.
  assert.equal(await page.locator("#screen .view-textfield.is-focused > :first-child").getAttribute("class"), "caret");
  const long = "Bartholomew-Alexandrina the Third of Somewhere Rather Far Away";
  await page.keyboard.type(long);
  await phone.waitForFieldText(long);
  const field = await page.evaluate(() => {
    const el = document.querySelector("#screen .view-textfield.is-focused");
    const box = el.getBoundingClientRect();
    const caret = el.querySelector(".caret").getBoundingClientRect();
    const text = el.querySelector(".field-text");
    return { left: box.left, right: box.right, caret: caret.left, scrolled: text.scrollLeft, overflow: text.scrollWidth - text.clientWidth };
  });
  assert.ok(field.overflow > 0, "the entry is longer than its field");
  assert.ok(field.caret >= field.left && field.caret <= field.right, `the caret at ${field.caret} lies in ${field.left}-${field.right}`);
  assert.ok(Math.abs(field.scrolled - field.overflow) <= 1, `the field shows the end of its text (scrolled ${field.scrolled} of ${field.overflow})`);
  // Once the focus moves on, the entry shows from its start, cut with an ellipsis.
  await page.locator("#screen [data-id$='#aboutMe.age']").click();
  await page.waitForFunction(() => !document.querySelector("#screen [data-id$='#aboutMe.name']").classList.contains("is-focused"));
  const left = await page.locator("#screen [data-id$='#aboutMe.name'] > .field-text").evaluate((el) =>
    ({ scrolled: el.scrollLeft, overflow: getComputedStyle(el).textOverflow }));
  assert.deepEqual(left, { scrolled: 0, overflow: "ellipsis" });
});

// The keyboard's texts that do not show whole, each with whether it ends in "…" where it is cut:
// a text cut on one line or at its line limit does, a text clipped by its box does not.
function cutKeyboardTexts() {
  const cut = [];
  for (const text of document.querySelectorAll("#screen [data-id$='#smartKeyboard'] .view-text, #screen [data-id$='#smartKeyboard'] .field-text")) {
    if (text.closest(".view-scrollview.is-horizontal")) continue;  // scrolled into view, not cut
    if (text.scrollWidth <= text.clientWidth + 1 && text.scrollHeight <= text.clientHeight + 1) continue;
    const style = getComputedStyle(text);
    const endsInEllipsis = style.webkitLineClamp !== "none" || (style.textOverflow === "ellipsis" && style.whiteSpace === "pre");
    cut.push({ text: text.textContent, endsInEllipsis });
  }
  return cut;
}

// The explanation card's heading and text: their sizes, as drawn and as the view asks.
function cardTexts() {
  return [...document.querySelectorAll("#screen [data-id*='#hint-'] .view-text[data-minimum-scale]")].map((text) => ({
    text: text.textContent, drawn: parseFloat(getComputedStyle(text).fontSize), asked: Number(text.dataset.fontSize),
  }));
}

test("at a phone's size the keyboard's texts show whole, and the card's heading keeps its size", async () => {
  phone = await Phone.open();
  await phone.page.setViewportSize({ width: 390, height: 844 });
  await phone.page.locator("#screen [data-id$='#chat.field']").click();
  await phone.waitForText("Openers");
  const check = async (where) => {
    const cut = await phone.page.evaluate(cutKeyboardTexts);
    assert.deepEqual(cut.filter((text) => !text.endsInEllipsis), [], `${where}: texts cut without "…"`);
    return cut.map((text) => text.text);
  };
  for (const feature of ["Openers", "Reply", "Improve"]) {
    await phone.tap(feature);
    await phone.waitForText("Explanation:");
    const [heading, ...others] = await phone.page.evaluate(cardTexts);
    assert.equal(heading.text, "Explanation:");
    // The long text under it gives way first; the heading shrinks only when that is not enough.
    assert.equal(heading.drawn, heading.asked, `${feature}: "Explanation:" is drawn at ${heading.drawn} px`);
    for (const other of others) assert.ok(other.drawn >= other.asked / 2 - 0.01, `${feature}: ${other.text} shrinks past half`);
    assert.deepEqual(await check(feature), [], `${feature}: texts cut`);
    await phone.tapAction("#back");
    await phone.waitForText("Openers");
  }
  for (const title of ["Reply", "Got it!", "Add Humor"]) await phone.tap(title);
  await phone.waitForText("Enter details manually");
  assert.deepEqual(await check("Reply's options"), [], "Reply's options: texts cut");
  await phone.tap("Enter details manually");
  await phone.page.locator("#screen .view-textfield.is-focused").waitFor();
  // A placeholder longer than its field ends in "…".
  await check("the typed-input row");
  await phone.screenshot("keyboard-texts-390x844");
});

test("a cut label's bubble stays inside the phone and goes with the tap that changes the screen", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await page.locator("#screen [data-id$='#chat.field']").click();
  await phone.waitForText("Openers");
  // Cut the label short, as a longer label in a narrow row would be.
  const label = page.locator("#screen [data-action$='#home.openers'] .view-text").first();
  await label.evaluate((el) => {
    el.classList.add("is-clamped");
    el.style.maxWidth = "12px";
    el.style.overflow = "hidden";
  });
  await phone.tappable("Openers").hover();
  const bubble = page.locator(".full-text");
  await bubble.waitFor();
  const [inside, glass] = await Promise.all([bubble.boundingBox(), page.locator("#glass").boundingBox()]);
  assert.ok(inside.x >= glass.x && inside.y >= glass.y && inside.x + inside.width <= glass.x + glass.width &&
            inside.y + inside.height <= glass.y + glass.height, `the bubble lies at ${JSON.stringify(inside)}`);
  await phone.tappable("Openers").click();
  await phone.waitForText("Craft a poem");
  assert.equal(await bubble.count(), 0, "no bubble is left over the new screen");
});
