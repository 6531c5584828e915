// Runs before the game starts, in the page: the stores' folder kept in IndexedDB, the sound
// device resumed at the first touch, and the hook the page test reads the game through.
var Module = typeof Module !== 'undefined' ? Module : {};

(function () {
  // Where the game keeps its stores: $HOME/.local/share/<folder>, $HOME being this one in a page.
  var keptFolder = '/home/web_user/.local/share';
  var syncing = false;
  var again = false;

  // Copies the folder to IndexedDB; a change made while a copy runs is copied after it.
  function keep() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('tumbrelix: the stores could not be kept in IndexedDB: ' + err);
      Module['storesKept'] = (Module['storesKept'] || 0) + 1;
      if (again) {
        again = false;
        keep();
      }
    });
  }

  // Each commit asks for a copy; the copy runs once the frame has given control back.
  Module['tumbrelixStoresChanged'] = function () {
    setTimeout(keep, 0);
  };

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    FS.mkdirTree(keptFolder);
    FS.mount(IDBFS, {}, keptFolder);
    addRunDependency('kept-stores');
    FS.syncfs(true, function (err) {
      if (err) console.error('tumbrelix: the kept stores could not be read from IndexedDB: ' + err);
      removeRunDependency('kept-stores');
    });
    // A page hidden may never run again (the phone closes the tab): what is written goes now.
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') keep();
    });
    window.addEventListener('pagehide', keep);
  });

  // The page test's view of the game: one console command, and the lines it printed.
  Module['console'] = function (line) {
    return Module.ccall('tumbrelix_console', 'string', ['string'], [line]);
  };
})();

// SDL's audio asks for this before it opens the device: a browser keeps a sound context suspended
// until the player touches the page, so it resumes at the first touch, click or key.
var autoResumeAudioContext = function (ctx) {
  ['touchend', 'mousedown', 'keydown'].forEach(function (event) {
    document.addEventListener(event, function resume() {
      if (ctx.state === 'suspended') ctx.resume();
      document.removeEventListener(event, resume);
    });
  });
};
