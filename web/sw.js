// The page's service worker: keeps one build of the site, so a reload without a network
// plays. The build (scripts/web_site.js) fills in the version, the page's hash and the list
// of versioned files (name.HASH.ext, HASH the start of the file's SHA-256).
//
// What it keeps is exactly that build: at install the page and each listed file are fetched
// and kept only when the bytes match their hash and the type their name says; anything else
// fails the install, which leaves the previous worker and its cache as they were, and no
// cache of its own. Nothing is added afterwards: the page asked of the network is shown, not
// kept (it may be a newer build's, naming files this cache lacks). The page is asked of the
// network first and taken from the cache when there is none; the versioned files never
// change and come from the cache; any other address goes to the network alone.
'use strict';

const kVersion = 'dev';
const kPageHash = '';
const kFiles = [];
const kCache = `zarn3d-${kVersion}`;
const kPage = './';
const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};
const kHashLength = 10;

const scope = () => new URL(self.registration.scope);
const inScope = (name) => new URL(name, scope()).href;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The file's response, fetched past the HTTP cache and checked: its type by its name's
// extension, its bytes by the hash in its name (the page: by kPageHash).
async function fetchChecked(name, type, hash) {
  const response = await fetch(new Request(inScope(name), { cache: 'reload' }));
  if (!response.ok || response.redirected) throw new Error(`${name}: ${response.status}`);
  const given = (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
  if (given !== type) throw new Error(`${name}: ${given}, not ${type}`);
  const bytes = await response.arrayBuffer();
  const digest = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (!digest.startsWith(hash)) throw new Error(`${name}: not the build's bytes`);
  return new Response(bytes, { status: 200, headers: { 'Content-Type': response.headers.get('Content-Type') } });
}

function fileHash(name) {
  const m = /\.([0-9a-f]+)\.[a-z]+$/.exec(name);
  return m && m[1].length === kHashLength ? m[1] : null;
}

function fileType(name) {
  const m = /\.[a-z]+$/.exec(name);
  return m ? kTypes[m[0]] : undefined;
}

// Every file fetched and checked before the cache is made, so a failure leaves none; a
// failure while filling it removes what it holds.
async function install() {
  const entries = [[kPage, await fetchChecked(kPage, kTypes['.html'], kPageHash)]];
  for (const name of kFiles) {
    const hash = fileHash(name), type = fileType(name);
    if (!hash || !type) throw new Error(`${name}: not a versioned file of the site`);
    entries.push([name, await fetchChecked(name, type, hash)]);
  }
  const existed = await caches.has(kCache);
  try {
    const cache = await caches.open(kCache);
    for (const [name, response] of entries) await cache.put(inScope(name), response);
  } catch (err) {
    if (!existed) await caches.delete(kCache);
    throw err;
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(install().then(() => self.skipWaiting()));
});

// Older versions' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('zarn3d-') && k !== kCache).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page's addresses: the scope itself and index.html in it, with any query (?args=).
function isPage(url) {
  const rest = url.pathname.slice(scope().pathname.length);
  return url.pathname.startsWith(scope().pathname) && (rest === '' || rest === 'index.html');
}

function isKeptFile(url) {
  return url.pathname.startsWith(scope().pathname) && kFiles.includes(url.pathname.slice(scope().pathname.length));
}

// This version's copy, or undefined (never a cache made on the spot).
const fromCache = (key) => caches.match(key, { cacheName: kCache });

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate' && isPage(url)) {
    event.respondWith(fetch(request).catch(async (err) => (await fromCache(inScope(kPage))) || Promise.reject(err)));
    return;
  }
  if (isKeptFile(url)) {
    event.respondWith(fromCache(inScope(url.pathname.slice(scope().pathname.length))).then((hit) => hit || fetch(request)));
  }
});
