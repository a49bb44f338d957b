import type { AnchorHTMLAttributes, ButtonHTMLAttributes, ReactNode } from 'react';
import { class_names } from './class_names';

type Shared = { variant?: string; className?: string; children?: ReactNode };
type LinkProps = Shared & { href: string } & Omit<AnchorHTMLAttributes<HTMLAnchorElement>, 'className' | 'href'>;
type PlainProps = Shared & { href?: undefined } & Omit<ButtonHTMLAttributes<HTMLButtonElement>, 'className'>;
export type ButtonProps = LinkProps | PlainProps;

function is_link(props: ButtonProps): props is LinkProps {
  return props.href !== undefined;
}

/** A text button; a link when `href` is given, even an empty one. No button type is set. */
export function Button({ variant = 'solid', className = '', children, ...rest }: ButtonProps) {
  const classes = class_names('zv-button', `zv-button-${variant}`, className);
  const props = rest as ButtonProps;
  if (is_link(props)) return <a className={classes} {...(props as AnchorHTMLAttributes<HTMLAnchorElement>)}>{children}</a>;
  return <button className={classes} {...(props as ButtonHTMLAttributes<HTMLButtonElement>)}>{children}</button>;
}
