import type { InputHTMLAttributes } from 'react';
import { class_names } from './class_names';

export interface TextFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label?: string;
  hint?: string;
}

/** The input's id: the given one, else one derived from the label ("Search history" -> "zv-input-search-history"). */
export function text_field_id(id: string | undefined, label: string | undefined): string | undefined {
  if (id) return id;
  if (label) return 'zv-input-' + label.toLowerCase().replaceAll(' ', '-');
  return undefined;
}

export function TextField({ className = '', label, hint, id, ...rest }: TextFieldProps) {
  return (
    <label className={class_names('zv-field', className)}>
      {label ? <span className="zv-field-label">{label}</span> : null}
      <input className="zv-input" id={text_field_id(id, label)} {...rest} />
      {hint ? <span className="zv-field-hint">{hint}</span> : null}
    </label>
  );
}
