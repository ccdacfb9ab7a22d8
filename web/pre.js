// Runs before the game's main (emcc --pre-js): the data directory /hobrane, where the game
// keeps levels.cfg and sound.cfg, and the two copies of it the page keeps.
//
// IndexedDB (an IDBFS mount) holds the folder for good and is read in full before main starts:
// a record_play before that would write a fresh file over the player's history. Writing it
// back (FS.syncfs) takes several asynchronous steps, and a page being reloaded, left by Back
// or a link, or closed does not wait for them: the save the game makes as the page goes would
// never reach it. So every file is also kept in localStorage, one item per file, written
// synchronously right after every save: the platform calls Module.hobraneSyncData after any
// frame that changed a file, and runs a frame at once when the page is hidden or left (see
// web_platform.cpp), so that copy is complete before the page's last event handler returns.
// IndexedDB is written after it, as before; it holds files too big for localStorage's quota.
//
// Each copy carries a stamp: the file's modification time in milliseconds (IDBFS stores it
// with the file), made to grow with every change even where the clock steps back. At start the
// two copies are reconciled file by file and the newer stamp wins; a localStorage copy newer
// than IndexedDB's is a save the page went before IndexedDB had it, and goes into IndexedDB
// with the next write. An older copy never replaces a newer one.
//
// Two tabs share the localStorage copy: whenever the game opens a file of the folder, the file
// is first brought up to a newer copy another tab saved, so each save starts from the newest
// records, as on the desktop, where every save reads the file afresh.
//
// When IndexedDB cannot be read the stored history is unknown: nothing is written this visit,
// neither to IndexedDB nor to localStorage, and the page says so.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/hobrane';
  var PREFIX = 'hobrane-data:';
  var state = 'reading';  // then 'ready', or 'unreadable'
  var storageFailed = false;

  function say(text) { (Module.printErr || console.warn)(text); }
  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }  // blocked by the browser
  }
  // A file name of the folder: one plain name, nothing that would lead elsewhere.
  function plainName(name) {
    return /^[A-Za-z0-9._-]+$/.test(name) && name !== '.' && name !== '..';
  }
  // Bytes as a string of one character per byte, which localStorage keeps as it is.
  function bytesToText(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return text;
  }
  function textToBytes(text) {
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 255;
    return bytes;
  }
  function stampOf(path) {
    try { return FS.stat(path).mtime.getTime(); } catch (e) { return -1; }  // no such file
  }
  function files() {
    return FS.readdir(dir).filter(function (name) {
      return plainName(name) && FS.isFile(FS.stat(dir + '/' + name).mode);
    });
  }
  function storedNames() {
    var area = storage();
    var names = [];
    if (!area) return names;
    for (var i = 0; i < area.length; ++i) {
      var key = area.key(i);
      if (key && key.indexOf(PREFIX) === 0 && plainName(key.slice(PREFIX.length))) names.push(key.slice(PREFIX.length));
    }
    return names;
  }
  // The localStorage copy of a file: {stamp, data}, or null.
  function stored(name) {
    var area = storage();
    if (!area) return null;
    try {
      var copy = JSON.parse(area.getItem(PREFIX + name));
      return copy && typeof copy.stamp === 'number' && typeof copy.data === 'string' ? copy : null;
    } catch (e) {
      return null;
    }
  }
  function store(name, stamp, data) {
    var area = storage();
    if (!area) return;
    try {
      area.setItem(PREFIX + name, JSON.stringify({stamp: stamp, data: data}));
    } catch (e) {
      // Over the quota: an older copy left in place could later win over IndexedDB's newer one.
      try { area.removeItem(PREFIX + name); } catch (e2) {}
      if (!storageFailed) say('hobrane: the page could not keep a copy of ' + name + ' (' + e + '); IndexedDB still gets it');
      storageFailed = true;
    }
  }
  // The stamp each file had when this page last put it in step with localStorage: a file whose
  // stamp is no longer that has been saved by the game since.
  var known = {};
  // Puts the localStorage copy into the folder, with its stamp.
  function restore(name, copy) {
    var path = dir + '/' + name;
    FS.writeFile(path, textToBytes(copy.data));
    FS.utime(path, copy.stamp, copy.stamp);
    known[name] = copy.stamp;
  }
  // After a frame that changed a file. A file the game saved goes to localStorage, stamped
  // later than the copy there; one it did not touch takes a newer copy another tab saved.
  function keep(name) {
    var path = dir + '/' + name;
    var stamp = stampOf(path);
    var copy = stored(name);
    if (stamp === known[name]) {
      if (copy && copy.stamp > stamp) restore(name, copy);
      return;
    }
    var data = bytesToText(FS.readFile(path));
    if (!(copy && copy.data === data)) {
      if (copy && stamp <= copy.stamp) {
        stamp = copy.stamp + 1;
        FS.utime(path, stamp, stamp);  // IndexedDB gets the same stamp with the file
      }
      store(name, stamp, data);
    }
    known[name] = stamp;
  }
  // Start: each file from whichever copy is newer.
  function reconcile() {
    var names = {};
    files().concat(storedNames()).forEach(function (name) { names[name] = true; });
    Object.keys(names).forEach(function (name) {
      var path = dir + '/' + name;
      var copy = stored(name);
      var stamp = stampOf(path);
      if (copy && copy.stamp > stamp) {
        restore(name, copy);  // saved as the page went, before IndexedDB had it
      } else if (stamp >= 0) {
        var data = bytesToText(FS.readFile(path));
        if (!(copy && copy.data === data)) store(name, stamp, data);  // localStorage had none, or an older one
        known[name] = stamp;
      }
    });
  }

  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('hobrane-data');
  function unreadable(why) {
    state = 'unreadable';
    say('hobrane: the saved levels could not be read (' + why + '); this visit\'s scores are not kept: reload to try again');
    if (Module.hobraneNotice) {
      Module.hobraneNotice('Your saved levels could not be read, so the scores of this visit will not be kept. ' +
                           'Reload the page to try again.');
    }
  }
  FS.syncfs(true, function (err) {
    if (err) {
      unreadable(err);
    } else {
      try {
        reconcile();
        state = 'ready';
      } catch (e) {
        unreadable(e);  // which copy is newer is not known
      }
    }
    removeRunDependency('hobrane-data');
  });

  // Another tab's newer save, brought in before the game reads or replaces the file.
  var open = FS.open;
  var refreshing = false;
  FS.open = function (path) {
    if (state === 'ready' && !refreshing && typeof path === 'string' && path.indexOf(dir + '/') === 0) {
      var name = path.slice(dir.length + 1);
      var copy = plainName(name) ? stored(name) : null;
      if (copy && copy.stamp > stampOf(path)) {
        refreshing = true;
        try { restore(name, copy); } catch (e) {} finally { refreshing = false; }
      }
    }
    return open.apply(this, arguments);
  };

  // After every frame that changed a file: localStorage at once, then IndexedDB; a request
  // while IndexedDB is being written is run after it. Module.onDataSaved hears each write
  // that reached IndexedDB.
  var busy = false;
  var again = false;
  function writeIndexedDB() {
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function (e) {
      busy = false;
      if (e) say('hobrane: saving the levels failed: ' + e);
      if (again) { again = false; writeIndexedDB(); }
      else if (Module.onDataSaved) Module.onDataSaved();
    });
  }
  Module.hobraneSyncData = function () {
    if (state !== 'ready') return;  // never over a history that could not be read
    refreshing = true;
    try { files().forEach(keep); } finally { refreshing = false; }
    writeIndexedDB();
  };
});
