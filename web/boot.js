// Where the page cannot run, it says why, in place of the window: opened
// from the disk, in a browser that lacks what the page is built on, or with
// a file of the core that did not load. A page that only looked dead (empty
// lists, a Compute that does nothing) would leave the player guessing.
//
// A classic script in the oldest JavaScript, run before main.js (both are
// deferred and run in the page's order), so that an engine too old for
// main.js still runs this. main.js starts its core through
// talvaneBoot.start and sets body[data-state] to "ready" once it is up;
// until then, an error that stops its start-up ends here too.
(function () {
  'use strict';

  var current = 'a current version of Firefox, Chrome, Edge or Safari';
  var local = 'http://127.0.0.1:8000/';
  var stopped = null;

  // What the page is built on that an engine of the last few years may
  // lack. main.js's top-level await cannot be asked after without running
  // code the page's policy refuses: an engine without it fails to read
  // main.js, and that error is caught below. What else the page uses
  // (fetch, createImageBitmap, replaceChildren, ...) came no later than
  // top-level await in every engine; <dialog> came after it in Firefox
  // and Safari.
  function missing() {
    var lacks = [];
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') lacks.push('WebAssembly');
    if (!('noModule' in document.createElement('script'))) lacks.push('JavaScript modules');
    if (typeof HTMLDialogElement !== 'function' || typeof HTMLDialogElement.prototype.showModal !== 'function')
      lacks.push('dialog boxes (<dialog>)');
    return lacks;
  }

  // A paragraph of texts and elements ({tag, text, href}).
  function paragraph(parts, className) {
    var p = document.createElement('p');
    if (className) p.className = className;
    for (var i = 0; i < parts.length; i++) {
      var part = parts[i];
      if (typeof part === 'string') {
        p.appendChild(document.createTextNode(part));
      } else {
        var e = document.createElement(part.tag);
        e.textContent = part.text;
        if (part.href) e.href = part.href;
        p.appendChild(e);
      }
    }
    return p;
  }

  // The whole page goes, the window, its controls, the data files and the
  // map, and the words take its place: nothing is left that seems to work.
  // The first reason found is the one said.
  function show(why, title, paragraphs) {
    if (stopped) return;
    stopped = why;
    var body = document.body;
    while (body.firstChild) body.removeChild(body.firstChild);
    var main = document.createElement('main');
    main.className = 'cannot-start';
    var box = document.createElement('div');
    box.id = 'CannotStart';
    box.setAttribute('role', 'alert');
    var heading = document.createElement('h1');
    heading.textContent = title;
    box.appendChild(heading);
    for (var i = 0; i < paragraphs.length; i++) box.appendChild(paragraphs[i]);
    main.appendChild(box);
    body.appendChild(main);
    body.setAttribute('data-failure', why);
    body.setAttribute('data-state', 'failed');
  }

  // The error as the browser gives it, for whoever is asked for help; less
  // emscripten's advice to its own developers.
  function details(error) {
    var text = error instanceof Error ? error.name + ': ' + error.message : String(error);
    return paragraph(['Details: ' + text.replace(/ Build with -s ASSERTIONS=1 for more info\.$/, '')], 'details');
  }

  function couldNotStart(what, error) {
    var paragraphs = [paragraph([what + ' Reload the page. If this comes back, this copy of Talvane is incomplete ' +
      'or damaged (whoever put it up can copy the unzipped folder there again), or the browser is too old for it ' +
      '(open the page in ' + current + ').'])];
    if (error !== undefined && error !== null) paragraphs.push(details(error));
    show('failed', 'Talvane could not start', paragraphs);
  }

  var ready = function () { return document.body.getAttribute('data-state') === 'ready'; };
  // Whether url is the page's file of one of those names.
  var ours = function (url, names) {
    for (var i = 0; i < names.length; i++) {
      if (url && url === new URL(names[i], document.baseURI).href) return true;
    }
    return false;
  };

  if (location.protocol === 'file:') {
    show('file', 'Talvane does not run from a file on the disk', [paragraph([
      'Browsers do not run its scripts and its WebAssembly core in a page opened as a file. ' +
      'Serve the unzipped folder instead: run ', { tag: 'code', text: 'python3 -m http.server' },
      ' in it, then open ', { tag: 'a', text: local, href: local }, '.'])]);
  } else {
    var lacks = missing();
    if (lacks.length) {
      show('browser', 'This browser cannot run Talvane', [paragraph([
        'It lacks ' + lacks.join(' and ') + ', which Talvane needs. ' +
        (lacks[0] === 'WebAssembly' ? 'Some security settings turn WebAssembly off: allow it for this site, or ' +
          'open the page in ' + current + '.' : 'Open the page in ' + current + '.')])]);
    }
  }

  // What stops the start-up before the page is up: main.js, or a module it
  // imports, that could not be fetched (the error reaches main.js's own
  // element, which only a capturing listener of the window hears; another
  // file that did not load, a picture, costs the start-up nothing), and an
  // error thrown by main.js or the core as they start, a script the engine
  // cannot read among them. Others are not the start-up's: offline.js, or
  // the browser's own notes (a ResizeObserver's loop), which name no file.
  window.addEventListener('error', function (e) {
    if (stopped || ready()) return;
    if (e.target !== window) {
      if (e.target && e.target.tagName === 'SCRIPT' && ours(e.target.src, ['main.js']))
        couldNotStart('A file of the page (main.js, or its core talvane-core.js) could not be loaded.');
    } else if (ours(e.filename, ['main.js', 'talvane-core.js'])) {
      couldNotStart('Its scripts stopped with an error as they started.', e.error || e.message);
    }
  }, true);

  window.talvaneBoot = {
    // The core's factory called, unless the page has been found unable to
    // run here already; a core that fails to load or start is said.
    start: function (create) {
      if (stopped) return Promise.reject(new Error('Talvane cannot run here: ' + stopped));
      return create().then(null, function (error) {
        couldNotStart('Its core (talvane-core.wasm) could not be loaded or started.', error);
        throw error;
      });
    },
  };
}());
