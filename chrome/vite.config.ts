import { defineConfig } from 'vitest/config';

// The chrome is served from the executable's embedded table under a page policy of
// default-src 'self': every asset must be a file of its own (no data: inlining, no inline
// script or style) referred to by an absolute path.
const CHROME_FAILURE_LINE = /^(\S+ failed:|Could not refresh Mirravel ID account status:|saving a setup choice failed:|window operation failed:|tab move refused:|\[POPUP\] dropped)/;

export default defineConfig({
  base: '/',
  publicDir: 'generated/public',
  oxc: {
    jsx: { runtime: 'automatic' },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    target: 'es2022',
    sourcemap: false,
    rolldownOptions: {
      onwarn(warning, warn) {
        // Icon modules carry a server-components directive that means nothing in this bundle.
        if (warning.code === 'MODULE_LEVEL_DIRECTIVE') return;
        warn(warning);
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/unit/**/*.test.{ts,tsx}'],
    restoreMocks: true,
    // The chrome writes a line to the console for each command that fails, as it does in the real
    // window; the tests make commands fail on purpose, so those lines are not printed. Anything else
    // written to the console (a React warning, an unexpected error) still is.
    onConsoleLog: (log, type) => !(type === 'stderr' && CHROME_FAILURE_LINE.test(log)),
  },
});
