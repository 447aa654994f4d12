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
