// The environment a journey's server starts with: nothing of the caller's Lumeno or model
// settings, everything the journey sets itself.

import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "node:test";
import { Phone, serverEnvironment } from "./phone.js";

test("the server gets none of the caller's LUMENO_ and OPENAI_ variables", () => {
  const saved = { ...process.env };
  Object.assign(process.env, {
    OPENAI_BASE_URL: "https://api.example.com/v1",
    OPENAI_API_KEY: "caller's key",
    LUMENO_UPSTREAM_URL: "https://models.example.com",
    LUMENO_PROXY_URL: "https://proxy.example.com",
    LUMENO_OCR_ENDPOINT: "https://ocr.example.com",
    LUMENO_HOME: "/home/caller/.local/share/lumeno",
    OTHER_SETTING: "kept",
  });
  try {
    const env = serverEnvironment("/tmp/journey-home", {
      LUMENO_UPSTREAM_URL: "http://127.0.0.1:4000",
    });
    assert.deepEqual(
      Object.keys(env).filter((name) => /^(LUMENO|OPENAI)_/.test(name)).sort(),
      ["LUMENO_HOME", "LUMENO_UPSTREAM_URL"],
    );
    assert.equal(env.LUMENO_HOME, "/tmp/journey-home");
    assert.equal(env.LUMENO_UPSTREAM_URL, "http://127.0.0.1:4000");
    assert.equal(env.OTHER_SETTING, "kept");
    assert.equal(env.PATH, process.env.PATH);
  } finally {
    for (const name of Object.keys(process.env)) if (!(name in saved)) delete process.env[name];
    Object.assign(process.env, saved);
  }
});

test("a phone that cannot open stops the server and the browser it started", async () => {
  // A page folder without the page: the server and Chromium start, the phone never shows.
  const emptyWebRoot = mkdtempSync(path.join(tmpdir(), "lumeno-no-page-"));
  try {
    const opening = Phone.open({ env: { LUMENO_WEB_ROOT: emptyWebRoot }, openTimeout: 2000 });
    const error = await opening.then(() => null, (e) => e);
    assert.ok(error, "the phone opened without its page");
    const phone = error.closedPhone;
    assert.ok(phone?.server, "the server had started");
    assert.notEqual(phone.server.exitCode ?? phone.server.signalCode, null, "the server still runs");
    assert.equal(existsSync(phone.profile), false, "the browser's profile is still there");
    assert.equal(existsSync(phone.home), false);
  } finally {
    rmSync(emptyWebRoot, { recursive: true, force: true });
  }
});
