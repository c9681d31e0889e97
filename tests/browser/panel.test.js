// The console beside the phone: repeated lines fold into one with a count, a filter shows all
// lines, the keyboard's only or the errors, and after an answer a line of the panel's own says
// which back end and which model actually answered.

import assert from "node:assert/strict";
import http from "node:http";
import { afterEach, test } from "node:test";
import { accessibilityFindings } from "./accessibility.js";
import { chromium } from "playwright-core";
import { Phone, launchArgs } from "./phone.js";
import { RecordingUpstream } from "./recording_upstream.js";

let phone;
let upstream;
afterEach(async () => {
  await phone?.close();
  await upstream?.close();
  phone = undefined;
  upstream = undefined;
});

// The console's lines as shown: their text, their fold count, whether they are the panel's own.
const shownLines = (page = phone.page) => page.evaluate(() =>
  [...document.querySelectorAll("#console li")].filter((li) => li.offsetParent !== null).map((li) => ({
    text: li.querySelector(".text").textContent, count: Number(li.dataset.count),
    isOwn: li.classList.contains("is-own"), isError: li.classList.contains("is-error"),
  })));

test("the console folds repeats, filters, and names the back end that answered", async () => {
  phone = await Phone.open();
  await phone.page.keyboard.type("Hello there");
  await phone.waitForHostText((text) => text === "Hello there");
  await phone.waitForConsole("CURRENT TEXT: Hello there");
  const typed = (await shownLines()).filter((line) => line.text.startsWith("CURRENT TEXT: "));
  assert.equal(typed.length, 1, "the field's running text is one line");
  assert.equal(typed[0].text, "CURRENT TEXT: Hello there", "showing the newest text");
  assert.equal(typed[0].count, 1, "different texts are not counted as repeats of one");

  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Anna");
  await phone.waitForFieldText("Anna");
  await phone.tapAction("#send");
  assert.match(await phone.waitForConsole("↳ answered by"),
               /↳ answered by model "lumeno-offline" through the offline responder$/);
  assert.match(await phone.waitForHostText((text) => text.includes("Anna")), /Anna/);

  await phone.page.locator(".console-filter label", { hasText: "Keyboard" }).click();
  const keyboardOnly = await shownLines();
  assert.ok(keyboardOnly.length > 0 && keyboardOnly.every((line) => !line.isOwn), "no line of the panel's own");
  await phone.page.locator(".console-filter label", { hasText: "Errors" }).click();
  assert.ok((await shownLines()).every((line) => line.isError), "only errors");
  await phone.page.locator(".console-filter label", { hasText: "All" }).click();
  assert.ok((await shownLines()).some((line) => line.isOwn), "all lines again");
  await phone.screenshot("console-panel");
});

test("the answer line names the model that wrote the answer, and no line follows a failure", async () => {
  // The request asks for the default model; the server answers as another one.
  upstream = await RecordingUpstream.start(["Roses for Anna"]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-panel-1234" } });
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await phone.page.keyboard.type("Anna");
  await phone.waitForFieldText("Anna");
  await phone.tapAction("#send");
  await phone.waitForHostText((text) => text === "Roses for Anna");
  assert.match(await phone.waitForConsole("[model-gpt] current = "), /"model":"gpt-4o"/);
  await phone.waitForConsole("↳ answered by");
  assert.deepEqual((await shownLines()).filter((line) => line.isOwn).map((line) => line.text),
                   [`↳ answered by model "recorded" through the upstream ${upstream.url}/chat/completions`]);
  // The badge names the upstream by its host and port and the model whole, at the panel's width
  // on a laptop's window and a desktop's; the title has the whole URL.
  const badge = phone.page.locator("#backend");
  const host = new URL(upstream.url).host;
  for (const size of [{ width: 1280, height: 720 }, { width: 1440, height: 900 }]) {
    await phone.page.setViewportSize(size);
    assert.equal(await badge.textContent(), `upstream ${host}, model "gpt-4o"`);
    assert.ok(await badge.evaluate((element) => element.scrollWidth <= element.clientWidth &&
                                   element.getBoundingClientRect().right <= element.parentElement.getBoundingClientRect().right),
              `the badge shows whole at ${size.width}`);
  }
  assert.match(await badge.getAttribute("title"), new RegExp(`${upstream.url}/chat/completions, model "gpt-4o"`));

  // Nothing is scripted for a second request: it fails, and no answer is claimed.
  await phone.tap("Repeat Request");
  await phone.waitForConsole("[error] JSON parsing error");
  await phone.page.waitForFunction(() => !document.querySelector("#screen .view-progressview"));
  const ownLines = (await shownLines()).filter((line) => line.text.startsWith("↳ answered"));
  assert.deepEqual(ownLines.map((line) => line.count), [1], "still the first answer's line alone");
});

test("a refusal is named in the panel, and the badge warns until an answer comes", async () => {
  const refuse = () => ({ status: 401, body: JSON.stringify({ error: { message: "Incorrect API key provided" } }) });
  upstream = await RecordingUpstream.start([refuse, "Roses for Anna"]);
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: upstream.url, LUMENO_UPSTREAM_KEY: "sk-panel-wrong-1234" } });
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForText("Server error has occurred.");
  await phone.waitForConsole("↳ The AI server refused the key");
  const cause = "↳ The AI server refused the key (HTTP 401: Incorrect API key provided)";
  assert.deepEqual((await shownLines()).filter((line) => line.text.startsWith("↳")).map((line) => line.text), [cause]);
  // One event: the cause, with the request's lines (its prompt, every retry's decoding errors)
  // folded under it; nothing of the request shows after it.
  const isOfTheRequest = (text) => /^(\[chat\] prompt = |params for |\[model-gpt\] current = )|JSON parsing|member "id"/.test(text);
  const event = async () => {
    const shown = (await shownLines()).map((line) => line.text);
    return shown.slice(shown.indexOf(cause));
  };
  await phone.page.waitForTimeout(300);  // the request's last lines, should any come late
  assert.deepEqual((await shownLines()).filter((line) => isOfTheRequest(line.text)).map((line) => line.text), [],
                   "the request's lines are folded");
  assert.deepEqual(await event(), [cause]);
  const fold = phone.page.locator("#console li.is-cause .fold");
  const folded = await phone.page.locator("#console li.is-folded").count();
  assert.ok(folded >= 12, `four rounds of a prompt, a request and its errors are folded (${folded})`);
  assert.equal(await fold.textContent(), `Show the ${folded} lines of the request`);
  assert.equal(await fold.getAttribute("aria-expanded"), "false");
  await fold.click();
  const unfolded = await event();
  assert.equal(unfolded.length, folded + 1, `the folded lines show under their cause: ${unfolded.join(" | ")}`);
  assert.ok(unfolded.slice(1).every(isOfTheRequest), unfolded.join(" | "));
  assert.equal(unfolded.filter((text) => text === "Error: The member \"id\" is missing.").length, 1);
  assert.equal(await fold.getAttribute("aria-expanded"), "true");
  await phone.screenshot("panel-refusal-unfolded");
  for (const dark of [false, true]) {
    if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
    await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
    assert.deepEqual(await accessibilityFindings(phone), [], `axe, ${dark ? "dark" : "light"}, the request's lines shown`);
  }
  await fold.click();
  assert.deepEqual(await event(), [cause]);
  // By keyboard: the button is no Tab stop of its own; Enter on the console opens the fold in
  // view (with the long lines in view).
  assert.equal(await fold.getAttribute("tabindex"), "-1");
  await phone.page.locator("#console").focus();
  await phone.page.keyboard.press("Enter");
  assert.equal((await event()).length, folded + 1, "Enter opens the fold");
  await fold.click();
  assert.deepEqual(await event(), [cause]);
  await phone.page.locator(".console-filter label", { hasText: "Errors" }).click();
  const errors = (await shownLines()).map((line) => line.text);
  assert.deepEqual(errors, [cause], "the Errors filter shows the cause, the decoding errors folded under it");
  await phone.page.locator(".console-filter label", { hasText: "Keyboard" }).click();
  assert.ok((await shownLines()).filter((line) => isOfTheRequest(line.text)).length === folded,
            "the Keyboard filter shows the keyboard's own lines, none folded away");
  await phone.page.locator(".console-filter label", { hasText: "Errors" }).click();
  const badge = phone.page.locator("#backend");
  assert.ok(await badge.evaluate((element) => element.classList.contains("is-warning")), "the badge warns");
  assert.equal(await phone.page.locator("#backend-problem").textContent(),
               "The AI server refused the key (HTTP 401: Incorrect API key provided).");
  assert.equal(upstream.requests.length, 1, "the client's retries did not reach the upstream");
  await phone.screenshot("panel-refusal");

  // A reload shows the same one event, its lines folded under it again.
  await phone.page.reload();
  await phone.page.waitForSelector("#screen [data-action]");
  await phone.page.locator("#console li.is-cause").waitFor();
  await phone.page.waitForTimeout(300);
  assert.deepEqual(await event(), [cause], "after a reload");
  assert.equal(await phone.page.locator("#console li.is-folded").count(), folded, "after a reload");

  // Another browser, with nothing of this one's storage, shows the same event, the request's lines
  // folded under the cause, and its Errors filter the cause alone.
  const other = await chromium.launch({ executablePath: "/usr/bin/chromium", args: launchArgs });
  try {
    const tab = await other.newPage();
    await tab.goto(phone.url);
    await tab.locator("#console li.is-cause").waitFor();
    await tab.waitForTimeout(300);
    const shown = (await shownLines(tab)).map((line) => line.text);
    assert.deepEqual(shown.slice(shown.indexOf(cause)), [cause], `another browser: ${shown.join(" | ")}`);
    assert.equal(await tab.locator("#console li.is-folded").count(), folded, "another browser");
    await tab.locator(".console-filter label", { hasText: "Errors" }).click();
    assert.deepEqual((await shownLines(tab)).map((line) => line.text), [cause], "another browser's Errors filter");
  } finally {
    await other.close();
  }

  // The key is fixed on the server's side: a new request reaches it, and an answer comes in.
  await phone.tap("Repeat Request");
  await phone.waitForHostText((text) => text === "Roses for Anna");
  await phone.page.waitForFunction(() => !document.querySelector("#backend").classList.contains("is-warning"));
  assert.ok(await phone.page.locator("#backend-problem").isHidden(), "the problem note goes");
});

// The AI server is down (nothing listens where its URL points): the keyboard and the panel name
// that cause and where it was tried, not the proxy's 502; the Errors filter shows the cause.
test("an AI server that cannot be reached is named so on the keyboard and in the panel", async () => {
  const closed = http.createServer();
  await new Promise((resolve) => closed.listen(0, "127.0.0.1", resolve));
  const port = closed.address().port;
  await new Promise((resolve) => closed.close(resolve));
  phone = await Phone.open({ env: { LUMENO_UPSTREAM_URL: `http://127.0.0.1:${port}/v1`, LUMENO_UPSTREAM_KEY: "sk-panel-down-1234" } });
  await phone.page.setViewportSize({ width: 390, height: 844 });
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForText("Server error has occurred.");
  const notice = await phone.page.locator("#screen [data-id$='#notice'] .view-text").allTextContents();
  assert.equal(notice.length, 2, notice.join(" | "));
  assert.match(notice[1], new RegExp(`^The AI server could not be reached \\(.*\\b${port}\\b.*\\)\\.$`),
               "the keyboard names the cause and where it was tried");
  const cause = await phone.waitForConsole("↳ The AI server could not be reached (");
  assert.match(cause, new RegExp(`\\b${port}\\b`), cause);
  assert.doesNotMatch(cause, /HTTP 502/, "not the proxy's status");
  assert.match(await phone.page.locator("#backend-problem").textContent(), /^The AI server could not be reached \(.*\)\.$/);
  await phone.page.locator(".console-filter label", { hasText: "Errors" }).click();
  const errors = (await shownLines()).map((line) => line.text);
  assert.equal(errors.length, 1, errors.join(" | "));
  assert.ok(errors[0].startsWith("↳ The AI server could not be reached ("), `the Errors filter shows the cause: ${errors[0]}`);
  for (const dark of [false, true]) {
    if (await phone.page.isChecked("#dark") !== dark) await phone.page.locator("#dark").click();
    await phone.page.waitForFunction((want) => document.body.dataset.appearance === want, dark ? "dark" : "light");
    assert.deepEqual(await accessibilityFindings(phone), [], `axe, ${dark ? "dark" : "light"}`);
  }
  await phone.screenshot("panel-server-down-390x844");
});

test("saving another back end ends the refusal's warning and brings the usual note back", async () => {
  const refuse = () => ({ status: 401, body: JSON.stringify({ error: { message: "Incorrect API key provided" } }) });
  upstream = await RecordingUpstream.start([refuse]);
  phone = await Phone.open();
  await phone.tapAction("#home.settings");
  await phone.tap("AI back end");
  await phone.typeServerBackEnd({ url: upstream.url, key: "sk-wrong-key-5678" });
  await phone.page.keyboard.press("Enter");
  await phone.page.locator("#screen [data-action$='#key.q']").waitFor({ state: "detached" });
  await phone.tap("Save");
  await phone.waitForText("Saved.");
  await phone.tapAction("#app.back");
  await phone.tapAction("#app.back");
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForText("Server error has occurred.");
  await phone.page.waitForFunction(() => document.querySelector("#backend").classList.contains("is-warning"));
  assert.ok(await phone.page.locator("#backend-problem").isVisible());

  await phone.page.locator("#home").click();
  await phone.tapAction("#app.lumeno");
  await phone.tap("AI back end");
  await phone.tap("Offline samples");
  await phone.tap("Save");
  await phone.waitForText("Saved: the keyboard writes offline samples.");
  await phone.page.waitForFunction(() => !document.querySelector("#backend").classList.contains("is-warning"));
  assert.ok(await phone.page.locator("#backend-problem").isHidden(), "the refusal's note goes");
  assert.ok(await phone.page.locator("#backend-note").isVisible(), "the note on sample answers is back");
  assert.match(await phone.page.locator("#backend").textContent(), /offline/);
});

test("the console keeps its lines across a reload and shows them in a new tab, none twice, at the newest", async () => {
  phone = await Phone.open();
  for (const title of ["Openers", "Whip Up a Witty Joke", "Random Joke"]) await phone.tap(title);
  await phone.waitForConsole("↳ answered by");
  const answered = (await shownLines()).find((line) => line.text.startsWith("↳ answered by")).text;
  // Long typing afterwards: a line for every key, which must not push the answer's line out.
  const typed = "so much to say ".repeat(20);
  await phone.page.keyboard.type(typed);
  await phone.waitForConsole(`${typed.trimEnd()}`);
  const before = (await shownLines()).map((line) => line.text);
  assert.ok(before.includes(answered), JSON.stringify(before));
  assert.equal(before.filter((line) => line.startsWith("CURRENT TEXT: ")).length, 1, JSON.stringify(before));

  // Each page shows the same lines, once each, and opens at the newest.
  const atNewest = (page) => page.evaluate(() => {
    const list = document.getElementById("console");
    return list.scrollHeight - list.scrollTop - list.clientHeight < 2 && document.getElementById("jump").hidden;
  });
  const shownText = (page) => page.evaluate(() => [...document.querySelectorAll("#console li .text")].map((el) => el.textContent));
  await phone.page.reload();
  await phone.page.waitForSelector("#screen [data-action]");
  await phone.waitForConsole(answered);
  await phone.page.waitForTimeout(300);
  assert.deepEqual(await shownText(phone.page), before, "the same lines, once each");
  assert.ok(await atNewest(phone.page), "a reloaded console shows its newest line");

  const tab = await phone.browser.newPage();
  await tab.goto(phone.url);
  await tab.locator("#console li", { hasText: answered }).waitFor();
  await tab.waitForTimeout(300);
  assert.deepEqual(await shownText(tab), before);
  assert.ok(await atNewest(tab), "a new tab's console shows its newest line");
});

test("an empty console says what will appear in it", async () => {
  phone = await Phone.open();
  const shown = await phone.page.evaluate(() => {
    const list = document.getElementById("console");
    list.replaceChildren();
    return getComputedStyle(list, "::before").content;
  });
  assert.match(shown, /Nothing yet/);
});

test("the console is one Tab stop: Tab goes past its long lines, Enter opens those in view", async () => {
  phone = await Phone.open();
  const page = phone.page;
  for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await phone.tap(title);
  await phone.tap("Enter details manually");
  await page.keyboard.type("Anna");
  await phone.waitForFieldText("Anna");
  await phone.tapAction("#send");
  await phone.waitForConsole("↳ answered by");
  const longLines = page.locator("#console details.text");
  assert.ok(await longLines.count() > 0, "the request's lines are long enough to be folded");

  // From the filter before it, Tab reaches the console, and the next Tab leaves it.
  await page.locator(".console-filter input[value='errors']").focus();
  await page.keyboard.press("Tab");
  assert.ok(await page.evaluate(() => document.activeElement?.id === "console"), "Tab reaches the console");
  await page.keyboard.press("Tab");
  assert.ok(await page.evaluate(() => !document.getElementById("console").contains(document.activeElement)),
            "the next Tab leaves the console");

  // Enter on it opens the long lines in view, and stays off the phone.
  const first = longLines.first();
  await first.evaluate((line) => line.closest("li").scrollIntoView({ block: "center" }));
  await page.locator("#console").focus();
  const before = await phone.waitForHostText(() => true);
  await page.keyboard.press("Enter");
  assert.ok(await first.evaluate((line) => line.open), "the long line in view is open");
  await page.keyboard.press("Enter");
  assert.ok(await first.evaluate((line) => !line.open), "a second Enter folds it again");
  assert.equal(await phone.waitForHostText(() => true), before, "Enter typed nothing on the phone");
});

test("the panel's controls worked from the keyboard keep the focus, and a click gives it to the phone", async () => {
  phone = await Phone.open();
  const page = phone.page;
  await page.keyboard.type("Hi");
  await phone.waitForHostText((text) => text === "Hi");
  const focused = () => page.evaluate(() => {
    const element = document.activeElement;
    return element?.id || (element?.name ? `${element.name}=${element.value}` : element?.tagName);
  });
  for (const { control, keys, stays, done } of [
    { control: ".console-filter input[value='all']", keys: ["ArrowRight"], stays: "console-filter=keyboard",
      done: () => document.getElementById("console").dataset.show === "keyboard" },
    { control: ".console-filter input[value='keyboard']", keys: ["ArrowRight", "ArrowLeft", "ArrowLeft"],
      stays: "console-filter=all", done: () => document.getElementById("console").dataset.show === "all" },
    { control: "#dark", keys: ["Space"], stays: "dark",
      done: () => document.body.dataset.appearance === "dark" },
    { control: "#dark", keys: ["Enter", "Space"], stays: "dark",
      done: () => document.body.dataset.appearance === "light" },
  ]) {
    await page.locator(control).focus();
    for (const key of keys) await page.keyboard.press(key);
    await page.waitForFunction(done);
    await page.waitForTimeout(200);  // the change's handlers have run
    assert.equal(await focused(), stays, `${control}, ${keys.join(" ")}`);
  }
  // "Jump to latest" goes away once used: from the keyboard, the focus goes on to the console.
  await page.evaluate(() => {
    const list = document.getElementById("console");
    for (let i = 0; i < 40; i += 1) list.append(Object.assign(document.createElement("li"), { textContent: `line ${i}` }));
  });
  await page.locator("#console").hover();
  await page.mouse.wheel(0, -5000);
  await page.waitForFunction(() => document.getElementById("console").scrollTop === 0);
  // Scrolled up by the reader, the console offers the way back (as it does once a line comes).
  await page.evaluate(() => { document.getElementById("jump").hidden = false; });
  await page.locator("#jump").waitFor();
  await page.locator("#jump").focus();
  await page.keyboard.press("Enter");
  await page.locator("#jump").waitFor({ state: "hidden" });
  assert.equal(await focused(), "console");
  assert.equal(await phone.waitForHostText(() => true), "Hi", "no key of the panel's reached the phone's field");

  // A click on a control still hands the keyboard back to the phone.
  await page.locator(".console-filter label", { hasText: "Errors" }).click();
  assert.notEqual(await focused(), "console-filter=errors");
  await page.keyboard.type("!");
  await phone.waitForHostText((text) => text === "Hi!");
});
