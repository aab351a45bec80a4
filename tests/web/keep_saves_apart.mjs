// Two different games from folders of one name (tinygame), as pages of one site in one browser
// profile: each keeps its own saved games, a rebuilt page keeps them, and the store that
// earlier pages kept by the folder's name alone is taken over once, only by a page of the game
// it holds. A file that is no saved game is refused at the upload with a message on the page.
//
//   node keep_saves_apart.mjs --tool PATH [--shots DIR] [--browser chromium|firefox]
// Exit codes: 0 passed, 1 failed, 77 skipped (the browser cannot start here).
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, serveFolder, startTest, flat, whenIdle, skipTitle,
  finishTest, runTest }
  from './web_support.mjs';

const { options, scratch, shots, browserName, failures, check } =
  startTest(['tool'], 'vellumor-saves-');
const shot = (what) =>
  path.join(shots, `web-saves-${what}${browserName === 'chromium' ? '' : '-' + browserName}.png`);
const consoleErrors = [];

function tool(...words) {
  const run = spawnSync(options.tool, words, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error('vellumor-tool ' + words.join(' ') + ': ' + run.stderr);
  return run.stdout;
}

// A starter game in `parent`/tinygame, its places renamed by `places`, sealed.
function makeGame(parent, title, places) {
  const folder = path.join(parent, 'tinygame');
  tool('new', folder, '--title', title);
  const text = path.join(folder, 'GAME.TXT');
  let plain = fs.readFileSync(text, 'latin1');
  for (const [from, to] of Object.entries(places)) plain = plain.replaceAll(from, to);
  fs.writeFileSync(path.join(folder, 'PLAIN.TXT'), plain, 'latin1');
  tool('seal', path.join(folder, 'PLAIN.TXT'), text, '--quiet');
  fs.rmSync(path.join(folder, 'PLAIN.TXT'));
  return folder;
}

// The plain text of a saved game's bytes.
function savePlain(bytes) {
  const key = [...'SAVE'].map((letter, i) => bytes[i] ^ letter.charCodeAt(0));
  return Buffer.from(bytes.map((byte, i) => byte ^ key[i % 4])).toString('latin1');
}

async function openGame(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 760, deviceScaleFactor: 1 });
  page.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  page.on('pageerror', (error) => consoleErrors.push(error.message));
  await page.goto(url);
  await page.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
  await page.evaluate(() => window.vellumor.ready);
  await skipTitle(page);
  return page;
}

// Types a command and Enter; gives the screen while the game shows its answer, then goes on.
async function command(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await whenIdle(page);
  const screen = flat(await page.evaluate(() => window.vellumor.screenText()));
  await page.keyboard.press('Enter');
  await whenIdle(page);
  return screen;
}

const saves = (page) => page.evaluate(() => window.vellumor.saves());
const saveBytes = (page, name) => page.evaluate((name) => [...window.vellumor.saveBytes(name)], name);
const message = (page) => page.evaluate(() => document.getElementById('message').textContent);

// The files of the browser's store `store` of the page's site.
function storeFiles(page, store) {
  return page.evaluate((store) => new Promise((resolve) => {
    const open = indexedDB.open(store, 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onsuccess = () => {
      const files = {};
      const request = open.result.transaction('files').objectStore('files').openCursor();
      request.onsuccess = () => {
        const cursor = request.result;
        if (cursor === null) {
          open.result.close();
          resolve(files);
          return;
        }
        files[cursor.key] = [...cursor.value];
        cursor.continue();
      };
    };
  }), store);
}

// Keeps `files` (name: bytes) in the store `store`, as a page writes them.
function putInStore(page, store, files) {
  return page.evaluate((store, files) => new Promise((resolve) => {
    const open = indexedDB.open(store, 1);
    open.onupgradeneeded = () => open.result.createObjectStore('files');
    open.onsuccess = () => {
      const transaction = open.result.transaction('files', 'readwrite');
      for (const [name, bytes] of Object.entries(files)) {
        transaction.objectStore('files').put(new Uint8Array(bytes), name);
      }
      transaction.oncomplete = () => {
        open.result.close();
        resolve();
      };
    };
  }), store, files);
}

// The store that pages of a folder named tinygame kept their saves in before each game had one.
const FOLDER_STORE = 'vellumor:tinygame';

async function main() {
  const gameA = makeGame(path.join(scratch, 'alpha'), 'Alpha Garden', {});
  const gameB = makeGame(path.join(scratch, 'beta'), 'Beta Cellar',
    { GARDEN: 'CELLAR', SHED: 'VAULT', HOUSE: 'TOWER' });
  const site = path.join(scratch, 'site');
  for (const [where, game] of [['a', gameA], ['b', gameB], ['c', gameA], ['d', gameA]]) {
    tool('web', game, path.join(site, where));
  }

  let browser;
  try {
    browser = await launchBrowser({ browser: browserName,
      userDataDir: path.join(scratch, 'profile') });
  } catch (error) {
    console.log('SKIPPED: the browser cannot start here: ' + error.message);
    process.exit(77);
  }
  const server = await serveFolder(site);
  try {
    // Game A saves; game B, from a folder of the same name on the same site, sees nothing of
    // it, and its save of the same name is its own.
    let a = await openGame(browser, server.url + 'a/index.html');
    check((await command(a, 'e')).includes('THE SHED'), 'game A plays');
    check((await command(a, 'save first')).includes('The game is saved.'), 'game A saves');
    check(JSON.stringify(await saves(a)) === '["FIRST.TSG"]', 'game A lists its save');
    const saveA = await saveBytes(a, 'FIRST.TSG');
    check(savePlain(saveA).includes('Place=SHED'), 'game A\'s save is of the shed');
    const storeA = await a.evaluate(() => window.vellumor.storeName);
    await a.close();

    const b = await openGame(browser, server.url + 'b/index.html');
    check((await b.evaluate(() => window.vellumor.screenText())).includes('THE CELLAR'),
      'game B is another game');
    check((await saves(b)).length === 0, 'game B lists none of game A\'s saves');
    check((await command(b, 'dir')).includes('There are no saved games yet.'),
      'DIR in game B finds no saved game');
    check((await command(b, 'load first')).includes('There is no saved game of that name.'),
      'LOAD in game B finds no game A\'s save');
    await command(b, 'e');
    check((await command(b, 'save first')).includes('The game is saved.'), 'game B saves');
    const saveB = await saveBytes(b, 'FIRST.TSG');
    check(savePlain(saveB).includes('Place=VAULT'), 'game B\'s save is of the vault');
    const storeB = await b.evaluate(() => window.vellumor.storeName);
    check(storeA !== storeB, 'the two games have stores of their own');
    await b.close();

    a = await openGame(browser, server.url + 'a/index.html');
    check(JSON.stringify(await saveBytes(a, 'FIRST.TSG')) === JSON.stringify(saveA),
      'game B\'s save did not replace game A\'s');
    check((await command(a, 'load first')).includes('The saved game is loaded.'),
      'game A loads its own save');
    check((await a.evaluate(() => window.vellumor.screenText())).includes('THE SHED'),
      'game A is back in the shed');

    // A rebuilt page of the game at the same address keeps them.
    tool('web', gameA, path.join(site, 'a'));
    await a.reload();
    await a.waitForFunction(() => window.vellumor !== undefined, { polling: 50 });
    await a.evaluate(() => window.vellumor.ready);
    await skipTitle(a);
    check(JSON.stringify(await saves(a)) === '["FIRST.TSG"]', 'the rebuilt page keeps the save');

    // Files that are no saved game are refused with a message, and stored nowhere.
    const upload = (name, bytes) => {
      const file = path.join(scratch, name);
      fs.writeFileSync(file, Buffer.from(bytes));
      return file;
    };
    const plainSave = savePlain(saveA);
    const bad = [
      ['JUNK.TSG', [...Buffer.from('garbage')], 'it does not begin as a saved game does'],
      ['EMPTY.TSG', [], 'it is empty'],
      ['NOPLACE.TSG', [...Buffer.from('SAVEGAME\r\nName=first\r\n', 'latin1')],
        'it names no place to go back to'],
      ['NONAME.TSG', [...Buffer.from('SAVEGAME\r\nName=first', 'latin1')],
        'it has no line with the save\'s name'],
      ['CUT.TSG', [...Buffer.from(plainSave.slice(0, plainSave.lastIndexOf('=') + 2), 'latin1')],
        'it is cut short'],
      ['LONG.TSG', [...Buffer.from(plainSave + '\r\n'.repeat(9000), 'latin1')],
        'it is longer than any saved game'],
    ];
    for (const [name, bytes, reason] of bad) {
      const input = await a.$('#upload');
      await input.uploadFile(upload(name, bytes));
      await a.waitForFunction((name) => document.getElementById('message').textContent.includes(name),
        { polling: 50, timeout: 5000 }, name);
      const said = await message(a);
      check(said === `${name} was not taken: it is no saved game (${reason}).`,
        `${name} is refused with a message: "${said}"`);
      check(await a.evaluate(() => {
        const box = document.getElementById('message').getBoundingClientRect();
        return box.height > 0 && box.bottom <= window.innerHeight &&
          document.getElementById('message').className === 'refused';
      }), `the refusal of ${name} is shown on the page`);
      if (name === 'JUNK.TSG') await a.screenshot({ path: shot('upload-refused') });
      check(!(await saves(a)).includes(name), `${name} is not among the saves`);
      check(!(name in await storeFiles(a, storeA)), `${name} is not in the store`);
    }
    // A saved game of the player's is taken, of course.
    const input = await a.$('#upload');
    await input.uploadFile(upload('AGAIN.TSG', saveA));
    await a.waitForFunction(() => window.vellumor.saves().includes('AGAIN.TSG'), { polling: 50 });
    check(await message(a) === 'AGAIN.TSG is here now: type LOAD and its name in the game.',
      'a saved game is taken at the upload');

    // The store of earlier pages, named after the folder: a page of game A at an address of its
    // own takes over its saves once when they are all game A's; another page leaves it alone
    // when it holds a save of game B too.
    await putInStore(a, FOLDER_STORE, { 'OLDER.TSG': saveA });
    await a.close();
    let c = await openGame(browser, server.url + 'c/index.html');
    check(JSON.stringify(await saves(c)) === '["OLDER.TSG"]',
      'a new page of game A takes over the saves of the folder\'s store');
    check(await message(c) === 'The saved game of an earlier page of this game is here.',
      'the page says that it took them over: ' + await message(c));
    // OLDER.TSG holds the save "first".
    check((await command(c, 'load first')).includes('The saved game is loaded.'),
      'the save taken over loads');
    check((await command(c, 'del first')).includes('The saved game is deleted.'), 'DEL deletes it');
    await c.close();
    c = await openGame(browser, server.url + 'c/index.html');
    check((await saves(c)).length === 0, 'the saves are taken over once only');
    check(Object.keys(await storeFiles(c, FOLDER_STORE)).join() === 'OLDER.TSG',
      'the folder\'s store stays as it was');

    await putInStore(c, FOLDER_STORE, { 'OTHER.TSG': saveB });
    await c.close();
    const d = await openGame(browser, server.url + 'd/index.html');
    check((await saves(d)).length === 0, 'a store that holds another game\'s save is not taken over');
    check(await message(d) === 'The saved games of an earlier page from a folder named tinygame ' +
      'stay behind: not all of them are of this game.', 'the page says that they stay behind');
    await d.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(path.join(scratch, 'profile'), { recursive: true, force: true });
  }
  finishTest(failures, consoleErrors, shots);
}

runTest(main);
