// The browser build in headless Chromium at a phone's size, with touch: the menu, the
// first-run card, a score saved to the leaderboard and its list (through the page's own
// /lb/), PLAY, level 1, START, the touch buttons put away by a key and back at the next
// touch, the touch stick walking the player, the store surviving a reload, no console
// errors, and the menu close to the reference.
// node tests/web/page_test.mjs URL OUTDIR REFERENCE.png   (URL's /lb/ must reach a board)
import { chromium } from '../../tools/web/node_modules/playwright-core/index.mjs';
import fs from 'node:fs';
import { PNG } from './png.mjs';

const [url, outDir, reference] = process.argv.slice(2);
fs.mkdirSync(outDir, { recursive: true });
const failures = [];
const check = (ok, what) => { console.log((ok ? 'ok   ' : 'FAIL ') + what); if (!ok) failures.push(what); };

const browser = await chromium.launch({ executablePath: process.env.TZ_CHROMIUM || '/usr/bin/chromium',
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
         '--autoplay-policy=no-user-gesture-required'] });
const ctx = await browser.newContext({ viewport: { width: 412, height: 915 }, isMobile: true, hasTouch: true,
                                       deviceScaleFactor: 1 });
const page = await ctx.newPage();
const errors = [];
// The game logs a sound or texture it cannot read (the pack's Ogg sounds among them) as a
// warning and plays on: those count as errors here.
const unreadable = /cannot read|unreadable/;
page.on('console', m => { if (m.type() === 'error' || unreadable.test(m.text())) errors.push(m.text()); });
page.on('pageerror', e => errors.push(e.message + ' ' + (e.stack || '').split('\n').slice(0, 4).join(' / ')));

const shot = async name => { const f = `${outDir}/${name}.png`; await page.screenshot({ path: f }); return f; };
// A finger down for a few frames, as a player's tap: the game sees the press and the release.
const touch = await ctx.newCDPSession(page);
const tap = async (x, y, settle = 800) => {
  await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 0 }] });
  await page.waitForTimeout(120);
  await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForTimeout(settle);
};
const store = () => page.evaluate(() => {
  try { return JSON.parse(new TextDecoder().decode(FS.readFile('/home/web_user/.local/share/target-zero/prefs.json'))); }
  catch (e) { return null; }
});
const prefText = (s, key) => (s && s.entries && s.entries[key] ? String(s.entries[key].value) : undefined);
const started = () => page.waitForFunction(() => typeof Module !== 'undefined' && Module.firstFrameMs > 0, null,
                                           { timeout: 60000 });

await page.goto(url);
await started();
console.log(`first frame ${(await page.evaluate(() => Module.firstFrameMs)).toFixed(0)} ms after navigation`);
await page.waitForTimeout(3000);

// The menu comes after the splash, with the first-run card over it.
const gotItBox = { x: 185, y: 514, w: 40, h: 14 }, playBox = { x: 290, y: 90, w: 44, h: 14 };
const waitFor = async (name, box, tries = 40) => {
  let f;
  for (let i = 0; i < tries; i++) {
    f = await shot(name);
    if (share(f, box, orange) > 0.4) return f;
    await page.waitForTimeout(300);
  }
  return null;
};
await shot('1-splash');
const withCard = await waitFor('2-first-run-card', gotItBox);
check(withCard !== null, 'the menu shows the first-run card');
// GOT IT; the card takes presses once the menu has settled, which on software GL can
// take a few seconds more.
let afterCard;
for (let i = 0; i < 5; i++) {
  await tap(205, 521);
  afterCard = await shot('2-menu-no-card');
  if (share(afterCard, gotItBox, orange) < 0.1) break;
  await page.waitForTimeout(1000);
}
check(share(afterCard, gotItBox, orange) < 0.1 && prefText(await store(), 'firstRunSeen') === '1',
      'GOT IT closes the first-run card and the store remembers it');

// The leaderboard card: a name typed through the phone keyboard's field, SAVE, and the
// list the board answers with.
const name = 'WEB TESTER';
await tap(312, 216);                       // the name field: the page focuses its hidden input
await page.keyboard.type(name);
await page.waitForTimeout(300);
await tap(256, 246, 2500);                 // SAVE
const listed = await shot('3-leaderboard');
const code = '0000000000000000000000-000000000000000000000';  // the game's settings' code
const board = await page.evaluate(async c => (await fetch(`lb/${c}/pipe`)).text(), code);
check(board.includes(name), `SAVE reaches the board through the page's origin (board: ${board.slice(0, 80)})`);
check(diff(afterCard, listed, { x: 10, y: 250, w: 230, h: 200 }) > 0.05, 'the list is drawn under the card');
check(prefText(await store(), 'leaderboardName') === name, 'the saved name is in the store');

await tap(52, 766);                        // BACK to the menu
await tap(312, 97);                        // PLAY
const levels = await shot('4-levels');
check(diff(listed, levels, { x: 220, y: 50, w: 190, h: 220 }) > 0.2, 'PLAY opens the level choice');
await tap(36, 418, 100);                   // level 1
// An interstitial and the loading card come first, then the briefing card with START,
// which closes itself after six seconds: look often.
const startBox = { x: 184, y: 120, w: 40, h: 14 };
let card, startShown = false;
for (let i = 0; i < 60 && !startShown; i++) {
  card = await shot('5-level1');
  startShown = share(card, startBox, orange) > 0.4;
  if (!startShown) await page.waitForTimeout(300);
}
check(startShown, 'level 1 shows its START card');
await tap(204, 127);                       // START
check(share(await shot('6-in-level'), startBox, orange) < 0.1, 'START closes the card');

// The touch buttons: drawn while touch is the last device, put away by a key, back at the
// next touch. Compared in the stick's box (bottom left) and the fire button's.
const buttons = [{ x: 28, y: 797, w: 90, h: 90 }, { x: 318, y: 821, w: 60, h: 60 }];
const apart = (a, b) => Math.min(...buttons.map(r => diff(a, b, r)));
const shown = await shot('7-touch-buttons');
await page.keyboard.press('ShiftLeft');
await page.waitForTimeout(600);
const hidden = await shot('8-after-key');
await tap(206, 420);                       // an open spot of the level
const back = await shot('9-after-touch');
check(apart(shown, hidden) > 0.2, 'a key puts the touch buttons away');
check(apart(hidden, back) > 0.2 && apart(shown, back) < 0.1, 'the next touch brings them back');

// The stick: held forward, the view moves as the player walks.
const still = await shot('10-before-walk');
const point = (x, y) => [{ x, y, id: 1 }];
await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(73, 842) });
for (let i = 1; i <= 10; i++) {
  await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(73, 842 - 5 * i) });
  await page.waitForTimeout(50);
}
await page.waitForTimeout(1500);
const walked = await shot('11-walked');
await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
check(diff(still, walked) > 0.05, 'the touch stick walks the player');

// A reload: the store comes back from IndexedDB with the first run seen and the name saved.
await page.waitForFunction(() => (Module.storeSyncs || 0) > 0, null, { timeout: 10000 }).catch(() => {});
await page.reload();
await started();
const kept = await store();
check(prefText(kept, 'leaderboardName') === name && prefText(kept, 'firstRunSeen') === '1',
      'a reload keeps the store (the name and the first run seen)');
const reloaded = await waitFor('12-reloaded', playBox);
check(reloaded !== null && share(reloaded, gotItBox, orange) < 0.1, 'the menu after the reload has no first-run card');

// A save is acknowledged when its rename is done; a reload at once, before IndexedDB has
// the file, must still keep it. The save is made here as the store makes one, with one
// entry more.
await page.evaluate(() => {
  const path = '/home/web_user/.local/share/target-zero/prefs.json';
  const text = new TextDecoder().decode(FS.readFile(path));
  const empty = /"entries":\{\n?\}/.test(text);
  const entry = '"aWebReload":{"type":"int","value":7}' + (empty ? '' : ',');
  const body = text.slice(0, text.indexOf(',"crc32"')).replace(/"entries":\{\n?/, m => m + entry + '\n');
  let crc = ~0;
  for (const b of new TextEncoder().encode(body)) {
    crc ^= b;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  const hex = ((~crc) >>> 0).toString(16).padStart(8, '0');
  FS.writeFile(path + '.tmp', body + ',"crc32":"' + hex + '"}\n');
  FS.rename(path + '.tmp', path);
});
await page.reload();
await started();
check(prefText(await store(), 'aWebReload') === '7', 'a reload right after a save keeps it');

check(errors.length === 0, 'no console errors' + (errors.length ? ': ' + errors.join(' | ') : ''));
// The card's box only: the scene moves behind the menu.
const cardBox = { x: 20, y: 370, w: 370, h: 175 };
if (!withCard) {
  console.log('SKIP: no first-run card to compare with the reference');
} else if (reference && fs.existsSync(reference)) {
  const d = diff(withCard, reference, cardBox);
  check(d < 0.08, `the menu matches the reference (${(d * 100).toFixed(1)}% of pixels differ)`);
} else {
  console.log('SKIP: no reference screenshot ' + reference);
}
await browser.close();
console.log(`${failures.length ? 'page: FAILED' : 'page: all passed'}`);
process.exit(failures.length ? 1 : 0);

// The START button's orange.
function orange(r, g, b) { return r > 200 && g > 90 && g < 190 && b < 90; }

// The share of pixels in a box that `test` accepts.
function share(file, box, test) {
  const p = PNG.read(file);
  let n = 0;
  for (let row = box.y; row < box.y + box.h; row++) {
    for (let col = box.x; col < box.x + box.w; col++) {
      const i = (row * p.width + col) * 4;
      if (test(p.data[i], p.data[i + 1], p.data[i + 2])) n++;
    }
  }
  return n / (box.w * box.h);
}

// The share of pixels whose colour differs by more than a little.
function diff(a, b, box) {
  const x = PNG.read(a), y = PNG.read(b);
  if (x.width !== y.width || x.height !== y.height) return 1;
  const r = box || { x: 0, y: 0, w: x.width, h: x.height };
  let n = 0;
  for (let row = r.y; row < r.y + r.h; row++) {
    for (let col = r.x; col < r.x + r.w; col++) {
      const i = (row * x.width + col) * 4;
      const d = Math.abs(x.data[i] - y.data[i]) + Math.abs(x.data[i + 1] - y.data[i + 1]) +
                Math.abs(x.data[i + 2] - y.data[i + 2]);
      if (d > 48) n++;
    }
  }
  return n / (r.w * r.h);
}
