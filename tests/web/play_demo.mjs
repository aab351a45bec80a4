// The demo's web page in the system's Chromium or Firefox, played as a person plays it: keys
// typed on the page from the first screen to the finale, a save on the way, the page reloaded
// and the save loaded, a save refused by a full storage, the screen's text, the live region, the
// canvas against the glyphs the screen holds, DOS, the end screen and its button, and a save
// downloaded from the page loaded by the native engine. Any error in the browser's console
// fails the test.
//
//   node play_demo.mjs --page DIR --vellumor PATH --demo DIR [--shots DIR]
//                      [--browser chromium|firefox]
// Exit codes: 0 passed, 1 failed, 77 skipped (the browser cannot start here).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { allowDownloads, launchBrowser, serveFolder, startTest, flat, sleep, whenIdle,
  skipTitle, finishTest, runTest, addPngDecoder, listenToPage } from './web_support.mjs';

const { options, scratch, shots, browserName, failures, check } =
  startTest(['page', 'vellumor', 'demo'], 'vellumor-web-');
// The screenshots' names say which browser took them.
const shot = (what) =>
  path.join(shots, `web-demo-${what}${browserName === 'chromium' ? '' : '-' + browserName}.png`);
const downloads = path.join(scratch, 'downloads');
const consoleErrors = [];

// The commands of the demo's walkthrough (tests/e2e/demo_test.cpp); F3 shows what is carried.
const F3 = { key: 'F3' };
const BEFORE_SAVE = ['help', 'w', 'take lantern', 'light the lamp', 'n', 'take sausage', 's', 'e',
  'n', 'e', 'u', 'take cat', 'give sausage to the cat', 'pick up cat', 'd', 'w', 's', 'e',
  'give cat to sarka', 'save before the bridge', 'dir'];
const AFTER_LOAD = [F3, 'w', 's', 's', 'e', 'u', 'take oil can', 'd', 'w', 'n', 'n', 'n', 'n', 'e',
  'n', 'in', 'n', 'take crowbar', 's', 'out', 's', 'w', 'n', 'n', 'unlock the gate', 'n', 'e',
  'get crank', 'w', 'n', 'w', 'read diary', 'e', 'force the door', 'd', 'talk to master kriz',
  'u', 'u', 'u', 'hint', 'put lens in telescope', 'oil the socket', 'turn crank',
  'look through telescope'];
// It starts the finale, which runs until Esc.
const LAST = 'light beacon';

// A command typed on the keyboard and Enter, then one more Enter: it answers the pause after a
// message, and where there was none it enters an empty line, which the demo answers with nothing.
async function play(page, command) {
  if (process.env.VELLUMOR_WEB_VERBOSE) console.log('>', command);
  if (typeof command === 'object') {
    await page.keyboard.press(command.key);
  } else {
    await page.keyboard.type(command);
    await page.keyboard.press('Enter');
  }
  await whenIdle(page);
  await page.keyboard.press('Enter');
  await whenIdle(page);
}

async function heard(page) {
  return page.evaluate(() => window.__heard.join('\n'));
}

function inOrder(text, needles) {
  const haystack = flat(text);
  let from = 0;
  for (const needle of needles) {
    const at = haystack.indexOf(flat(needle), from);
    if (at < 0) return 'missing (in order): "' + needle + '"';
    from = at + flat(needle).length;
  }
  return null;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 700, deviceScaleFactor: 1 });
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(error.message));
  await listenToPage(page);
  await page.goto(url);
  await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
  await page.evaluate(() => window.vellumor.ready);
  await skipTitle(page);
  return page;
}

// Each cell's glyph, dot for dot, in a screenshot of the canvas: the VGA's 9-dot cells (the
// ninth dot repeats the eighth for C0h-DFh), shown at 4:3.
async function compareCanvasWithGlyphs(page, file) {
  const screen = await page.evaluate(() => {
    const { columns, rows, cells } = window.vellumor.screenCells();
    const glyphs = [];
    for (let byte = 0; byte < 256; ++byte) glyphs.push([...window.vellumor.glyph(byte)]);
    const box = document.getElementById('canvas').getBoundingClientRect();
    return { columns, rows, cells: [...cells], glyphs,
      box: { x: box.x, y: box.y, width: box.width, height: box.height } };
  });
  // The cursor blinks over its cell: hidden for the picture.
  await page.addStyleTag({ content: '#cursor { visibility: hidden !important; }' });
  const png = await page.screenshot({ path: file, clip: screen.box, type: 'png' });
  await addPngDecoder(page);
  const pixels = await page.evaluate(async (base64) => {
    const { width, height, data } = await window.__pngPixels(base64);
    const lit = [];
    for (let i = 0; i < data.length; i += 4) lit.push(data[i] > 0x55 ? 1 : 0);
    return { width, height, lit };
  }, Buffer.from(png).toString('base64'));
  const dots = 720 / screen.columns / 9;
  const pictureHeight = screen.rows * 16;
  let wrong = 0;
  let litCells = 0;
  for (let row = 0; row < screen.rows; ++row) {
    for (let column = 0; column < screen.columns; ++column) {
      const byte = screen.cells[row * screen.columns + column];
      const glyph = screen.glyphs[byte];
      if (glyph.some((bits) => bits !== 0)) ++litCells;
      for (let y = 0; y < 16; ++y) {
        for (let x = 0; x < 9 * dots; ++x) {
          const dot = Math.floor(x / dots);
          const bit = dot < 8 ? glyph[y] >> (7 - dot) & 1
            : byte >= 0xc0 && byte <= 0xdf ? glyph[y] & 1 : 0;
          const sx = Math.floor(((column * 9 * dots + x + 0.5) * pixels.width) / 720);
          const sy = Math.floor(((row * 16 + y + 0.5) * pixels.height) / pictureHeight);
          if (pixels.lit[sy * pixels.width + sx] !== bit) ++wrong;
        }
      }
    }
  }
  check(Math.abs(pixels.height / pixels.width - 0.75) < 0.01,
    `the canvas is shown at 4:3 (${pixels.width} x ${pixels.height})`);
  check(litCells > 100, `the screen holds text to compare (${litCells} cells)`);
  check(wrong === 0, `the canvas shows the screen's glyphs (${wrong} dots differ)`);
}

async function storedSave(page, name) {
  return page.evaluate((name) => new Promise((resolve) => {
    const open = indexedDB.open(window.vellumor.storeName, 1);
    open.onsuccess = () => {
      const request = open.result.transaction('files').objectStore('files').get(name);
      request.onsuccess = () => {
        resolve(request.result ? [...request.result] : null);
        open.result.close();
      };
    };
  }), name);
}

// The names of the files in the page's store.
async function storedNames(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open(window.vellumor.storeName, 1);
    open.onsuccess = () => {
      const request = open.result.transaction('files').objectStore('files').getAllKeys();
      request.onsuccess = () => {
        resolve(request.result.map(String));
        open.result.close();
      };
    };
  }));
}

async function main() {
  let browser;
  try {
    fs.mkdirSync(downloads);
    browser = await launchBrowser({ browser: browserName, downloads,
      userDataDir: path.join(scratch, 'profile') });
  } catch (error) {
    console.log('SKIPPED: the browser cannot start here: ' + error.message);
    process.exit(77);
  }
  const server = await serveFolder(options.page);
  let phoneBrowser = null;
  try {
    // From the folder itself: the first screen.
    const local = await openPage(browser, 'file://' + path.resolve(options.page, 'index.html'));
    check((await local.evaluate(() => window.vellumor.screenText())).includes('THE MARKET SQUARE'),
      'the page plays from file://');
    await local.close();

    let page = await openPage(browser, server.url + 'index.html');
    check(await page.title() === 'The Comet over Hvězdov', 'the page has the demo\'s title');
    check((await page.evaluate(() => window.vellumor.screenText())).includes('THE MARKET SQUARE'),
      'screenText() shows the first place');
    await play(page, 'dos');
    // Type-through: "w" typed at the pause after HELP answers it and reaches the command line
    // too, so the player walks into the inn.
    await page.keyboard.type('help');
    await page.keyboard.press('Enter');
    await whenIdle(page);
    await page.keyboard.type('w');
    await page.keyboard.press('Enter');
    await whenIdle(page);
    check((await page.evaluate(() => window.vellumor.screenText())).includes('THE GOLDEN COMET'),
      'a letter typed at the pause is typed into the next command');
    for (const command of BEFORE_SAVE.slice(2)) await play(page, command);
    await compareCanvasWithGlyphs(page, shot('text'));
    const saves = await page.evaluate(() => window.vellumor.saves());
    check(saves.length === 1, 'one saved game is listed: ' + saves);
    const saveName = saves[0];
    const saved = await storedSave(page, saveName);
    check(saved !== null && saved.length > 0, 'the save is in the browser\'s storage');
    let transcript = await heard(page);
    // The title's words, never the start-up trace.
    check(!transcript.includes('InitSetupIni()') && !transcript.includes('===='),
      'the live region leaves the start-up trace out');
    let missing = inOrder(transcript, [
      'THE MARKET SQUARE', 'The command shell could not be started.',
      'THE COMET OVER HVĚZDOV - HELP', 'You take the lantern from its hook.',
      'The name on her collar says MICKA.', 'Saved. Type LOAD and the same name',
      'Your saved games:', 'BEFORE THE BRIDGE']);
    check(missing === null, 'the live region before the save: ' + missing);

    // The save outlives a reload, and the game goes on where it was: the autosave.
    check((await storedNames(page)).some((name) => /^DEMO\.TXT-[0-9A-F]{8}\.autosave$/.test(name)),
      'the autosave is in the browser\'s storage');
    await page.reload();
    await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
    await page.evaluate(() => window.vellumor.ready);
    await skipTitle(page);
    check((await page.evaluate(() => window.vellumor.saves())).includes(saveName),
      'the save is listed after the reload');
    await whenIdle(page);
    const resumed = await page.evaluate(() => window.vellumor.screenText());
    check(resumed.includes('Resumed where you left off. Type RESTART to begin again.') &&
      resumed.includes('BAKERY'), 'the reloaded page resumes in the bakery: ' + resumed);

    // "Start afresh": the game begins at its start, the autosave kept as the backup.
    // Waited for from before the click: the page may reload before the click returns.
    await Promise.all([page.waitForNavigation({ timeout: 60000 }), page.click('#afresh')]);
    await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
    await page.evaluate(() => window.vellumor.ready);
    await skipTitle(page);
    await whenIdle(page);
    const afresh = await page.evaluate(() => window.vellumor.screenText());
    check(afresh.includes('THE MARKET SQUARE') && !afresh.includes('Resumed'),
      'Start afresh begins at the start: ' + afresh);
    const names = await storedNames(page);
    check(names.some((name) => name.endsWith('.autosave.backup')) &&
      !names.some((name) => name.endsWith('.autosave')), 'the autosave is kept as the backup');
    await play(page, 'load before the bridge');
    check((await heard(page)).includes('Loaded. You are back where you saved.'),
      'the save loads after the reload');

    // A full storage: the save fails with the game's message and the older one stays.
    await page.evaluate(() => {
      window.__put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function () {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    });
    await play(page, 'take nothing');
    await page.keyboard.type('save before the bridge');
    await page.keyboard.press('Enter');
    await whenIdle(page);
    check((await page.evaluate(() => window.vellumor.screenText()))
      .includes('Sorry, the game could not be saved.'), 'a full storage fails the save');
    await page.keyboard.press('Enter');
    await whenIdle(page);
    await page.evaluate(() => { IDBObjectStore.prototype.put = window.__put; });
    check(JSON.stringify(await storedSave(page, saveName)) === JSON.stringify(saved),
      'the older save stays in the storage');
    // The bytes leave the page as a plain array: a typed array does not cross every driver.
    const kept = await page.evaluate((name) => [...window.vellumor.saveBytes(name)], saveName);
    check(JSON.stringify(kept) === JSON.stringify(saved),
    'the older save stays in the game\'s folder');

    // A save downloaded from the page loads in the native engine.
    await allowDownloads(page, browserName, downloads);
    const links = await page.$$('#save-list a');
    check(links.length === 1, 'the page offers the save for download');
    if (links.length > 0) await links[0].click();
    const downloaded = path.join(downloads, saveName);
    // Firefox makes the file first and fills it after: the download is done when the bytes are.
    const whole = () => fs.existsSync(downloaded)
      && JSON.stringify([...fs.readFileSync(downloaded)]) === JSON.stringify(saved);
    for (let i = 0; i < 100 && !whole(); ++i) await sleep(50);
    check(fs.existsSync(downloaded), 'the save is downloaded as ' + saveName);
    check(whole(), 'the downloaded save has the stored bytes');
    if (fs.existsSync(downloaded)) {
      const native = path.join(scratch, 'native');
      fs.mkdirSync(native);
      for (const file of fs.readdirSync(options.demo)) {
        fs.copyFileSync(path.join(options.demo, file), path.join(native, file));
      }
      fs.copyFileSync(downloaded, path.join(native, saveName));
      const run = spawnSync(options.vellumor, [native], {
        input: 'load before the bridge\r\r' + 'quit\r', encoding: 'latin1',
        env: { ...process.env, VELLUMOR_CONSOLE: 'plain' }, timeout: 20000 });
      check(run.stdout.includes('Loaded. You are back where you saved.'),
        'the native engine loads the downloaded save');
    }

    // DEL takes the save out of the storage too; the downloaded file comes back by upload.
    await play(page, 'del before the bridge');
    check(await storedSave(page, saveName) === null, 'DEL removes the save from the storage');
    check((await page.evaluate(() => window.vellumor.saves())).length === 0, 'DEL removes the save');
    if (fs.existsSync(downloaded)) {
      const input = await page.$('#upload');
      await input.uploadFile(downloaded);
      await page.waitForFunction((name) => window.vellumor.saves().includes(name), { polling: 50 },
        saveName);
      check(JSON.stringify(await storedSave(page, saveName)) === JSON.stringify(saved),
        'the uploaded save is in the storage');
      await play(page, 'load before the bridge');
      check((await heard(page)).split('Loaded. You are back where you saved.').length === 3,
        'the uploaded save loads');
    }

    // On to the finale.
    for (const command of AFTER_LOAD) await play(page, command);
    await page.keyboard.type(LAST);
    await page.keyboard.press('Enter');
    transcript = await heard(page);
    check(await page.evaluate(() => window.__tones) > 0, 'the speaker sounds through Web Audio');
    missing = inOrder(transcript, ['Loaded. You are back where you saved.',
      'a brass lantern, burning brightly', 'You take the can of oil.', 'THE TUNNEL',
      'the gate swings open.', 'THE DOME', 'It clicks into place']);
    check(missing === null, 'the live region after the load: ' + missing);
    // The effects program's finale in the same canvas; Esc ends it, and then the game.
    let finaleShown = false;
    for (let i = 0; i < 100 && !(await page.evaluate(() => window.vellumor.ended())); ++i) {
      await sleep(i === 0 ? 1500 : 200);
      // The fireworks: mode 13h, and lit.
      const lit = await page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        if (canvas.width !== 320) return 0;
        const data = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
        let count = 0;
        for (let i = 0; i < data.length; i += 4) count += data[i] + data[i + 1] + data[i + 2] > 0 ? 1 : 0;
        return count;
      });
      if (!finaleShown && lit > 50) {
        finaleShown = true;
        await page.screenshot({ path: shot('finale') });
      }
      if (finaleShown || i > 40) await page.keyboard.press('Escape');
    }
    check(finaleShown, 'the finale runs in the canvas, in mode 13h');
    check(await page.evaluate(() => window.vellumor.ended()), 'the game ends after the finale');
    await page.screenshot({ path: shot('ended') });
    check(await page.evaluate(() => getComputedStyle(document.getElementById('ended')).display !== 'none'
      && document.getElementById('ended-text').textContent === 'The game has ended'),
    'the page says that the game has ended');

    // Play again; keys as text through the script interface.
    await page.click('#again');
    await page.waitForFunction(() => window.vellumor !== undefined && !window.vellumor.ended(),
      { polling: 50 });
    await page.evaluate(() => window.vellumor.ready);
    await skipTitle(page);
    await page.evaluate(() => window.vellumor.sendKeys('w{Enter}'));
    await whenIdle(page);
    check((await page.evaluate(() => window.vellumor.screenText())).includes('THE GOLDEN COMET'),
      'sendKeys plays after the play-again button');
    check(await page.evaluate(() => {
      try {
        window.vellumor.sendKeys('{F13}');
        return false;
      } catch (error) {
        return true;
      }
    }), 'sendKeys refuses a key name it does not know');
    // Ctrl-C is the break: the game ends at once.
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    await page.waitForFunction(() => window.vellumor.ended(), { polling: 50, timeout: 5000 });

    // A touch screen: a bar of the keys that a phone's keyboard lacks. Firefox is one only when
    // started as one.
    if (browserName === 'firefox') {
      phoneBrowser = await launchBrowser({ browser: browserName, touch: true,
        userDataDir: path.join(scratch, 'phone-profile') });
    }
    const phone = await (phoneBrowser || browser).newPage();
    await phone.emulate({ userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile',
      viewport: { width: 412, height: 900, deviceScaleFactor: 2, isMobile: true, hasTouch: true } });
    phone.on('pageerror', (error) => consoleErrors.push(error.message));
    await phone.goto(server.url + 'index.html');
    await phone.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
    await phone.evaluate(() => window.vellumor.ready);
    await skipTitle(phone);
    const bar = await phone.$$eval('#keybar button', (buttons) =>
      buttons.map((button) => button.getAttribute('aria-label') || button.textContent));
    check(['F1', 'F12', 'Up', 'Down', 'Left', 'Right', 'Esc', 'Ins', 'Del'].every((key) => bar.includes(key)),
      'the touch screen has its key bar: ' + bar);
    await phone.tap('#keybar button[aria-label="F1"]');
    await whenIdle(phone);
    check((await phone.evaluate(() => window.vellumor.screenText())).includes('HELP'),
      'F1 on the key bar shows the help');
    // The phone's keyboard types text without saying which keys it was (an input event), here
    // into the screen view (the text view, which this phone shows first, has a test of its own).
    await phone.evaluate(() => window.vellumor.setView('screen'));
    await phone.focus('#typing');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    await phone.keyboard.sendCharacter('w');
    await phone.keyboard.press('Enter');
    await whenIdle(phone);
    check((await phone.evaluate(() => window.vellumor.screenText())).includes('THE GOLDEN COMET'),
      'the phone\'s keyboard types commands');
    await phone.screenshot({ path: shot('phone') });
    await phone.close();
  } finally {
    if (phoneBrowser) await phoneBrowser.close();
    await browser.close();
    server.close();
    // The browsers' profiles and the copies of the game; the screenshots stay.
    const leftovers =
      shots === scratch ? ['profile', 'phone-profile', 'downloads', 'native'] : [''];
    for (const folder of leftovers) {
      fs.rmSync(path.join(scratch, folder), { recursive: true, force: true });
    }
  }
  finishTest(failures, consoleErrors, shots);
}

runTest(main);
