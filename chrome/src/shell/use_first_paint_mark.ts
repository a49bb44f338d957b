import { useEffect } from 'react';

/**
 * Marks the shell's first paint for the start-up benchmark: at the first animation frame after
 * the shell mounts, `window.__quorvaneFirstPaint` becomes that moment in epoch milliseconds.
 * Set once per document; a remount keeps the first value.
 */
export function use_first_paint_mark(): void {
  useEffect(() => {
    if (window.__quorvaneFirstPaint !== undefined) return;
    const frame = requestAnimationFrame(() => {
      window.__quorvaneFirstPaint ??= performance.timeOrigin + performance.now();
    });
    return () => cancelAnimationFrame(frame);
  }, []);
}
