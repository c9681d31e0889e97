// One simulated phone for one test: its own `lumeno serve` on a free port with a fresh data
// directory, and its own Chromium with a fresh profile. Helpers act as a user does: clicks on what
// is drawn and keystrokes on the page.

import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const repository = path.resolve(here, "../..");
export const lumenoBinary = process.env.LUMENO_BIN ?? path.join(repository, "build", "lumeno");
const lumeno = lumenoBinary;
export const artifacts = process.env.LUMENO_ARTIFACTS ?? path.join(repository, "build", "browser-artifacts");

// How long reading a screenshot or answering a prompt may take on a busy machine, in ms.
const kSlowWork = 90_000;

export const launchArgs = [
  "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
];

// The server's environment: the caller's without its LUMENO_* and OPENAI_* variables (they could
// send a journey to a real model or to the caller's data), then what the journey sets itself.
export function serverEnvironment(home, env = {}) {
  const inherited = Object.entries(process.env).filter(([name]) => !/^(LUMENO|OPENAI)_/.test(name));
  return { ...Object.fromEntries(inherited), LUMENO_HOME: home, ...env };
}

// Starts `lumeno serve --port 0 ...args` and resolves with the server, its URL and a function that
// gives back all it has printed so far (stdout and stderr), once it prints where it runs.
function startServer(args, home, env) {
  const port = args.includes("--port") ? [] : ["--port", "0"];
  const child = spawn(lumeno, ["serve", ...port, ...args], {
    env: serverEnvironment(home, env),
    stdio: ["ignore", "pipe", "pipe"],
  });
  let output = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`lumeno serve did not say where it runs:\n${output}`));
    }, kSlowWork);
    const onData = (chunk) => {
      output += chunk;
      const match = output.match(/Lumeno is running at (http:\/\/127\.0\.0\.1:\d+)/);
      if (match) {
        clearTimeout(timer);
        resolve({ child, url: match[1], output: () => output });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => { output += chunk; });
    child.on("exit", (code) => reject(new Error(`lumeno serve exited with ${code}:\n${output}`)));
    child.on("error", reject);
  });
}

export class Phone {
  static fixtures = path.join(repository, "tests", "fixtures");

  // `env`: variables for the server on top of the cleared ones (an upstream to answer, say).
  // `openTimeout`: how long the page may take to show the phone.
  // `colorScheme`: the computer's light or dark setting as the page sees it.
  static async open({ args = [], env = {}, openTimeout = kSlowWork, colorScheme = "light" } = {}) {
    const phone = new Phone();
    phone.home = mkdtempSync(path.join(tmpdir(), "lumeno-home-"));
    phone.profile = mkdtempSync(path.join(tmpdir(), "lumeno-chromium-"));
    // The caller gets no phone to close when opening fails: whatever was started stops here, or
    // the server and Chromium would keep the test runner alive for good.
    try {
      const server = await startServer(args, phone.home, env);
      phone.server = server.child;
      phone.url = server.url;
      phone.serverOutput = server.output;
      phone.browser = await chromium.launchPersistentContext(phone.profile, {
        executablePath: "/usr/bin/chromium",
        args: launchArgs,
        headless: true,
        viewport: { width: 1000, height: 940 },
        colorScheme,
      });
      phone.page = phone.browser.pages()[0] ?? (await phone.browser.newPage());
      await phone.page.goto(phone.url, { timeout: openTimeout });
      await phone.page.waitForSelector("#screen [data-action]", { timeout: openTimeout });
      return phone;
    } catch (error) {
      await phone.close();
      error.closedPhone = phone;
      throw error;
    }
  }

  // Stops the phone's server, as a crash or a restart would; the page stays open.
  async stopServer() {
    const exited = new Promise((resolve) => this.server.on("exit", resolve));
    this.server.kill("SIGTERM");
    await exited;
  }

  // Starts the server again on the same port with the same data, as `lumeno serve` run again.
  async startServerAgain() {
    const port = new URL(this.url).port;
    const server = await startServer(["--port", port], this.home, {});
    this.server = server.child;
    this.serverOutput = server.output;
  }

  async close() {
    await this.browser?.close();
    if (this.server && this.server.exitCode === null) {
      const exited = new Promise((resolve) => this.server.on("exit", resolve));
      this.server.kill("SIGTERM");
      await exited;
    }
    rmSync(this.home, { recursive: true, force: true });
    rmSync(this.profile, { recursive: true, force: true });
  }

  // The drawn, tappable view whose text is `label`: the innermost one, or the `nth` in page order
  // when several views show that text.
  tappable(label, { nth } = {}) {
    const all = this.page
      .locator("#screen .is-tappable")
      .filter({ has: this.page.locator(`text="${label}"`) });
    return nth === undefined ? all.last() : all.nth(nth);
  }

  async tap(label, options) {
    await this.tappable(label, options).click();
  }

  // Taps the view whose identity ends in `idSuffix` (e.g. "#send" for a symbol-only button).
  async tapAction(idSuffix) {
    await this.page.locator(`#screen [data-action$="${idSuffix}"]`).last().click();
  }

  async textCount(text) {
    return this.page.locator("#screen").getByText(text, { exact: true }).count();
  }

  async waitForTextGone(text) {
    await this.page.locator("#screen").getByText(text, { exact: true }).first().waitFor({ state: "detached" });
  }

  // Waits until the message field's text (the runs before and after its caret) satisfies `accept`;
  // gives back that text.
  async waitForHostText(accept, timeout = kSlowWork) {
    const field = this.page.locator("#screen [data-id$='#chat.field']").first();
    const deadline = Date.now() + timeout;
    for (;;) {
      const text = await field.textContent();
      if (accept(text)) return text;
      if (Date.now() > deadline) throw new Error(`the message field still shows "${text}"`);
      await this.page.waitForFunction(
        (previous) => document.querySelector("#screen [data-id$='#chat.field']")?.textContent !== previous,
        text, { timeout: Math.max(1, deadline - Date.now()) }).catch(() => {});
    }
  }

  // On the "AI back end" page: chooses a server and types its URL, its model (empty: the default)
  // and its key on the phone's keyboard, Return moving from field to field; the key's field keeps
  // the focus.
  async typeServerBackEnd({ url, model = "", key }) {
    await this.tap("OpenAI-compatible server");
    await this.page.locator("#screen [data-id$='#backEnd.url']").click();
    await this.page.locator("#screen [data-action$='#key.q']").waitFor();
    for (const [text, next] of [[url, "Enter"], [model, "Enter"], [key, null]]) {
      await this.page.keyboard.type(text);
      if (next) await this.page.keyboard.press(next);
    }
  }

  // Asks for a poem with her name, typed into the details field, and sends it.
  async askForAPoemWith(name) {
    for (const title of ["Openers", "Craft a poem", "Use her name in a poem"]) await this.tap(title);
    await this.tap("Enter details manually");
    await this.page.keyboard.type(name);
    await this.waitForFieldText(name);
    await this.tapAction("#send");
  }

  // Waits until the menu's own text field shows `text`.
  async waitForFieldText(text) {
    await this.page.locator("#screen .view-textfield", { hasText: text }).first().waitFor();
  }

  // Waits until `text` is drawn on the phone's screen.
  async waitForText(text) {
    await this.page.locator("#screen").getByText(text, { exact: true }).first().waitFor();
  }

  // Waits until a console line of the panel contains `text` (the `nth` such line, from 0), shown
  // or folded under a failure's cause; gives back the whole line.
  async waitForConsole(text, { nth = 0, timeout = kSlowWork } = {}) {
    const line = this.page.locator("#console li").filter({ hasText: text }).nth(nth);
    await line.waitFor({ state: "attached", timeout });
    return line.textContent();
  }


  // Starts keeping every event the server sends to a tab (frames, status, console lines), as the
  // page receives them; recordedEvents() gives them back joined.
  async recordEvents() {
    await this.page.evaluate(() => {
      window.recordedEvents = [];
      const stream = new EventSource("/events");
      for (const type of ["frame", "status", "console"]) {
        stream.addEventListener(type, (event) => window.recordedEvents.push(event.data));
      }
    });
  }

  async recordedEvents() {
    return this.page.evaluate(() => window.recordedEvents.join("\n"));
  }

  async screenshot(name) {
    mkdirSync(artifacts, { recursive: true });
    await this.page.screenshot({ path: path.join(artifacts, `${name}.png`) });
  }
}
