import { act, cleanup, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { PendingTabDrag, TabView } from '../../src/bridge/native_types';
import { TAKEN_DRAG_END_DELAY_MS, TabStrip } from '../../src/tabs/TabStrip';
import { use_tab_drag } from '../../src/tabs/use_tab_drag';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

function tab(id: string, title: string): TabView {
  return { id, title, url: `https://${id}.example/`, loading: false, target: { kind: 'web' }, pinned: false, audio: false, muted: false } as unknown as TabView;
}

const TABS = [tab('tab-1', 'One'), tab('tab-2', 'Two')];

function Strip({ tabs = TABS }: { tabs?: TabView[] }) {
  const { drag, update } = use_tab_drag();
  return <TabStrip tabs={tabs} active_id="tab-1" window_label="main" drag={drag} update_drag={update} on_new_tab={() => {}} />;
}

const settle = () => act(() => new Promise((done) => setTimeout(done, 0)));
const strip = () => screen.getByRole('tablist');
const outlined = () => strip().classList.contains('has-incoming') || strip().classList.contains('has-refused');

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

describe('a tab dragged out of its strip', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('let go where no strip takes it ends the drag at once', async () => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null });
    render(<Strip />);
    const dragged = screen.getAllByRole('tab')[1]!;
    fireEvent.dragStart(dragged, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    await settle();
    fireEvent.dragEnd(dragged, { dataTransfer: { dropEffect: 'none' } });
    await settle();
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'end_tab_drag']);
  });

  it("taken by another window ends the drag once that window's drop has had time to find it, not a later drag", async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] });
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null });
    render(<Strip />);
    const [first, second] = screen.getAllByRole('tab');
    fireEvent.dragStart(first!, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    fireEvent.dragEnd(first!, { dataTransfer: { dropEffect: 'move' } });
    fireEvent.dragStart(second!, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    fireEvent.dragEnd(second!, { dataTransfer: { dropEffect: 'move' } });
    await act(async () => {
      vi.advanceTimersByTime(TAKEN_DRAG_END_DELAY_MS - 1);
    });
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'begin_tab_drag']);
    await act(async () => {
      vi.advanceTimersByTime(1);
    });
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'begin_tab_drag', 'end_tab_drag']);
  });

  it('let go on the desktop leaves the strip with no drag end, and the next drop here is another window\'s', async () => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, drop_tab_into_window: true });
    const { rerender } = render(<Strip />);
    fireEvent.dragStart(screen.getAllByRole('tab')[1]!, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    await settle();
    // The native side moved the tab to a window of its own; the engine sent this page nothing.
    rerender(<Strip tabs={[TABS[0]!]} />);
    fireEvent.drop(strip(), { clientX: 0, dataTransfer: { dropEffect: 'move' } });
    await settle();
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'drop_tab_into_window', 'end_tab_drag']);
  });

  it('dropped back on its own strip moves within it and ends the drag at once', async () => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, move_tab: null });
    render(<Strip />);
    const dragged = screen.getAllByRole('tab')[1]!;
    fireEvent.dragStart(dragged, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    await settle();
    fireEvent.drop(strip(), { clientX: 0, dataTransfer: { dropEffect: 'move' } });
    await settle();
    // The engine reports no effect for a drop its page took by itself.
    fireEvent.dragEnd(dragged, { dataTransfer: { dropEffect: 'none' } });
    await settle();
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'move_tab', 'end_tab_drag', 'end_tab_drag']);
  });
});

describe("the tabs' title tips around a drag", () => {
  it('are held from the drag start until the pointer moves over the strip after the drop', async () => {
    install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, move_tab: null });
    const { rerender } = render(<Strip />);
    const titles = () => screen.getAllByRole('tab').map((element) => element.getAttribute('title'));
    expect(titles()).toEqual(['One', 'Two']);
    const dragged = screen.getAllByRole('tab')[1]!;
    fireEvent.dragStart(dragged, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    await settle();
    // The engine hears of the pointer during the drag only as drag events.
    fireEvent.pointerMove(strip());
    fireEvent.drop(strip(), { clientX: 0, dataTransfer: { dropEffect: 'move' } });
    fireEvent.dragEnd(dragged, { dataTransfer: { dropEffect: 'none' } });
    await settle();
    // The native side's new order comes after the drop; the pointer rests on the tab now first.
    rerender(<Strip tabs={[TABS[1]!, TABS[0]!]} />);
    expect(titles()).toEqual([null, null]);
    fireEvent.pointerMove(strip());
    await settle();
    expect(titles()).toEqual(['Two', 'One']);
  });
});

describe('a tab held still over the strip from its entry to its release', () => {
  it('is taken at its entry: the engine sends no dragover while the pointer rests', async () => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, pending_tab_drag: null, move_tab: null });
    render(<Strip />);
    const [first, second] = screen.getAllByRole('tab');
    fireEvent.dragStart(second!, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
    // Before the first tab's midpoint: the drop goes before it.
    const entry = { clientX: 0, dataTransfer: { dropEffect: 'none' } };
    expect(fireEvent.dragEnter(first!, entry)).toBe(false);
    expect(entry.dataTransfer.dropEffect).toBe('move');
    await settle();
    expect(first!.classList.contains('is-drop-target')).toBe(true);
    fireEvent.drop(first!, { clientX: 0, dataTransfer: { dropEffect: 'move' } });
    await settle();
    expect(bridge.sent()).toEqual(['begin_tab_drag', 'pending_tab_drag', 'move_tab', 'end_tab_drag']);
    expect(bridge.invoke.mock.calls.find(([command]) => command === 'move_tab')?.[1]).toEqual({ tabId: 'tab-2', index: 0 });
  });
});

describe('the free part of the tab bar', () => {
  const free_space = () => document.querySelector('.tabbar-drag')!;
  const lift = (dragged: Element) => fireEvent.dragStart(dragged, { dataTransfer: { setData: () => {}, effectAllowed: 'all' } });
  // jsdom has no DragEvent: the pointer position is given to a plain event.
  const at_x = (make: typeof createEvent.drop, target: Element, x: number, transfer: { dropEffect: string }) => {
    const event = make(target, { dataTransfer: transfer });
    Object.defineProperty(event, 'clientX', { value: x });
    return fireEvent(target, event);
  };

  it.each([
    ['its own tab', { move_tab: null }, 'move_tab', { tabId: 'tab-1', index: 2 }],
    ["another window's tab", { drop_tab_into_window: true }, 'drop_tab_into_window', { index: 2 }],
  ])('takes %s held still after the new-tab button, at the strip\'s end', async (_, answers, command, args) => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, pending_tab_drag: null, ...answers });
    render(<Strip />);
    if (command === 'move_tab') lift(screen.getAllByRole('tab')[0]!);
    const transfer = { dropEffect: 'none' };
    expect(at_x(createEvent.dragEnter, free_space(), 900, transfer)).toBe(false);
    expect(transfer.dropEffect).toBe('move');
    await settle();
    expect(screen.getAllByRole('tab')[1]!.classList.contains('is-drop-after')).toBe(true);
    at_x(createEvent.drop, free_space(), 900, transfer);
    await settle();
    expect(bridge.invoke.mock.calls.find(([name]) => name === command)?.[1]).toEqual(args);
  });

  it('forgets a drag the engine calls off once the pointer is heard again, and the next drop here is no move of it', async () => {
    const bridge = install_fake_bridge('main', { begin_tab_drag: null, end_tab_drag: null, pending_tab_drag: null, drop_tab_into_window: true });
    render(<Strip />);
    const dragged = screen.getAllByRole('tab')[1]!;
    lift(dragged);
    fireEvent.mouseMove(window); // the engine's own, as the drag begins: the drag goes on
    expect(dragged.classList.contains('is-dragging')).toBe(true);
    fireEvent.dragEnter(free_space(), { clientX: 900, dataTransfer: { dropEffect: 'none' } });
    fireEvent.dragLeave(free_space(), { relatedTarget: document.body });
    // Let go over the toolbar: no drop and no dragend, then the pointer's events again.
    fireEvent.mouseMove(window);
    await settle();
    expect(dragged.classList.contains('is-dragging')).toBe(false);
    fireEvent.drop(strip(), { clientX: 0, dataTransfer: { dropEffect: 'move' } });
    await settle();
    expect(bridge.sent()).not.toContain('move_tab');
    expect(bridge.sent()).toContain('drop_tab_into_window');
  });
});

describe("another window's drag over the strip", () => {
  const incoming: PendingTabDrag = { tabId: 'tab-9', sourceWindow: 'window-2', title: 'Nine', acceptable: true };

  it('shows its outline only while it is over the strip, and a late answer does not bring it back', async () => {
    let answer: (value: PendingTabDrag) => void = () => {};
    install_fake_bridge('main', { pending_tab_drag: () => new Promise((done) => (answer = done)) });
    render(<Strip />);
    fireEvent.dragEnter(strip(), { dataTransfer: { dropEffect: 'none' } });
    answer(incoming);
    await settle();
    expect(outlined()).toBe(true);

    fireEvent.dragLeave(strip(), { relatedTarget: document.body });
    await settle();
    expect(outlined()).toBe(false);

    // Entered and left again before the native side answered.
    fireEvent.dragEnter(strip(), { dataTransfer: { dropEffect: 'none' } });
    fireEvent.dragLeave(strip(), { relatedTarget: document.body });
    answer(incoming);
    await settle();
    expect(outlined()).toBe(false);
  });

  it('loses its outline on a drop that the native side refuses', async () => {
    const bridge = install_fake_bridge('main', {
      pending_tab_drag: { ...incoming, acceptable: false },
      drop_tab_into_window: () => {
        throw 'a tab cannot move from `window-2` into `main`: a different profile, or one of them is private';
      },
      end_tab_drag: null,
    });
    render(<Strip />);
    fireEvent.dragEnter(strip(), { dataTransfer: { dropEffect: 'none' } });
    await settle();
    expect(strip().classList.contains('has-refused')).toBe(true);
    fireEvent.drop(strip(), { clientX: 500, dataTransfer: { dropEffect: 'move' } });
    await settle();
    expect(outlined()).toBe(false);
    expect(bridge.sent()).toEqual(['pending_tab_drag', 'drop_tab_into_window', 'end_tab_drag']);
  });
});
