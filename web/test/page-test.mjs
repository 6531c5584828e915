// The browser build played as a phone would in Debian's chromium (headless, software WebGL 2, a
// 540x960 touch screen): the menu comes up, Play starts level 1, the welcome panel closes, a tapped
// block falls and the score rises, the level is won, and the stores survive a reload of the page.
// The game is read through the page's console hook (Module.console: one automation command, its
// printed lines back). Screenshots of the menu, a sub-level after a hit and the level-won card go
// to the folder given.
//
//   node web/test/page-test.mjs SITE_DIR SHOTS_DIR
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const [site, shots] = process.argv.slice(2);
if (!site || !shots) {
  console.error('usage: node web/test/page-test.mjs SITE_DIR SHOTS_DIR');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const started = Date.now();
const say = (line) => console.log(`web-test: ${((Date.now() - started) / 1000).toFixed(1)} s ${line}`);
const fail = (why) => {
  throw new Error(why);
};

// A static server of the folder, as any would serve it.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = createServer((req, res) => {
  const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
  const file = join(site, path === '/' ? 'index.html' : path);
  try {
    if (!statSync(file).isFile()) throw new Error('not a file');
    res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    res.end(readFileSync(file));
  } catch {
    res.writeHead(404);
    res.end();
  }
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const url = `http://127.0.0.1:${server.address().port}/`;

const profile = mkdtempSync(join(tmpdir(), 'tumbrelix-web-test-'));
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  userDataDir: profile,
  args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox',
         '--autoplay-policy=no-user-gesture-required', '--window-size=540,960'],
});

let page;
const logs = [];
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
// One console command; its printed lines, or an Error for a refused one.
const cmd = (line) => page.evaluate((l) => Module.console(l), line);
const value = async (path) => {
  const out = await cmd(`dump ${path}`);
  if (out.startsWith('error:')) return undefined;
  return JSON.parse(out)[path];
};
const until = async (what, test, seconds) => {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await sleep(100)) {
    if (await test()) return;
  }
  fail(`${what} within ${seconds} s\n${logs.slice(-30).join('\n')}`);
};
// A finger's tap where the console's locate says the object is (its pixels: origin bottom left).
const canvasBox = () => page.$eval('#canvas', (c) => {
  const r = c.getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height, pw: c.width, ph: c.height };
});
const tapAt = async ([x, y]) => {
  const b = await canvasBox();
  await page.touchscreen.tap(b.x + (x / b.pw) * b.w, b.y + b.h - (y / b.ph) * b.h);
};
const locate = async (object) => {
  const out = await cmd(`locate ${object}`);
  return out.startsWith('error:') ? undefined : JSON.parse(out)[`locate:${object}`];
};
// Taps the object's button (again each second: a panel still coming in takes no press) until `done`.
const tapUntil = async (object, what, done, seconds) => {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    const at = await locate(object);
    if (at) await tapAt(at);
    for (const next = Date.now() + 1000; Date.now() < next; await sleep(100)) if (await done()) return;
  }
  fail(`${what} within ${seconds} s\n${logs.slice(-30).join('\n')}`);
};
const shot = (name) => page.screenshot({ path: join(shots, name) });

const open = async () => {
  page = await browser.newPage();
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push(`page error: ${e.message}`));
  await page.setViewport({ width: 540, height: 960, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
  await page.goto(url, { waitUntil: 'load' });
  await until('the main menu shows',
    async () => (await page.evaluate(() => !!(window.Module && Module.started))) && (await value('visible:MainMenu')) === true, 60);
};

// Taps the blocks of the sub-level in play, each still there in turn (one may lie where no ball
// moves it), until `done` holds.
// The children a sub-level's template names (assets/templates/levels and bosses), by its name; a
// block given an ability takes the ability's name (assets/abilities).
const abilities = readdirSync(new URL('../../assets/abilities/', import.meta.url))
  .filter((f) => f.endsWith('.json') && !f.startsWith('All')).map((f) => f.replace(/\.json$/, ''));
const templates = new Map();
for (const folder of ['levels', 'bosses']) {
  const dir = new URL(`../../assets/templates/${folder}/`, import.meta.url);
  for (const f of readdirSync(dir)) {
    const t = JSON.parse(readFileSync(new URL(f, dir), 'utf8'));
    templates.set(t.name, (t.children || []).map((c) => c.name).filter(Boolean));
  }
}
const blocksOf = async () => {
  const level = (await value('Canvas:ButtonCanvas.currentPrefab'))?.ref;
  return [...(templates.get(level) || []), ...abilities].map((n) => `${level}/${n}`);
};
let turn = 0;
const playUntil = async (what, done, seconds) => {
  for (const end = Date.now() + seconds * 1000; Date.now() < end;) {
    if (await done()) return;
    const standing = [];
    for (const name of await blocksOf()) if ((await value(`active:${name}`)) === true) standing.push(name);
    // Each round of taps aims a little off the last one's point: a block a ball glanced off stays put.
    const round = Math.floor(turn / Math.max(1, standing.length));
    const [dx, dy] = [[0, 0], [0, 14], [0, -10], [14, 0], [-14, 0]][round % 5];
    const at = standing.length ? await locate(standing[turn++ % standing.length]) : undefined;
    if (at) await tapAt([at[0] + dx, at[1] + dy]);
    await sleep(at ? 900 : 300);
  }
  const level = await cmd('dump Canvas:ButtonCanvas.currentPrefab Canvas:ButtonCanvas.currentsubLevel tag:Obstacles');
  fail(`${what} within ${seconds} s (${level.trim()})\n${logs.slice(-30).join('\n')}`);
};

let status = 0;
try {
  await open();
  say('the main menu shows');
  await shot('menu.png');

  await tapUntil('PlayButton', 'the welcome panel shows after Play',
    async () => (await value('visible:FirstTimeBonusPanel')) === true, 20);
  say('Play pressed: the welcome panel shows');
  await tapUntil('Canvas/FirstTimeBonusPanel/Card/BonusButton', 'the welcome panel closes',
    async () => (await value('visible:FirstTimeBonusPanel')) === false, 20);
  say('the welcome panel is closed');

  const before = await value('Canvas:ButtonCanvas.score');
  await playUntil('a tapped block scores', async () => (await value('Canvas:ButtonCanvas.score')) > before, 60);
  const score = await value('Canvas:ButtonCanvas.score');
  say(`a tapped block fell: the score rose from ${before} to ${score}`);
  await sleep(500);
  await shot('sublevel-hit.png');

  // Frames the page drew over four seconds of play (the browser's animation frames pace the game).
  const fps = await page.evaluate(() => new Promise((ok) => {
    let n = 0;
    const t0 = performance.now();
    const tick = () => (performance.now() - t0 < 4000 ? (++n, requestAnimationFrame(tick)) : ok(n / ((performance.now() - t0) / 1000)));
    requestAnimationFrame(tick);
  }));
  say(`frames per second in play: ${fps.toFixed(1)}`);

  // On a machine as loaded as CI's two cores with three lanes, the page draws two or three frames a
  // second and the game's clock crawls with them: the level takes minutes of taps there.
  await playUntil('the level is won', async () => (await value('visible:WinPanel')) === true, 900);
  await sleep(1500);
  say('the level is won');
  await shot('level-won.png');

  // What the stores hold must come back after a reload: they live on IndexedDB, copied there after
  // each commit (the page counts the copies made).
  await until('the stores are copied to IndexedDB after their commits',
    async () => (await page.evaluate(() => Module.storesKept || 0)) > 0, 10);
  await sleep(1000);
  const kept = await cmd('prefs');
  const secure = JSON.parse(kept);
  await page.reload({ waitUntil: 'load' });
  await until('the main menu shows after the reload',
    async () => (await page.evaluate(() => !!(window.Module && Module.started))) && (await value('visible:MainMenu')) === true, 60);
  // Every value comes back; the launch count, which the start itself adds to, is one more.
  const back = JSON.parse(await cmd('prefs'));
  const expected = structuredClone(secure);
  expected.plain.TimesLaunched = (secure.plain.TimesLaunched || 0) + 1;
  if (JSON.stringify(back) !== JSON.stringify(expected)) {
    fail(`the stores changed across a reload:\n before ${kept}\n after  ${JSON.stringify(back)}`);
  }
  if (!(secure.secure.BestScore > 0) || secure.secure.FirstTimeBonus !== false) {
    fail(`the won level left no best score or welcome flag in the stores: ${kept}`);
  }
  say(`the stores survived a reload (best score ${back.secure.BestScore}, level set ${back.secure.LevelSet})`);
  say('passed');
} catch (e) {
  console.error(`web-test: FAILED: ${e.message}`);
  if (page) await shot('failure.png').catch(() => {});
  status = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
