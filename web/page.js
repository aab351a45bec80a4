// The page around the engine's module: the canvas, the keyboard, the speaker, the saved games
// in the browser's storage, the live region for screen readers and `window.vellumor`.
// game.js (written by `vellumor-tool web`) defines VELLUMOR_GAME before this script runs; the
// module (vellumor-engine.js) comes after it and calls back through `Module.page`.
'use strict';

(function () {
  const game = window.VELLUMOR_GAME;
  const GAME_DIR = '/game';
  const PROGRAM_DIR = '/vellumor';
  // The engine's autosave (web/main.cpp), kept in the game's store beside the saved games.
  const STATE_DIR = '/state';
  const isStateFile = (name) => /\.autosave(\.|$)/i.test(String(name));
  const MOST_LIVE_LINES = 200;
  const FILE_CHANGE = { written: 0, renamed: 1, removed: 2 };

  const screenBox = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const context = canvas.getContext('2d');
  const cursorBox = document.getElementById('cursor');
  const typing = document.getElementById('typing');
  const liveRegion = document.getElementById('live');
  const endedBox = document.getElementById('ended');
  const saveList = document.getElementById('save-list');
  const message = document.getElementById('message');

  let wakeEngine = null;  // the engine's key wait, while it waits
  let engineIdle = false;
  let idleWaiters = [];
  let started = false;
  let ended = false;
  let savesChanged = true;
  let database = null;
  let audio = null;
  let audioNext = 0;
  let shiftKeys = 0;
  let lastCursor = [-1, -1, 80, 25];
  let readyResolve;
  const ready = new Promise((resolve) => { readyResolve = resolve; });

  // ---- The browser's storage: one database per game, the files by name ----------------------

  // A game's saves are its own: kept under the page's address (the browser keeps each site's
  // storage apart, the path tells the pages of one site apart), the text file's name and the
  // title, so that no other game sees them and a rebuilt page of the game keeps them.
  const STORE = 'vellumor-game:' + JSON.stringify(
    [location.pathname.replace(/[^/]*$/, ''), game.textFile.toUpperCase(), game.title]);
  // Earlier pages kept them by the game folder's name alone, which games of one site share.
  const FOLDER_STORE = 'vellumor:' + game.folder;
  // The sections of a game text that are no places.
  const FIXED_SECTIONS = ['INFO', 'VARIABLES', 'FIRSTDO', 'LASTDO', 'EQUALWORDS', 'FKEYS'];

  // The store `name` as { database, made }, `made` when it was made just now; null when the
  // browser keeps none. With `existing`, a store that is not there is not made either.
  function openDatabase(name, existing = false) {
    return new Promise((resolve) => {
      let request;
      let made = false;
      try {
        request = indexedDB.open(name, 1);
      } catch (error) {
        resolve(null);
        return;
      }
      request.onupgradeneeded = (event) => {
        if (existing) {
          request.transaction.abort();
          return;
        }
        made = event.oldVersion === 0;
        request.result.createObjectStore('files');
      };
      request.onsuccess = () => resolve({ database: request.result, made });
      request.onerror = () => resolve(null);
      request.onblocked = () => resolve(null);
    });
  }

  // Runs `work` on the store in one transaction: true once the browser has committed it.
  function changeStore(work) {
    return new Promise((resolve) => {
      if (database === null) {
        resolve(false);
        return;
      }
      try {
        const transaction = database.transaction('files', 'readwrite', { durability: 'strict' });
        transaction.oncomplete = () => resolve(true);
        transaction.onerror = () => resolve(false);
        transaction.onabort = () => resolve(false);
        work(transaction.objectStore('files'));
      } catch (error) {
        resolve(false);
      }
    });
  }

  function storedFiles(from) {
    return new Promise((resolve) => {
      if (from === null) {
        resolve([]);
        return;
      }
      try {
        const files = [];
        const request = from.transaction('files').objectStore('files').openCursor();
        request.onsuccess = () => {
          const cursor = request.result;
          if (cursor === null) {
            resolve(files);
            return;
          }
          files.push([cursor.key, cursor.value]);
          cursor.continue();
        };
        request.onerror = () => resolve(files);
      } catch (error) {
        resolve([]);
      }
    });
  }

  function baseName(path) {
    return path.substring(path.lastIndexOf('/') + 1);
  }

  // The engine's file changes in the game directory, made in the store before they count.
  function keepFile(change, path, newPath) {
    savesChanged = true;
    try {
      if (change === FILE_CHANGE.written) {
        const bytes = Module.FS.readFile(path);
        return changeStore((store) => store.put(bytes, baseName(path)));
      }
      if (change === FILE_CHANGE.renamed) {
        const bytes = Module.FS.readFile(path);
        return changeStore((store) => {
          store.put(bytes, baseName(newPath));
          store.delete(baseName(path));
        });
      }
      return changeStore((store) => store.delete(baseName(path)));
    } catch (error) {
      return Promise.resolve(false);
    }
  }

  // ---- The screen ----------------------------------------------------------------------------

  // The largest whole number of device pixels a dot that fits the window, shown at 4:3.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const fit = (width) => {
      const height = (width * 3) / 4;
      const room = Math.min((window.innerWidth - 16) * ratio / width,
                            (window.innerHeight - 24) * ratio / height);
      const scale = Math.max(1, Math.floor(room));
      return [(width * scale) / ratio, (height * scale) / ratio];
    };
    // The box keeps the text mode's size; mode 13h is centred in it.
    const [boxWidth, boxHeight] = fit(720);
    const [width, height] = canvas.width === 720 ? [boxWidth, boxHeight] : fit(canvas.width);
    screenBox.style.width = boxWidth + 'px';
    screenBox.style.height = boxHeight + 'px';
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    canvas.style.marginLeft = (boxWidth - width) / 2 + 'px';
    canvas.style.marginTop = (boxHeight - height) / 2 + 'px';
    placeCursor();
  }

  function show(bytes, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
    if (!started) {
      started = true;
      performance.mark('vellumor-first-screen');
      setTimeout(() => readyResolve(), 0);
    }
  }

  // The VGA's cursor: scan lines 13 and 14 of its cell, blinking.
  function placeCursor() {
    const [column, row, columns, rows] = lastCursor;
    if (column < 0 || row < 0 || column >= columns || row >= rows) {
      cursorBox.style.display = 'none';
      return;
    }
    const width = parseFloat(canvas.style.width);
    const height = parseFloat(canvas.style.height);
    const left = parseFloat(canvas.style.marginLeft) || 0;
    const top = parseFloat(canvas.style.marginTop) || 0;
    const line = height / (rows * 16);
    cursorBox.style.left = left + (column * width) / columns + 'px';
    cursorBox.style.top = top + (row * 16 + 13) * line + 'px';
    cursorBox.style.width = width / columns + 'px';
    cursorBox.style.height = 2 * line + 'px';
    // Writing shows the cursor at once, wherever the blink was.
    cursorBox.style.display = 'none';
    void cursorBox.offsetWidth;
    cursorBox.style.display = 'block';
  }

  function cursor(column, row, columns, rows) {
    lastCursor = [column, row, columns, rows];
    placeCursor();
  }

  function live(text) {
    const line = document.createElement('div');
    line.textContent = text;
    liveRegion.appendChild(line);
    while (liveRegion.childElementCount > MOST_LIVE_LINES) liveRegion.firstElementChild.remove();
  }

  // ---- The speaker ---------------------------------------------------------------------------

  // Browsers let a page make sounds only after the player's first key or touch.
  function startAudio() {
    if (audio !== null) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio = new Context();
  }

  function tone(hz, durationMs) {
    if (audio === null) return;
    const now = audio.currentTime;
    let start = Math.max(now, audioNext);
    if (start - now > 0.5) start = now;
    audioNext = start + durationMs / 1000;
    if (hz <= 0 || hz >= audio.sampleRate / 2 || durationMs <= 0) return;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    oscillator.frequency.value = hz;
    gain.gain.value = 0.08;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(audioNext);
  }

  // ---- Keys ----------------------------------------------------------------------------------

  function waitKey(wakeUp) {
    wakeEngine = wakeUp;
  }

  // The engine goes on after the caller's event, not inside it.
  function wake() {
    engineIdle = false;
    if (wakeEngine === null) return;
    const wakeUp = wakeEngine;
    wakeEngine = null;
    setTimeout(wakeUp, 0);
  }

  function typeKeys(text, typed) {
    const size = Module.lengthBytesUTF8(text) + 1;
    const pointer = Module._malloc(size);
    Module.stringToUTF8(text, pointer, size);
    const known = Module._vellumor_type(pointer, typed ? 1 : 0);
    Module._free(pointer);
    if (!known) throw new Error('vellumor: no such key in ' + JSON.stringify(text));
    wake();
  }

  function idle(waiting) {
    engineIdle = waiting;
    if (!waiting) return;
    if (savesChanged) refreshSaves();
    const waiters = idleWaiters;
    idleWaiters = [];
    waiters.forEach((resolve) => resolve());
  }

  // Tab stays the browser's, so that the keyboard reaches the saved games below the screen.
  const NAMED_KEYS = {
    Enter: '{Enter}', Escape: '{Esc}', Backspace: '{Backspace}',
    ArrowUp: '{Up}', ArrowDown: '{Down}', ArrowLeft: '{Left}', ArrowRight: '{Right}',
    Home: '{Home}', End: '{End}', Insert: '{Ins}', Delete: '{Del}',
  };
  for (let n = 1; n <= 12; ++n) NAMED_KEYS['F' + n] = '{F' + n + '}';

  // Scan codes (set 1, as port 60h gives them) by the key's place on the keyboard.
  const SCAN_CODES = {};
  const EXTENDED = {
    ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d, Home: 0x47, End: 0x4f,
    Insert: 0x52, Delete: 0x53, PageUp: 0x49, PageDown: 0x51, ControlRight: 0x1d,
    AltRight: 0x38, NumpadEnter: 0x1c, NumpadDivide: 0x35,
  };
  (function () {
    const rows = [[0x02, '1234567890'], [0x10, 'QWERTYUIOP'], [0x1e, 'ASDFGHJKL'], [0x2c, 'ZXCVBNM']];
    rows.forEach(([first, keys]) => {
      [...keys].forEach((key, i) => {
        SCAN_CODES[(key >= '0' && key <= '9' ? 'Digit' : 'Key') + key] = first + i;
      });
    });
    Object.assign(SCAN_CODES, {
      Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, BracketLeft: 0x1a,
      BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, Semicolon: 0x27, Quote: 0x28,
      Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, Comma: 0x33, Period: 0x34, Slash: 0x35,
      ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3a,
      F11: 0x57, F12: 0x58, IntlBackslash: 0x56,
    });
    for (let n = 1; n <= 10; ++n) SCAN_CODES['F' + n] = 0x3a + n;
  })();

  function portEvent(code, down) {
    const release = down ? 0 : 0x80;
    if (EXTENDED[code] !== undefined) {
      Module._vellumor_port(0xe0);
      Module._vellumor_port(EXTENDED[code] | release);
    } else if (SCAN_CODES[code] !== undefined) {
      Module._vellumor_port(SCAN_CODES[code] | release);
    }
  }

  function setShift(code, down) {
    const bit = code === 'ShiftRight' ? 1 : code === 'ShiftLeft' ? 2 : 0;
    if (bit === 0) return;
    shiftKeys = down ? shiftKeys | bit : shiftKeys & ~bit;
    Module._vellumor_shift(shiftKeys);
  }

  function forGame(event) {
    if (!started || ended) return false;
    const target = event.target;
    return !(target instanceof HTMLInputElement || target instanceof HTMLButtonElement);
  }

  function onKeyDown(event) {
    if (!forGame(event)) return;
    startAudio();
    portEvent(event.code, true);
    setShift(event.code, true);
    if (event.ctrlKey && !event.altKey && (event.key === 'c' || event.key === 'C')) {
      event.preventDefault();
      Module._vellumor_press(3, 0x2e);  // Ctrl-C: the break
      wake();
      return;
    }
    let text = null;
    if (NAMED_KEYS[event.key] !== undefined) {
      text = NAMED_KEYS[event.key];
    } else if ([...event.key].length === 1 && !event.metaKey && (!event.ctrlKey || event.altKey)) {
      // A letter; Ctrl with Alt is AltGr where it types one.
      text = event.key === '{' ? '{{' : event.key;
    }
    if (text !== null) {
      event.preventDefault();
      typeKeys(text, true);
    } else if (/^F\d+$/.test(event.key)) {
      event.preventDefault();
    }
  }

  function onKeyUp(event) {
    if (!forGame(event)) return;
    portEvent(event.code, false);
    setShift(event.code, false);
  }

  // A phone's keyboard types text without telling which key it was.
  function onInput(event) {
    const text = typing.value;
    typing.value = '';
    if (!started || ended || text === '') return;
    startAudio();
    typeKeys(text.replace(/\{/g, '{{').replace(/\n/g, '{Enter}'), true);
    event.preventDefault();
  }

  function setUpKeyBar() {
    const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    if (!coarse && !('ontouchstart' in window)) return;
    const bar = document.getElementById('keybar');
    const keys = ['Esc', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12',
                  'Up', 'Down', 'Left', 'Right', 'Ins', 'Del'];
    const labels = { Up: '\u2191', Down: '\u2193', Left: '\u2190', Right: '\u2192' };
    keys.forEach((key) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = labels[key] || key;
      button.setAttribute('aria-label', key);
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();
        if (!started || ended) return;
        startAudio();
        typeKeys('{' + key + '}', false);
      });
      bar.appendChild(button);
    });
    const keyboard = document.createElement('button');
    keyboard.type = 'button';
    keyboard.textContent = 'Keyboard';
    keyboard.addEventListener('click', () => typing.focus());
    bar.appendChild(keyboard);
    bar.style.display = 'flex';
  }

  // ---- Saved games ---------------------------------------------------------------------------

  function saveNames() {
    try {
      return Module.FS.readdir(GAME_DIR).filter((name) => /\.TSG$/i.test(name)).sort();
    } catch (error) {
      return [];
    }
  }

  function saveBytes(name) {
    return Module.FS.readFile(GAME_DIR + '/' + name);
  }

  function refreshSaves() {
    savesChanged = false;
    saveList.textContent = '';
    const names = saveNames();
    if (names.length === 0) {
      const item = document.createElement('li');
      item.textContent = 'None yet: type SAVE and a name in the game.';
      saveList.appendChild(item);
    }
    names.forEach((name) => {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.textContent = 'Download ' + name;
      link.href = '#';
      link.addEventListener('click', (event) => {
        event.preventDefault();
        const url = URL.createObjectURL(new Blob([saveBytes(name)], { type: 'application/octet-stream' }));
        const download = document.createElement('a');
        download.href = url;
        download.download = name;
        document.body.appendChild(download);
        download.click();
        download.remove();
        setTimeout(() => URL.revokeObjectURL(url), 10000);
      });
      item.appendChild(link);
      saveList.appendChild(item);
    });
  }

  function say(text, refused = false) {
    message.textContent = text;
    message.className = refused ? 'refused' : '';
  }

  // What LOAD checks of a saved game before it changes anything, but for the game's places and
  // variables: { problem, plain }, `problem` in words (null for a saved game), `plain` the
  // deciphered bytes.
  function checkSave(bytes) {
    const pointer = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, pointer);
    const problem = Module._vellumor_save_problem(pointer, bytes.length);
    const plain = Module.HEAPU8.slice(pointer, pointer + bytes.length);
    Module._free(pointer);
    return { problem: problem === 0 ? null : Module.UTF8ToString(problem), plain };
  }

  // Letters a to z in upper case, as the engine compares names; bytes as Latin-1 characters.
  function folded(bytes) {
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte >= 97 && byte <= 122 ? byte - 32 : byte);
    return text;
  }

  // The game text as the section search reads it: deciphered, line ends and tabs as blanks,
  // runs of blanks as one, to its end mark; letters folded.
  function searchedText() {
    const bytes = fromBase64(game.files[game.textFile]);
    const key = [...'TEXT'].map((letter, i) => (bytes[i] ?? 0) ^ letter.charCodeAt(0));
    const plain = bytes.map((byte, i) => byte ^ key[i % 4]);
    const end = plain.indexOf(26);
    return folded(end < 0 ? plain : plain.subarray(0, end)).replace(/[\t\r\n ]+/g, ' ');
  }

  // True when every one of the saved games (name and bytes) is one of this game: a saved game
  // whose place is a place of the game text.
  function allOfThisGame(saves) {
    const text = searchedText();
    return saves.every(([, bytes]) => {
      const { problem, plain } = checkSave(bytes);
      if (problem !== null) return false;
      const saved = folded(plain);
      const start = saved.indexOf('\r\nPLACE=') + 8;
      const place = saved.substring(start, saved.indexOf('\r\n', start));
      return !FIXED_SECTIONS.includes(place) && text.includes('[' + place + ']');
    });
  }

  // A store of this game made just now takes over, once, the saves that earlier pages of a
  // game folder of this name kept, when all of them are this game's: else that store may hold
  // another game's, and they all stay where they are.
  async function takeOverFolderStore() {
    if (!indexedDB.databases) return;
    let names;
    try {
      names = (await indexedDB.databases()).map((store) => store.name);
    } catch (error) {
      return;
    }
    if (!names.includes(FOLDER_STORE)) return;
    const folderStore = await openDatabase(FOLDER_STORE, true);
    if (folderStore === null) return;
    const saves = (await storedFiles(folderStore.database))
      .filter(([name]) => /\.TSG$/i.test(String(name)));
    folderStore.database.close();
    if (saves.length === 0) return;
    if (!allOfThisGame(saves)) {
      say('The saved games of an earlier page from a folder named ' + game.folder +
        ' stay behind: not all of them are of this game.');
      return;
    }
    if (await changeStore((store) => saves.forEach(([name, bytes]) => store.put(bytes, name)))) {
      say(saves.length === 1 ? 'The saved game of an earlier page of this game is here.'
        : 'The ' + saves.length + ' saved games of an earlier page of this game are here.');
    }
  }

  async function upload(file) {
    await ready;
    const name = file.name.toUpperCase();
    if (!/^[A-Z0-9_~!#$%&'()@^`{}-]{1,8}\.TSG$/.test(name)) {
      say(name + ' is no saved game name: it must be up to 8 letters or digits and .TSG.', true);
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const { problem } = checkSave(bytes);
    if (problem !== null) {
      say(name + ' was not taken: it is no saved game (' + problem + ').', true);
      return;
    }
    if (!(await changeStore((store) => store.put(bytes, name)))) {
      say('The browser refused to store ' + name + '.', true);
      return;
    }
    Module.FS.writeFile(GAME_DIR + '/' + name, bytes);
    say(name + ' is here now: type LOAD and its name in the game.');
    refreshSaves();
  }

  // ---- The end -------------------------------------------------------------------------------

  function onEnded() {
    ended = true;
    cursorBox.style.display = 'none';
    endedBox.style.display = 'flex';
    document.getElementById('again').focus();
  }

  // ---- Start ---------------------------------------------------------------------------------

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  async function setUpFiles() {
    const FS = Module.FS;
    FS.mkdir(GAME_DIR);
    const gameFiles = new Set();
    Object.entries(game.files).forEach(([name, data]) => {
      if (name.includes('/')) FS.mkdirTree(GAME_DIR + '/' + name.replace(/\/[^/]*$/, ''));
      FS.writeFile(GAME_DIR + '/' + name, fromBase64(data));
      gameFiles.add(name.toUpperCase());
    });
    // The engine finds the effects program beside itself; the page runs it in this canvas.
    FS.mkdir(PROGRAM_DIR);
    ['vellumor-effects', 'vellumor-fx'].forEach((name) => {
      FS.writeFile(PROGRAM_DIR + '/' + name, '');
      FS.chmod(PROGRAM_DIR + '/' + name, 0o755);
    });
    const opened = await openDatabase(STORE);
    if (opened === null) {
      say('This browser keeps no saved games for this page.');
    } else {
      database = opened.database;
      if (opened.made) await takeOverFolderStore();
    }
    FS.mkdir(STATE_DIR);
    (await storedFiles(database)).forEach(([name, bytes]) => {
      if (isStateFile(name)) {
        FS.writeFile(STATE_DIR + '/' + name, bytes);
      } else if (!gameFiles.has(String(name).toUpperCase())) {
        FS.writeFile(GAME_DIR + '/' + name, bytes);
      }
    });
    FS.chdir(GAME_DIR);
  }

  window.Module = {
    canvas: canvas,
    page: { waitKey, keepFile, show, cursor, live, tone, idle, ended: onEnded },
    preRun: [() => {
      Module.addRunDependency('game files');
      setUpFiles().then(() => Module.removeRunDependency('game files'), (error) => {
        console.error(error);
        say('The game could not be set up: ' + error, true);
      });
    }],
    print: (text) => console.log(text),
    printErr: (text) => {
      console.warn(text);
      say(text);
    },
    onAbort: (what) => {
      say('The game stopped: ' + what, true);
    },
  };

  window.vellumor = {
    ready: ready,
    // The screen's rows as text (UTF-8), from the first to the last that holds anything.
    screenText: () => Module.UTF8ToString(Module._vellumor_screen_text()),
    // Types `text` as keys: letters as they stand, {Enter}, {F1}, {Up}, {Shift}, {{ for a brace.
    sendKeys: (text) => typeKeys(String(text), false),
    // Resolves when the game waits for a key and has none left.
    whenIdle: () => engineIdle && wakeEngine !== null ? Promise.resolve()
      : new Promise((resolve) => idleWaiters.push(resolve)),
    ended: () => ended,
    liveText: () => [...liveRegion.children].map((line) => line.textContent),
    saves: () => saveNames(),
    // The name of the browser's store (IndexedDB) that keeps the game's saves.
    storeName: STORE,
    saveBytes: saveBytes,
    // The screen's bytes and the glyphs the canvas draws them with, for checking the picture.
    screenCells: () => {
      const pointer = Module._vellumor_screen_cells();
      const columns = Module.HEAPU8[pointer];
      const rows = Module.HEAPU8[pointer + 1];
      return { columns, rows, cells: Module.HEAPU8.slice(pointer + 2, pointer + 2 + columns * rows) };
    },
    glyph: (byte) => {
      const pointer = Module._vellumor_glyph(byte);
      return Module.HEAPU8.slice(pointer, pointer + 16);
    },
  };

  document.title = game.title;
  document.addEventListener('keydown', onKeyDown);
  document.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', () => {
    shiftKeys = 0;
    if (started) Module._vellumor_shift(0);
  });
  window.addEventListener('resize', layout);
  typing.addEventListener('input', onInput);
  screenBox.addEventListener('pointerdown', () => {
    startAudio();
    typing.focus();
  });
  document.getElementById('again').addEventListener('click', () => location.reload());
  // The game begins at its start; its autosave stays as the one backup, as --fresh keeps it.
  document.getElementById('afresh').addEventListener('click', async () => {
    const autosaves = Module.FS.readdir(STATE_DIR).filter((name) => /\.autosave$/i.test(name));
    const kept = await changeStore((store) => {
      for (const name of autosaves) {
        store.put(Module.FS.readFile(STATE_DIR + '/' + name), name + '.backup');
        store.delete(name);
      }
    });
    if (!kept && autosaves.length > 0) {
      say('The game could not be started afresh: this browser keeps nothing for the page.', true);
      return;
    }
    location.reload();
  });
  document.getElementById('upload').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) upload(file);
  });
  setUpKeyBar();
  layout();
  typing.focus();
})();
