  // How the find engine shows its matches: the marks it draws and the scrolling that brings the
  // current match into view. Pasted into the find script's scope where it says so; it reads the
  // engine's constants and works on the ranges the engine hands it.
  //
  // The engine paints a highlight by looking at every range of every registered highlight for each
  // line of text it draws, and registering a highlight repaints all its ranges. So a document's two
  // highlights are registered once per search and then only changed: the current match's highlight
  // holds that one range, and a step moves it; the highlight of all matches holds only the matches
  // near the view (at most NEAR_LIMIT), taken from the elements an intersection observer reports near
  // it and refreshed at the next frame after the view or any box in it scrolls.

  var NEAR_LIMIT = 400;
  // A big element holds more matches than are near the view: above this many, its matches are
  // narrowed to the band around the view by their place on the screen.
  var CARRIER_SCAN = 64;

  function carrierOf(range) {
    var node = range.startContainer;
    return node.nodeType === 1 ? node : node.parentElement;
  }

  function isEmptyRect(rect) {
    return rect.width === 0 && rect.height === 0;
  }

  // The marks of one document: its matches, the elements they lie in and the two highlights.
  function Painter(doc, view) {
    var self = this;
    this.doc = doc;
    this.view = view;
    this.ranges = [];
    this.carriers = new Map();  // element -> its matches, in document order
    this.near = new Set();      // elements reported near the view
    this.drawn = new Set();     // the ranges in `all`
    this.frame = 0;
    this.all = new view.Highlight();
    this.one = new view.Highlight();
    this.one.priority = 1;
    this.observer = null;
    if (typeof view.IntersectionObserver === 'function') {
      this.observer = new view.IntersectionObserver(function (entries) {
        for (var i = 0; i < entries.length; i++) {
          if (entries[i].isIntersecting) self.near.add(entries[i].target);
          else self.near.delete(entries[i].target);
        }
        self.schedule();
      }, { rootMargin: '50% 0px 50% 0px' });
    }
    this.onScroll = function () {
      self.schedule();
    };
    view.addEventListener('scroll', this.onScroll, { capture: true, passive: true });
    view.CSS.highlights.set(HL_MATCH, this.all);
    view.CSS.highlights.set(HL_ACTIVE, this.one);
  }

  Painter.prototype.add = function (range) {
    this.ranges.push(range);
    var carrier = carrierOf(range);
    if (!carrier) return;
    var list = this.carriers.get(carrier);
    if (!list) {
      list = [];
      this.carriers.set(carrier, list);
      if (this.observer) this.observer.observe(carrier);
    }
    list.push(range);
  };

  Painter.prototype.schedule = function () {
    if (this.frame) return;
    var self = this;
    this.frame = this.view.requestAnimationFrame(function () {
      self.frame = 0;
      self.refresh();
    });
  };

  // The first index of `list` whose match's box passes `test`, or the length.
  function firstWhere(list, test) {
    var low = 0;
    var high = list.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (test(list[middle].getBoundingClientRect())) high = middle;
      else low = middle + 1;
    }
    return low;
  }

  // A big element's matches around the view: those from the view's top to one view height below it,
  // then those in the view height above it. Within one element's text, document order is screen
  // order, so bisections find them.
  function around(list, height, first, then) {
    var above = firstWhere(list, function (rect) {
      return rect.bottom >= -height && !isEmptyRect(rect);
    });
    var top = firstWhere(list, function (rect) {
      return rect.bottom >= 0 && !isEmptyRect(rect);
    });
    var end = firstWhere(list, function (rect) {
      return rect.top > 2 * height;
    });
    for (var i = top; i < end; i++) first.push(list[i]);
    for (var j = above; j < top; j++) then.push(list[j]);
  }

  Painter.prototype.refresh = function () {
    var first = [];
    var then = [];
    if (!this.observer) {
      first = this.ranges;
    } else {
      var height = this.view.innerHeight || 0;
      var self = this;
      this.near.forEach(function (carrier) {
        var list = self.carriers.get(carrier) || [];
        if (list.length > CARRIER_SCAN) {
          around(list, height, first, then);
        } else {
          for (var i = 0; i < list.length; i++) first.push(list[i]);
        }
      });
    }
    var chosen = first.concat(then).slice(0, NEAR_LIMIT);
    var next = new Set(chosen);
    var all = this.all;
    this.drawn.forEach(function (range) {
      if (!next.has(range)) all.delete(range);
    });
    for (var j = 0; j < chosen.length; j++) {
      if (!this.drawn.has(chosen[j])) all.add(chosen[j]);
    }
    this.drawn = next;
  };

  Painter.prototype.showActive = function (range) {
    this.one.clear();
    if (range) this.one.add(range);
  };

  Painter.prototype.remove = function () {
    if (this.frame) this.view.cancelAnimationFrame(this.frame);
    if (this.observer) this.observer.disconnect();
    this.view.removeEventListener('scroll', this.onScroll, { capture: true });
    // Emptying a highlight repaints what it covered; deleting it from the registry alone leaves the
    // old marks on the screen until something else repaints them.
    this.all.clear();
    this.one.clear();
    var registry = this.view.CSS.highlights;
    if (registry.get(HL_MATCH) === this.all) registry.delete(HL_MATCH);
    if (registry.get(HL_ACTIVE) === this.one) registry.delete(HL_ACTIVE);
  };

  function canHighlight(view) {
    return !!(view && view.CSS && view.CSS.highlights && typeof view.Highlight === 'function');
  }

  // Without the highlight facility the page is never changed to show matches: the current one
  // becomes the selection instead.
  function select(range) {
    try {
      var selection = ownerOf(range).defaultView.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
    } catch (e) {
      // Nothing to show.
    }
  }

  function viewSize(view, doc) {
    var root = doc.documentElement;
    return {
      height: view.innerHeight || (root ? root.clientHeight : 0),
      width: view.innerWidth || (root ? root.clientWidth : 0),
    };
  }

  function inside(rect, box) {
    return rect.top >= box.top && rect.bottom <= box.bottom && rect.left >= box.left && rect.right <= box.right;
  }

  // How far to scroll so that `rect` sits in the middle of `box` (0 when it lies inside already).
  function centring(rect, box) {
    if (inside(rect, box)) return { top: 0, left: 0 };
    var top = rect.top - (box.top + box.bottom) / 2 + rect.height / 2;
    var left = rect.left >= box.left && rect.right <= box.right ? 0 : rect.left - (box.left + box.right) / 2 + rect.width / 2;
    return { top: top, left: left };
  }

  function scrollsItself(element, view) {
    if (element.scrollHeight <= element.clientHeight && element.scrollWidth <= element.clientWidth) return false;
    var style = view.getComputedStyle(element);
    return /(auto|scroll|hidden)/.test(style.overflowY + ' ' + style.overflowX);
  }

  // Brings `range` into the middle of every box that scrolls it: the boxes around it, its window, and
  // the frames its window lies in. A match in a section the engine has not laid out
  // (content-visibility: auto) has no size until its element is scrolled into view, which makes the
  // engine lay that section out.
  function bringIntoView(range, measured) {
    var doc = ownerOf(range);
    var view = doc.defaultView;
    if (!view) return;
    var carrier = carrierOf(range);
    // Out of view, the box measured may be that of a section not laid out (empty, or where the
    // section's placeholder size puts it), and it is measured again only after the next frame: the
    // match's element is scrolled into view first, which lays the section out, and the match is
    // measured at the next frames.
    if (!measured && carrier && !shownNow(range)) {
      carrier.scrollIntoView({ block: 'center', inline: 'nearest' });
      return;
    }
    var rect = range.getBoundingClientRect();
    if (isEmptyRect(rect)) return;
    for (var box = carrier; box && box !== doc.body && box !== doc.documentElement; box = box.parentElement) {
      if (!scrollsItself(box, view)) continue;
      var outer = box.getBoundingClientRect();
      var area = { top: outer.top + box.clientTop, left: outer.left + box.clientLeft };
      area.bottom = area.top + box.clientHeight;
      area.right = area.left + box.clientWidth;
      var move = centring(rect, area);
      if (move.top !== 0 || move.left !== 0) {
        box.scrollTop += move.top;
        box.scrollLeft += move.left;
        rect = range.getBoundingClientRect();
      }
    }
    var size = viewSize(view, doc);
    var shift = centring(rect, { top: 0, left: 0, bottom: size.height, right: size.width });
    if (shift.top !== 0 || shift.left !== 0) view.scrollBy({ top: shift.top, left: shift.left, behavior: 'auto' });
    // A match in a frame: each frame around it is brought into view when it is not wholly shown, also
    // when the match already lay inside the frame's own view.
    for (var inner = view; inner !== window; inner = inner.parent) {
      try {
        var frame = inner.frameElement;
        if (!frame) break;
        var home = frame.ownerDocument;
        var frameRect = frame.getBoundingClientRect();
        var homeSize = viewSize(home.defaultView, home);
        if (!inside(frameRect, { top: 0, left: 0, bottom: homeSize.height, right: homeSize.width })) {
          frame.scrollIntoView({ block: 'center', inline: 'nearest' });
        }
      } catch (e) {
        break;  // the frame has gone
      }
    }
  }

  function shownNow(range) {
    var doc = ownerOf(range);
    var rect = range.getBoundingClientRect();
    var size = viewSize(doc.defaultView, doc);
    return !isEmptyRect(rect) && inside(rect, { top: 0, left: 0, bottom: size.height, right: size.width });
  }

  // Brings `range` into view now, and again over the next few frames should a section laid out only
  // now have moved it out (until a newer reveal starts).
  var revealing = 0;
  function revealSettled(range) {
    bringIntoView(range);
    var view = ownerOf(range).defaultView;
    var mine = ++revealing;
    var frames = 3;
    function again() {
      if (mine !== revealing || frames-- === 0 || !range.startContainer.isConnected) return;
      if (!shownNow(range)) bringIntoView(range, true);
      view.requestAnimationFrame(again);
    }
    view.requestAnimationFrame(again);
  }
