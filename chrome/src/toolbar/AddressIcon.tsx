import { Lock, Search, Settings, Shield, TriangleAlert, type LucideIcon } from 'lucide-react';
import { classify_address_input, display_address } from '../address/address_input';
import type { TabView } from '../bridge/native_types';
import { registry_entry } from '../routes/page_registry';

export interface AddressIconChoice {
  icon: LucideIcon;
  /** null: hidden from assistive technology. */
  label: string | null;
  variant: 'route' | 'insecure' | null;
  /** Whether the permission summary may be added to the label (the lock and the shield). */
  carries_permissions: boolean;
}

function route_icon(route: string | null): LucideIcon {
  return (route !== null ? registry_entry(route)?.icon : null) ?? Settings;
}

/** The icon at the left of the bar while the field is edited, by what the typed text means. */
export function icon_for_text(text: string): AddressIconChoice {
  const input = classify_address_input(text);
  switch (input.kind) {
    case 'internal':
      return { icon: route_icon(input.route), label: null, variant: 'route', carries_permissions: false };
    case 'notfound':
      return { icon: TriangleAlert, label: 'No such browser page', variant: 'insecure', carries_permissions: false };
    case 'external':
      return input.url.startsWith('https:')
        ? { icon: Lock, label: 'Secure address', variant: null, carries_permissions: true }
        : { icon: Shield, label: 'Not secure', variant: 'insecure', carries_permissions: true };
    case 'search':
      return { icon: Search, label: 'Search for ' + input.query, variant: null, carries_permissions: false };
    case 'empty':
      return { icon: Search, label: 'Search or enter address', variant: null, carries_permissions: false };
  }
}

/** The icon while the bar shows the active tab's address. */
export function icon_for_tab(tab: TabView | null): AddressIconChoice {
  if (tab?.target.kind === 'failed') {
    return { icon: TriangleAlert, label: 'This page failed to load', variant: 'insecure', carries_permissions: false };
  }
  const shown = display_address(tab?.url ?? '');
  if (shown.mode === 'internal') {
    const route = tab?.target.kind === 'internal' ? tab.target.route : null;
    return { icon: route_icon(route), label: null, variant: 'route', carries_permissions: false };
  }
  if (shown.mode === 'url') {
    return shown.secure
      ? { icon: Lock, label: 'Secure connection', variant: null, carries_permissions: true }
      : { icon: Shield, label: 'Not secure', variant: 'insecure', carries_permissions: true };
  }
  return { icon: Search, label: null, variant: null, carries_permissions: false };
}

export function AddressIcon({ choice, permissions }: { choice: AddressIconChoice; permissions: string | null }) {
  const { icon: Icon, variant } = choice;
  const label = choice.label !== null && choice.carries_permissions && permissions ? `${choice.label}. ${permissions}` : choice.label;
  const className = variant ? `address-icon ${variant}` : 'address-icon';
  if (label === null) return <Icon className={className} size={14} strokeWidth={2.2} aria-hidden="true" />;
  return (
    <span className={className} role="img" aria-label={label} title={label}>
      <Icon size={14} strokeWidth={2.2} aria-hidden="true" />
    </span>
  );
}
