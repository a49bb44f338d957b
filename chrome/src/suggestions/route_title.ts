import type { InternalRoute } from '../address/internal_address';
import { registry_entry } from '../routes/page_registry';

/** The registry title of an internal page. */
export function route_title(route: InternalRoute): string {
  return registry_entry(route)?.title ?? route;
}
