/** A zoom factor as a whole percentage: 1.1 -> "110%". */
export function zoom_percent_text(factor: number): string {
  return `${Math.round(factor * 100)}%`;
}
