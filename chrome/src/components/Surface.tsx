import type { ElementType, ReactNode } from 'react';
import { class_names } from './class_names';

export function Surface({ as: Element = 'div', className = '', children }: { as?: ElementType; className?: string; children?: ReactNode }) {
  return <Element className={class_names('zv-surface', className)}>{children}</Element>;
}
