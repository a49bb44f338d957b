// Tab-group colours: the native side names a colour word; the style sheet defines a colour for the
// eight words "blue", "red", "yellow", "green", "purple", "pink", "teal" and "grey" as
// "--quorvane-group-" + word, the same in both themes.

export const GROUP_COLORS = ['blue', 'red', 'yellow', 'green', 'purple', 'pink', 'teal', 'grey'] as const;

export type GroupColor = (typeof GROUP_COLORS)[number];

// A colour word: letters, digits, "-" and "_" only, so it cannot end the var() it is written into.
const COLOR_WORD = /^[A-Za-z0-9_-]+$/;

/**
 * The value of a grouped tab's `--tab-group-color`, or null when the tab carries no colour. Any
 * colour word is written through; a word the style sheet does not define leaves the reference
 * unresolved, and the tab shows the accent. Text that is not a single word is left out, so no
 * other style text can ride in with it.
 */
export function group_color_value(color: string | null | undefined): string | null {
  if (!color || !COLOR_WORD.test(color)) return null;
  return `var(--quorvane-group-${color})`;
}
