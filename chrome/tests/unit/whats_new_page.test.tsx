import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { WHATS_NEW_SEEN_EVENT } from '../../src/account/use_whats_new_state';
import type { ReleaseNotes, WhatsNewState } from '../../src/bridge/native_types';
import { card_delay_ms, section_icon, WhatsNewPage } from '../../src/whats_new/WhatsNewPage';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';
import { Sparkles, Zap } from 'lucide-react';

afterEach(() => {
  cleanup();
  remove_fake_bridge();
});

const NOTES: ReleaseNotes = {
  version: '1.0.0-preview.9',
  notesVersion: '1.0.0-preview.8',
  released: '2026-10-23',
  name: 'The one with journeys',
  summary: 'History that follows you.',
  patch: true,
  sections: [
    { title: 'Getting started', blurb: 'Asks once.', icon: 'sparkles', items: ['A setup wizard.', 'Reopen it.'] },
    { title: 'Odd', blurb: 'b', icon: 'no-such-icon', items: [] },
  ],
};

function state(seen: string | null, updated = false): WhatsNewState {
  return { currentVersion: '1.0.0-preview.9', notesVersion: '1.0.0-preview.8', seenVersion: seen, updated, unseen: seen !== '1.0.0-preview.8' };
}

describe("What's New page", () => {
  it('first opening: version and New badges, marks seen once and tells the window', async () => {
    const bridge = install_fake_bridge('main', { whats_new_release: NOTES, whats_new_state: state(null), mark_whats_new_seen: state('1.0.0-preview.8') });
    const seen = vi.fn();
    window.addEventListener(WHATS_NEW_SEEN_EVENT, seen);
    render(<WhatsNewPage />);
    expect(screen.getByText('Reading release notes.')).toBeTruthy();
    await screen.findByText('The one with journeys');
    expect(screen.getByText('New')).toBeTruthy();
    expect(screen.queryByText('Updated')).toBeNull();
    expect(screen.getByText('This installation has not shown release notes before.')).toBeTruthy();
    expect(screen.getByText('1.0.0-preview.9 has no user-facing changes. These notes describe 1.0.0-preview.8, and everything below was already in that release.')).toBeTruthy();
    await waitFor(() => expect(seen).toHaveBeenCalledTimes(1));
    expect(bridge.sent().filter((name) => name === 'mark_whats_new_seen')).toHaveLength(1);
    window.removeEventListener(WHATS_NEW_SEEN_EVENT, seen);
  });

  it('second opening after an update: Updated badge, footnote names the notes, nothing marked', async () => {
    const bridge = install_fake_bridge('main', { whats_new_release: NOTES, whats_new_state: state('1.0.0-preview.8', true) });
    render(<WhatsNewPage />);
    await screen.findByText('Notes for 1.0.0-preview.8 were the last ones read.');
    expect(screen.getByText('Updated')).toBeTruthy();
    expect(screen.queryByText('New')).toBeNull();
    expect(bridge.sent()).not.toContain('mark_whats_new_seen');
  });

  it('a failed read shows only the error note', async () => {
    install_fake_bridge('main', { whats_new_release: NOTES, whats_new_state: () => { throw 'state is not managed'; } });
    render(<WhatsNewPage />);
    const note = await screen.findByText('state is not managed');
    expect(note.className).toBe('wn-note wn-note-error');
    expect(screen.queryByText('The one with journeys')).toBeNull();
  });

  it('icons by name with sparkles for others, and capped entrance delays', () => {
    expect(section_icon('zap')).toBe(Zap);
    expect(section_icon('no-such-icon')).toBe(Sparkles);
    expect(section_icon('constructor')).toBe(Sparkles);
    expect([0, 1, 8, 9, 20].map(card_delay_ms)).toEqual([0, 45, 360, 360, 360]);
  });
});
