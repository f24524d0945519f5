// Runs before the game starts: the store folder lives in IndexedDB, and everything the
// page adds around the canvas (audio unlock, the phone keyboard) is set up here.
var Module = typeof Module !== 'undefined' ? Module : {};
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  var dir = '/home/web_user/.local/share';
  FS.mkdirTree(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('store');
  FS.syncfs(true, function (err) {
    if (err) console.warn('target-zero: the saved store could not be read: ' + err);
    restoreMirrors();
    removeRunDependency('store');
  });

  // IndexedDB finishes a write well after the save that asked for it, so a reload right
  // after a save could lose it. Every save of the store file is also copied into
  // localStorage at once (it writes synchronously); after the folder is read back, a copy
  // that differs from the file is newer and goes back in its place.
  var mirrorPrefix = 'target-zero:';
  var mirrored = /\/prefs\.json$/;
  function mirror(path) {
    try {
      var bytes = FS.readFile(path), text = '';
      for (var i = 0; i < bytes.length; i += 8192)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
      localStorage.setItem(mirrorPrefix + path, text);
    } catch (e) {
      // No room or no localStorage: IndexedDB alone keeps the save, and a stale copy
      // must not come back over a newer file later.
      try { localStorage.removeItem(mirrorPrefix + path); } catch (e2) {}
    }
  }
  function restoreMirrors() {
    try {
      for (var k = 0; k < localStorage.length; k++) {
        var key = localStorage.key(k);
        if (key.indexOf(mirrorPrefix + dir) !== 0) continue;
        var path = key.slice(mirrorPrefix.length), text = localStorage.getItem(key);
        var bytes = new Uint8Array(text.length);
        for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
        var same = false;
        try {
          var now = FS.readFile(path);
          same = now.length === bytes.length && now.every(function (b, i) { return b === bytes[i]; });
        } catch (e) {}
        if (!same) {
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, bytes);
          console.log('target-zero: the last save came back from the page\'s copy');
          setTimeout(persist, 0);
        }
      }
    } catch (e) {
      console.warn('target-zero: the page\'s copy of the store could not be read: ' + e);
    }
  }

  // A save ends with a rename onto the store file: copy the folder to IndexedDB right
  // after it, once for however many renames one frame made.
  var syncing = false, again = false;
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('target-zero: the store could not be saved: ' + err);
      Module.storeSyncs = (Module.storeSyncs || 0) + 1;
      if (again) { again = false; persist(); }
    });
  }
  var scheduled = false;
  var rename = FS.rename;
  FS.rename = function (from, to) {
    var r = rename.apply(this, arguments);
    if (to.indexOf(dir) === 0 && mirrored.test(to)) mirror(to);
    if (to.indexOf(dir) === 0 && !scheduled) {
      scheduled = true;
      setTimeout(function () { scheduled = false; persist(); }, 0);
    }
    return r;
  };
  Module.persistStore = persist;
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') persist();
  });
  window.addEventListener('pagehide', persist);

  // Browsers start Web Audio suspended until the player touches the page.
  var resume = function () {
    // SDL's audio driver keeps its context on Module.SDL2 (its own SDL2 is a local).
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  };
  ['pointerdown', 'touchend', 'keydown'].forEach(function (e) {
    document.addEventListener(e, resume, { capture: true });
  });
});
