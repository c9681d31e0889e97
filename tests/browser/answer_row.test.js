// The keyboard's answer row with three suggestions, at common window sizes in both appearances:
// Repeat, Undo and Back in one row, the three chips stacked under it as a phone's quick replies
// are, none overlapping, "Repeat Request" whole, and every chip inside the screen, wide and
// showing its whole text without scrolling sideways.

import assert from "node:assert/strict";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
import { Phone } from "./phone.js";
import { RecordingUpstream } from "./recording_upstream.js";

const kWindows = [[390, 844], [1280, 720], [1440, 900]];
const kAnswers = [
  "Emma, the stars rearranged themselves to spell your name tonight",
  "Roses are red, your profile is a delight, let me buy you a coffee",
  "Hello Emma, I wrote you a poem but my dog ate the second verse",
];

let phone;
let upstream;
afterEach(async () => {
  await phone?.close();
  await upstream?.close();
  phone = undefined;
  upstream = undefined;
});

// The answer row's parts, in page pixels, and whether "Repeat Request" is cut.
function answerRow() {
  const box = (el) => el && el.getBoundingClientRect().toJSON();
  const outer = (selector) => {
    const el = document.querySelector(selector);
    if (!el) return null;
    let top = el;
    while (top.parentElement && top.parentElement.firstElementChild === top &&
           top.parentElement.childElementCount === 1) top = top.parentElement;
    return top;
  };
  const repeatText = [...document.querySelectorAll("#screen .view-text")].find((t) => t.textContent === "Repeat Request");
  return {
    keyboard: box(document.querySelector("#screen [data-id$='#smartKeyboard']")),
    parts: {
      repeat: box(outer("#screen [data-action$='#repeat']")),
      undo: box(outer("#screen [data-action$='#undo']")),
      chips: box(outer("#screen [data-id$='#suggestions']")),
      back: box(outer("#screen [data-action$='#back']")),
    },
    // No Repeat while an answer is written (Stop stands there).
    repeatIsCut: repeatText && (repeatText.scrollWidth > repeatText.clientWidth + 1 || repeatText.scrollHeight > repeatText.clientHeight + 1),
    // How many lines of the conversation's text its area above the keyboard can show.
    conversationLines: (() => {
      const screen = document.querySelector("#screen");
      const scale = screen.getBoundingClientRect().width / screen.offsetWidth;
      const messages = document.querySelector("#screen [data-id$='#chat.messages']");
      const line = 1.2 * parseFloat(getComputedStyle(messages.querySelector(".view-text")).fontSize);
      // Its 12-point padding above and below holds no text.
      return (messages.getBoundingClientRect().height / scale - 24) / line;
    })(),
    hasCard: [...document.querySelectorAll("#screen .view-text")].some((t) => t.textContent === "Explanation:"),
    repeatLines: repeatText && Math.round(repeatText.getBoundingClientRect().height / parseFloat(getComputedStyle(repeatText).fontSize) / 1.2),
  };
}

const overlaps = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;

test("three suggestions stack under Repeat, Undo and Back, each readable, the chat above in view", async () => {
  upstream = await RecordingUpstream.start([kAnswers]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-row-1234" } });
  await phone.tapAction("#home.settings");
  await phone.tapAction("#suggestions.3");
  // The two counts are one choice: a screen reader hears which is checked.
  for (const [count, checked] of [["1", "false"], ["3", "true"]]) {
    const row = phone.page.locator(`#screen [data-action$="#suggestions.${count}"]`);
    await phone.page.waitForFunction(([selector, want]) => document.querySelector(selector)?.getAttribute("aria-checked") === want,
                                     [`#screen [data-action$="#suggestions.${count}"]`, checked]);
    assert.equal(await row.getAttribute("role"), "radio");
  }
  await phone.tapAction("#app.back");
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Emma");
  await phone.waitForFieldText("Emma");
  await phone.tapAction("#send");
  await phone.waitForHostText((text) => text === kAnswers[0]);
  await phone.page.locator("#screen [data-action$='#suggestion.3']").waitFor();

  for (const [width, height] of kWindows) {
    await phone.page.setViewportSize({ width, height });
    for (const dark of [false, true]) {
      if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
      await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
      await phone.page.evaluate(() => window.scrollTo(0, 0));
      const where = `${width}x${height} ${dark ? "dark" : "light"}`;
      const { keyboard, parts, repeatIsCut, repeatLines, conversationLines, hasCard } = await phone.page.evaluate(answerRow);
      // A first visit shows the explanation card under the chips too: the keyboard still leaves
      // the chat above it readable.
      assert.ok(hasCard, `${where}: the explanation card shows`);
      assert.ok(conversationLines >= 3, `${where}: the conversation has room for ${conversationLines.toFixed(1)} lines`);
      for (const [name, part] of Object.entries(parts)) {
        assert.ok(part, `${where}: ${name} is drawn`);
        assert.ok(part.left >= keyboard.left - 0.5 && part.right <= keyboard.right + 0.5,
                  `${where}: ${name} reaches ${part.left}-${part.right} of ${keyboard.left}-${keyboard.right}`);
      }
      const names = Object.keys(parts);
      for (const [i, a] of names.entries()) {
        for (const b of names.slice(i + 1)) {
          assert.ok(!overlaps(parts[a], parts[b]), `${where}: ${a} and ${b} overlap`);
        }
      }
      assert.ok(!repeatIsCut && repeatLines === 1, `${where}: "Repeat Request" is cut or wrapped`);
      await phone.screenshot(`answer-row-${width}x${height}-${dark ? "dark" : "light"}`);
    }
  }

  // At a phone's size each chip is inside the screen, at least 100 px wide, and, once the card is
  // dismissed, shows its whole text: nothing is cut, so no tooltip has anything to add.
  await phone.page.setViewportSize({ width: 390, height: 844 });
  await phone.page.evaluate(() => window.scrollTo(0, 0));
  await phone.tap("Got it!");
  await phone.waitForTextGone("Explanation:");
  for (const [i, answer] of kAnswers.entries()) {
    const chip = phone.page.locator(`#screen [data-action$='#suggestion.${i + 1}']`);
    const { box, screen, isCut } = await chip.evaluate((el) => {
      const text = el.querySelector(".view-text");
      return {
        box: el.getBoundingClientRect().toJSON(),
        screen: document.querySelector("#screen").getBoundingClientRect().toJSON(),
        isCut: text.scrollHeight > text.clientHeight + 1 || text.scrollWidth > text.clientWidth + 1,
      };
    });
    assert.ok(box.left >= screen.left - 0.5 && box.right <= screen.right + 0.5 &&
              box.top >= screen.top - 0.5 && box.bottom <= screen.bottom + 0.5,
              `chip ${i + 1} (${JSON.stringify(box)}) is inside the screen`);
    assert.ok(box.width >= 100, `chip ${i + 1} is ${box.width} px wide`);
    assert.ok(!isCut, `chip ${i + 1} shows its whole text`);
    assert.equal(await chip.textContent(), answer, "the chip holds its whole text");
    assert.equal(await phone.page.getByRole("button", { name: answer, exact: true }).and(chip).count(), 1,
                 "a screen reader hears the whole text");
    await chip.hover();
    await phone.page.waitForTimeout(200);
    assert.equal(await phone.page.locator(".full-text").count(), 0, "no tooltip covers the field");
  }
  await phone.page.mouse.move(0, 0);
  const last = phone.page.locator("#screen [data-action$='#suggestion.3']");
  await last.focus();
  // Enter picks it, and the focus stays on it.
  await phone.page.keyboard.press("Enter");
  await phone.waitForHostText((text) => text === kAnswers[2]);
  await phone.page.waitForFunction(() => document.activeElement?.dataset.action?.endsWith("#suggestion.3"));
  // A screen reader hears which chip is the chosen one: the picked chip is pressed, the others not.
  await phone.page.waitForFunction(() => document.querySelector("#screen [data-action$='#suggestion.3']").getAttribute("aria-pressed") === "true");
  for (const number of [1, 2]) {
    assert.equal(await phone.page.locator(`#screen [data-action$='#suggestion.${number}']`).getAttribute("aria-pressed"), "false",
                 `chip ${number} is not pressed`);
  }
  assert.equal(upstream.requests.length, 1, "picking a chip sends no request");
});

// A phone at a phone's size whose answers come from `answers` (see RecordingUpstream), set to
// offer `count` suggestions (three unless told), and to show answers as they are written when
// `isStreaming`.
async function openWithThreeSuggestions(answers, { isStreaming = false, count = 3 } = {}) {
  upstream = await RecordingUpstream.start(answers);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-row-1234" } });
  await phone.page.setViewportSize({ width: 390, height: 844 });
  await phone.tapAction("#home.settings");
  await phone.tapAction(`#suggestions.${count}`);
  await phone.page.waitForFunction((selector) => document.querySelector(selector)?.getAttribute("aria-checked") === "true",
                                   `#screen [data-action$='#suggestions.${count}']`);
  if (isStreaming) await phone.tapAction("#settings.stream");
  await phone.tapAction("#app.back");
}

// Asks for a poem with her name, typed: the answer row comes, with its chips when the phone
// offers `count` (three unless told) suggestions.
async function askForAPoem(name, { count = 3 } = {}) {
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type(name);
  await phone.waitForFieldText(name);
  await phone.tapAction("#send");
  if (count === 3) await phone.page.locator("#screen [data-action$='#suggestion.3']").waitFor();
}

// However tall the answer row gets (three suggestions or one, the explanation card under them,
// the answer still being written) and however many lines the answer fills in the message field,
// the keyboard leaves at least four lines of the conversation in view at every window size: what
// does not fit under the row scrolls there.
test("the conversation keeps four lines in view above every state of the answer row", async () => {
  const poem = (name) => `${name}, I read your profile twice, then once more,\nthere's something about you I can't ignore.\n` +
    "So here is a poem, sincere and brief:\nsay hi back, and give my poor heart some relief.\nOr tell me a joke, I'll laugh at it too.";
  for (const [count, isStreaming] of [[3, false], [3, true], [1, false], [1, true]]) {
    const texts = count === 3 ? ["Emma", "Emma.", "Emma!"].map(poem) : [poem("Emma")];
    await openWithThreeSuggestions([isStreaming ? { streamed: texts, hold: 60_000 } : texts], { isStreaming, count });
    await askForAPoem("Emma", { count });
    await phone.waitForHostText((text) => text === texts[0]);
    for (const state of isStreaming ? ["written", "stopped"] : ["with the card", "without the card"]) {
      if (state === "stopped") {
        await phone.tapAction("#stop");
        await phone.page.locator("#screen [data-action$='#stop']").waitFor({ state: "detached" });
      }
      if (state === "without the card") {
        await phone.tap("Got it!");
        await phone.waitForTextGone("Explanation:");
      }
      for (const [width, height] of kWindows) {
        await phone.page.setViewportSize({ width, height });
        await phone.page.evaluate(() => window.scrollTo(0, 0));
        const where = `${count} suggestion(s), ${isStreaming ? "streamed" : "whole"}, ${state}, ${width}x${height}`;
        const { conversationLines, hasCard } = await phone.page.evaluate(answerRow);
        if (state === "with the card") assert.ok(hasCard, `${where}: the explanation card shows`);
        assert.ok(conversationLines >= 4, `${where}: the conversation has room for ${conversationLines.toFixed(1)} lines`);
        // What scrolls under the row is reachable and named for every reader.
        if (width === 390) assert.deepEqual(await accessibilityFindings(phone), [], `axe, ${where}`);
      }
      await phone.screenshot(`answer-row-room-${count}-${isStreaming ? "streamed" : "whole"}-${state.replaceAll(" ", "-")}`);
    }
    await phone.close();
    await upstream.close();
    phone = upstream = undefined;
  }
});

// An Improve's three choices are the message with different endings. While they are written,
// each chip shows from a little before where they part: the three read apart at a phone's size,
// each inside the screen, wide, and whole, and a screen reader hears each text whole. Once
// written, the Improve's page stays for a pick.
test("an Improve's three suggestions show what tells them apart", async () => {
  const opening = "Hey, you seem really fun and I love your photos from the mountains. " +
    "What do you do for work when you're not out exploring?";
  const endings = [" 😄", " (I promise I'm funnier in person.)", " No pressure, but my mum already likes you."];
  await openWithThreeSuggestions([{ streamed: endings.map((ending) => opening + ending), hold: 60_000 }], { isStreaming: true });
  await phone.page.keyboard.type("hey you seem fun");
  await phone.waitForHostText((text) => text === "hey you seem fun");
  await phone.tap("Improve");
  if (await phone.textCount("Got it!")) await phone.tap("Got it!");
  await phone.tap("Add humor");
  await phone.waitForHostText((text) => text === opening + endings[0]);
  await phone.page.locator("#screen [data-action$='#suggestion.3']").waitFor();

  for (const dark of [false, true]) {
    if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
    await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
    await phone.page.evaluate(() => window.scrollTo(0, 0));
    const chips = await phone.page.evaluate(() => [1, 2, 3].map((number) => {
      const chip = document.querySelector(`#screen [data-action$='#suggestion.${number}']`);
      const text = chip.querySelector(".view-text");
      return {
        shown: text.textContent, name: chip.getAttribute("aria-label"), box: chip.getBoundingClientRect().toJSON(),
        isCut: text.scrollHeight > text.clientHeight + 1 || text.scrollWidth > text.clientWidth + 1,
      };
    }));
    const screen = await phone.page.locator("#screen").evaluate((el) => el.getBoundingClientRect().toJSON());
    const where = dark ? "dark" : "light";
    for (const [i, chip] of chips.entries()) {
      assert.equal(chip.shown, `…out exploring?${endings[i]}`, `${where}: chip ${i + 1} shows where the texts part`);
      assert.equal(chip.name, opening + endings[i], `${where}: chip ${i + 1} is named by its whole text`);
      assert.ok(!chip.isCut, `${where}: chip ${i + 1} shows all it holds`);
      assert.ok(chip.box.width >= 100 && chip.box.left >= screen.left - 0.5 && chip.box.right <= screen.right + 0.5 &&
                chip.box.top >= screen.top - 0.5 && chip.box.bottom <= screen.bottom + 0.5,
                `${where}: chip ${i + 1} (${JSON.stringify(chip.box)}) is inside the screen and wide`);
    }
    assert.equal(new Set(chips.map((chip) => chip.shown)).size, 3, "three chips that read apart");
    assert.deepEqual(await accessibilityFindings(phone), [], `axe, ${where}`);
    await phone.screenshot(`answer-row-improve-390x844-${where}`);
  }
  // Stopped (or written whole), the page stays with the three to pick from.
  await phone.tapAction("#stop");
  await phone.page.locator("#screen [data-action$='#stop']").waitFor({ state: "detached" });
  await phone.tapAction("#suggestion.2");
  await phone.waitForHostText((text) => text === opening + endings[1]);
  assert.equal(upstream.requests.length, 1, "picking a chip sends no request");
});

// A suggestion too long for its chip's lines shows whole in place while pointed at or focused:
// the chip grows, inside the screen and clear of the others, and no bubble covers the row above.
test("a long suggestion shows whole in its chip when pointed at or focused", async () => {
  const poem = (letter) => `${letter}: there once was a girl named Emma, a girl of great fame and a lovely name, ` +
    "whose profile put others to shame. With hiking on her mind and a smile that looks kind, I'm hoping she's up for a game.";
  await openWithThreeSuggestions([["A", "B", "C"].map(poem)]);
  await askForAPoem("Emma");
  if (await phone.textCount("Got it!")) await phone.tap("Got it!");
  await phone.page.mouse.move(0, 0);
  const second = phone.page.locator("#screen [data-action$='#suggestion.2']");
  const look = () => phone.page.evaluate(() => {
    const chips = [1, 2, 3].map((number) => document.querySelector(`#screen [data-action$='#suggestion.${number}']`));
    const text = chips[1].querySelector(".view-text");
    return {
      boxes: chips.map((chip) => chip.getBoundingClientRect().toJSON()),
      screen: document.querySelector("#screen").getBoundingClientRect().toJSON(),
      isCut: text.scrollHeight > text.clientHeight + 1,
      bubbles: document.querySelectorAll(".full-text").length,
    };
  });
  await phone.page.waitForFunction(() => {
    const text = document.querySelector("#screen [data-action$='#suggestion.2'] .view-text");
    return text.scrollHeight > text.clientHeight + 1;
  });
  for (const [how, show, hide] of [
    ["pointed at", () => second.hover(), () => phone.page.mouse.move(0, 0)],
    ["focused", () => second.focus(), () => second.evaluate((el) => el.blur())],
  ]) {
    await show();
    await phone.page.waitForTimeout(200);
    const { boxes, screen, isCut, bubbles } = await look();
    assert.ok(!isCut, `${how}: the chip shows its whole text`);
    assert.equal(bubbles, 0, `${how}: no bubble covers the row above`);
    assert.ok(boxes[1].top >= screen.top && boxes[1].bottom <= screen.bottom, `${how}: the grown chip is inside the screen`);
    assert.ok(!overlaps(boxes[0], boxes[1]) && !overlaps(boxes[1], boxes[2]), `${how}: the chips do not overlap`);
    await phone.screenshot(`answer-row-long-${how.replace(" ", "-")}`);
    await hide();
    await phone.page.waitForTimeout(200);
    assert.ok((await look()).isCut, `no longer ${how}: the chip is back to its lines`);
  }
});

// Every text of the keyboard that a view cuts short (its box smaller than its text).
function cutTexts() {
  return [...document.querySelectorAll("#screen [data-id$='#smartKeyboard'] .view-text")]
    .filter((text) => text.scrollWidth > text.clientWidth + 1 || text.scrollHeight > text.clientHeight + 1)
    .map((text) => text.textContent);
}

test("a refused key is said whole on the keyboard, with its cause, and the row keeps its buttons", async () => {
  const refuse = () => ({ status: 401, body: JSON.stringify({ error: { message: "Incorrect API key provided" } }) });
  upstream = await RecordingUpstream.start([refuse]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-row-wrong-1234" } });
  await phone.page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForText("Server error has occurred.");
  await phone.waitForText("The AI server refused the key (HTTP 401).");
  for (const dark of [false, true]) {
    if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
    await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
    await phone.page.evaluate(() => window.scrollTo(0, 0));
    assert.deepEqual(await phone.page.evaluate(cutTexts), [], `${dark ? "dark" : "light"}: texts cut on the keyboard`);
    await phone.screenshot(`answer-row-refused-390x844-${dark ? "dark" : "light"}`);
  }
});

// The tone row at a phone's size: wider than its room, it shows an arrow where more tones lie,
// Back covers none of them, the arrow brings the last one whole into view, and a screen reader
// hears which tone is chosen.
test("the tone row shows there is more, and says which tone is chosen", async () => {
  upstream = await RecordingUpstream.start(["Why did the chicken cross the road?", "To meet you halfway."]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-row-1234" } });
  await phone.page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForHostText((text) => text === "Why did the chicken cross the road?");
  await phone.tapAction("#tone");
  const row = phone.page.locator("#screen [data-id$='#tones']");
  await row.waitFor();
  await phone.page.mouse.move(0, 0);
  const look = () => row.evaluate((el) => {
    const box = (e) => e.getBoundingClientRect().toJSON();
    const back = document.querySelector("#screen [data-action$='#back']");
    return {
      row: box(el), back: box(back), moreRight: el.classList.contains("has-more-right"),
      moreLeft: el.classList.contains("has-more-left"),
      arrow: getComputedStyle(el, "::after").content,
      chips: [...el.querySelectorAll("[data-action*='#tone.']")].map((chip) => ({ name: chip.textContent, box: box(chip) })),
    };
  });
  const before = await look();
  assert.ok(before.moreRight && /chevron_right/.test(before.arrow), `an arrow shows more tones (${before.arrow})`);
  assert.ok(before.row.right <= before.back.left + 0.5, "Back is beside the row, not over it");
  for (const chip of before.chips) {
    assert.ok(!overlaps(chip.box, before.back) || chip.box.left >= before.row.right,
              `Back covers no shown part of "${chip.name}"`);
  }
  const last = before.chips.at(-1);
  assert.ok(last.box.right > before.row.right, `"${last.name}" lies beyond the row's edge at first`);
  // A click on the arrow scrolls the row on until the last tone is whole inside it.
  for (let clicks = 0; clicks < 4 && (await look()).moreRight; ++clicks) {
    const { row: box } = await look();
    await phone.page.mouse.click(box.right - 8, box.top + box.height / 2);
    await phone.page.waitForTimeout(500);
  }
  const after = await look();
  const shown = after.chips.at(-1).box;
  assert.ok(after.moreLeft && !after.moreRight, "the row shows it has more to its left now");
  assert.ok(shown.left >= after.row.left - 0.5 && shown.right <= after.row.right + 0.5 && shown.right <= after.back.left,
            `"${last.name}" is whole in view, clear of Back`);

  await phone.tapAction("#tone.funny");
  await phone.waitForHostText((text) => text === "To meet you halfway.");
  await phone.tapAction("#tone");
  await row.waitFor();
  const pressed = await row.evaluate((el) => Object.fromEntries(
    [...el.querySelectorAll("[data-action*='#tone.']")].map((chip) => [chip.dataset.action.split("#tone.")[1], chip.getAttribute("aria-pressed")])));
  assert.equal(pressed.funny, "true", "the chosen tone is pressed");
  assert.deepEqual(Object.entries(pressed).filter(([name, state]) => name !== "funny" && state !== "false"), [],
                   "the other tones are not pressed");
  assert.deepEqual(await accessibilityFindings(phone), [], "axe on the tone row");
  await phone.screenshot("answer-row-tones-390x844");
});
