import type { LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '../components/Button';
import { Surface } from '../components/Surface';

/** A row of a settings card: its label (with an optional icon) and hint, then its controls. */
export function SettingRow({ icon: Icon, label, hint, children }: { icon?: LucideIcon; label: ReactNode; hint: ReactNode; children?: ReactNode }) {
  return (
    <div className="ip-row">
      <div className="ip-row-text">
        <p className="ip-row-label">
          {Icon ? <Icon className="ip-row-icon" size={15} aria-hidden="true" /> : null}
          {label}
        </p>
        <p className="ip-row-hint">{hint}</p>
      </div>
      {children}
    </div>
  );
}

export function RowActions({ children }: { children: ReactNode }) {
  return <div className="ip-row-actions">{children}</div>;
}

/** A segmented choice: the current value solid and pressed, the others quiet. */
export function SegmentedChoice<Value extends string>({ label, options, value, disabled = false, onChoose }: {
  label: string;
  options: readonly { value: Value; label: string }[];
  value: Value | undefined;
  disabled?: boolean;
  onChoose: (value: Value) => void;
}) {
  return (
    <div className="ip-choice" role="group" aria-label={label}>
      {options.map((option) => (
        <Button key={option.value} type="button" variant={option.value === value ? 'solid' : 'quiet'}
          aria-pressed={option.value === value} disabled={disabled} onClick={() => onChoose(option.value)}>
          {option.label}
        </Button>
      ))}
    </div>
  );
}

/** A settings section: its heading, optional hint and card. */
export function SettingsSectionBlock({ id, title, hint, children, after }: { id: string; title: string; hint?: ReactNode; children: ReactNode; after?: ReactNode }) {
  return (
    <section className="ip-section" id={`settings-${id}`}>
      <h2 className="ip-section-title">{title}</h2>
      {hint ? <p className="ip-section-hint">{hint}</p> : null}
      <Surface className="ip-card quorvane-texture">{children}</Surface>
      {after}
    </section>
  );
}
