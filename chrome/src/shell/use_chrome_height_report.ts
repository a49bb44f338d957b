import { useEffect, type RefObject } from 'react';
import { set_chrome_height } from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';

/**
 * Reports the chrome region's height (CSS pixels, fractions kept) at once when the view mounts,
 * and again on every change of its size. A height equal to the last one sent is not sent again.
 */
export function use_chrome_height_report(region: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = region.current;
    if (!element) return;
    let last_sent: number | null = null;
    const report = () => {
      const height = element.getBoundingClientRect().height;
      if (height === last_sent) return;
      last_sent = height;
      set_chrome_height(height).catch(log_failure('set_chrome_height failed:'));
    };
    report();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(report);
    observer.observe(element);
    return () => observer.disconnect();
  }, [region]);
}
