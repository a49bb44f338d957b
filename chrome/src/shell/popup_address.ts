// A page asked to open an address in a new tab ("popup-requested").

/**
 * The address to open for a popup request, or null when it must be dropped. An address that
 * begins with "/" is first resolved against the active tab's address (kept as it came when that
 * fails or there is none); only http and https addresses are opened.
 *   ("/b?x", "https://a.example/p") -> "https://a.example/b?x";  ("javascript:x", ...) -> null
 */
export function popup_address(url: string, active_url: string | null): string | null {
  let resolved = url;
  if (url.startsWith('/') && active_url) {
    try {
      resolved = new URL(url, active_url).href;
    } catch {
      resolved = url;
    }
  }
  try {
    const { protocol } = new URL(resolved);
    return protocol === 'http:' || protocol === 'https:' ? resolved : null;
  } catch {
    return null;
  }
}
