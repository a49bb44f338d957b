import type { ChangeEventHandler } from 'react';
import { class_names } from './class_names';

export interface SwitchProps {
  checked?: boolean;
  defaultChecked?: boolean;
  disabled?: boolean;
  label?: string;
  onChange?: ChangeEventHandler<HTMLInputElement>;
}

/** A check box drawn as a switch: controlled when `checked` is given, else uncontrolled. */
export function Switch({ checked, defaultChecked, disabled, label, onChange }: SwitchProps) {
  const state = checked !== undefined ? { checked } : { defaultChecked };
  return (
    <label className={class_names('zv-switch', disabled && 'is-disabled')}>
      <input type="checkbox" {...state} disabled={disabled} onChange={onChange} />
      <span className="zv-switch-track"><span /></span>
      {label ? <span>{label}</span> : null}
    </label>
  );
}
