import { useCallback, useEffect, useState } from 'react';
import * as bridge from '../bridge/chrome_command_bridge';
import { log_failure } from '../bridge/log_failure';
import type { SettingsView } from '../bridge/native_types';

/**
 * The settings as the native side last answered them: read once at mount, then replaced whole by
 * the answer of each change. A failure is written to the console and keeps the last answer.
 */
export function use_settings_state() {
  const [settings, set_settings] = useState<SettingsView | null>(null);

  useEffect(() => {
    let mounted = true;
    bridge.get_browser_settings().then((answer) => {
      if (mounted) set_settings(answer);
    }, log_failure('get_browser_settings failed:'));
    return () => {
      mounted = false;
    };
  }, []);

  /** Takes the answer of a settings command (`name` for the console when it fails). */
  const change = useCallback((name: string, answer: Promise<SettingsView>) => {
    answer.then(set_settings, log_failure(`${name} failed:`));
  }, []);

  return { settings, change };
}

/** The stored download folder: undefined until read, null for the system's own folder. */
export function use_download_folder() {
  const [folder, set_folder] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    bridge.get_download_dir().then((answer) => set_folder(answer ?? null), log_failure('get_download_dir failed:'));
  }, []);
  const pick = () => bridge.pick_download_dir().then((answer) => set_folder(answer ?? null), log_failure('pick_download_dir failed:'));
  const clear = () => bridge.clear_download_dir().then((answer) => set_folder(answer ?? null), log_failure('clear_download_dir failed:'));
  return { folder, pick, clear };
}
