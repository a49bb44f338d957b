// Private windows show pages dark: in the page's own world, every colour-scheme query the page makes
// answers "dark", and the document asks the engine for dark form controls, scroll bars and canvas.
// It holds nothing of the browser's: no token, no handler.
(() => {
  'use strict';
  try {
    const listeners = [];
    const forget = (listener) => {
      for (let at = listeners.indexOf(listener); at !== -1; at = listeners.indexOf(listener)) listeners.splice(at, 1);
    };
    // The answer never changes while the document lives, so its listeners are never called.
    const dark = {
      matches: true,
      media: '(prefers-color-scheme: dark)',
      onchange: null,
      addEventListener(type, listener) { listeners.push(listener); },
      addListener(listener) { listeners.push(listener); },
      removeEventListener(type, listener) { forget(listener); },
      removeListener(listener) { forget(listener); },
      dispatchEvent() { return false; },
    };
    const ownMatchMedia = window.matchMedia;
    window.matchMedia = function matchMedia(query) {
      if (typeof query === 'string' && query.toLowerCase().includes('prefers-color-scheme')) return dark;
      return ownMatchMedia.call(window, query);
    };
    document.documentElement.style.colorScheme = 'dark';
  } catch (error) {
    // The page keeps the engine's own answers.
  }
})();
