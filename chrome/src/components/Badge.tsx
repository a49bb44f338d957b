import type { ReactNode } from 'react';

export function Badge({ variant = 'neutral', children }: { variant?: string; children?: ReactNode }) {
  return <span className={`zv-badge zv-badge-${variant}`}>{children}</span>;
}
