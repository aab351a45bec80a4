// What the browser tests and the web benchmark share: the system's Chromium or Firefox through
// puppeteer-core, a small static web server, the command line, the flattened text and the
// waits for the game.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --name value pairs; the names in `required` must be there.
export function parseArguments(words, required) {
  const options = {};
  for (let i = 0; i < words.length; i += 2) {
    if (!words[i].startsWith('--') || i + 1 === words.length) {
      console.log('usage: --name value ...');
      process.exit(2);
    }
    options[words[i].slice(2)] = words[i + 1];
  }
  for (const name of required) {
    if (options[name] === undefined) {
      console.log('missing --' + name);
      process.exit(2);
    }
  }
  return options;
}

const missing = (program) =>
  Promise.reject(new Error(program + ' is missing (scripts/deps.sh installs it)'));

// The system's Chromium, or with `browser: 'firefox'` the system's Firefox (Debian's ESR, driven
// over WebDriver BiDi). Chromium runs as root only without its sandbox. `downloads` is the folder
// that a download from the page goes to without asking: Firefox takes it from its profile's
// settings, Chromium from the page's session (see allowDownloads). Firefox emulates no touch
// screen per page: `touch` starts it as one (a coarse pointer, touch points) for all its pages.
export function launchBrowser({ browser = 'chromium', downloads, touch = false, ...extra } = {}) {
  if (browser === 'firefox') {
    const executablePath = process.env.VELLUMOR_FIREFOX || '/usr/bin/firefox-esr';
    if (!fs.existsSync(executablePath)) return missing(executablePath);
    const prefs = {
      // Sound without a gesture first, as Chromium's --autoplay-policy below.
      'media.autoplay.default': 0,
      'media.autoplay.blocking_policy': 0,
    };
    if (touch) {
      Object.assign(prefs, {
        'ui.primaryPointerCapabilities': 1,  // coarse, no hover
        'ui.allPointerCapabilities': 1,
        'dom.w3c_touch_events.enabled': 1,
        'dom.maxtouchpoints.testing.value': 5,
      });
    }
    if (downloads) {
      Object.assign(prefs, {
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.download.start_downloads_in_tmp_dir': false,
        'browser.download.alwaysOpenPanel': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
      });
    }
    return puppeteer.launch({ browser: 'firefox', executablePath, headless: true,
      extraPrefsFirefox: prefs, env: { ...process.env, MOZ_HEADLESS: '1' }, ...extra });
  }
  const executablePath = process.env.VELLUMOR_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) return missing(executablePath);
  const args = ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'];
  return puppeteer.launch({ executablePath, headless: true, args, ...extra });
}

// Lets `page` download into the folder given to launchBrowser (Chromium asks for it per session).
export async function allowDownloads(page, browser, downloads) {
  if (browser === 'firefox') return;
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };

// Serves `folder` on a free port of 127.0.0.1, compressed as a web server would when asked;
// `url` ends with "/", `sent` counts the bytes that went out.
export function serveFolder(folder, { gzip = false } = {}) {
  return new Promise((resolve) => {
    const served = { sent: 0 };
    const server = http.createServer(async (request, response) => {
      const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '');
      const file = path.join(path.resolve(folder), name || 'index.html');
      if (!file.startsWith(path.resolve(folder)) || !fs.existsSync(file)) {
        response.writeHead(404);
        response.end();
        return;
      }
      let body = fs.readFileSync(file);
      const headers = { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store' };
      if (gzip && /gzip/.test(request.headers['accept-encoding'] || '')) {
        const zlib = await import('node:zlib');
        body = zlib.gzipSync(body, { level: 9 });
        headers['Content-Encoding'] = 'gzip';
      }
      served.sent += body.length;
      response.writeHead(200, headers);
      response.end(body);
    });
    server.listen(0, '127.0.0.1', () => {
      served.url = `http://127.0.0.1:${server.address().port}/`;
      served.close = () => server.close();
      resolve(served);
    });
  });
}

// The text with every run of blanks and line ends as one blank, as a reader sees it whatever
// the line breaking made of it.
export function flat(text) {
  return text.replace(/\s+/g, ' ').trim();
}

// Waits until the game waits for a key with none left; a game that never does fails the test.
export async function whenIdle(page) {
  const idle = page.evaluate(() => window.vellumor.whenIdle().then(() => true));
  const late = sleep(15000).then(() => false);
  if (!(await Promise.race([idle, late]))) {
    throw new Error('the game does not wait for a key; its screen:\n' +
      await page.evaluate(() => window.vellumor.screenText()));
  }
}

// The effects program's title runs until Esc.
export async function skipTitle(page) {
  for (let i = 0; i < 50; ++i) {
    const idle = await page.evaluate(() => Promise.race([
      window.vellumor.whenIdle().then(() => true),
      new Promise((resolve) => setTimeout(() => resolve(false), 200))]));
    if (idle) return;
    await page.keyboard.press('Escape');
  }
  throw new Error('the title does not end with Esc');
}

// Before each document of `page`: window.__heard, everything the live region ever says, as a
// screen reader hears it, and window.__tones, the speaker's tones counted as they start.
export function listenToPage(page) {
  return page.evaluateOnNewDocument(() => {
    window.__heard = [];
    window.__tones = 0;
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...when) {
      ++window.__tones;
      return start.apply(this, when);
    };
    document.addEventListener('DOMContentLoaded', () => {
      new MutationObserver((changes) => {
        for (const change of changes) {
          change.addedNodes.forEach((node) => window.__heard.push(node.textContent));
        }
      }).observe(document.getElementById('live'), { childList: true });
    });
  });
}

// Gives `page` window.__pngPixels(base64): the PNG decoded by the browser, as { width, height,
// data } with four bytes (R, G, B, A) a pixel.
export function addPngDecoder(page) {
  return page.evaluate(() => {
    window.__pngPixels = async (base64) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + base64;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height,
        data: context.getImageData(0, 0, image.width, image.height).data };
    };
  });
}

// What a browser test starts with: its options (`required` among them), a scratch folder, the
// folder for its screenshots, the browser to run, and its checks, each said when it fails.
export function startTest(required, scratchPrefix) {
  const options = parseArguments(process.argv.slice(2), required);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), scratchPrefix));
  const shots = options.shots || scratch;
  const browserName = options.browser || 'chromium';
  if (!['chromium', 'firefox'].includes(browserName)) {
    console.log('--browser is chromium or firefox');
    process.exit(2);
  }
  fs.mkdirSync(shots, { recursive: true });
  const failures = [];
  const check = (condition, what) => {
    if (!condition) {
      failures.push(what);
      console.log('FAILED: ' + what);
    }
  };
  return { options, scratch, shots, browserName, failures, check };
}

// The verdict of a browser test: its failed checks (each said when it failed) and the errors of
// the browser's console fail it (exit code 1).
export function finishTest(failures, consoleErrors, shots) {
  if (consoleErrors.length > 0) {
    failures.push('console errors');
    console.log('FAILED: no errors in the console: ' + consoleErrors.join(' | '));
  }
  if (failures.length > 0) {
    console.log(`${failures.length} checks failed`);
    process.exit(1);
  }
  console.log('passed; screenshots in ' + shots);
}

// Runs a browser test's `main`; a test that throws fails.
export function runTest(main) {
  main().catch((error) => {
    console.log('FAILED: ' + (error.stack || error));
    process.exit(1);
  });
}
