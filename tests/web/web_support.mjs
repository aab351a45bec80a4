// What the browser tests and the web benchmark share: the system's Chromium through
// puppeteer-core, a small static web server, the command line and the flattened text.
import fs from 'node:fs';
import http from 'node:http';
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

// Debian's Chromium; as root it runs only without its sandbox.
export function launchBrowser(extra = {}) {
  const executablePath = process.env.VELLUMOR_CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) {
    return Promise.reject(new Error(executablePath + ' is missing (scripts/deps.sh installs it)'));
  }
  const args = ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'];
  return puppeteer.launch({ executablePath, headless: true, args, ...extra });
}

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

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
