import type { LucideIcon } from 'lucide-react';
import { PageFrame } from './PageFrame';

/** Stands in for an internal page whose view is not drawn yet: its frame, title and description. */
export function PendingPage({ icon, title, description }: { icon: LucideIcon; title: string; description: string }) {
  return <PageFrame icon={icon} title={title} description={description} />;
}
