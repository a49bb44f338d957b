import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Download } from '../../src/bridge/native_types';
import { DownloadChips, DownloadShelf } from '../../src/downloads/DownloadChips';
import { DownloadsPage, RETRY_NOTICE } from '../../src/downloads/DownloadsPage';
import {
  download_detail_text,
  download_progress_fraction,
  format_byte_size,
  format_time_left,
} from '../../src/downloads/download_text';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
  vi.useRealTimers();
});

const NOW = 1_700_000_000_000;

function download(id: number, fields: Partial<Download> = {}): Download {
  return {
    id, url: `https://files.test/${id}`, fileName: `file${id}.bin`, path: `/home/u/Downloads/file${id}.bin`,
    startedAt: NOW - 60_000, finishedAt: null, state: 'running', received: null, total: null, speed: null, failure: null,
    ...fields,
  };
}

describe('download texts', () => {
  it('writes sizes in binary units with one decimal below ten', () => {
    const cases: [number, string][] = [
      [512, '512 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [10239, '10.0 KB'], [10240, '10 KB'],
      [1048575, '1024 KB'], [1048576, '1.0 MB'], [5 * 1024 ** 5, '5120 TB'], [-1, ''], [Number.NaN, ''], [100.5, '100.5 B'],
    ];
    for (const [n, text] of cases) expect(format_byte_size(n), String(n)).toBe(text);
  });

  it('writes the time left in seconds, minutes or hours', () => {
    const cases: [number, string][] = [[30, '30s left'], [59.5, '1 min left'], [90, '2 min left'], [3599, '60 min left'],
      [3600, '1.0 h left'], [5400, '1.5 h left']];
    for (const [seconds, text] of cases) expect(format_time_left(seconds * 100, 100), String(seconds)).toBe(text);
    expect(format_time_left(100, 0)).toBe('');
    expect(format_time_left(-1, 10)).toBe('');
  });

  it('describes each state, and a running download by its figures', () => {
    expect(download_detail_text(download(1, { state: 'paused' }))).toBe('Paused');
    expect(download_detail_text(download(1, { state: 'failed' }))).toBe('Failed');
    expect(download_detail_text(download(1, { state: 'failed', failure: 'the connection was lost' }))).toBe('the connection was lost');
    expect(download_detail_text(download(1))).toBe('Starting…');
    expect(download_detail_text(download(1, { received: 1048576, total: 4194304, speed: 1048576 })))
      .toBe('1.0 MB of 4.0 MB · 1.0 MB/s · 3s left');
    expect(download_detail_text(download(1, { received: 2048, speed: 1024 }))).toBe('2.0 KB · 1.0 KB/s');
    // More received than announced: a full bar and an empty time left.
    expect(download_detail_text(download(1, { received: 200, total: 100, speed: 10 }))).toBe('200 B of 100 B · 10 B/s · ');
    expect(download_progress_fraction({ received: 200, total: 100 })).toBe(1);
    expect(download_progress_fraction({ received: 5, total: 0 })).toBeNull();
  });
});

describe('DownloadChips', () => {
  const noop = () => {};

  it('shows the two oldest qualifying downloads and counts the rest', () => {
    const open = vi.fn();
    render(<DownloadChips downloads={[download(1), download(2, { state: 'paused', received: 5, total: 10 }), download(3),
      download(4, { state: 'done', finishedAt: NOW - 9000 })]} now={NOW} open_downloads={open} dismiss={noop} />);
    const chips = document.querySelectorAll('.dl-chip');
    expect([...chips].map((chip) => chip.querySelector('.dl-chip-name')!.textContent)).toEqual(['file1.bin', 'file2.bin']);
    expect(chips[1]!.querySelector('.dl-chip-bar-fill')!.getAttribute('style')).toContain('width: 50%');
    expect(chips[1]!.querySelector('.dl-chip-close')).toBeNull();
    fireEvent.click(screen.getByText('+1 more'));
    expect(open).toHaveBeenCalledTimes(1);
  });

  it('keeps a finished download for eight seconds with a dismiss control that does not open the page', () => {
    const open = vi.fn();
    const dismiss = vi.fn();
    const failed = download(5, { state: 'failed', failure: 'not enough disk space', finishedAt: NOW - 7900 });
    const { rerender } = render(<DownloadChips downloads={[failed]} now={NOW} open_downloads={open} dismiss={dismiss} />);
    const chip = document.querySelector('.dl-chip')!;
    expect(chip.className).toContain('is-failed');
    expect(chip.getAttribute('aria-label')).toBe('file5.bin: not enough disk space. Show downloads.');
    const close = screen.getByRole('button', { name: 'Dismiss file5.bin' });
    fireEvent.keyDown(close, { key: 'Enter' });
    fireEvent.click(close);
    expect(dismiss).toHaveBeenCalledTimes(2);
    expect(open).not.toHaveBeenCalled();
    rerender(<DownloadChips downloads={[failed]} now={NOW + 100} open_downloads={open} dismiss={dismiss} />);
    expect(document.querySelector('.dl-shelf')).toBeNull();
  });

  it('runs its clock only while a download is on the shelf', () => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    const done = download(6, { state: 'done', finishedAt: NOW - 6000 });
    render(<DownloadShelf downloads={[done]} open_route={() => {}} />);
    expect(document.querySelector('.dl-chip')).not.toBeNull();
    act(() => void vi.advanceTimersByTime(2000));
    expect(document.querySelector('.dl-chip')).toBeNull();
    // The clock goes on while the list holds a download that is not dismissed, shown or not.
    expect(vi.getTimerCount()).toBe(1);
  });

  it('stops the clock once every download is dismissed', () => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    render(<DownloadShelf downloads={[download(7, { state: 'done', finishedAt: NOW })]} open_route={() => {}} />);
    expect(vi.getTimerCount()).toBe(1);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss file7.bin' }));
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe('DownloadsPage', () => {
  const labels = (row: number) => [...document.querySelectorAll('.dl-row')[row]!.querySelectorAll('button')]
    .map((button) => button.getAttribute('aria-label')).filter(Boolean);

  it('lists newest first with the actions each state allows, and no pause this engine cannot do', async () => {
    install_fake_bridge('main', {
      get_downloads: [
        download(1, { state: 'done', received: 10, total: 10, finishedAt: NOW }),
        download(2, { state: 'running', received: 50, total: null, speed: 0 }),
        download(3, { state: 'running' }),
        download(4, { state: 'failed' }),
        download(5, { state: 'paused', received: 5, total: 10 }),
      ],
    });
    render(<DownloadsPage />);
    await waitFor(() => expect(document.querySelectorAll('.dl-row')).toHaveLength(5));
    const titles = [...document.querySelectorAll('.dl-row .store-row-title')].map((title) => title.textContent);
    expect(titles).toEqual(['file5.bin', 'file4.bin', 'file3.bin', 'file2.bin', 'file1.bin']);
    expect(labels(0)).toEqual(['Cancel file5.bin', 'Remove file5.bin from this list']);
    expect(labels(1)).toEqual(['Retry file4.bin', 'Remove file4.bin from this list']);
    expect(labels(2)).toEqual(['Cancel file3.bin', 'Remove file3.bin from this list']);
    expect(labels(3)).toEqual(['Cancel file2.bin', 'Remove file2.bin from this list']);
    expect(labels(4)).toEqual(['Show file1.bin in folder', 'Remove file1.bin from this list']);
    const track = document.querySelectorAll('.dl-row')[3]!.querySelector('.dl-progress-track')!;
    expect(track.className).toContain('is-indeterminate');
    expect(track.getAttribute('aria-label')).toBe('Downloading, length unknown');
    expect(document.querySelectorAll('.dl-row')[3]!.querySelector('.dl-progress-text')!.textContent).toBe('50 B downloaded');
    expect(screen.getAllByText('Failed')).toHaveLength(1);
  });

  it('offers pause and resume where the engine can', async () => {
    install_fake_bridge('main', {
      get_downloads: [download(1, { state: 'running', received: 5, total: 10 }), download(2, { state: 'paused', received: 5, total: 10 })],
    });
    render(<DownloadsPage can_pause />);
    await waitFor(() => expect(document.querySelectorAll('.dl-row')).toHaveLength(2));
    expect(labels(0)).toEqual(['Resume file2.bin', 'Cancel file2.bin', 'Remove file2.bin from this list']);
    expect(labels(1)).toEqual(['Pause file1.bin', 'Cancel file1.bin', 'Remove file1.bin from this list']);
  });

  it('gives every action its own icon and its own word', async () => {
    install_fake_bridge('main', {
      get_downloads: [download(1, { state: 'done', finishedAt: NOW }), download(2, { state: 'failed' }),
        download(3, { state: 'running', received: 1 }), download(4, { state: 'paused', received: 1 })],
    });
    render(<DownloadsPage can_pause />);
    await waitFor(() => expect(document.querySelectorAll('.dl-row')).toHaveLength(4));
    const icons = new Map<string, string>();
    for (const button of document.querySelectorAll('.dl-action')) {
      const word = button.querySelector('.dl-action-text')!.textContent!;
      const icon = button.querySelector('svg')!.getAttribute('class')!;
      expect(button.getAttribute('title'), word).toBeTruthy();
      if (icons.has(word)) expect(icons.get(word), word).toBe(icon);
      icons.set(word, icon);
    }
    expect([...icons.keys()].sort()).toEqual(['Cancel', 'Pause', 'Remove', 'Resume', 'Retry', 'Show in folder']);
    expect(new Set(icons.values()).size).toBe(icons.size);
  });

  it('shows the failure of an open, a reveal or a control as a notice', async () => {
    const cases: [string, string, string][] = [
      ['open_download', 'file1.bin', 'that file is no longer where it was saved'],
      ['reveal_download', 'Show file1.bin in folder', 'could not open the folder: no program for folders'],
      ['control_download', 'Cancel file2.bin', 'unknown download'],
    ];
    for (const [command, control, failure] of cases) {
      install_fake_bridge('main', {
        get_downloads: [download(1, { state: 'done', finishedAt: NOW }), download(2, { state: 'running', received: 5, total: 10 })],
        [command]: () => { throw failure; },
      });
      render(<DownloadsPage />);
      const target = command === 'open_download'
        ? await screen.findByText(control)
        : await screen.findByRole('button', { name: control });
      fireEvent.click(target);
      expect((await screen.findByText(failure)).className, command).toContain('dl-notice');
      cleanup();
      remove_fake_bridge();
    }
  });

  it('retry opens the address in a tab and says why', async () => {
    const bridge = install_fake_bridge('main', {
      get_downloads: [download(2, { state: 'cancelled' })],
      create_tab: (args: Record<string, unknown>) => ({ id: 'tab-2', url: args.url }),
    });
    render(<DownloadsPage />);
    fireEvent.click(await screen.findByRole('button', { name: 'Retry file2.bin' }));
    expect(await screen.findByText(RETRY_NOTICE)).toBeTruthy();
    expect(bridge.invoke).toHaveBeenCalledWith('create_tab', { url: 'https://files.test/2' });
  });

  it('says so when there is nothing yet', async () => {
    install_fake_bridge('main', { get_downloads: [] });
    render(<DownloadsPage />);
    expect(await screen.findByText('No downloads yet')).toBeTruthy();
  });
});
