import { act, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { start_size_report, type SizeReportClock } from '../../src/layout/size_report';
import { use_docked_size } from '../../src/layout/use_docked_size';

/** Frames and timers that run only when the test says so. */
function manual_clock() {
  let next = 1;
  const frames = new Map<number, () => void>();
  const timers = new Map<number, { callback: () => void; at: number }>();
  let now = 0;
  const clock: SizeReportClock = {
    request_frame: (callback) => (frames.set(next, callback), next++),
    cancel_frame: (handle) => void frames.delete(handle),
    set_timer: (callback, ms) => (timers.set(next, { callback, at: now + ms }), next++),
    clear_timer: (handle) => void timers.delete(handle),
  };
  return {
    clock,
    /** Runs one animation frame, 16 ms after the last. */
    frame() {
      now += 16;
      const due = [...frames.values()];
      frames.clear();
      due.forEach((callback) => callback());
      for (const [handle, timer] of [...timers]) {
        if (timer.at <= now) {
          timers.delete(handle);
          timer.callback();
        }
      }
    },
    pending_frames: () => frames.size,
  };
}

/** A stand-in for the side panel or find bar: an element whose size the test sets. */
function stand_in(size: { value: number }) {
  const element = document.createElement('div');
  element.getBoundingClientRect = () => ({ width: size.value, height: size.value }) as DOMRect;
  document.body.append(element);
  return element;
}

function transition_end(element: HTMLElement, property: string, target: EventTarget = element) {
  const event = new Event('transitionend', { bubbles: true });
  Object.defineProperty(event, 'propertyName', { value: property });
  target.dispatchEvent(event);
  void element;
}

afterEach(() => {
  document.body.innerHTML = '';
});

describe('start_size_report', () => {
  it('sends the size on every frame while opening and the final size once more when the transition ends', () => {
    const { clock, frame, pending_frames } = manual_clock();
    const size = { value: 0 };
    const element = stand_in(size);
    const sent: number[] = [];
    start_size_report({ element, dimension: 'width', phase: 'opening', send: (v) => sent.push(v), clock });
    for (const value of [40.5, 120, 272]) {
      size.value = value;
      frame();
    }
    transition_end(element, 'opacity');
    expect(sent).toEqual([40.5, 120, 272]);
    transition_end(element, 'width');
    expect(sent).toEqual([40.5, 120, 272, 272]);
    frame();
    expect(sent).toHaveLength(4);
    expect(pending_frames()).toBe(0);
  });

  it('ignores the end of a child transition', () => {
    const { clock, frame } = manual_clock();
    const element = stand_in({ value: 46 });
    const child = document.createElement('span');
    element.append(child);
    const sent: number[] = [];
    start_size_report({ element, dimension: 'height', phase: 'opening', send: (v) => sent.push(v), clock });
    transition_end(element, 'height', child);
    frame();
    expect(sent).toEqual([46]);
  });

  it('ends a closing part after the time limit when no transition end is reported: removed, then 0', () => {
    const { clock, frame } = manual_clock();
    const size = { value: 272 };
    const element = stand_in(size);
    const sent: number[] = [];
    const on_closed = vi.fn(() => sent.push(-1));
    start_size_report({ element, dimension: 'width', phase: 'closing', send: (v) => sent.push(v), on_closed, limit_ms: 100, clock });
    size.value = 200;
    frame();
    size.value = 90;
    for (let i = 0; i < 6; i += 1) frame();
    expect(on_closed).toHaveBeenCalledTimes(1);
    expect(sent.slice(0, 2)).toEqual([200, 90]);
    expect(sent.slice(-2)).toEqual([-1, 0]);
    const count = sent.length;
    frame();
    expect(sent).toHaveLength(count);
  });

  it.each([
    { owner_stops_first: false, final: [272] },
    { owner_stops_first: true, final: [] },
  ])(
    'an opening part whose width transition still runs at the time limit sends the final size when it ends (owner stops first: $owner_stops_first)',
    async ({ owner_stops_first, final }) => {
      const { clock, frame } = manual_clock();
      const size = { value: 0 };
      const element = stand_in(size);
      let end_transition = () => {};
      const finished = new Promise<void>((resolve) => {
        end_transition = resolve;
      });
      const transition = { transitionProperty: 'width', playState: 'running', finished };
      element.getAnimations = () => [transition as unknown as Animation];
      const sent: number[] = [];
      const stop = start_size_report({ element, dimension: 'width', phase: 'opening', send: (v) => sent.push(v), limit_ms: 100, clock });
      size.value = 90;
      for (let i = 0; i < 8; i += 1) frame();
      // The limit has passed and the frames have stopped; the half-way width was never sent as final.
      const before = sent.length;
      frame();
      expect(sent).toEqual(Array(before).fill(90));
      if (owner_stops_first) stop();
      size.value = 272;
      end_transition();
      await finished;
      await Promise.resolve();
      expect(sent.slice(before)).toEqual(final);
    },
  );

  it('stops without a final report when its owner stops it', () => {
    const { clock, frame } = manual_clock();
    const element = stand_in({ value: 10 });
    const sent: number[] = [];
    const stop = start_size_report({ element, dimension: 'width', phase: 'opening', send: (v) => sent.push(v), clock });
    frame();
    stop();
    transition_end(element, 'width');
    frame();
    expect(sent).toEqual([10]);
  });
});

function DockedStandIn({ open, send }: { open: boolean; send: (size: number) => void }) {
  const part = use_docked_size(open, 'width', send);
  if (!part.present) return null;
  return <aside ref={part.ref as React.RefObject<HTMLElement>} data-closing={part.closing} />;
}

describe('use_docked_size with a stand-in part', () => {
  it('keeps a closing part in the document until its transition ends, then reports 0', async () => {
    const sent: number[] = [];
    const rect = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ width: 272, height: 0 } as DOMRect);
    const view = render(<DockedStandIn open={false} send={(v) => sent.push(v)} />);
    expect(view.container.querySelector('aside')).toBeNull();

    view.rerender(<DockedStandIn open send={(v) => sent.push(v)} />);
    const part = view.container.querySelector('aside')!;
    await act(async () => {
      transition_end(part, 'width');
    });
    expect(sent).toEqual([272]);

    view.rerender(<DockedStandIn open={false} send={(v) => sent.push(v)} />);
    expect(view.container.querySelector('aside')?.getAttribute('data-closing')).toBe('true');
    rect.mockReturnValue({ width: 0, height: 0 } as DOMRect);
    await act(async () => {
      transition_end(view.container.querySelector('aside')!, 'width');
    });
    expect(view.container.querySelector('aside')).toBeNull();
    expect(sent.at(-1)).toBe(0);
  });
});
