// The page's service worker: it keeps the page's files, so that the game plays offline after
// the first visit. A request goes to the network first, so that a new version of the page is
// taken as soon as it is there, and is answered from the kept files when the network fails.
// Only the page's own files are asked for: nothing of any other address.
'use strict';

// Each folder of a site is a page of its own, with a cache of its own.
const CACHE = 'vellumor-page:' + self.registration.scope;
const FILES = ['index.html', 'page.js', 'vellumor-engine.js', 'game.js', 'manifest.webmanifest',
  'icon.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
    }
    return response;
  }).catch(async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(request, { ignoreSearch: true });
    if (kept) return kept;
    // The folder's own address is its index.html.
    if (request.mode === 'navigate') return (await cache.match('index.html')) || Response.error();
    return Response.error();
  }));
});
