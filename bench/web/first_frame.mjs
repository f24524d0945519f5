// node bench/web/first_frame.mjs URL N: loads the page N times in headless Chromium at a
// phone's size, each in a fresh context (nothing cached, an empty store), and prints the
// game's first frame in ms after navigation, as the page recorded it.
import { chromium } from '../../tools/web/node_modules/playwright-core/index.mjs';

const [url, n] = process.argv.slice(2);
const browser = await chromium.launch({ executablePath: process.env.TZ_CHROMIUM || '/usr/bin/chromium',
  args: ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox'] });
const times = [];
for (let i = 0; i < Number(n || 5); i++) {
  const ctx = await browser.newContext({ viewport: { width: 412, height: 915 }, isMobile: true, hasTouch: true });
  const page = await ctx.newPage();
  await page.goto(url);
  await page.waitForFunction(() => typeof Module !== 'undefined' && Module.firstFrameMs > 0, null, { timeout: 60000 });
  times.push(await page.evaluate(() => Module.firstFrameMs));
  await ctx.close();
}
await browser.close();
console.log(times.map(t => t.toFixed(0)).join(' '));
