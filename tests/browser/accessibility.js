// The accessibility scan of the phone's page that the layout and voice journeys share.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const axeSource = require.resolve("axe-core/axe.min.js");

// Serious and critical findings of an axe scan of `phone`'s page, leaving out the contrast of the
// colours that the keyboard's home screen and menu prescribe (white on the feature colours, blue
// on yellow, ...). The typing keyboard and everything else are held to the rule.
export async function accessibilityFindings(phone) {
  // Evaluated by the browser's debugger rather than added as a script: the page's policy rightly
  // runs no script but its own files.
  await phone.page.evaluate(readFileSync(axeSource, "utf8"));
  return phone.page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    const isPrescribed = (selector) => {
      const el = document.querySelector(selector);
      return el?.closest("[data-id$='#smartKeyboard']") && !el.closest("[data-id$='#typingKeyboard']");
    };
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => ({
        id: v.id,
        nodes: v.nodes.filter((n) => v.id !== "color-contrast" || !isPrescribed(n.target[0]))
          .map((n) => `${n.target.join(" ")}: ${n.failureSummary}`),
      }))
      .filter((v) => v.nodes.length > 0);
  });
}
