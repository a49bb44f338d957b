// Find in page, inside the page. Runs at the creation of every document of a tab, in the program's
// isolated script world: the page shares the document but never sees this script, its engine or its
// token. The native side reaches the engine through the window property named by the token and calls
// its one method, run, with an operation; run answers {supported, match_count, current_match}.
//
// The index (the document's rendered text flattened into one string, with the text node of every
// offset) is built on demand and only marked stale by mutations. Matches are drawn through the page's
// custom highlight registry, so the page's own nodes are never changed; how the two highlights look
// comes with every document from its creation.
//
// A search works in slices of a few milliseconds and answers through a promise, so the page's own
// scripts and input run between the slices; a newer search or a clear ends it at its next slice, and
// steps wait for it.
(function () {
  'use strict';

  var TOKEN = __TOKEN__;
  if (Object.prototype.hasOwnProperty.call(window, TOKEN)) return;

  var MAX_MATCHES = 5000;
  var HL_MATCH = 'quorvane-find-match';
  var HL_ACTIVE = 'quorvane-find-active';
  // How long a search works before it lets the page run.
  var SLICE_MS = 8;
  // Elements whose content is never page text.
  var SKIP = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE', 'TEXTAREA', 'SELECT', 'OPTION', 'TITLE', 'HEAD',
    'META', 'LINK', 'SVG', 'CANVAS']);
  // Elements that start a new line in the flattened text; a line feed cannot be typed into the find
  // field, so a block boundary is a match barrier.
  var BLOCK = new Set(['ADDRESS', 'ARTICLE', 'ASIDE', 'BLOCKQUOTE', 'DD', 'DIV', 'DL', 'DT', 'FIELDSET',
    'FIGCAPTION', 'FIGURE', 'FOOTER', 'FORM', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'HEADER', 'HR', 'LI', 'MAIN',
    'NAV', 'OL', 'P', 'PRE', 'SECTION', 'TABLE', 'TBODY', 'TD', 'TFOOT', 'TH', 'THEAD', 'TR', 'UL']);
  var OBSERVE = { childList: true, characterData: true, subtree: true };

  // The index.
  var text = '';
  var parts = [];   // {node, start} per indexed text node, in document order
  var folded = null; // the index's text folded for searches that ignore case, made on first need
  // The index is stale while `indexedAt` differs from `changes`: every change of the documents that
  // the index may have missed counts one, and a build takes the count it started at. A search that
  // starts while an older one is still building sees a stale index and builds its own.
  var changes = 0;
  var indexedAt = -1;
  // The search under way: its number (a newer search or a clear makes it stale) and its promise.
  var generation = 0;
  var running = null;
  // The last search.
  var ranges = [];
  var active = -1;
  var query = '';
  var caseSensitive = false;
  // Drawing.
  var painters = new Map();      // document -> its Painter
  var watchedFrames = new WeakSet();
  var observer = null;

  function markStale() {
    changes++;
  }

  function watch() {
    if (observer || typeof MutationObserver !== 'function' || !document.documentElement) return;
    observer = new MutationObserver(markStale);
    observer.observe(document.documentElement, OBSERVE);
  }

  function boot() {
    watch();
    // What the parser added before the observer existed is read again by the next search.
    markStale();
  }

  function observeFrameDocument(frame) {
    try {
      var doc = frame.contentDocument;
      if (doc && observer) observer.observe(doc, OBSERVE);
    } catch (e) {
      // A cross-origin frame: never reached.
    }
  }

  function watchFrame(frame) {
    if (watchedFrames.has(frame)) return;
    watchedFrames.add(frame);
    try {
      frame.addEventListener('load', function () {
        markStale();
        observeFrameDocument(frame);
      });
    } catch (e) {
      return;
    }
    observeFrameDocument(frame);
  }

  // How an element's content is drawn: SHOWN, HIDDEN (its own text is invisible, visibility:
  // hidden, but a child may be visible again) or NOT_DRAWN (no box: display: none, the content of a
  // content-visibility: hidden box or of a closed details element). Content whose section the engine
  // has not laid out yet (content-visibility: auto), or that lies outside the view or a scrolled box,
  // is drawn and counts. Nothing here lays the page out.
  var SHOWN = 0;
  var HIDDEN = 1;
  var NOT_DRAWN = 2;

  function holdsText(element) {
    for (var child = element.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === 3 && child.nodeValue) return true;
    }
    return false;
  }

  function drawing(element, view) {
    if (!view) return SHOWN;
    // The quick answer for most elements; the style is read only for the others, and for a drawn
    // element with text of its own, whose box may still hide what is inside it (content-visibility:
    // hidden; the elements inside it answer for themselves).
    if (typeof element.checkVisibility === 'function' && element.checkVisibility({ visibilityProperty: true })) {
      if (!holdsText(element)) return SHOWN;
      return view.getComputedStyle(element).contentVisibility === 'hidden' ? NOT_DRAWN : SHOWN;
    }
    var style = view.getComputedStyle(element);
    // An element that only passes its children on has no box of its own, but its text is drawn.
    if (style.display === 'contents') return style.visibility === 'visible' ? SHOWN : HIDDEN;
    if (style.display === 'none' || style.contentVisibility === 'hidden') return NOT_DRAWN;
    if (typeof element.checkVisibility === 'function' && !element.checkVisibility()) return NOT_DRAWN;
    return style.visibility === 'visible' ? SHOWN : HIDDEN;
  }

  // Lets the page run between slices of a search. Each slice ends after SLICE_MS; `pause` waits for
  // the next task and answers whether the search is still the latest.
  var channel = null;
  var waiting = [];

  function nextTask(callback) {
    if (typeof MessageChannel !== 'function') {
      setTimeout(callback, 0);
      return;
    }
    if (!channel) {
      channel = new MessageChannel();
      channel.port1.onmessage = function () {
        var next = waiting.shift();
        if (next) next();
      };
    }
    waiting.push(callback);
    channel.port2.postMessage(0);
  }

  function Slicer(mine) {
    this.mine = mine;
    this.end = performance.now() + SLICE_MS;
  }

  Slicer.prototype.due = function () {
    return performance.now() >= this.end;
  };

  Slicer.prototype.pause = function () {
    var self = this;
    return new Promise(nextTask).then(function () {
      self.end = performance.now() + SLICE_MS;
      return self.mine === generation;
    });
  };

  // Appends the rendered text of one document to `index`; false when the search became stale on the
  // way.
  async function collect(doc, index, slicer) {
    var root = doc.body || doc.documentElement;
    if (!root) return true;
    var view = doc.defaultView;
    var stack = [root];
    var shown = [true];  // per stack entry: whether the text of its parent is visible
    var visited = 0;
    while (stack.length > 0) {
      if ((++visited & 63) === 0 && slicer.due() && !(await slicer.pause())) return false;
      var node = stack.pop();
      var visible = shown.pop();
      if (node.nodeType === 3) {
        var value = node.nodeValue;
        if (value && visible) {
          index.parts.push({ node: node, start: index.length });
          index.chunks.push(value);
          index.length += value.length;
        }
        continue;
      }
      if (node.nodeType !== 1) continue;
      var tag = String(node.tagName).toUpperCase();
      if (SKIP.has(tag) || node.hidden === true || node.getAttribute('aria-hidden') === 'true') continue;
      var state = drawing(node, view);
      if (state === NOT_DRAWN) continue;
      // A closed details element draws its summary alone (some engines keep a box for the rest).
      var summary = tag === 'DETAILS' && !node.open ? node.querySelector(':scope > summary') : undefined;
      if (tag === 'IFRAME') {
        index.frames.push(node);
        watchFrame(node);
        continue;
      }
      if (BLOCK.has(tag)) {
        index.chunks.push('\n');
        index.length += 1;
      }
      for (var child = node.lastChild; child; child = child.previousSibling) {
        if (summary !== undefined && child !== summary) continue;
        stack.push(child);
        shown.push(state === SHOWN);
      }
    }
    return true;
  }

  // Builds the index again; false when the search became stale on the way (the index stays as it was).
  async function rebuild(slicer) {
    // A change from here on leaves the new index stale.
    var startedAt = changes;
    var index = { chunks: [], parts: [], frames: [], length: 0 };
    if (!(await collect(document, index, slicer))) return false;
    // Frames found on the way are appended, so frames inside frames are read in the same pass.
    for (var i = 0; i < index.frames.length; i++) {
      var doc = null;
      try {
        doc = index.frames[i].contentDocument;
      } catch (e) {
        doc = null;
      }
      if (doc && !(await collect(doc, index, slicer))) return false;
    }
    parts = index.parts;
    text = index.chunks.join('');
    folded = null;
    indexedAt = startedAt;
    return true;
  }

  // Where each unit of a folded text came from. Folding changes the length only at the few code
  // points whose lower case has another length ("İ" gives two units); `shifts` records those, and
  // every other position maps across unchanged relative to the last shift before it.
  function FoldMap(shifts) {
    this.shifts = shifts;  // {folded, foldedLength, input, inputLength}, in order
  }

  FoldMap.prototype.at = function (position) {
    var shifts = this.shifts;
    var low = 0;
    var high = shifts.length - 1;
    var found = -1;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (shifts[middle].folded <= position) {
        found = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    if (found < 0) return position;
    var shift = shifts[found];
    if (position < shift.folded + shift.foldedLength) return shift.input;
    return shift.input + shift.inputLength + (position - shift.folded - shift.foldedLength);
  };

  var lowerCache = new Map();

  function lowerOf(piece) {
    var lower = lowerCache.get(piece);
    if (lower === undefined) {
      lower = piece.toLowerCase();
      lowerCache.set(piece, lower);
    }
    return lower;
  }

  // Lower-cases `input` one code point at a time (never by context, so every "Σ" becomes "σ").
  // Stretches of ASCII are lowered whole, which is the same for them.
  function fold(input) {
    var out = [];
    var shifts = [];
    var foldedLength = 0;
    var runStart = 0;
    var i = 0;
    var n = input.length;
    while (i < n) {
      var unit = input.charCodeAt(i);
      if (unit < 0x80) {
        i += 1;
        continue;
      }
      if (i > runStart) {
        out.push(input.slice(runStart, i).toLowerCase());
        foldedLength += i - runStart;
      }
      var next = i + 1 < n ? input.charCodeAt(i + 1) : 0;
      var size = unit >= 0xd800 && unit <= 0xdbff && next >= 0xdc00 && next <= 0xdfff ? 2 : 1;
      var piece = input.substr(i, size);
      var lower = lowerOf(piece);
      if (lower.length !== size) {
        shifts.push({ folded: foldedLength, foldedLength: lower.length, input: i, inputLength: size });
      }
      out.push(lower);
      foldedLength += lower.length;
      i += size;
      runStart = i;
    }
    if (n > runStart) out.push(input.slice(runStart, n).toLowerCase());
    return { text: out.join(''), map: new FoldMap(shifts) };
  }

  function locate(offset) {
    var low = 0;
    var high = parts.length - 1;
    var found = 0;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (parts[middle].start <= offset) {
        found = middle;
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    return parts[found];
  }

  // The document range of the folded (or plain) match [from, to), or null.
  function toRange(from, to, map) {
    if (parts.length === 0) return null;
    var first = map ? map.at(from) : from;
    var last = map ? map.at(to - 1) : to - 1;
    if (!(first >= 0 && first < text.length) || !(last >= 0 && last < text.length)) return null;
    var end = last + (text.codePointAt(last) > 0xffff ? 2 : 1);
    // The end is placed in the node of the last matched unit, so a match that ends where a node ends
    // never reaches into the next node (which may belong to another document).
    var startPart = locate(first);
    var endPart = locate(last);
    try {
      var range = startPart.node.ownerDocument.createRange();
      range.setStart(startPart.node, first - startPart.start);
      range.setEnd(endPart.node, end - endPart.start);
      return range;
    } catch (e) {
      return null;
    }
  }

  function ownerOf(range) {
    return range.startContainer.ownerDocument;
  }

  /* __FIND_VIEW__ */

  function clearPaint() {
    painters.forEach(function (painter) {
      try {
        if (painter) painter.remove();
      } catch (e) {
        // The document has gone.
      }
    });
    painters.clear();
  }

  // Registers the marks of a new search, one painter per document that holds matches; false when
  // the search became stale on the way.
  async function paint(found, slicer) {
    clearPaint();
    for (var i = 0; i < found.length; i++) {
      if ((i & 63) === 63 && slicer.due() && !(await slicer.pause())) return false;
      var doc = ownerOf(found[i]);
      var painter = painters.get(doc);
      if (painter === undefined) {
        var view = doc.defaultView;
        painter = canHighlight(view) ? new Painter(doc, view) : null;
        painters.set(doc, painter);
      }
      if (painter) painter.add(found[i]);
    }
    painters.forEach(function (each) {
      if (each) each.schedule();
    });
    return true;
  }

  // Moves the current match's mark to `ranges[active]`.
  function showActive() {
    var current = active >= 0 ? ranges[active] : null;
    var home = current ? ownerOf(current) : null;
    painters.forEach(function (painter, doc) {
      if (painter) painter.showActive(doc === home ? current : null);
    });
    if (current && !painters.get(home)) select(current);
  }

  function reveal() {
    if (active >= 0) revealSettled(ranges[active]);
  }

  function report() {
    return {
      supported: true,
      match_count: ranges.length,
      current_match: ranges.length > 0 ? active + 1 : 0,
    };
  }

  function unsupported() {
    return { supported: false, match_count: 0, current_match: 0 };
  }

  // What a search made stale answers: the outcome of whatever replaced it.
  function latest() {
    return running || report();
  }

  async function search(nextQuery, nextCaseSensitive, mine) {
    query = typeof nextQuery === 'string' ? nextQuery : '';
    caseSensitive = nextCaseSensitive === true;
    if (query === '') {
      ranges = [];
      active = -1;
      clearPaint();
      return report();
    }
    // A search while the document still loads starts the observer early, so that what the parser
    // adds afterwards marks the index stale.
    watch();
    var slicer = new Slicer(mine);
    if (indexedAt !== changes && !(await rebuild(slicer))) return latest();
    var haystack = text;
    var needle = query;
    var map = null;
    if (!caseSensitive) {
      if (!folded) folded = fold(text);
      haystack = folded.text;
      map = folded.map;
      needle = fold(query).text;
    }
    var found = [];
    var position = 0;
    while (needle !== '' && found.length < MAX_MATCHES) {
      if ((found.length & 63) === 63 && slicer.due() && !(await slicer.pause())) return latest();
      var at = haystack.indexOf(needle, position);
      if (at < 0) break;
      var range = toRange(at, at + needle.length, map);
      if (range) found.push(range);
      position = at + needle.length;
    }
    if (!(await paint(found, slicer))) return latest();
    ranges = found;
    active = ranges.length > 0 ? 0 : -1;
    showActive();
    reveal();
    return report();
  }

  // Starts a search; an older one still under way stops at its next slice.
  function start(nextQuery, nextCaseSensitive) {
    var mine = ++generation;
    var outcome = search(nextQuery, nextCaseSensitive, mine).catch(unsupported).then(function (answer) {
      if (running === outcome) running = null;
      return answer;
    });
    running = outcome;
    return outcome;
  }

  // Runs `action` once the search under way, if any, has ended.
  function afterSearch(action) {
    if (!running) return action();
    return running.then(function () {
      try {
        return action();
      } catch (e) {
        return unsupported();
      }
    });
  }

  function step(delta) {
    if (ranges.length === 0) return report();
    active = (active + delta + ranges.length) % ranges.length;
    showActive();
    reveal();
    return report();
  }

  function clear() {
    generation++;
    running = null;
    ranges = [];
    active = -1;
    query = '';
    clearPaint();
    return report();
  }

  function run(command) {
    try {
      if (!command || typeof command.op !== 'string') return report();
      switch (command.op) {
        case 'search':
          return start(command.query, command.caseSensitive);
        case 'next':
          return afterSearch(function () {
            return step(1);
          });
        case 'previous':
          return afterSearch(function () {
            return step(-1);
          });
        case 'refresh':
          markStale();
          return start(query, caseSensitive);
        case 'clear':
          return clear();
        default:
          return afterSearch(report);
      }
    } catch (e) {
      return unsupported();
    }
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', boot, { once: true });
  } else {
    boot();
  }

  Object.defineProperty(window, TOKEN, {
    value: Object.freeze({ run: run }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
