const FORMAT = new Intl.DateTimeFormat(undefined, {
  year: 'numeric',
  month: 'short',
  day: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** A time in milliseconds as a local date and time; empty for a missing time or 0. */
export function format_when(ms: number | null | undefined): string {
  if (!ms) return '';
  return FORMAT.format(new Date(ms));
}
