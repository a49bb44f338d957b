// The browser's agent in every page of a tab. It runs at the start of each document, a frame's as well
// as the top one's (keys and the right button inside a frame are the browser's too), before any script
// of the page, in the page scripts' own world: the page shares the DOM with it but can
// neither read its variables nor reach its message handler. It turns browser keys and the right button
// into intents (navigations to the shortcut address, which the browser refuses and acts on), hands
// plain clicks on new-window links to the browser, reports the page's icon, its same-document address
// changes and its fillable form fields, and shows a small popover beside a recognised field.
// Nothing here may break the page: every report, lookup and measurement swallows its errors.
(() => {
  'use strict';

  const token = "__TOKEN__";
  const scheme = "__SCHEME__";
  let autofillEnabled = __AUTOFILL__;

  let iconSent = '';
  let addressSent = String(location.href);
  let detectSent = '';
  let popoverHost = null;
  let popoverRoot = null;
  let autofillOpen = false;
  let hideTimer = 0;

  const isTop = (() => {
    try {
      return window.top === window;
    } catch (error) {
      return false;
    }
  })();

  const channel = (() => {
    try {
      return window.webkit.messageHandlers.quorvanePage;
    } catch (error) {
      return null;
    }
  })();

  function report(kind, value) {
    try {
      if (!channel || typeof channel.postMessage !== 'function') return;
      channel.postMessage(JSON.stringify({ kind: kind, value: value }));
    } catch (error) {
      // The report is lost; the page goes on.
    }
  }

  // Sends an intent as its shortcut address. It is posted on the page scripts' channel rather than
  // navigated to: a navigation, even one the browser refuses, stops a page that is still loading.
  // Without the channel the navigation carries it.
  function go(action, query) {
    let address = scheme + '://' + token + '/' + action;
    if (query) address += '?' + query;
    try {
      if (channel && typeof channel.postMessage === 'function') {
        channel.postMessage(JSON.stringify({ kind: 'shortcut', value: address }));
        return;
      }
    } catch (error) {
      // Falls back to the navigation.
    }
    location.href = address;
  }

  // --- Shortcut keys ---------------------------------------------------------------------------------

  const BARE = new Map([['F5', 'reload'], ['F11', 'toggle-fullscreen'], ['F12', 'devtools'], ['Escape', 'stop']]);
  const WITH_ALT = new Map([['ArrowLeft', 'back'], ['ArrowRight', 'forward']]);
  const PLAIN = new Map([
    ['n', 'new-window'], ['t', 'new-tab'], ['w', 'close-tab'], ['r', 'reload'], ['l', 'focus-address'],
    ['p', 'print'], ['f', 'find'], ['s', 'save-page'], ['=', 'zoom-in'], ['+', 'zoom-in'], ['-', 'zoom-out'],
    ['0', 'zoom-reset'], ['d', 'bookmark-page'], ['h', 'show-history'], ['j', 'show-downloads'],
    [',', 'show-settings'],
  ]);
  const SHIFTED = new Map([
    ['t', 'reopen-tab'], ['n', 'new-private-window'], ['a', 'tab-search'], ['b', 'toggle-bookmarks-bar'],
    ['u', 'view-source'],
  ]);

  // The engine names some chords "Unidentified" (Shift+Tab arrives as the left-tab key): the physical
  // key stands in for the name then.
  function keyName(event) {
    const key = String(event.key);
    if (key !== 'Unidentified' || !event.code) return key;
    const code = String(event.code);
    const letter = /^Key([A-Z])$/.exec(code);
    if (letter) return letter[1].toLowerCase();
    const digit = /^(?:Digit|Numpad)([0-9])$/.exec(code);
    if (digit) return digit[1];
    if (code === 'Equal') return '=';
    if (code === 'Minus' || code === 'NumpadSubtract') return '-';
    if (code === 'Comma') return ',';
    if (code === 'NumpadAdd') return '+';
    return code;
  }

  function actionForKey(event) {
    const ctrl = event.ctrlKey;
    const meta = event.metaKey;
    const alt = event.altKey;
    const shift = event.shiftKey;
    const key = keyName(event);
    if (!ctrl && !meta && !alt) return BARE.get(key) || null;
    if (alt && !ctrl && !meta) return WITH_ALT.get(key) || null;
    if (alt) return null;
    if (key === 'Tab') return shift ? 'prev-tab' : 'next-tab';
    if (ctrl && meta && !shift && key.toLowerCase() === 'f') return 'toggle-fullscreen';
    return (shift ? SHIFTED : PLAIN).get(key.toLowerCase()) || null;
  }

  function onShortcutKey(event) {
    if (!event.isTrusted) return;
    const action = actionForKey(event);
    if (!action) return;
    if (action === 'stop') hidePopover();
    event.preventDefault();
    event.stopImmediatePropagation();
    go(action);
  }

  // --- Right button --------------------------------------------------------------------------------

  const NOT_TYPED_INPUTS = new Set([
    'button', 'checkbox', 'color', 'file', 'hidden', 'image', 'radio', 'range', 'reset', 'submit',
  ]);

  function isEditable(target) {
    if (!target || target.nodeType !== 1) return false;
    const tag = String(target.localName || '').toLowerCase();
    if (tag === 'textarea') return !target.disabled && !target.readOnly;
    if (tag === 'input') {
      const type = String(target.getAttribute('type') || 'text').toLowerCase() || 'text';
      return !target.disabled && !target.readOnly && !NOT_TYPED_INPUTS.has(type);
    }
    return target.isContentEditable === true;
  }

  function nearestLink(target) {
    let element = target;
    if (element && element.nodeType !== 1) element = element.parentElement;
    return element && typeof element.closest === 'function' ? element.closest('a[href]') : null;
  }

  function linkAddress(link) {
    if (!link) return '';
    const href = link.href;
    if (typeof href === 'string') return href;
    // An SVG link: its address is relative to the document.
    try {
      return new URL(href.baseVal, document.baseURI).href;
    } catch (error) {
      return '';
    }
  }

  // The first `count` UTF-16 units of `text`, without a dangling half of a surrogate pair, which the
  // encoder cannot write.
  function firstUnits(text, count) {
    let cut = text.slice(0, count);
    const last = cut.charCodeAt(cut.length - 1);
    if (last >= 0xd800 && last <= 0xdbff) cut = cut.slice(0, -1);
    return cut;
  }

  function encodePart(text) {
    try {
      return encodeURIComponent(text);
    } catch (error) {
      return '';
    }
  }

  function onContextMenu(event) {
    if (!event.isTrusted) return;
    if (isEditable(event.target)) return;
    event.preventDefault();
    const parts = [];
    const address = linkAddress(nearestLink(event.target));
    if (address) {
      const encoded = encodePart(firstUnits(address, 2048));
      if (encoded) parts.push('link=' + encoded);
    }
    let selection = '';
    try {
      selection = String(window.getSelection() || '');
    } catch (error) {
      selection = '';
    }
    if (selection.trim()) {
      const encoded = encodePart(firstUnits(selection, 240));
      if (encoded) parts.push('text=' + encoded);
    }
    go('context', parts.join('&'));
  }

  // --- Links that open a new window ------------------------------------------------------------------

  function onClick(event) {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0) return;
    const link = nearestLink(event.target);
    if (!link) return;
    if (String(link.getAttribute('target') || '').toLowerCase() !== '_blank') return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const address = linkAddress(link);
    if (!address) return;
    event.preventDefault();
    event.stopPropagation();
    report('link-open', address);
  }

  // --- Icon and address ------------------------------------------------------------------------------

  function reportIcon() {
    if (!isTop) return;
    let address = '';
    try {
      for (const link of document.querySelectorAll("link[rel~='icon'], link[rel~='shortcut']")) {
        if (!String(link.getAttribute('rel') || '').toLowerCase().includes('icon')) continue;
        const href = String(link.href || '');
        if (href) {
          address = href;
          break;
        }
      }
      if (!address && String(location.origin).startsWith('http')) address = location.origin + '/favicon.ico';
    } catch (error) {
      return;
    }
    if (!address || address === iconSent) return;
    iconSent = address;
    report('icon', address);
  }

  function reportAddress() {
    if (!isTop) return;
    const address = String(location.href);
    if (address === addressSent) return;
    addressSent = address;
    report('url', address);
  }

  // --- Autofill detection ----------------------------------------------------------------------------

  const AUTOCOMPLETE_KINDS = new Map([
    ['given-name', 'name'], ['additional-name', 'name'], ['family-name', 'name'], ['name', 'name'],
    ['nickname', 'name'], ['username', 'username'], ['email', 'email'], ['tel', 'phone'],
    ['tel-national', 'phone'], ['street-address', 'address'], ['address-line1', 'address'],
    ['address-line2', 'address'], ['address-line3', 'address'], ['address-level1', 'address'],
    ['address-level2', 'address'], ['address-level3', 'address'], ['address-level4', 'address'],
    ['postal-code', 'postal'], ['country', 'country'], ['country-name', 'country'],
    ['organization', 'organization'], ['organization-title', 'jobtitle'], ['cc-name', 'ccname'],
    ['cc-number', 'ccnumber'], ['cc-exp', 'ccexp'], ['cc-exp-month', 'ccexp'], ['cc-exp-year', 'ccexp'],
    ['cc-csc', 'cccsc'], ['bday', 'birthday'], ['url', 'url'],
  ]);

  const GUESSES = [
    ['email', 'email'], ['e-mail', 'email'],
    ['phone', 'phone'], ['tel', 'phone'], ['mobile', 'phone'],
    ['first name', 'name'], ['last name', 'name'], ['full name', 'name'], ['given-name', 'name'],
    ['family-name', 'name'],
    ['username', 'username'], ['user name', 'username'],
    ['name', 'name'],
    ['address', 'address'], ['street', 'address'], ['city', 'address'], ['state', 'address'],
    ['province', 'address'], ['region', 'address'],
    ['zip', 'postal'], ['postal', 'postal'], ['postcode', 'postal'],
    ['country', 'country'],
    ['company', 'organization'], ['organization', 'organization'],
    ['login', 'username'],
    ['card number', 'ccnumber'], ['cc-number', 'ccnumber'],
    ['cvv', 'cccsc'], ['cvc', 'cccsc'], ['security code', 'cccsc'],
    ['expiry', 'ccexp'], ['expiration', 'ccexp'], ['exp date', 'ccexp'],
  ];

  const TYPE_KINDS = new Map([['email', 'email'], ['tel', 'phone'], ['url', 'url'], ['password', 'password']]);

  const NOT_FILLABLE = new Set([
    'hidden', 'submit', 'button', 'reset', 'image', 'file', 'checkbox', 'radio', 'range', 'color', 'search',
  ]);

  const MAX_FIELDS = 64;

  function fieldType(element) {
    const tag = String(element.localName || '').toLowerCase();
    if (tag === 'input') return String(element.getAttribute('type') || '').toLowerCase() || 'text';
    return String(element.type || '').toLowerCase() || 'text';
  }

  function isFillable(element) {
    if (!element || element.nodeType !== 1) return false;
    const tag = String(element.localName || '').toLowerCase();
    if (tag !== 'input' && tag !== 'textarea' && tag !== 'select') return false;
    if (element.disabled || element.readOnly) return false;
    return !NOT_FILLABLE.has(fieldType(element));
  }

  function autocompleteKind(element) {
    const value = String(element.getAttribute('autocomplete') || '').toLowerCase().trim();
    if (!value) return null;
    const tokens = value.split(/\s+/);
    for (let index = tokens.length - 1; index >= 0; index -= 1) {
      const kind = AUTOCOMPLETE_KINDS.get(tokens[index]);
      if (kind) return kind;
    }
    return null;
  }

  function guessedKind(element) {
    const byType = TYPE_KINDS.get(fieldType(element));
    if (byType) return byType;
    const description = ['name', 'id', 'placeholder', 'aria-label']
      .map((attribute) => String(element.getAttribute(attribute) || ''))
      .join(' ')
      .toLowerCase();
    if (!description.trim()) return null;
    for (const [text, kind] of GUESSES) {
      if (description.includes(text)) return kind;
    }
    return null;
  }

  function fieldKind(element) {
    return autocompleteKind(element) || guessedKind(element);
  }

  function detectedField(element, kind) {
    const name = String(element.getAttribute('name') || element.getAttribute('id') || '');
    return { kind: kind, type: fieldType(element), name: name.slice(0, 120) };
  }

  function detectFields() {
    try {
      const fields = [];
      for (const element of document.querySelectorAll('input, textarea, select')) {
        if (!isFillable(element)) continue;
        const kind = fieldKind(element);
        if (!kind) continue;
        fields.push(detectedField(element, kind));
        if (fields.length >= MAX_FIELDS) break;
      }
      return fields;
    } catch (error) {
      return [];
    }
  }

  function reportFields() {
    if (!autofillEnabled || !isTop) return;
    const text = JSON.stringify(detectFields());
    if (text === detectSent) return;
    detectSent = text;
    report('autofill', text);
  }

  // --- Autofill popover --------------------------------------------------------------------------------

  const POPOVER_STYLE = `
:host { all: initial; }
.card {
  position: fixed; z-index: 2147483647; display: flex; flex-direction: column; gap: 2px;
  min-width: 200px; max-width: 320px; box-sizing: border-box; padding: 8px; border-radius: 14px;
  font: 13px/1.4 'Google Sans', 'Google Sans Text', system-ui, sans-serif;
  background: rgba(255, 255, 255, .94); color: #1d1d1f;
  box-shadow: 0 8px 28px -10px rgba(0, 0, 0, .28), inset 0 0 0 1px rgba(29, 29, 31, .14);
  backdrop-filter: blur(32px) saturate(110%); -webkit-backdrop-filter: blur(32px) saturate(110%);
  pointer-events: auto;
}
.head, .row { display: flex; align-items: center; justify-content: space-between; gap: 12px; }
.head { padding: 4px 8px 8px; }
.title { font-weight: 600; }
.row { padding: 6px 8px; border-radius: 9px; }
.name { color: #5f6165; font-size: 12px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.tag, .badge {
  border-radius: 999px; padding: 2px 8px; background: #dfe5ff; color: #203dff; font-size: 11px;
  font-weight: 600; letter-spacing: .02em; white-space: nowrap;
}
.note { padding: 0 8px; color: #5f6165; font-size: 12px; }
@media (prefers-color-scheme: dark) {
  .card {
    background: rgba(28, 28, 30, .96); color: #f2f2f0;
    box-shadow: 0 8px 28px -10px rgba(0, 0, 0, .8), inset 0 0 0 1px rgba(242, 242, 240, .15);
  }
  .name, .note { color: #b6b8bb; }
  .tag, .badge { background: #1b2a66; color: #8ea2ff; }
}`;

  function ensureHost() {
    if (popoverRoot) return popoverRoot;
    const host = document.createElement('div');
    host.setAttribute('style', 'position:fixed;inset:0;pointer-events:none;z-index:2147483647');
    const root = host.attachShadow({ mode: 'closed' });
    const style = document.createElement('style');
    style.textContent = POPOVER_STYLE;
    root.appendChild(style);
    document.documentElement.appendChild(host);
    popoverHost = host;
    popoverRoot = root;
    return root;
  }

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  function removeCard() {
    if (!popoverRoot) return;
    for (const card of popoverRoot.querySelectorAll('.card')) card.remove();
  }

  function hidePopover() {
    if (hideTimer) {
      clearTimeout(hideTimer);
      hideTimer = 0;
    }
    removeCard();
    autofillOpen = false;
  }

  function place(card, field) {
    try {
      const box = field.getBoundingClientRect();
      const height = card.offsetHeight;
      const width = card.offsetWidth;
      let top = box.bottom + 6;
      if (top + height > window.innerHeight - 8) top = Math.max(8, box.top - height - 6);
      const left = Math.min(Math.max(8, box.left), Math.max(8, window.innerWidth - width - 8));
      card.style.top = Math.round(top) + 'px';
      card.style.left = Math.round(left) + 'px';
    } catch (error) {
      // The card stays where the style puts it.
    }
  }

  function showPopover(field) {
    const fields = detectFields();
    if (fields.length === 0) return;
    const root = ensureHost();
    removeCard();
    const card = element('div', 'card');
    const head = element('div', 'head');
    head.appendChild(element('span', 'title', 'Quorvane Autofill'));
    head.appendChild(element('span', 'badge', fields.length + (fields.length === 1 ? ' field' : ' fields')));
    card.appendChild(head);
    for (const detected of fields.slice(0, 4)) {
      const row = element('div', 'row');
      row.appendChild(element('span', 'name', detected.name || detected.type));
      row.appendChild(element('span', 'tag', detected.kind));
      card.appendChild(row);
    }
    card.appendChild(element('div', 'note', 'Detection only - nothing is filled in yet.'));
    root.appendChild(card);
    autofillOpen = true;
    place(card, field);
  }

  function onFocusIn(event) {
    if (!autofillEnabled) return;
    try {
      const target = event.target;
      if (hideTimer) {
        clearTimeout(hideTimer);
        hideTimer = 0;
      }
      if (!isFillable(target) || !fieldKind(target)) {
        hidePopover();
        return;
      }
      showPopover(target);
      reportFields();
    } catch (error) {
      // No popover for this field.
    }
  }

  function onFocusOut() {
    if (!autofillOpen) return;
    if (hideTimer) clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      hideTimer = 0;
      hidePopover();
    }, 120);
  }

  function onPopoverKey(event) {
    if (autofillOpen && event.key === 'Escape') hidePopover();
  }

  function onViewportChange() {
    if (autofillOpen) hidePopover();
  }

  window.__quorvaneSetAutofill = function (enabled) {
    autofillEnabled = Boolean(enabled);
    if (!autofillEnabled) {
      hidePopover();
      detectSent = '';
    }
  };

  // --- Listeners, in this order: the shortcut keys first of all, so a browser key reaches nothing else.
  window.addEventListener('keydown', onShortcutKey, true);
  window.addEventListener('click', onClick, true);
  window.addEventListener('contextmenu', onContextMenu, true);
  window.addEventListener('DOMContentLoaded', reportIcon, true);
  window.addEventListener('load', reportIcon, true);
  window.addEventListener('hashchange', reportAddress, true);
  window.addEventListener('popstate', reportAddress, true);
  document.addEventListener('focusin', onFocusIn, true);
  document.addEventListener('focusout', onFocusOut, true);
  window.addEventListener('scroll', onViewportChange, true);
  window.addEventListener('resize', onViewportChange, true);
  window.addEventListener('keydown', onPopoverKey, true);
  window.addEventListener('DOMContentLoaded', reportFields, true);
  window.addEventListener('load', reportFields, true);

  reportIcon();
  reportFields();
})();
