// The accessibility scan of the phone's page that the layout and voice journeys share.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";

const require = createRequire(import.meta.url);
const axeSource = require.resolve("axe-core/axe.min.js");

// Serious and critical findings of an axe scan of `phone`'s page. The keyboard's home screen and
// menu are held to the rule too: their named colours are drawn in shades that read.
export async function accessibilityFindings(phone) {
  // Evaluated by the browser's debugger rather than added as a script: the page's policy rightly
  // runs no script but its own files.
  await phone.page.evaluate(readFileSync(axeSource, "utf8"));
  return phone.page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => ({ id: v.id, nodes: v.nodes.map((n) => `${n.target.join(" ")}: ${n.failureSummary}`) }));
  });
}
