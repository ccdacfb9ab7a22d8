// Runs before the game's main (emcc --pre-js). The data directory is an IndexedDB folder,
// read in full before main starts: a record_play before that would write a fresh file over
// the player's history. Module.hobraneSyncData writes it back (the platform asks after every
// frame that changed a file); a request while one is under way is run after it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/hobrane';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('hobrane-data');
  FS.syncfs(true, function (err) {
    if (err) err_('reading the saved levels failed: ' + err);
    removeRunDependency('hobrane-data');
  });
  var busy = false;
  var again = false;
  Module.hobraneSyncData = function () {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (e) {
      busy = false;
      if (e) err_('saving the levels failed: ' + e);
      if (again) { again = false; Module.hobraneSyncData(); }
      else if (Module.onDataSaved) Module.onDataSaved();
    });
  };
  function err_(text) { (Module.printErr || console.warn)(text); }
});
