// The web page's bounds, measured in headless Chromium (not a test: the figures are printed):
// the demo page's transfer, compressed, besides the game; the time to its first screen, also
// with the CPU slowed 4 times; the CPU that an idle key wait costs; the text view's size on a
// phone upright; and the ring walkthrough's moves per second through sendKeys in the text view.
//
//   node bench/web_bench.mjs --demo-page BUILD/games/demo-web --tool BUILD/bin/vellumor-tool
//        [--ring /work/shared/bench/ring]
// Needs tests/web/node_modules (scripts/deps.sh installs it).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchBrowser, parseArguments, serveFolder, sleep } from '../tests/web/web_support.mjs';

const options = parseArguments(process.argv.slice(2), ['demo-page', 'tool']);
const ringGame = options.ring || '/work/shared/bench/ring';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'vellumor-web-bench-'));

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.vellumor !== undefined, { polling: 10 });
  await page.evaluate(() => window.vellumor.ready);
  return page;
}

async function main() {
  // Transfer: every file of the page but the game's own (game.js), gzip -9 as a server sends it.
  const files = fs.readdirSync(options['demo-page']);
  let pageBytes = 0;
  for (const file of files) {
    const size = gzipSize(path.join(options['demo-page'], file));
    console.log(`  ${file}: ${size} bytes compressed`);
    if (file !== 'game.js') pageBytes += size;
  }
  console.log(`page besides the game: ${(pageBytes / 1024).toFixed(1)} KiB compressed (bound 250 KiB)`);

  const browser = await launchBrowser();
  const demo = await serveFolder(options['demo-page'], { gzip: true });
  try {
    // First screen: from the start of the navigation to the first picture in the canvas, at full
    // speed and with the CPU slowed 4 times (as a slow phone).
    for (const [slowdown, bound] of [[1, 300], [4, 1000]]) {
      const times = [];
      for (let i = 0; i < 5; ++i) {
        const page = await browser.newPage();
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
        await page.goto(demo.url + 'index.html');
        await page.waitForFunction(() => window.vellumor !== undefined, { polling: 10 });
        await page.evaluate(() => window.vellumor.ready);
        times.push(await page.evaluate(() =>
          performance.getEntriesByName('vellumor-first-screen')[0].startTime));
        await page.close();
      }
      times.sort((a, b) => a - b);
      console.log(`first screen, CPU slowed ${slowdown}x: median ${times[2].toFixed(0)} ms, ` +
        `worst ${times[4].toFixed(0)} ms (bound ${bound} ms)`);
    }

    // The text view on a phone upright, 390 px wide: the size of its text.
    const phone = await browser.newPage();
    await phone.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
      viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
    await phone.goto(demo.url + 'index.html');
    await phone.waitForFunction(() => window.vellumor !== undefined, { polling: 10 });
    const [view, size] = await phone.evaluate(() => [window.vellumor.view(),
      getComputedStyle(document.getElementById('scrollback')).fontSize]);
    console.log(`phone upright (390 x 844): the ${view} view first, its text ${size} (bound 16px)`);
    await phone.close();
    // Eleven loads; a first visit's service worker asks for the page's files once more to keep
    // them, which a server's caching headers answer with little.
    console.log(`sent over the wire for one load: ${(demo.sent / 11 / 1024).toFixed(1)} KiB ` +
      '(the test server forbids caching)');

    // An idle key wait: the page's main thread over three seconds at the demo's prompt.
    const page = await openPage(browser, demo.url + 'index.html');
    for (let i = 0; i < 50; ++i) {
      const idle = await page.evaluate(() => Promise.race([window.vellumor.whenIdle().then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 200))]));
      if (idle) break;
      await page.keyboard.press('Escape');
    }
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const busy = async () => {
      const { metrics } = await session.send('Performance.getMetrics');
      return metrics.find((m) => m.name === 'TaskDuration').value;
    };
    const before = await busy();
    await sleep(3000);
    const after = await busy();
    console.log(`idle key wait: ${(((after - before) / 3) * 100).toFixed(2)} % of one core ` +
      '(the blinking cursor is a CSS animation)');
    await page.close();
  } finally {
    demo.close();
  }

  // The ring walkthrough through sendKeys, from the first prompt to the end of the game.
  const ringPage = path.join(scratch, 'ring');
  const made = spawnSync(options.tool, ['web', ringGame, ringPage], { encoding: 'utf8' });
  if (made.status !== 0) throw new Error('vellumor-tool web: ' + made.stderr);
  const keys = fs.readFileSync(path.join(ringGame, 'ring.keys'), 'latin1');
  const moves = keys.split('\r').length - 1;
  const text = keys.replace(/\{/g, '{{').replace(/\r/g, '{Enter}');
  const ring = await serveFolder(ringPage);
  try {
    for (let run = 0; run < 3; ++run) {
      const page = await openPage(browser, ring.url + 'index.html');
      await page.evaluate(() => window.vellumor.whenIdle());
      await page.evaluate(() => window.vellumor.setView('text'));
      const ms = await page.evaluate(async (text) => {
        const start = performance.now();
        window.vellumor.sendKeys(text);
        while (!window.vellumor.ended()) await new Promise((resolve) => setTimeout(resolve, 1));
        return performance.now() - start;
      }, text);
      const heard = await page.evaluate(() => document.getElementById('live').textContent);
      console.log(`ring walkthrough: ${moves} moves in ${ms.toFixed(0)} ms, ` +
        `${(moves / (ms / 1000)).toFixed(0)} moves per second in the text view (bound 5000)` +
        (heard.includes('The door creaks open.') ? '' : ' -- but the door never opened'));
      await page.close();
    }
  } finally {
    ring.close();
    await browser.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
