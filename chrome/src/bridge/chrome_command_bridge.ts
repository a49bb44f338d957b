// The chrome's one wrapper per native command: the only road by which chrome code sends a
// command. Each wrapper sends the command's name with an object of camelCase arguments and hands
// the answer back unchanged; the wrappers neither convert nor check answers (the answer types
// below only say what the native side sends). A failure rejects with the native error text.
//
// Adding a command is one line in the table below:
//   export const navigate_tab = (tabId: string, url: string) => send('navigate_tab', { tabId, url });
// An argument left undefined is left out of the object (create_tab without a predecessor sends
// only `url`); a command without arguments sends an empty object.
import { invoke_command } from './platform';

export type CommandArgs = Record<string, unknown>;

/** Sends `command`, dropping the members of `args` whose value is undefined. */
export function send<Answer = unknown>(command: string, args: CommandArgs = {}): Promise<Answer> {
  const sent: CommandArgs = {};
  for (const [key, value] of Object.entries(args)) {
    if (value !== undefined) sent[key] = value;
  }
  return invoke_command(command, sent) as Promise<Answer>;
}

export type RunOutcome = 'unknown' | 'clean' | 'unclean';

/** How the previous run of the browser ended, and which version made it (null when unknown). */
export interface PreviousRun {
  outcome: RunOutcome;
  version: string | null;
}

// --- command wrappers, by command name -------------------------------------------------------
export const browser_ui_ready = () => send<null>('browser_ui_ready');
export const bui_complete = () => send<boolean>('bui_complete');
export const complete_bui = () => send<null>('complete_bui');
export const previous_run = () => send<PreviousRun>('previous_run');
