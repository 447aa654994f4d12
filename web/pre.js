// Runs before the game starts: the saved game lives in the browser's persistent storage
// (IndexedDB), mounted where SDL keeps per-user data, and read in before main() opens it.
//
// Copying to IndexedDB takes several steps of its own, and a page closed within them (a reload
// right after a crash) loses the write. So each write is also kept at once, whole, in the page's
// local storage, and a copy found there at the start is the newest.
(function () {
  var ROOT = '/libsdl';
  var MIRROR = 'orbit-rush-saved-game';

  function savedGames() {  // the store's files: [path, ...]
    var found = [];
    (function walk(dir) {
      FS.readdir(dir).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var path = dir + '/' + name;
        var mode = FS.stat(path).mode;
        if (FS.isDir(mode)) walk(path);
        else if (/\.db$/.test(name)) found.push(path);
      });
    })(ROOT);
    return found;
  }

  function keepInLocalStorage() {
    var files = {};
    savedGames().forEach(function (path) {
      var bytes = FS.readFile(path);
      var text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      files[path] = btoa(text);
    });
    try {
      localStorage.setItem(MIRROR, JSON.stringify(files));
    } catch (err) {
      // A copy left behind would be older than IndexedDB's from now on.
      localStorage.removeItem(MIRROR);
      console.warn('orbit-rush: the saved game could not be kept in local storage', err);
    }
  }

  function restoreFromLocalStorage() {
    var kept = localStorage.getItem(MIRROR);
    if (!kept) return;
    var files = JSON.parse(kept);
    Object.keys(files).forEach(function (path) {
      var text = atob(files[path]);
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      var dir = path.substring(0, path.lastIndexOf('/'));
      FS.mkdirTree(dir);
      FS.writeFile(path, bytes);
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(ROOT);
    FS.mount(IDBFS, {}, ROOT);
    addRunDependency('orbit-saved-game');
    FS.syncfs(true, function (err) {
      if (err) console.warn('orbit-rush: the saved game could not be read from browser storage', err);
      restoreFromLocalStorage();
      removeRunDependency('orbit-saved-game');
    });
  });

  // The store calls this after every write: the files go back to IndexedDB, one sync at a time,
  // and a write during a sync is synced again after it.
  var syncing = false;
  var again = false;
  function syncToIndexedDb() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('orbit-rush: the saved game could not be written to browser storage', err);
      if (again) {
        again = false;
        syncToIndexedDb();
      }
    });
  }
  Module.orbitPersist = function () {
    keepInLocalStorage();
    syncToIndexedDb();
  };

  // A page hidden may be closed without another word: what is in memory goes out now.
  function flush() {
    if (typeof FS !== 'undefined' && FS.analyzePath(ROOT).exists) Module.orbitPersist();
  }
  window.addEventListener('pagehide', flush);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') flush();
  });
})();

// "?server=URL" in the page's address plays online against that leaderboard server; "?seed=N"
// plays the worlds of that seed, as --seed does.
(function () {
  var query = new URLSearchParams(location.search);
  var args = [];
  if (query.get('server')) args.push('--server', query.get('server'));
  if (query.get('seed')) args.push('--seed', query.get('seed'));
  if (args.length) Module.arguments = args;
})();

// The page's safe-area insets (a notch, rounded corners, a home bar), in the canvas's pixels: the
// game keeps its controls out of them. Sent before the first frame and after every change of the
// page's shape.
(function () {
  var changed = true;
  var width = 0;
  function change() { changed = true; }
  window.addEventListener('resize', change);
  window.addEventListener('orientationchange', change);
  Module.preMainLoop = function () {
    var probe = document.getElementById('safe-area');
    // The canvas changes size on its own too, as the game caps its resolution.
    if (!probe || !Module.canvas || (!changed && Module.canvas.width === width)) return;
    changed = false;
    width = Module.canvas.width;
    var css = getComputedStyle(probe);
    var canvas = Module.canvas;
    var k = canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
    Module._orbit_set_safe_insets(parseFloat(css.paddingLeft) * k, parseFloat(css.paddingTop) * k,
                                  parseFloat(css.paddingRight) * k, parseFloat(css.paddingBottom) * k);
  };
})();
