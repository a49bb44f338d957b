/**
 * Whether a page-supplied favicon address may be loaded: an http or https address that parses, or
 * an image data address. Anything else (a file address, for instance) shows the fallback icon.
 */
export function is_loadable_favicon(address: string | null | undefined): address is string {
  if (!address) return false;
  if (address.startsWith('data:image/')) return true;
  try {
    const { protocol } = new URL(address);
    return protocol === 'http:' || protocol === 'https:';
  } catch {
    return false;
  }
}
