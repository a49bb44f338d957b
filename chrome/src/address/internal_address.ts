// Internal addresses: the scheme word "quorvane", then "//", ":" or "://", then a route, as in
// "quorvane//newtab". The chrome writes the "//" form; the native side reports a tab that shows
// an internal page in the "://" form; all three name the same page.

export const INTERNAL_SCHEME_WORD = 'quorvane';

/** The written form's prefix: what the chrome sends and shows before a route. */
export const INTERNAL_PREFIX = 'quorvane//';

/** Every internal page, in the order in which lists of them are shown. */
export const INTERNAL_ROUTES = [
  'newtab',
  'history',
  'bookmarks',
  'downloads',
  'settings',
  'account',
  'viewsource',
  'whatsnew',
] as const;

export type InternalRoute = (typeof INTERNAL_ROUTES)[number];

/**
 * The route of an internal address, or null when `text` is not one. The route is lower case, ends
 * at the first "/", "?" or "#", and may be empty or unregistered:
 *   "QUORVANE://History/x?y" -> "history";  "quorvane:///history" -> "";  "quorvanex//a" -> null.
 */
export function internal_route_of(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed.slice(0, INTERNAL_SCHEME_WORD.length).toLowerCase() !== INTERNAL_SCHEME_WORD) return null;
  let rest = trimmed.slice(INTERNAL_SCHEME_WORD.length);
  if (rest.startsWith('//')) {
    rest = rest.slice(2);
  } else if (rest.startsWith(':')) {
    rest = rest.slice(1);
    if (rest.startsWith('//')) rest = rest.slice(2);
  } else {
    return null;
  }
  const end = rest.search(/[/?#]/);
  return (end === -1 ? rest : rest.slice(0, end)).toLowerCase();
}

export function is_registered_route(route: string): route is InternalRoute {
  return (INTERNAL_ROUTES as readonly string[]).includes(route);
}

/** The written internal address of `route`. */
export function internal_address(route: string): string {
  return INTERNAL_PREFIX + route;
}
