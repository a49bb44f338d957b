import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ViewSourcePage } from '../../src/viewsource/ViewSourcePage';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
  vi.useRealTimers();
});

const MARKUP = '<!DOCTYPE html>\n<!-- Title: &lt;img src=x onerror=alert(1)&gt; -->\n<html><body><img src=x onerror="window.__ran = 1"><script>window.__ran = 2</script></body></html>';

function show(answer: unknown, tabId = 'tab-4') {
  const bridge = install_fake_bridge('main', { view_source_for: answer });
  const view = render(<ViewSourcePage tabId={tabId} navigate={() => {}} openRoute={() => {}} />);
  return { bridge, view };
}

describe('view-source page', () => {
  it('shows the held source as text, never as markup', async () => {
    const { bridge, view } = show({ source: MARKUP, from: 'http://127.0.0.1:8000/a' });
    const block = await screen.findByLabelText('Page source');
    expect(block.textContent).toBe(MARKUP);
    expect(view.container.querySelector('img')).toBeNull();
    expect(view.container.querySelector('script')).toBeNull();
    expect((window as unknown as { __ran?: number }).__ran).toBeUndefined();
    expect(screen.getByText('http://127.0.0.1:8000/a')).toBeTruthy();
    expect(bridge.invoke).toHaveBeenCalledWith('view_source_for', { tabId: 'tab-4' });
  });

  it('reads while loading, and says so when nothing is held', async () => {
    let answer: (value: unknown) => void = () => {};
    install_fake_bridge('main', { view_source_for: () => new Promise((resolve) => (answer = resolve)) });
    render(<ViewSourcePage tabId="tab-9" navigate={() => {}} openRoute={() => {}} />);
    expect(screen.getByText('Reading the page…')).toBeTruthy();
    expect(screen.getByText('Loading…')).toBeTruthy();
    await act(async () => answer(null));
    expect(screen.getByText("This tab's source is no longer held.")).toBeTruthy();
    expect(screen.getByText(/a page source that is no longer held/)).toBeTruthy();
  });

  it('falls back to a plain description without an address, and a failed read ends as not held', async () => {
    show({ source: 'x', from: '' });
    expect(await screen.findByText('The source of the page you were viewing.')).toBeTruthy();
    cleanup();
    remove_fake_bridge();
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    show(() => {
      throw 'gone';
    });
    expect(await screen.findByText("This tab's source is no longer held.")).toBeTruthy();
    log.mockRestore();
  });

  it('copies the source, shows "Copied" for two seconds from the first press', async () => {
    const writes: string[] = [];
    Object.defineProperty(navigator, 'clipboard', {
      configurable: true,
      value: { writeText: (text: string) => (writes.push(text), Promise.resolve()) },
    });
    show({ source: MARKUP, from: '' });
    const button = await screen.findByRole('button', { name: 'Copy source' });
    vi.useFakeTimers();
    await act(async () => fireEvent.click(button));
    expect(writes).toEqual([MARKUP]);
    expect(screen.getByRole('button', { name: 'Copied' })).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(1500));
    await act(async () => fireEvent.click(screen.getByRole('button', { name: 'Copied' })));
    await act(async () => vi.advanceTimersByTime(500));
    expect(screen.getByRole('button', { name: 'Copy source' })).toBeTruthy();
  });

  it('asks again for a new tab id and keeps the previous answer meanwhile', async () => {
    const answers: Record<string, unknown> = { 'tab-1': { source: 'first', from: '' }, 'tab-2': { source: 'second', from: '' } };
    install_fake_bridge('main', { view_source_for: ({ tabId }: Record<string, unknown>) => answers[tabId as string] });
    const view = render(<ViewSourcePage tabId="tab-1" navigate={() => {}} openRoute={() => {}} />);
    expect((await screen.findByLabelText('Page source')).textContent).toBe('first');
    view.rerender(<ViewSourcePage tabId="tab-2" navigate={() => {}} openRoute={() => {}} />);
    expect(screen.queryByText('Reading the page…')).toBeNull();
    await waitFor(() => expect(screen.getByLabelText('Page source').textContent).toBe('second'));
  });
});
