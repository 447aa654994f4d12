// Runs before the game starts: the saved game lives in the browser's persistent storage
// (IndexedDB), mounted where SDL keeps per-user data, and read in before main() opens it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/libsdl');
  FS.mount(IDBFS, {}, '/libsdl');
  addRunDependency('orbit-saved-game');
  FS.syncfs(true, function (err) {
    if (err) console.warn('orbit-rush: the saved game could not be read from browser storage', err);
    removeRunDependency('orbit-saved-game');
  });
});

// "?server=URL" in the page's address plays online against that leaderboard server.
(function () {
  var server = new URLSearchParams(location.search).get('server');
  if (server) Module.arguments = ['--server', server];
})();

// The store calls this after every write: the files go back to IndexedDB, one sync at a time,
// and a write during a sync is synced again after it.
(function () {
  var syncing = false;
  var again = false;
  Module.orbitPersist = function () {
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
        Module.orbitPersist();
      }
    });
  };
})();

// The page's safe-area insets (a notch, rounded corners, a home bar), in the canvas's pixels: the
// game keeps its controls out of them. Sent before the first frame and after every change of the
// page's shape.
(function () {
  var changed = true;
  function change() { changed = true; }
  window.addEventListener('resize', change);
  window.addEventListener('orientationchange', change);
  Module.preMainLoop = function () {
    var probe = document.getElementById('safe-area');
    if (!changed || !probe || !Module.canvas) return;
    changed = false;
    var css = getComputedStyle(probe);
    var canvas = Module.canvas;
    var k = canvas.clientWidth > 0 ? canvas.width / canvas.clientWidth : 1;
    Module._orbit_set_safe_insets(parseFloat(css.paddingLeft) * k, parseFloat(css.paddingTop) * k,
                                  parseFloat(css.paddingRight) * k, parseFloat(css.paddingBottom) * k);
  };
})();
