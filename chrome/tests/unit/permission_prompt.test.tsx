import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { PermissionPromptView } from '../../src/bridge/native_types';
import { PermissionPrompt } from '../../src/permissions/PermissionPrompt';
import { prompt_context_text, prompt_icon_for, prompt_request_text, prompt_waiting_text } from '../../src/permissions/prompt_text';
import { use_permissions } from '../../src/shell/use_permissions';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

function prompt(id: number, origin: string, kinds: string[], phrases: string[], extra: Partial<PermissionPromptView> = {}): PermissionPromptView {
  return { id, tabId: 'tab-1', origin, topLevelOrigin: origin, thirdParty: false, kinds, phrases, ...extra };
}

describe('prompt texts', () => {
  it.each<[string[], string]>([
    [['notifications'], 'bell'],
    [['microphone', 'camera'], 'camera'],
    [['microphone'], 'mic'],
    [['geolocation', 'notifications'], 'map-pin'],
    [['clipboard_read'], 'clipboard'],
    [['automatic_downloads'], 'timer'],
    [['unknown'], 'shield-question-mark'],
    [['midi'], 'shield-question-mark'],
  ])('%j uses the %s icon', (kinds, icon) => {
    expect(prompt_icon_for(kinds)).toBe(icon);
  });

  it('joins phrases, names the embedding page and counts what else waits', () => {
    expect(prompt_request_text(['use your camera', 'use your microphone'])).toBe('wants to use your camera and use your microphone');
    expect(prompt_context_text(prompt(1, 'http://a', [], []))).toBeNull();
    expect(prompt_context_text(prompt(1, 'http://frame', [], [], { thirdParty: true, topLevelOrigin: 'http://page' }))).toBe('Embedded in http://page');
    expect(prompt_context_text(prompt(1, 'http://frame', [], [], { thirdParty: true, topLevelOrigin: null }))).toBe('Embedded content');
    expect(prompt_waiting_text(0)).toBeNull();
    expect(prompt_waiting_text(1)).toBe('1 more request waiting');
    expect(prompt_waiting_text(3)).toBe('3 more requests waiting');
  });
});

function PromptStandIn() {
  const permissions = use_permissions(null, '');
  return <PermissionPrompt prompts={permissions.prompts} on_answer={permissions.answer} />;
}

describe('the permission prompt', () => {
  afterEach(() => {
    remove_fake_bridge();
    document.body.innerHTML = '';
  });

  async function settle() {
    await act(async () => {
      for (let i = 0; i < 5; i += 1) await Promise.resolve();
    });
  }

  it('asks about the first prompt, answers it and shows the next', async () => {
    let waiting = [
      prompt(1, 'http://127.0.0.1:8080', ['camera', 'microphone'], ['use your camera', 'use your microphone']),
      prompt(2, 'http://127.0.0.1:9090', ['notifications'], ['send you notifications']),
    ];
    const answers: unknown[] = [];
    const bridge = install_fake_bridge('main', {
      permission_prompts: () => waiting,
      tab_site_permissions: { origin: null, records: [] },
      answer_permission: (args: Record<string, unknown>) => {
        answers.push(args);
        waiting = waiting.filter((entry) => entry.id !== args.id);
        return null;
      },
    });
    render(<PromptStandIn />);
    await settle();

    const strip = screen.getByRole('alertdialog', { name: 'Site permission request' });
    expect(strip.textContent).toContain('http://127.0.0.1:8080 wants to use your camera and use your microphone');
    expect(strip.textContent).toContain('1 more request waiting');
    expect(strip.hasAttribute('data-no-drag')).toBe(true);
    expect([...strip.querySelectorAll('button')].map((button) => button.textContent)).toEqual(['Allow once', 'Block', 'Allow']);

    fireEvent.click(screen.getByRole('button', { name: 'Allow' }));
    await settle();
    expect(answers).toEqual([{ id: 1, answer: 'allow' }]);
    expect(screen.getByRole('alertdialog').textContent).toContain('http://127.0.0.1:9090 wants to send you notifications');
    expect(screen.getByRole('alertdialog').textContent).not.toContain('more request');

    fireEvent.click(screen.getByRole('button', { name: 'Block' }));
    await settle();
    expect(answers).toEqual([{ id: 1, answer: 'allow' }, { id: 2, answer: 'block' }]);
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(bridge.sent().filter((name) => name === 'permission_prompts')).toHaveLength(3);
  });

  it('reads the list again after a refused answer', async () => {
    let calls = 0;
    install_fake_bridge('main', {
      permission_prompts: () => (calls++ === 0 ? [prompt(4, 'http://a.example', ['geolocation'], ['know your location'])] : []),
      tab_site_permissions: { origin: null, records: [] },
      answer_permission: () => {
        throw 'that request is no longer waiting';
      },
    });
    render(<PromptStandIn />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Allow once' }));
    await settle();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});
