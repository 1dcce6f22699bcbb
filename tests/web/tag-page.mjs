// A tag's page in Chromium headless: node tag-page.mjs EXPECTED.json OUT_DIR
// EXPECTED.json: {"base", "name", "share", "addresses": [the links' addresses, in order]}.
// Opens the page at a phone's and a desktop's size, checks that its style applies under its own
// Content-Security-Policy, that it fits, where every button leads, follows the first one, reads
// the QR code back with zbarimg, runs axe-core, and writes a screenshot of each size to OUT_DIR.
// Prints one line per failure and exits with 1 when there was any.
import { chromium } from "playwright-core";
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const [expectedFile, outDir] = process.argv.slice(2);
const expected = JSON.parse(readFileSync(expectedFile, "utf8"));
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const failures = [];
const check = (ok, what) => {
  if (!ok) failures.push(what);
};

const executablePath = execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
// No name resolves but loopback's, so that nothing leaves the machine; Chromium's sandbox
// refuses to start as root.
const args = ["--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"];
if (process.getuid() === 0) args.push("--no-sandbox");
const browser = await chromium.launch({ executablePath, args, headless: true });

// Pictures and pages outside the server are answered here: the test reaches nothing beyond
// loopback.
async function keepLocal(context) {
  await context.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.origin === new URL(expected.base).origin) return route.continue();
    return route.fulfill({ status: 200, contentType: "text/plain", body: "outside" });
  });
}

async function axeProblems(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(async () => await globalThis.axe.run(document));
  return result.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
}

try {
  const pageUrl = `${expected.base}/${encodeURIComponent(expected.name)}`;
  for (const [width, height, label] of [
    [360, 740, "phone"],
    [1280, 800, "desktop"],
  ]) {
    const context = await browser.newContext({
      viewport: { width, height },
      deviceScaleFactor: 2,
      locale: "en-US",
      javaScriptEnabled: false,
    });
    await keepLocal(context);
    const page = await context.newPage();
    const refused = [];
    page.on("console", (m) => {
      if (/Content Security Policy|Refused to/i.test(m.text())) refused.push(m.text());
    });
    const response = await page.goto(pageUrl);
    check(response.status() === 200, `${label}: the page answered ${response.status()}`);
    check(refused.length === 0, `${label}: the page's policy refused ${refused.join("; ")}`);
    const layout = await page.evaluate(() => ({
      styled: getComputedStyle(document.querySelector("nav a")).display === "flex",
      scrollWidth: document.documentElement.scrollWidth,
      buttons: [...document.querySelectorAll("nav a")].map((a) => ({
        href: a.getAttribute("href"),
        text: a.textContent.trim(),
        height: a.getBoundingClientRect().height,
      })),
    }));
    check(layout.styled, `${label}: the inline style did not apply`);
    check(layout.scrollWidth <= width, `${label}: the page is ${layout.scrollWidth} px wide`);
    check(
      layout.buttons.length === expected.addresses.length,
      `${label}: ${layout.buttons.length} buttons, ${expected.addresses.length} links`,
    );
    for (const b of layout.buttons) {
      check(b.text.length > 0, `${label}: a button without a text: ${b.href}`);
      check(b.height >= 44, `${label}: the button ${b.href} is ${b.height} px high`);
    }
    // Where each button leads (a HEAD counts no click).
    if (label === "phone") {
      for (const [i, b] of layout.buttons.entries()) {
        const r = await fetch(new URL(b.href, pageUrl), { method: "HEAD", redirect: "manual" });
        check(
          r.status === 302 && r.headers.get("location") === expected.addresses[i],
          `button ${i} leads to ${r.status} ${r.headers.get("location")}, not ${expected.addresses[i]}`,
        );
      }
      // The QR code gives the share address back.
      const qr = path.join(outDir, "tag-page-qr.png");
      await page.locator(".q img").screenshot({ path: qr });
      const read = execFileSync("zbarimg", ["--raw", "-q", qr]).toString().trim();
      check(read === expected.share, `the QR code reads ${read}, not ${expected.share}`);
    }
    await page.screenshot({ path: path.join(outDir, `tag-page-${label}.png`), fullPage: true });
    if (label === "phone") {
      // Following the first button goes on to its link's address (which is not reached: the
      // browser's requests after a redirect are its own, beyond the routes above).
      const onward = page.waitForRequest((r) => !r.url().startsWith(expected.base), { timeout: 10000 });
      await page.locator("nav a").first().click({ noWaitAfter: true }).catch(() => {});
      const went = (await onward).url();
      check(went === expected.addresses[0], `the first button led to ${went}`);
    }
    await context.close();
  }

  // The accessibility rules, on the page and on the page of a name that is not there. axe needs
  // its script in the page, which the page's own policy forbids: this context bypasses it.
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, bypassCSP: true });
  await keepLocal(context);
  const page = await context.newPage();
  for (const url of [pageUrl, `${expected.base}/no-such-tag-here`]) {
    await page.goto(url);
    for (const p of await axeProblems(page)) failures.push(`axe on ${url}: ${p}`);
  }
  await context.close();
} catch (e) {
  failures.push(`the browser test failed: ${e.stack || e}`);
} finally {
  await browser.close();
}
for (const f of failures) console.log(f);
process.exit(failures.length ? 1 : 0);
