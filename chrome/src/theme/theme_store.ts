// The chrome document's theme: the user's preference kept in local storage (shared by every
// chrome document of the program, since they share one origin), the theme forced in private
// windows, and the effective theme written to the root element's `data-theme`.
//
// One store lives per document, at module level (the functions exported at the bottom). The
// factory takes its environment so tests can build stores of their own.

export type Theme = 'light' | 'dark';
export type ThemePreference = Theme | 'system';

export const THEME_STORAGE_KEY = 'quorvane-theme';
export const DARK_SCHEME_QUERY = '(prefers-color-scheme: dark)';

/** The part of a MediaQueryList the store uses. */
export interface ColorSchemeQuery {
  readonly matches: boolean;
  addEventListener(type: 'change', listener: () => void): void;
}

export interface ThemeEnvironment {
  /** The document's local storage; null where the engine refuses it. */
  storage: Pick<Storage, 'getItem' | 'setItem'> | null;
  /** The "(prefers-color-scheme: dark)" query; null where the engine has none (reads as light). */
  dark_scheme: ColorSchemeQuery | null;
  /** The element that carries `data-theme`. */
  root: HTMLElement;
}

export interface ThemeStore {
  theme_preference(): ThemePreference;
  effective_theme(): Theme;
  /** Stores, applies and announces a new preference; does nothing while a theme is forced. */
  set_theme_preference(value: ThemePreference): void;
  /** An explicit preference opposite to the effective theme ("system" thus becomes explicit). */
  toggle_theme(): void;
  /** Forces a theme for the rest of the document's life (private windows force "dark"). */
  force_theme(value: Theme): void;
  theme_is_forced(): boolean;
  /** Reads the preference from local storage again (another chrome document may have set it). */
  reload_theme_preference(): void;
  /** Adds a listener called after every change of the effective theme or the preference. */
  subscribe_theme(listener: () => void): () => void;
  /** Writes the effective theme to the root element's `data-theme`. */
  apply_theme(): void;
}

export function is_theme_preference(value: unknown): value is ThemePreference {
  return value === 'light' || value === 'dark' || value === 'system';
}

export function create_theme_store(environment: ThemeEnvironment): ThemeStore {
  const { storage, dark_scheme, root } = environment;
  const listeners = new Set<() => void>();

  // A missing value, any value other than the three known ones (case counts) and a storage the
  // engine refuses all read as "system".
  function read_stored_preference(): ThemePreference {
    try {
      const stored = storage?.getItem(THEME_STORAGE_KEY);
      return is_theme_preference(stored) ? stored : 'system';
    } catch {
      return 'system';
    }
  }

  function resolve(value: ThemePreference): Theme {
    if (value !== 'system') return value;
    return dark_scheme?.matches ? 'dark' : 'light';
  }

  let preference = read_stored_preference();
  let resolved = resolve(preference);
  let forced: Theme | null = null;

  const effective_theme = (): Theme => forced ?? resolved;

  function apply_theme(): void {
    root.setAttribute('data-theme', effective_theme());
  }

  function announce(): void {
    for (const listener of [...listeners]) listener();
  }

  function set_theme_preference(value: ThemePreference): void {
    if (forced !== null || value === preference || !is_theme_preference(value)) return;
    preference = value;
    try {
      storage?.setItem(THEME_STORAGE_KEY, value);
    } catch {
      // The choice still holds for this document; it just is not remembered.
    }
    resolved = resolve(preference);
    apply_theme();
    announce();
  }

  dark_scheme?.addEventListener('change', () => {
    if (preference !== 'system') return;
    resolved = resolve(preference);
    apply_theme();
    announce();
  });

  return {
    theme_preference: () => preference,
    effective_theme,
    set_theme_preference,
    toggle_theme: () => set_theme_preference(effective_theme() === 'dark' ? 'light' : 'dark'),
    force_theme(value: Theme) {
      forced = value;
      apply_theme();
      announce();
    },
    theme_is_forced: () => forced !== null,
    reload_theme_preference() {
      preference = read_stored_preference();
      resolved = resolve(preference);
      apply_theme();
      announce();
    },
    subscribe_theme(listener: () => void) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    apply_theme,
  };
}

function document_storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null; // the engine refuses storage to this document
  }
}

function document_environment(): ThemeEnvironment {
  const storage = document_storage();
  const dark_scheme = typeof window.matchMedia === 'function' ? window.matchMedia(DARK_SCHEME_QUERY) : null;
  return { storage, dark_scheme, root: document.documentElement };
}

// The document's store. Initialising it reads the preference and starts following the system's
// colour scheme; it writes nothing to the page until `apply_theme` or a change.
const document_theme = create_theme_store(document_environment());

export const {
  theme_preference,
  effective_theme,
  set_theme_preference,
  toggle_theme,
  force_theme,
  theme_is_forced,
  reload_theme_preference,
  subscribe_theme,
  apply_theme,
} = document_theme;
