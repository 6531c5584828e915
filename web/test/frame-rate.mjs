// Frames per second of the page in Debian's headless chromium (software WebGL 2, 540x960 touch
// screen) on level 1's first sub-level, after Play and the welcome panel: the animation frames of a
// few seconds with nothing tapped. Prints "page fps X"; with a third argument, a screenshot there.
//
//   node web/test/frame-rate.mjs SITE_DIR [SECONDS] [SHOT.png]
// Pin it to the cores to time on (taskset -c 2-5 ...): chromium and its GPU process follow.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchPhoneBrowser } from './phone-browser.mjs';
import { serveFolder } from './static-server.mjs';

const [site, secondsArg, shotPath] = process.argv.slice(2);
if (!site) {
  console.error('usage: node web/test/frame-rate.mjs SITE_DIR [SECONDS] [SHOT.png]');
  process.exit(2);
}
const seconds = Number(secondsArg || 5);
const server = await serveFolder(site);
const profile = mkdtempSync(join(tmpdir(), 'tumbrelix-frame-rate-'));
const browser = await launchPhoneBrowser(profile);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'load' });
  const cmd = (line) => page.evaluate((l) => Module.console(l), line);
  const value = async (path) => {
    const out = await cmd(`dump ${path}`);
    return out.startsWith('error:') ? undefined : JSON.parse(out)[path];
  };
  const until = async (what, test, secs) => {
    for (const end = Date.now() + secs * 1000; Date.now() < end; await sleep(100)) if (await test()) return;
    throw new Error(`${what} within ${secs} s`);
  };
  const tapUntil = async (object, what, done, secs) => {
    for (const end = Date.now() + secs * 1000; Date.now() < end;) {
      const out = await cmd(`locate ${object}`);
      if (!out.startsWith('error:')) {
        const [x, y] = JSON.parse(out)[`locate:${object}`];
        const b = await page.$eval('#canvas', (c) => {
          const r = c.getBoundingClientRect();
          return { x: r.left, y: r.top, w: r.width, h: r.height, pw: c.width, ph: c.height };
        });
        await page.touchscreen.tap(b.x + (x / b.pw) * b.w, b.y + b.h - (y / b.ph) * b.h);
      }
      for (const next = Date.now() + 1000; Date.now() < next; await sleep(100)) if (await done()) return;
    }
    throw new Error(`${what} within ${secs} s`);
  };
  await until('the main menu shows',
    async () => (await page.evaluate(() => !!(window.Module && Module.started))) && (await value('visible:MainMenu')) === true, 60);
  await tapUntil('PlayButton', 'the welcome panel shows', async () => (await value('visible:FirstTimeBonusPanel')) === true, 30);
  await tapUntil('Canvas/FirstTimeBonusPanel/Card/BonusButton', 'the welcome panel closes',
    async () => (await value('visible:FirstTimeBonusPanel')) === false, 30);
  await sleep(1500);
  const fps = await page.evaluate((ms) => new Promise((ok) => {
    let n = 0;
    const t0 = performance.now();
    const tick = () => (performance.now() - t0 < ms ? (++n, requestAnimationFrame(tick)) : ok(n / ((performance.now() - t0) / 1000)));
    requestAnimationFrame(tick);
  }), seconds * 1000);
  console.log(`page fps ${fps.toFixed(2)}`);
  if (shotPath) await page.screenshot({ path: shotPath });
} catch (e) {
  console.error(`frame-rate: ${e.message}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
