import { useState, type ReactNode } from 'react';
import { class_names } from '../components/class_names';
import { is_loadable_favicon } from './favicon_address';

/**
 * A tab's favicon over its fallback icon: the fallback shows while the image loads (and for good
 * when it fails or may not be loaded); a loaded image fades in. A new address starts over.
 */
export function FaviconImage({ favicon, fallback, size = 13 }: { favicon: string | null; fallback: ReactNode; size?: number }) {
  const loadable = is_loadable_favicon(favicon);
  return (
    <span className={class_names('tab-favicon-wrap', loadable && 'tab-favicon-pending')}>
      {fallback}
      {loadable ? <LoadingImage key={favicon} src={favicon} size={size} /> : null}
    </span>
  );
}

function LoadingImage({ src, size }: { src: string; size: number }) {
  const [state, set_state] = useState<'loading' | 'loaded' | 'failed'>('loading');
  if (state === 'failed') return null;
  return (
    <img className={class_names('tab-favicon-img', state === 'loaded' && 'is-loaded')} src={src} alt="" width={size}
      height={size} draggable={false} referrerPolicy="no-referrer" onLoad={() => set_state('loaded')}
      onError={() => set_state('failed')} />
  );
}
