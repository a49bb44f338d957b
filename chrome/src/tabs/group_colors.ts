// Tab-group colours: the native side names one of eight words; the style sheet defines a colour
// for each as "--quorvane-group-" + word, the same in both themes.

export const GROUP_COLORS = ['blue', 'red', 'yellow', 'green', 'purple', 'pink', 'teal', 'grey'] as const;

export type GroupColor = (typeof GROUP_COLORS)[number];

/**
 * The value of a grouped tab's `--tab-group-color`, or null when the tab carries no colour.
 * A word the style sheet does not know is left unset too, so the tab falls back to the accent
 * (what a reference to an undefined colour token would show) without writing unknown text into a style.
 */
export function group_color_value(color: string | null | undefined): string | null {
  if (!color || !(GROUP_COLORS as readonly string[]).includes(color)) return null;
  return `var(--quorvane-group-${color})`;
}
