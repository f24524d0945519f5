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
    removeRunDependency('store');
  });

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
