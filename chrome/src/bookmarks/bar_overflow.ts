/**
 * How many leading items of a row fit whole: the items' right edges in row order against the row's
 * right edge (half a pixel of rounding allowed). An item cut by the edge does not fit, nor does any
 * after it, so a label is never shown cut off.
 */
export function fitting_count(rights: readonly number[], limit: number): number {
  const first_out = rights.findIndex((right) => right > limit + 0.5);
  return first_out === -1 ? rights.length : first_out;
}
