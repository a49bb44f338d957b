// Reports the size of a docked part (the side panel's width, the find bar's height) to the native
// side while it opens or closes, so the page beside it follows the animation frame by frame.
//
// While the part is shown or closing its size is sent on every animation frame. The loop ends when
// the part's own size transition ends, or `limit_ms` after it began, whichever comes first. Then an
// opening part sends its final size once more; a closing part is removed and 0 is sent. An opening
// part whose transition still runs at the limit (it started late on a busy machine) sends its final
// size when that transition ends, not the size it has half-way.

export type SizeDimension = 'width' | 'height';
export type SizePhase = 'opening' | 'closing';

export interface SizeReportClock {
  request_frame(callback: () => void): number;
  cancel_frame(handle: number): void;
  set_timer(callback: () => void, ms: number): number;
  clear_timer(handle: number): void;
}

export interface SizeReportOptions {
  element: HTMLElement;
  dimension: SizeDimension;
  phase: SizePhase;
  send(size: number): void;
  /** Called when a closing part has finished: the owner removes it. */
  on_closed?(): void;
  limit_ms?: number;
  clock?: SizeReportClock;
}

export const SIZE_REPORT_LIMIT_MS = 1500;

const document_clock: SizeReportClock = {
  request_frame: (callback) => requestAnimationFrame(callback),
  cancel_frame: (handle) => cancelAnimationFrame(handle),
  set_timer: (callback, ms) => window.setTimeout(callback, ms),
  clear_timer: (handle) => window.clearTimeout(handle),
};

/** The element's bounding size along `dimension`, in CSS pixels, fractions kept. */
export function measure(element: Element, dimension: SizeDimension): number {
  const box = element.getBoundingClientRect();
  return dimension === 'width' ? box.width : box.height;
}

/** The element's own transition of `dimension` while it runs, where the engine lists animations. */
function running_transition(element: Element, dimension: SizeDimension): Animation | undefined {
  if (typeof element.getAnimations !== 'function') return undefined;
  return element
    .getAnimations()
    .find((animation) => (animation as CSSTransition).transitionProperty === dimension && animation.playState === 'running');
}

/** Starts one report loop; answers a function that stops it without the final report. */
export function start_size_report(options: SizeReportOptions): () => void {
  const { element, dimension, phase, send, on_closed } = options;
  const clock = options.clock ?? document_clock;
  let frame: number | null = null;
  let finished = false;
  let stopped_by_owner = false;

  const on_frame = () => {
    frame = null;
    if (finished) return;
    send(measure(element, dimension));
    frame = clock.request_frame(on_frame);
  };

  const stop = () => {
    finished = true;
    if (frame !== null) clock.cancel_frame(frame);
    frame = null;
    clock.clear_timer(timer);
    element.removeEventListener('transitionend', on_transition_end);
  };

  const finish = () => {
    if (finished) return;
    stop();
    if (phase === 'opening') {
      const transition = running_transition(element, dimension);
      if (transition) {
        // A transition replaced or cancelled (the part closes) rejects: its owner reports anew.
        transition.finished.then(
          () => {
            if (!stopped_by_owner) send(measure(element, dimension));
          },
          () => undefined,
        );
        return;
      }
      send(measure(element, dimension));
    } else {
      on_closed?.();
      send(0);
    }
  };

  function on_transition_end(event: Event) {
    const property = (event as TransitionEvent).propertyName;
    if (event.target === element && property === dimension) finish();
  }

  element.addEventListener('transitionend', on_transition_end);
  const timer = clock.set_timer(finish, options.limit_ms ?? SIZE_REPORT_LIMIT_MS);
  frame = clock.request_frame(on_frame);
  return () => {
    stopped_by_owner = true;
    stop();
  };
}
