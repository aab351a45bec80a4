// The demo's page as players see it at the sizes of phones, embeds and desktops: the screen
// view's box inside the window (text mode and mode 13h), the first view, the text view on a
// phone played by taps (the title, a command, a pause), the live region's words at each kind of
// wait, the transcript, and, over http, the page installable and played offline with no request
// to any other address. Screenshot goldens pin what the player sees (Chromium only; tolerance:
// a few pixels of text drawn differently); VELLUMOR_UPDATE_GOLDEN=1 writes them anew.
//
//   node page_views.mjs --page DIR --tool PATH --golden DIR [--shots DIR]
//                       [--browser chromium|firefox]
// Exit codes: 0 passed, 1 failed, 77 skipped (the browser cannot start here).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { addPngDecoder, allowDownloads, launchBrowser, serveFolder, flat, sleep, whenIdle, skipTitle,
  startTest, finishTest, runTest, listenToPage } from './web_support.mjs';

const { options, scratch, shots, browserName, failures, check } =
  startTest(['page', 'tool', 'golden'], 'vellumor-views-');
const consoleErrors = [];
const updateGolden = process.env.VELLUMOR_UPDATE_GOLDEN === '1';
const downloads = path.join(scratch, 'downloads');
fs.mkdirSync(downloads);

// The viewports of the checks: an embed, a phone upright and on its side, two desktops.
const VIEWPORTS = [
  { name: '320x480', width: 320, height: 480, first: 'text' },
  { name: '390x844', width: 390, height: 844, touch: true, first: 'text' },
  { name: '844x390', width: 844, height: 390, touch: true, first: 'screen' },
  { name: '1280x800', width: 1280, height: 800, first: 'screen' },
  { name: '1920x1080', width: 1920, height: 1080, first: 'screen' },
];
const PHONE_AGENT = 'Mozilla/5.0 (Linux; Android 14) Mobile';

function watch(page) {
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(error.message));
}

async function open(context, url, viewport) {
  const page = await context.newPage();
  watch(page);
  if (viewport.touch) {
    await page.emulate({ userAgent: PHONE_AGENT, viewport: { width: viewport.width,
      height: viewport.height, deviceScaleFactor: 3, isMobile: true, hasTouch: true } });
  } else {
    await page.setViewport({ width: viewport.width, height: viewport.height, deviceScaleFactor: 1 });
  }
  await listenToPage(page);
  await page.goto(url);
  await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
  await page.evaluate(() => window.vellumor.ready);
  return page;
}

// The rectangles of the page's parts, and the window's size.
function parts(page) {
  return page.evaluate(() => {
    const rect = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width };
    };
    return { screen: rect('screen'), bar: rect('bar'), saves: rect('saves'),
      width: document.documentElement.clientWidth, height: window.innerHeight,
      mode: document.getElementById('canvas').width === 320 ? '13h' : 'text' };
  });
}

const inside = (r, width, height) =>
  r.left >= -0.5 && r.top >= -0.5 && r.right <= width + 0.5 && r.bottom <= height + 0.5;
const apart = (a, b) =>
  a.right <= b.left + 0.5 || b.right <= a.left + 0.5 || a.bottom <= b.top + 0.5 || b.bottom <= a.top + 0.5;

function checkBox(shown, viewport) {
  const where = `${viewport.name} in ${shown.mode}`;
  check(inside(shown.screen, shown.width, shown.height),
    `the screen lies inside the window at ${where}: ${JSON.stringify(shown.screen)}`);
  check(Math.abs(shown.screen.width - (shown.screen.bottom - shown.screen.top) * 4 / 3) < 1,
    `the screen is shown at 4:3 at ${where}`);
  check(apart(shown.screen, shown.bar) && apart(shown.screen, shown.saves),
    `the screen covers nothing of the page at ${where}`);
  check(inside(shown.bar, shown.width, shown.height), `the bar is in view at ${where}`);
}

// The title: mode 13h, its words in the live region once its screen stands.
async function whenTitleStands(page) {
  await page.waitForFunction(() => window.__heard.some((line) => line.includes('Hit any key.')),
    { polling: 100, timeout: 30000 });
}

// Compares a screenshot with its golden in the browser (which decodes PNG): the share of pixels
// whose colour differs by more than a little.
async function compareGolden(page, name, png) {
  const file = path.join(options.golden, name + '.png');
  fs.writeFileSync(path.join(shots, 'web-views-' + name + '.png'), png);
  if (updateGolden) {
    fs.writeFileSync(file, png);
    return;
  }
  if (!fs.existsSync(file)) {
    check(false, `the golden ${file} is there (VELLUMOR_UPDATE_GOLDEN=1 writes it)`);
    return;
  }
  await addPngDecoder(page);
  const differing = await page.evaluate(async (a, b) => {
    const [x, y] = [await window.__pngPixels(a), await window.__pngPixels(b)];
    if (x.width !== y.width || x.height !== y.height) return 1;
    let count = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      const d = Math.max(Math.abs(x.data[i] - y.data[i]), Math.abs(x.data[i + 1] - y.data[i + 1]),
        Math.abs(x.data[i + 2] - y.data[i + 2]));
      if (d > 48) ++count;
    }
    return count / (x.width * x.height);
  }, Buffer.from(png).toString('base64'), fs.readFileSync(file).toString('base64'));
  check(differing <= 0.002, `the page at ${name} looks as its golden (${(differing * 100).toFixed(2)} % ` +
    'of the pixels differ)');
}

async function screenshotFor(page, name) {
  // The blinking cursor and the input's caret are not part of the picture.
  await page.addStyleTag({ content: '#cursor { visibility: hidden !important; } ' +
    '* { caret-color: transparent !important; }' });
  await sleep(100);
  const png = await page.screenshot({ type: 'png' });
  if (browserName === 'chromium') await compareGolden(page, name, png);
}

async function heard(page) {
  return page.evaluate(() => window.__heard.join('\n'));
}

function tool(...words) {
  const run = spawnSync(options.tool, words, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error('vellumor-tool ' + words.join(' ') + ': ' + run.stderr);
  return run.stdout;
}

// A sealed starter game with a long text (the "more" arrow) and a command that trips on a
// variable the game lacks (the error prompt).
function makeWaitsGame() {
  const folder = path.join(scratch, 'waits');
  tool('new', folder, '--title', 'Waits');
  const text = path.join(folder, 'GAME.TXT');
  const long = Array.from({ length: 40 }, (_, i) => `Line ${i + 1} of a long text.`).join('\\0');
  let plain = fs.readFileSync(text, 'latin1');
  plain = plain.replace('LOOK,L: ;', `LOOK,L: ;\nLONG: M (${long})`)
    .replace('[LASTDO]', '[LASTDO]\r\nBROKEN: IF (NO_SUCH_THING) M (Never.)');
  fs.writeFileSync(path.join(folder, 'PLAIN.TXT'), plain, 'latin1');
  tool('seal', path.join(folder, 'PLAIN.TXT'), text, '--quiet');
  fs.rmSync(path.join(folder, 'PLAIN.TXT'));
  const page = path.join(scratch, 'waits-page');
  tool('web', folder, page);
  // The same page as a zip, unpacked as a game host does.
  const zip = path.join(scratch, 'waits.zip');
  tool('web', folder, '--zip', zip);
  return { page, unpacked: unpackZip(zip, path.join(scratch, 'waits-unpacked')) };
}

// The files of a zip of stored entries (what vellumor-tool writes) into `folder`.
function unpackZip(file, folder) {
  const zip = fs.readFileSync(file);
  fs.mkdirSync(folder);
  for (let at = 0; zip.readUInt32LE(at) === 0x04034b50;) {
    check(zip.readUInt16LE(at + 8) === 0, 'the zip\'s files are stored');
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const name = zip.toString('utf8', at + 30, at + 30 + nameLength);
    check(!name.includes('/'), `the zip's ${name} is at its root`);
    const data = at + 30 + nameLength + zip.readUInt16LE(at + 28);
    fs.writeFileSync(path.join(folder, path.basename(name)), zip.subarray(data, data + size));
    at = data + size;
  }
  return folder;
}

async function main() {
  let browser;
  try {
    browser = await launchBrowser({ browser: browserName, downloads,
      touch: browserName === 'firefox' });
  } catch (error) {
    console.log('SKIPPED: the browser cannot start here: ' + error.message);
    process.exit(77);
  }
  const server = await serveFolder(options.page);
  const requests = [];
  try {
    // Every viewport: the first view, the box in mode 13h (the title) and in text mode.
    for (const viewport of VIEWPORTS) {
      // Firefox emulates touch for the whole browser only: its pages are all touch pages.
      if (browserName === 'firefox' && !viewport.touch) continue;
      const context = await browser.createBrowserContext();
      const page = await open(context, server.url + 'index.html', viewport);
      check(await page.evaluate(() => window.vellumor.view()) === viewport.first,
        `the first view at ${viewport.name} is the ${viewport.first} view`);
      await page.evaluate(() => window.vellumor.setView('screen'));
      await page.waitForFunction(() => document.getElementById('canvas').width === 320,
        { polling: 20 });
      checkBox(await parts(page), viewport);
      // The title's words stand whole in the text view before it is passed: on a touch screen
      // by a tap on the screen.
      await whenTitleStands(page);
      if (viewport.touch) {
        await page.tap('#screen');
        await whenIdle(page);
        check(await page.evaluate(() => document.getElementById('canvas').width === 720 &&
          document.activeElement.id === 'typing'),
        `a tap on the screen passes the title and takes the keys at ${viewport.name}`);
      } else {
        await skipTitle(page);
      }
      checkBox(await parts(page), viewport);
      if (viewport.name === '1920x1080') {
        check((await parts(page)).screen.width >= 1440, 'a large window shows the screen at 2x');
      }
      await page.evaluate((view) => window.vellumor.setView(view), viewport.first);
      await screenshotFor(page, viewport.name);
      await context.close();
    }

    // A new player on a phone: the title passed by a tap, the first place in readable text, a
    // command typed into the tapped input, its pause answered by a tap.
    const phone = await open(browser, server.url + 'index.html', VIEWPORTS[1]);
    phone.on('request', (request) => requests.push(request.url()));
    check(await phone.evaluate(() => window.vellumor.view()) === 'text',
      'the phone shows the text view');
    await whenTitleStands(phone);
    await phone.tap('#scrollback');
    await whenIdle(phone);
    const fontSize = await phone.evaluate(() =>
      parseFloat(getComputedStyle(document.getElementById('scrollback')).fontSize));
    check(fontSize >= 16, `the text view's text is at least 16 px (${fontSize})`);
    const shown = () => phone.evaluate(() => document.getElementById('scrollback').innerText);
    check((await shown()).includes('THE MARKET SQUARE'), 'a tap passes the title to the first place');
    check(!(await shown()).includes('InitSetupIni'), 'the text view leaves the start-up trace out');
    await phone.tap('#command');
    check(await phone.evaluate(() => document.activeElement.id) === 'command',
      'a tap focuses the input line');
    await phone.keyboard.type('read poster');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    check((await shown()).includes('COMET FESTIVAL TONIGHT!'), 'the typed command is played');
    check(await phone.evaluate(() => document.getElementById('command').placeholder) ===
      'Press Enter to go on.', 'the input line says the pause');
    await phone.tap('#scrollback');
    await whenIdle(phone);
    check(await phone.evaluate(() => document.getElementById('command').placeholder) ===
      'Type a command.', 'a tap answers the pause');
    const words = await heard(phone);
    const pauseAt = flat(words).indexOf('COMET FESTIVAL TONIGHT! ');
    check(pauseAt >= 0 && flat(words).indexOf('Press Enter to go on.', pauseAt) > pauseAt,
      'the live region says the pause in words');
    check(words.split('\n')[0].includes('The Vellumor team presents'),
      'the live region begins with the title\'s words: ' + words.split('\n')[0]);
    check(!/InitSetupIni|PlayGame\(\)|====/.test(words),
      'the live region leaves the start-up trace and the rulers out');

    // The sound switch: the demo clicks at every key until it is off.
    const tones = () => phone.evaluate(() => window.__tones);
    const before = await tones();
    await phone.tap('#command');
    await phone.keyboard.type('look');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    check(await tones() > before, 'the speaker sounds from a touch on');
    await phone.tap('#sound');
    const silent = await tones();
    await phone.tap('#command');
    await phone.keyboard.type('look');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    check(await tones() === silent && await phone.evaluate(() =>
      document.getElementById('sound').getAttribute('aria-pressed')) === 'false',
    'the sound switch silences the speaker');

    // The view switch.
    await phone.tap('#view');
    check(await phone.evaluate(() => window.vellumor.view()) === 'screen', 'the button shows the screen view');
    await phone.tap('#view');
    check(await phone.evaluate(() => window.vellumor.view()) === 'text', 'the button shows the text view');

    // The Undo button takes the last move back.
    await phone.tap('#command');
    await phone.keyboard.type('w');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    const moved = await phone.evaluate(() => window.vellumor.transcript());
    await phone.tap('#undo');
    await whenIdle(phone);
    const undone = (await phone.evaluate(() => window.vellumor.transcript())).slice(moved.length);
    check(moved.includes('THE GOLDEN COMET') && undone.includes('Undone: w.'),
      'the Undo button takes the move back: ' + undone.slice(0, 200));
    await phone.tap('#command');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    check((await phone.evaluate(() => window.vellumor.screenText())).includes('THE MARKET SQUARE'),
      'after the pause the place is the one before the move');

    // The size control, remembered with the view.
    await phone.tap('#larger');
    const larger = await phone.evaluate(() =>
      parseFloat(getComputedStyle(document.getElementById('scrollback')).fontSize));
    check(larger > fontSize, `the size control makes the text larger (${larger})`);

    // The transcript: the session's text as a file.
    await allowDownloads(phone, browserName, downloads);
    await phone.tap('#transcript');
    const name = path.join(downloads, 'The-Comet-over-Hvězdov-transcript.txt');
    for (let i = 0; i < 100 && !(fs.existsSync(name) && fs.statSync(name).size > 0); ++i) await sleep(50);
    const transcript = fs.existsSync(name) ? fs.readFileSync(name, 'utf8') : '';
    check(transcript.includes('THE MARKET SQUARE') && transcript.includes('> read poster') &&
      transcript.includes('Somebody has scribbled below: But where is the old man?'),
    'the transcript holds the session: ' + transcript.slice(0, 200));
    await phone.reload();
    await phone.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
    check(await phone.evaluate(() => window.vellumor.view() === 'text' &&
      getComputedStyle(document.getElementById('scrollback')).fontSize) === larger + 'px',
    'the view and the text size are remembered');
    await phone.close();

    // Each kind of wait, in words.
    const waitsGame = makeWaitsGame();
    const waits = await serveFolder(waitsGame.page);
    try {
      const context = await browser.createBrowserContext();
      const page = await open(context, waits.url + 'index.html', VIEWPORTS[3]);
      await whenIdle(page);
      await page.evaluate(() => window.vellumor.setView('text'));
      for (const keys of ['long{Enter}', '{Enter}', '{Enter}', 'broken{Enter}', 'c']) {
        await page.evaluate((keys) => window.vellumor.sendKeys(keys), keys);
        await whenIdle(page);
      }
      const said = flat(await heard(page));
      const order = ['Type a command.', 'Line 1 of a long text.', 'More follows: press Enter.',
        'Line 40 of a long text.', 'Press Enter to go on.', 'Type a command.',
        'Variable not found.', 'Abort, Continue?', 'Type the letter of your answer.',
        'THE GARDEN', 'Type a command.'];
      let from = 0;
      for (const needle of order) {
        const at = said.indexOf(needle, from);
        check(at >= 0, `the live region says "${needle}" in its place: ` + said.slice(from, from + 300));
        if (at >= 0) from = at + needle.length;
      }
      await context.close();
    } finally {
      waits.close();
    }
    // The zip, unpacked on a static host, plays.
    const unpacked = await serveFolder(waitsGame.unpacked);
    try {
      const page = await open(browser, unpacked.url + 'index.html', VIEWPORTS[3]);
      await whenIdle(page);
      check((await page.evaluate(() => window.vellumor.screenText())).includes('THE GARDEN'),
        'the page unpacked from the zip plays');
      await page.close();
    } finally {
      unpacked.close();
    }

    // Over http: installable, and offline after the first visit.
    if (browserName === 'chromium') {
      // Not a private context: a browser installs no page from one.
      const page = await open(browser, server.url + 'index.html', VIEWPORTS[3]);
      page.on('request', (request) => requests.push(request.url()));
      await page.evaluate(() => navigator.serviceWorker.ready);
      await page.reload();
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
      const session = await page.createCDPSession();
      const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0,
        'the page is installable: ' + JSON.stringify(installabilityErrors));
      await page.setOfflineMode(true);
      await page.reload();
      await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
      await page.evaluate(() => window.vellumor.ready);
      await skipTitle(page);
      check((await page.evaluate(() => window.vellumor.screenText())).includes('THE MARKET SQUARE'),
        'the page plays offline');
      await page.close();
    }
    const elsewhere = requests.filter((url) => !url.startsWith(server.url) &&
      !/^(data|blob):/.test(url));
    check(elsewhere.length === 0, 'no request to any other address: ' + elsewhere.join(' '));

    // From the folder: neither a manifest nor a service worker.
    const local = await open(browser, 'file://' + path.resolve(options.page, 'index.html'), VIEWPORTS[3]);
    await skipTitle(local);
    check(await local.evaluate(() => document.querySelector('link[rel="manifest"]') === null &&
      (!navigator.serviceWorker || navigator.serviceWorker.controller === null)),
    'from file:// the page has no manifest and no service worker');
    check((await local.evaluate(() => window.vellumor.screenText())).includes('THE MARKET SQUARE'),
      'the page plays from file://');
    await local.close();
  } finally {
    await browser.close();
    server.close();
    if (shots !== scratch) fs.rmSync(scratch, { recursive: true, force: true });
  }
  finishTest(failures, consoleErrors, shots);
}

runTest(main);
