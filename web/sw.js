// The page's offline copy. Every file of one build sits in a cache named after the build, and
// the build's script, module and data carry their own content in their names, so a page can only
// ever load the files that were built together.
var CACHE = 'orbit-rush-@VERSION@';
var FILES = @FILES@;

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(FILES);
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('orbit-rush-') === 0 && name !== CACHE;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  if (request.mode === 'navigate') {
    // The page itself from the network while there is one: a new build shows on the next load.
    event.respondWith(fetch(request).catch(function () {
      return caches.match('./', {cacheName: CACHE});
    }));
    return;
  }
  // A language's catalogue is kept once fetched, so that the page plays offline in it.
  var catalogue = /\/locale-[\w-]+\.po$/.test(new URL(request.url).pathname);
  event.respondWith(caches.match(request, {cacheName: CACHE, ignoreSearch: true}).then(function (hit) {
    if (hit || !catalogue) return hit || fetch(request);
    return fetch(request).then(function (response) {
      if (response.ok) {
        var copy = response.clone();
        caches.open(CACHE).then(function (cache) { cache.put(request, copy); });
      }
      return response;
    });
  }));
});
