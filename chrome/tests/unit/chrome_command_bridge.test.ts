import { afterEach, describe, expect, it } from 'vitest';
import { previous_run, send } from '../../src/bridge/chrome_command_bridge';
import { install_fake_bridge, remove_fake_bridge } from './fake_bridge';

afterEach(remove_fake_bridge);

describe('command bridge', () => {
  it.each([
    ['leaves out undefined members', { url: 'https://a.example/', predecessorVisitId: undefined }, { url: 'https://a.example/' }],
    ['keeps null members', { url: 'https://a.example/', title: 'A', folder: null }, { url: 'https://a.example/', title: 'A', folder: null }],
    ['keeps fractions, zero, false and empty text', { height: 88.5, index: 0, show: false, query: '' }, { height: 88.5, index: 0, show: false, query: '' }],
    ['sends an empty object without arguments', undefined, {}],
  ])('%s', async (_case, args, sent) => {
    const bridge = install_fake_bridge('main');
    bridge.invoke.mockResolvedValue(null);
    await send('some_command', args);
    expect(bridge.invoke).toHaveBeenCalledWith('some_command', sent);
    expect(Object.keys(bridge.invoke.mock.calls[0]![1]!)).toEqual(Object.keys(sent));
  });

  it('hands the answer back unchanged', async () => {
    const bridge = install_fake_bridge('main');
    const answer = { outcome: 'unclean', version: '1.0.0-preview.8', extra: [1] };
    bridge.invoke.mockResolvedValue(answer);
    await expect(previous_run()).resolves.toBe(answer);
    expect(bridge.invoke).toHaveBeenCalledWith('previous_run', {});
  });

  it('rejects with the native error text unchanged', async () => {
    const bridge = install_fake_bridge('main');
    bridge.invoke.mockRejectedValue('command previous_run is not available yet');
    await expect(previous_run()).rejects.toBe('command previous_run is not available yet');
  });

  it('rejects every command in a document without the page bridge', async () => {
    await expect(previous_run()).rejects.toBe('the page bridge is not available in this document');
  });
});
