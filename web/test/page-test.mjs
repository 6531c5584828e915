// The browser build played as a phone would in Debian's chromium (headless, software WebGL 2, a
// 540x960 touch screen): the menu comes up, Play starts level 1, the welcome panel closes, a tapped
// block falls and the score rises, the level is won, and the stores survive a reload of the page.
// Then the page is given a game-services server (a real one and a real Redis on loopback, answering
// the page's origin): after a reload it signs in, posts the best score, and the leaderboard screen
// reads it back from the server; with the server stopped the board falls back to the device's.
// The game is read through the page's console hook (Module.console: one automation command, its
// printed lines back). Screenshots of the menu, a sub-level after a hit and the level-won card go
// to the folder given.
//
//   SERVICES_BIN=path/to/tumbrelix-services node web/test/page-test.mjs SITE_DIR SHOTS_DIR
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchPhoneBrowser } from './phone-browser.mjs';
import { serveFolder } from './static-server.mjs';
import { startHostileServer, startServices } from './game-services.mjs';

const [site, shots] = process.argv.slice(2);
const servicesBin = process.env.SERVICES_BIN;
if (!site || !shots || !servicesBin) {
  console.error('usage: SERVICES_BIN=path/to/tumbrelix-services node web/test/page-test.mjs SITE_DIR SHOTS_DIR');
  process.exit(2);
}
mkdirSync(shots, { recursive: true });
const started = Date.now();
const say = (line) => console.log(`web-test: ${((Date.now() - started) / 1000).toFixed(1)} s ${line}`);
const fail = (why) => {
  throw new Error(why);
};

const server = await serveFolder(site);
const origin = `http://127.0.0.1:${server.address().port}`;
const url = `${origin}/`;
let services;
let hostile;

const profile = mkdtempSync(join(tmpdir(), 'tumbrelix-web-test-'));
const browser = await launchPhoneBrowser(profile);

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
const servicesState = async () => JSON.parse(await cmd('services')).services;
const card = 'Canvas/LeaderboardPanel/Card';
// The leaderboard screen opened from the main menu, once it has its answer.
const openBoard = async () => {
  await tapUntil('LeaderboardButton', 'the leaderboard opens',
    async () => (await value('active:Canvas/LeaderboardPanel')) === true, 20);
  await until('the leaderboard has its answer', async () => (await value(`active:${card}/Loading`)) !== true, 30);
};
// The server's address kept for the next start, and the page started again with it.
const giveServer = async (address) => {
  const copies = await page.evaluate(() => Module.storesKept || 0);
  await cmd(`services url ${address}`);
  await until('the address is copied to IndexedDB',
    async () => (await page.evaluate(() => Module.storesKept || 0)) > copies, 10);
  await page.reload({ waitUntil: 'load' });
  await until('the main menu shows after the reload',
    async () => (await page.evaluate(() => !!(window.Module && Module.started))) && (await value('visible:MainMenu')) === true, 60);
  if ((await servicesState()).url !== address) fail(`the page started without the server's address ${address}`);
  // A later start may ask for a rating over the menu: not now.
  if ((await value('visible:RatePanel')) === true) {
    await tapUntil('LaterButton', 'the rating prompt closes', async () => (await value('visible:RatePanel')) !== true, 20);
  }
};
const closeBoard = () => tapUntil(`${card}/CloseButton`, 'the leaderboard closes',
  async () => (await value('active:Canvas/LeaderboardPanel')) === false, 20);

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

  // The page is given the server's address as the native game is (the plain store's
  // GameServicesURL, here through the console) and takes it at the next start.
  const best = back.secure.BestScore;
  const redisConf = new URL('../../services/redis.conf', import.meta.url).pathname;
  services = await startServices({ bin: servicesBin, redisConf, origin });
  say(`a game-services server is up on ${services.url}, answering ${origin}`);
  await giveServer(services.url);
  await until('the page signs in to the server', async () => (await servicesState()).signedIn === true, 60);
  // The best score the level left, kept unposted while there was no server, goes up at sign-in.
  await until('the server holds the best score',
    async () => (await services.top('Top Score')).some((e) => e.score === best), 60);
  await until('the page has nothing left to post', async () => (await servicesState()).unposted === null, 30);
  say(`signed in; the server holds the best score ${best}`);
  await openBoard();
  const onlineRow = await cmd(`dump active:${card}/Offline ${card}/Row1/Score:Text.text ${card}/OwnRank:Text.text`);
  const online = JSON.parse(onlineRow);
  if (online[`active:${card}/Offline`] !== false || online[`${card}/Row1/Score:Text.text`] !== String(best) ||
      online[`${card}/OwnRank:Text.text`] !== 'Your rank: 1') {
    fail(`the leaderboard does not show the server's board: ${onlineRow}`);
  }
  if (!(await servicesState()).online) fail('the page does not count itself online after the board came from the server');
  say('the leaderboard shows the best score read back from the server');
  await shot('leaderboard-online.png');
  await closeBoard();
  // A new best and at once the board: the read goes after the report, and shows it.
  const better = best + 5;
  await cmd(`set secure:BestScore ${better}`);
  await openBoard();
  const raised = JSON.parse(await cmd(`dump active:${card}/Offline ${card}/Row1/Score:Text.text`));
  if (raised[`active:${card}/Offline`] !== false || raised[`${card}/Row1/Score:Text.text`] !== String(better)) {
    fail(`the board read right after a new best does not show it from the server: ${JSON.stringify(raised)}`);
  }
  if (!(await services.top('Top Score')).some((e) => e.score === better)) fail('the server does not hold the new best');
  say(`a new best of ${better}, read back at once from the server`);
  await closeBoard();

  // The server goes away: the board comes from the device, and the game goes on.
  services.stop();
  await openBoard();
  const offlineRow = await cmd(`dump active:${card}/Offline ${card}/Row1/Score:Text.text`);
  const offline = JSON.parse(offlineRow);
  if (offline[`active:${card}/Offline`] !== true || offline[`${card}/Row1/Score:Text.text`] !== String(better)) {
    fail(`with the server stopped the leaderboard does not show the device's board: ${offlineRow}`);
  }
  if ((await servicesState()).online) fail('the page counts itself online with the server stopped');
  say("with the server stopped the leaderboard shows the device's board");
  await shot('leaderboard-offline.png');
  await closeBoard();
  if ((await value('visible:MainMenu')) !== true) fail('the main menu is gone after the board fell back');

  // A server whose answers do not fit or never end, given as the real one was: each board read it
  // answers falls back to the device's board, and the game goes on.
  hostile = await startHostileServer(origin);
  await giveServer(hostile.url);
  await until('the page asks the hostile server', async () => hostile.requests > 0, 30);
  for (const mode of ['misfit', 'declared', 'endless', 'trickle']) {
    hostile.mode = mode;
    const asked = hostile.requests;
    const logged = logs.length;
    await openBoard();
    const row = JSON.parse(await cmd(`dump active:${card}/Offline ${card}/Row1/Score:Text.text`));
    if (hostile.requests === asked) fail(`the board was not asked of the hostile server (${mode})`);
    if (row[`active:${card}/Offline`] !== true || row[`${card}/Row1/Score:Text.text`] !== String(better)) {
      fail(`a ${mode} answer left the leaderboard without the device's board: ${JSON.stringify(row)}`);
    }
    const misfit = logs.slice(logged).some((l) => l.includes('does not fit'));
    if (misfit !== (mode !== 'trickle')) fail(`a ${mode} answer was ${misfit ? '' : 'not '}logged as not fitting`);
    await closeBoard();
    say(`${mode}: the device's board`);
  }
  say('answers that do not fit or never end leave the board on the device');

  // A real server that lists another origin than the page's: the browser keeps its answers from
  // the page, and the page stays on the device's board, not signed in.
  hostile.stop();
  const elsewhere = await startServices({ bin: servicesBin, redisConf, origin: 'http://127.0.0.1:1' });
  services = elsewhere;
  await giveServer(elsewhere.url);
  await openBoard();
  const refused = JSON.parse(await cmd(`dump active:${card}/Offline ${card}/Row1/Score:Text.text`));
  if (refused[`active:${card}/Offline`] !== true || refused[`${card}/Row1/Score:Text.text`] !== String(better)) {
    fail(`a server that does not list the page's origin left the leaderboard without the device's board: ${JSON.stringify(refused)}`);
  }
  const state = await servicesState();
  if (state.signedIn || state.online) fail(`the page counts itself signed in or online through a refused origin: ${JSON.stringify(state)}`);
  await closeBoard();
  say("a server that does not list the page's origin: the device's board");
  say('passed');
} catch (e) {
  console.error(`web-test: FAILED: ${e.message}`);
  if (page) await shot('failure.png').catch(() => {});
  status = 1;
} finally {
  await browser.close();
  server.close();
  if (services) services.stop();
  if (hostile) hostile.stop();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(status);
