// The service worker: keeps the page's files so HOBRANE starts without a network after the
// first visit. The build writes the file list and a cache name made from the files' hashes,
// so a new build installs a new cache and drops the old one.
//
// Every request it makes passes the browser's HTTP cache by: a server that sends no
// Cache-Control (most static hosts, by default) lets the browser keep a file it saw for a
// tenth of its age without asking again, so the old build's hobrane.wasm, ten days old, would
// be read from there for a day, into the new cache and into the page.
const CACHE = 'hobrane-@CACHE_VERSION@';
const FILES = [@FILES@];
// The files' addresses, which are also their keys in the cache.
const KEPT = new Set(FILES.map((file) => new URL(file, self.location).href));

self.addEventListener('install', (event) => {
  // Straight from the server ('reload'), and the HTTP cache takes the fresh copies too.
  const requests = FILES.map((file) => new Request(file, {cache: 'reload'}));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith('hobrane-') && n !== CACHE)
                                        .map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// The network first (a new build shows at once), asking the server whether a copy the browser
// holds is still current ('no-cache'); the cache when there is no network. A file is kept
// under its path alone: the query string (the game's options) names no other file, so
// index.html?seed=9 and index.html?seed=12345&taptest are one copy of index.html.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  const key = url.origin + url.pathname;
  if (url.origin !== self.location.origin || !KEPT.has(key)) return;
  event.respondWith(
    fetch(new Request(key, {cache: 'no-cache', credentials: 'same-origin'}))
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(CACHE).then((cache) => cache.put(key, copy)));
        }
        return response;
      })
      .catch(() => caches.match(key).then((kept) => kept || Response.error())));
});
