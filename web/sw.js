// The page's service worker: keeps the site's versioned files and the page itself, so a
// reload without a network plays. The build (scripts/web_site.js) fills in the version and
// the list. Versioned files never change, so they are served from the cache; the page is
// asked of the network first (a new build's page names new files) and taken from the cache
// when there is no network.
'use strict';

const kVersion = 'dev';
const kFiles = [];
const kCache = `zarn3d-${kVersion}`;
const kPage = './';

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll([new Request(kPage, { cache: 'reload' })].concat(kFiles)))
    .then(() => self.skipWaiting()));
});

// Older versions' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('zarn3d-') && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).then((response) => {
      if (response.ok) {
        const copy = response.clone();
        caches.open(kCache).then((cache) => cache.put(kPage, copy));
      }
      return response;
    }).catch(() => caches.match(kPage, { cacheName: kCache })));
    return;
  }
  event.respondWith(caches.match(request, { cacheName: kCache }).then((hit) => hit || fetch(request)));
});
