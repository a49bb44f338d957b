import type { LucideIcon } from 'lucide-react';

/** What a list page shows when it has nothing to list. */
export function EmptyState({ icon: Icon, title, description }: { icon: LucideIcon; title: string; description: string }) {
  return (
    <div className="ip-empty">
      <span className="ip-empty-mark">
        <Icon size={20} strokeWidth={2} aria-hidden="true" />
      </span>
      <p className="ip-empty-title">{title}</p>
      <p className="ip-empty-text">{description}</p>
    </div>
  );
}
