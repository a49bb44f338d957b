import type { SelectHTMLAttributes } from 'react';
import { class_names } from './class_names';

export interface SelectFieldProps extends SelectHTMLAttributes<HTMLSelectElement> {
  label?: string;
}

/** A labelled drop-down; unlike `TextField` it never derives an id from its label. */
export function SelectField({ className = '', label, children, ...rest }: SelectFieldProps) {
  return (
    <label className={class_names('zv-field', className)}>
      {label ? <span className="zv-field-label">{label}</span> : null}
      <select className="zv-input zv-select" {...rest}>{children}</select>
    </label>
  );
}
