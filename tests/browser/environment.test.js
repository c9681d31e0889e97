// The environment a journey's server starts with: nothing of the caller's Lumeno or model
// settings, everything the journey sets itself.

import assert from "node:assert/strict";
import { test } from "node:test";
import { serverEnvironment } from "./phone.js";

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
