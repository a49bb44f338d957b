import type { LucideIcon } from 'lucide-react';
import type { DOMAttributes, ReactNode } from 'react';
import { class_names } from '../components/class_names';
import { CreditLine } from './CreditLine';

export interface PageFrameProps {
  icon: LucideIcon;
  title: string;
  description: ReactNode;
  wide?: boolean;
  children?: ReactNode;
  /** Drop handlers of the whole page, for a page that takes drops anywhere on it. */
  drop?: Pick<DOMAttributes<HTMLDivElement>, 'onDragEnter' | 'onDragOver' | 'onDragLeave' | 'onDrop'>;
}

/** The common frame of an internal page: header with icon, title and description, the body, the credit line. */
export function PageFrame({ icon: Icon, title, description, wide = false, children, drop }: PageFrameProps) {
  return (
    <div className="ip-page" {...drop}>
      <div className={class_names('ip-page-inner', wide && 'ip-page-inner-wide')}>
        <header className="ip-header">
          <h1 className="ip-title">
            <Icon className="ip-title-icon" size={20} strokeWidth={2} aria-hidden="true" />
            {title}
          </h1>
          <p className="ip-description">{description}</p>
        </header>
        {children}
        <CreditLine />
      </div>
    </div>
  );
}
