// The page around the engine's module: the screen view (the canvas) and the text view, the
// keyboard and the touch screen, the speaker, the saved games in the browser's storage, the live
// region for screen readers, the transcript and `window.vellumor`.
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
  // The text mode's picture (720 x 400 dots) and mode 13h share one box, shown at 4:3.
  const BOX_WIDTH = 720;
  const BOX_HEIGHT = 540;
  // The bar's width beside the views (index.html).
  const SIDE_BAR = 128;
  const COLUMNS = 80;
  const ROWS = 25;
  // Under this height of a character (CSS pixels) the screen view is too small to read, and the
  // text view is the first one shown.
  const SMALLEST_READABLE = 12;
  const TEXT_SIZES = [16, 18, 20, 24, 28, 32];
  // What the engine waits for (the front end's KeyWait).
  const WAIT = { key: 0, pause: 1, more: 2, command: 3, choice: 4 };
  const FILE_CHANGE = { written: 0, renamed: 1, removed: 2 };

  const gameBox = document.getElementById('game');
  const views = document.getElementById('views');
  const screenBox = document.getElementById('screen');
  const bar = document.getElementById('bar');
  const scrollback = document.getElementById('scrollback');
  const commandInput = document.getElementById('command');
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
  let waiting = null;  // what the engine waits for, while it waits (WAIT)
  let childRunning = false;
  let lastPointer = 'mouse';
  let soundOn = true;
  let textSize = 18;
  let chosenView = null;  // 'screen' or 'text' once the player chose
  const transcript = [];
  const history = [];
  let historyAt = 0;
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

  // ---- The player's settings, kept for the site ---------------------------------------------

  function setting(name) {
    try {
      return localStorage.getItem('vellumor-' + name);
    } catch (error) {
      return null;
    }
  }

  function keepSetting(name, value) {
    try {
      localStorage.setItem('vellumor-' + name, value);
    } catch (error) {
      // A browser that keeps nothing for the page forgets the choice.
    }
  }

  // ---- The screen view -----------------------------------------------------------------------

  // The room the views have: the window (as much of it as the phone's keyboard leaves) less the
  // bar, below the views or, where that leaves a larger screen, beside them.
  function windowSize() {
    const height = window.visualViewport ? window.visualViewport.height : window.innerHeight;
    return [document.documentElement.clientWidth || window.innerWidth, height];
  }

  // The bar's height below the views, as wide as the window.
  function barHeightBelow() {
    const side = gameBox.classList.contains('side');
    if (side) gameBox.classList.remove('side');
    const height = bar.offsetHeight;
    if (side) gameBox.classList.add('side');
    return height;
  }

  function roomWith(side, barHeight) {
    const [width, height] = windowSize();
    if (side) return [Math.max(60, width - SIDE_BAR - 8), Math.max(60, height)];
    return [width, Math.max(60, height - barHeight - 12)];
  }

  // The box's size in `room`: whole device pixels a dot where that fits, else as large as fits.
  function boxIn([width, height]) {
    const ratio = window.devicePixelRatio || 1;
    const fits = Math.min(width * ratio / BOX_WIDTH, height * ratio / BOX_HEIGHT);
    const scale = fits >= 1 ? Math.floor(fits) : fits;
    return [(BOX_WIDTH * scale) / ratio, (BOX_HEIGHT * scale) / ratio];
  }

  function arrangement() {
    const barHeight = barHeightBelow();
    const below = boxIn(roomWith(false, barHeight));
    const beside = boxIn(roomWith(true));
    return beside[0] > below[0] + 1 ? { side: true, box: beside, barHeight }
      : { side: false, box: below, barHeight };
  }

  function boxSize() {
    return arrangement().box;
  }

  function firstView() {
    if (chosenView !== null) return chosenView;
    return boxSize()[1] / ROWS < SMALLEST_READABLE ? 'text' : 'screen';
  }

  function layout() {
    // The view first: the bar holds the text view's size control.
    showView(firstView());
    const { side, box: [boxWidth, boxHeight], barHeight } = arrangement();
    gameBox.classList.toggle('side', side);
    screenBox.style.width = boxWidth + 'px';
    screenBox.style.height = boxHeight + 'px';
    const [textWidth, textHeight] = roomWith(side, barHeight);
    const textView = document.getElementById('text-view');
    textView.style.width = textWidth + 'px';
    // The title and the finale show above the text view while they run.
    const above = childRunning && views.classList.contains('text') ? boxHeight : 0;
    textView.style.height = Math.max(60, textHeight - above) + 'px';
    placeCursor();
  }

  function showView(view) {
    const text = view === 'text';
    if (text === views.classList.contains('text')) return;
    views.classList.toggle('text', text);
    const button = document.getElementById('view');
    button.setAttribute('aria-pressed', String(text));
    button.textContent = text ? 'Screen view' : 'Text view';
    if (text) scrollToEnd();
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
    const width = parseFloat(screenBox.style.width);
    const height = parseFloat(screenBox.style.height);
    const line = height / (rows * 16);
    cursorBox.style.left = (column * width) / columns + 'px';
    cursorBox.style.top = (row * 16 + 13) * line + 'px';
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

  // A ruler (a row of one mark, as "=====") is no words for a listener.
  const RULER = /^\s*([=\-_*~#.])\1{3,}\s*$/;

  function live(text) {
    if (RULER.test(text)) return;
    const line = document.createElement('div');
    line.textContent = text;
    liveRegion.appendChild(line);
    while (liveRegion.childElementCount > MOST_LIVE_LINES) liveRegion.firstElementChild.remove();
  }

  // ---- The text view -------------------------------------------------------------------------

  let paragraph = null;
  let lastLine = '';
  let scrollPending = false;

  function scrollToEnd() {
    if (scrollPending) return;
    scrollPending = true;
    requestAnimationFrame(() => {
      scrollPending = false;
      scrollback.scrollTop = scrollback.scrollHeight;
    });
  }

  // A line that the game's printer broke because the next word did not fit on the row.
  function brokenBefore(previous, line) {
    const word = line.trimStart().split(' ')[0];
    return previous.length + 1 + word.length > COLUMNS;
  }

  // Reader mode's lines, as paragraphs that reflow: a row that the printer broke goes on in the
  // next, an empty line ends the paragraph, a command is one of its own.
  function addLines(text) {
    const lines = text.split('\n');
    lines.pop();
    const fragment = document.createDocumentFragment();
    for (const line of lines) {
      transcript.push(line);
      if (line === '') {
        paragraph = null;
        lastLine = '';
        continue;
      }
      live(line);
      const command = line.startsWith('>');
      if (paragraph !== null && !command && !paragraph.classList.contains('command')) {
        paragraph.textContent += (brokenBefore(lastLine, line) ? ' ' + line.trimStart() : '\n' + line);
      } else {
        paragraph = document.createElement('p');
        if (command) paragraph.className = 'command';
        paragraph.textContent = line;
        fragment.appendChild(paragraph);
      }
      lastLine = line;
      if (command) paragraph = null;
    }
    scrollback.appendChild(fragment);
    if (views.classList.contains('text')) scrollToEnd();
  }

  // The words of a wait ("[Type a command.]"), said and shown in the input line.
  // The Undo button types UNDO at the command line, where the game waits for a command.
  const KEY_WAIT_COMMAND = 3;
  function showUndo() {
    document.getElementById('undo').disabled = waiting !== KEY_WAIT_COMMAND;
  }

  function onWait(wait, words) {
    waiting = wait;
    showUndo();
    const said = words.replace(/^\[|\]$/g, '');
    live(said);
    commandInput.placeholder = said;
  }

  function setTextSize(size) {
    textSize = size;
    document.documentElement.style.setProperty('--text-size', size + 'px');
    keepSetting('text-size', String(size));
  }

  function changeTextSize(step) {
    const at = TEXT_SIZES.indexOf(textSize);
    const next = TEXT_SIZES[Math.max(0, Math.min(TEXT_SIZES.length - 1, (at < 0 ? 1 : at) + step))];
    setTextSize(next);
    scrollToEnd();
  }

  function escapedKeys(text) {
    return text.replace(/\{/g, '{{');
  }

  // The input line: a command goes to the game with Enter; a wait for any key takes the Enter
  // and leaves the line for the prompt that follows; an answer takes its first letter.
  function onCommand(event) {
    event.preventDefault();
    if (!started || ended) return;
    startAudio();
    const line = commandInput.value;
    if (waiting === WAIT.command) {
      typeKeys(escapedKeys(line) + '{Enter}', false);
      if (line.trim() !== '' && history[history.length - 1] !== line) history.push(line);
      historyAt = history.length;
      commandInput.value = '';
    } else if (waiting === WAIT.choice) {
      if (line.trim() === '') return;
      typeKeys(escapedKeys(line.trim()[0]), false);
      commandInput.value = '';
    } else {
      typeKeys('{Enter}', false);
    }
  }

  // Up and Down bring back the commands typed here; the function keys and Esc are the game's.
  function onCommandKey(event) {
    if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
      if (history.length === 0) return;
      event.preventDefault();
      historyAt = Math.max(0, Math.min(history.length, historyAt + (event.key === 'ArrowUp' ? -1 : 1)));
      commandInput.value = history[historyAt] ?? '';
    } else if (event.key === 'Escape' || /^F([1-9]|1[0-2])$/.test(event.key)) {
      event.preventDefault();
      if (!started || ended) return;
      startAudio();
      typeKeys('{' + (event.key === 'Escape' ? 'Esc' : event.key) + '}', false);
    }
  }

  function downloadFile(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const download = document.createElement('a');
    download.href = url;
    download.download = name;
    document.body.appendChild(download);
    download.click();
    download.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function transcriptText() {
    return transcript.join('\n').replace(/^\n+/, '') + '\n';
  }

  // ---- The speaker ---------------------------------------------------------------------------

  // Browsers let a page make sounds only after the player's key or touch, and a phone may
  // suspend them again: each key and touch starts or resumes them.
  function startAudio() {
    if (!soundOn) return;
    if (audio === null) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio = new Context();
    }
    if (audio.state === 'suspended' || audio.state === 'interrupted') {
      audio.resume().catch(() => {});
    }
  }

  function setSound(on) {
    soundOn = on;
    const button = document.getElementById('sound');
    button.setAttribute('aria-pressed', String(on));
    button.textContent = on ? 'Sound on' : 'Sound off';
    keepSetting('sound', on ? 'on' : 'off');
    if (on) {
      startAudio();
    } else if (audio !== null) {
      audio.suspend().catch(() => {});
    }
  }

  function tone(hz, durationMs) {
    if (audio === null || !soundOn) return;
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

  function idle(isIdle) {
    engineIdle = isIdle;
    if (!isIdle) {
      waiting = null;
      showUndo();
      return;
    }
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
    if (!started || ended || views.classList.contains('text')) return false;
    const target = event.target;
    return !(target instanceof HTMLInputElement || target instanceof HTMLButtonElement);
  }

  function onKeyDown(event) {
    if (views.classList.contains('text') && !(event.target instanceof HTMLInputElement)
        && !(event.target instanceof HTMLButtonElement)) {
      // Away from the input line: a letter goes into it, the game's keys to the game.
      if (!event.ctrlKey && !event.metaKey && [...event.key].length === 1) commandInput.focus();
      else onCommandKey(event);
      return;
    }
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
    const keyBar = document.getElementById('keybar');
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
      keyBar.appendChild(button);
    });
    const keyboard = document.createElement('button');
    keyboard.type = 'button';
    keyboard.textContent = 'Keyboard';
    keyboard.addEventListener('click', () => focusInput());
    keyBar.appendChild(keyboard);
    bar.classList.add('touch');
  }

  function focusInput() {
    (views.classList.contains('text') ? commandInput : typing).focus({ preventScroll: true });
  }

  // A tap on a view opens the phone's keyboard, and answers a wait for any key (the title, a
  // pause, the "more" arrow) as Enter would; a click of a mouse only takes the focus.
  function onTap() {
    // A click that ends a selection of text leaves it to be copied.
    if (lastPointer === 'mouse' && !window.getSelection().isCollapsed) return;
    focusInput();
    if (lastPointer === 'mouse' || !started || ended) return;
    startAudio();
    if (childRunning || waiting === WAIT.key || waiting === WAIT.pause || waiting === WAIT.more) {
      typeKeys('{Enter}', false);
    }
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
        downloadFile(name, saveBytes(name), 'application/octet-stream');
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

  function onChild(running) {
    childRunning = running;
    views.classList.toggle('child', running);
    layout();
  }

  function chooseView(view) {
    chosenView = view === 'text' ? 'text' : 'screen';
    keepSetting('view', chosenView);
    layout();
    focusInput();
  }

  // ---- Offline -------------------------------------------------------------------------------

  // Served over http(s), the page is an app that a browser can install and that plays offline
  // after the first visit: its manifest, and a service worker that keeps its files. From a
  // folder (file://) there is neither.
  function setUpOffline() {
    if (location.protocol !== 'http:' && location.protocol !== 'https:') return;
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.appendChild(manifest);
    if (navigator.serviceWorker) {
      navigator.serviceWorker.register('service-worker.js').catch((error) =>
        console.warn('The page will not play offline: ' + error));
    }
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
    page: { waitKey, keepFile, show, cursor, text: addLines, wait: onWait, tone, idle,
      child: onChild, ended: onEnded },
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
    // The screen's rows as one string (UTF-8, rows ended by "\n"), from the first to the last
    // that holds anything.
    screenText: () => Module.UTF8ToString(Module._vellumor_screen_text()),
    // The view shown, 'screen' or 'text'; setView shows one as the player's choice.
    view: () => (views.classList.contains('text') ? 'text' : 'screen'),
    setView: (view) => chooseView(view),
    // The session's text as the text view and the transcript hold it.
    transcript: () => transcriptText(),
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
  if (window.visualViewport) {
    // The phone's keyboard came or went: the views and the bar fit what it leaves, from the top.
    window.visualViewport.addEventListener('resize', () => {
      layout();
      if (window.visualViewport.height < window.innerHeight - 1) window.scrollTo(0, 0);
    });
  }
  document.addEventListener('fullscreenchange', layout);
  typing.addEventListener('input', onInput);
  document.addEventListener('pointerdown', (event) => {
    lastPointer = event.pointerType || 'mouse';
    startAudio();
  }, true);
  document.addEventListener('touchend', () => startAudio(), true);
  screenBox.addEventListener('click', onTap);
  scrollback.addEventListener('click', onTap);
  document.getElementById('command-line').addEventListener('submit', onCommand);
  commandInput.addEventListener('keydown', onCommandKey);
  document.getElementById('view').addEventListener('click', () =>
    chooseView(views.classList.contains('text') ? 'screen' : 'text'));
  // A click on the bar's buttons leaves the keys with the game; a tap does not open the phone's
  // keyboard for it.
  bar.addEventListener('click', (event) => {
    if (lastPointer === 'mouse' && event.target.closest('button')) focusInput();
  });
  document.getElementById('smaller').addEventListener('click', () => changeTextSize(-1));
  document.getElementById('larger').addEventListener('click', () => changeTextSize(1));
  document.getElementById('sound').addEventListener('click', () => setSound(!soundOn));
  document.getElementById('undo').addEventListener('click', () => {
    // Esc clears what stands on the command line first.
    if (waiting === KEY_WAIT_COMMAND) typeKeys('{Esc}undo{Enter}', false);
  });
  document.getElementById('transcript').addEventListener('click', () =>
    downloadFile(game.title.replace(/[^\p{L}\p{N} _-]+/gu, '').trim().replace(/ +/g, '-') +
      '-transcript.txt', transcriptText(), 'text/plain;charset=utf-8'));
  const fullScreen = document.getElementById('full-screen');
  if (document.fullscreenEnabled) {
    fullScreen.addEventListener('click', () => {
      if (document.fullscreenElement) {
        document.exitFullscreen();
      } else {
        document.getElementById('game').requestFullscreen().catch(() => {});
      }
    });
  } else {
    fullScreen.hidden = true;
  }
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
  chosenView = ['screen', 'text'].includes(setting('view')) ? setting('view') : null;
  setTextSize(TEXT_SIZES.includes(Number(setting('text-size'))) ? Number(setting('text-size')) : 18);
  setSound(setting('sound') !== 'off');
  setUpKeyBar();
  layout();
  focusInput();
  setUpOffline();
})();
