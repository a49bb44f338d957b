import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// The page bridge the native side injects (`window.__QUORVANE__`) is read by one module only,
// src/bridge/platform.ts; everything else goes through it, so this rule keeps its exception list
// at that one file.
const BRIDGE_MODULE = 'src/bridge/platform.ts';
const bridge_message = `Reach the native side through ${BRIDGE_MODULE} (and the command wrappers), not window.__QUORVANE__.`;

export default tseslint.config(
  { ignores: ['dist/', 'generated/', 'node_modules/', 'test-results/'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
  },
  {
    files: ['scripts/**/*.mjs', 'tests/browser/**/*.mjs', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    ignores: [BRIDGE_MODULE],
    rules: {
      'no-restricted-globals': ['error', { name: '__QUORVANE__', message: bridge_message }],
      'no-restricted-syntax': [
        'error',
        { selector: "Identifier[name='__QUORVANE__']", message: bridge_message },
        { selector: "Literal[value='__QUORVANE__']", message: bridge_message },
      ],
    },
  },
);
