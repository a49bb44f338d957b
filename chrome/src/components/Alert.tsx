import type { ReactNode } from 'react';

const MARKS: Record<string, string> = { success: '✓', warning: '!' };

export function Alert({ variant = 'info', title, children }: { variant?: string; title?: string; children?: ReactNode }) {
  return (
    <aside className={`zv-alert zv-alert-${variant}`} role="status">
      <span className="zv-alert-mark">{MARKS[variant] ?? 'i'}</span>
      <div>
        {title ? <strong>{title}</strong> : null}
        <span>{children}</span>
      </div>
    </aside>
  );
}
