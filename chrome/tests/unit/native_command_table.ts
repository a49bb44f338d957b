// The native command table as the native side compiles it, read from its source so that the chrome's
// tests need no native build. The rows are one a line in a fixed form; a line between the table's
// first and last line that is not such a row stops the reading, so a row is never silently missed.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export type NativeArgument = { key: string; kind: string; optional: boolean };
export type NativeCommand = { mode: string; args: NativeArgument[] };

export const NATIVE_TABLE_SOURCE = join(__dirname, '..', '..', '..', 'src', 'app', 'command_table.cpp');

const TABLE_START = 'constexpr CommandEntry kCommands[] = {';
const ROW = /^command<handlers::\w+>\("([a-z_]+)", (Sync|Async|Waiting), \{(.*)\}(?:, handlers::\w+)?\),$/;
const ARGUMENT = /\{"(\w+)", (\w+)(?:, \w+)?\}/g;

export function parse_native_table(source: string): Map<string, NativeCommand> {
  const lines = source.split('\n');
  const start = lines.findIndex((line) => line.trim() === TABLE_START);
  if (start < 0) throw new Error(`no line "${TABLE_START}" in the native table`);
  const table = new Map<string, NativeCommand>();
  for (const raw of lines.slice(start + 1)) {
    const line = raw.trim();
    if (line === '};') return table;
    if (line === '' || line.startsWith('//')) continue;
    const row = ROW.exec(line);
    if (!row) throw new Error(`not a command row: ${line}`);
    const [, name, mode, list] = row as unknown as [string, string, string, string];
    const args = [...list.matchAll(ARGUMENT)].map(([, key, kind]) => ({
      key: key!,
      kind: kind!,
      optional: kind!.startsWith('Optional'),
    }));
    // The arguments must be the whole list, not some of it.
    if ([...list.matchAll(ARGUMENT)].map(([text]) => text).join(', ') !== list) {
      throw new Error(`not an argument list: ${list}`);
    }
    if (table.has(name)) throw new Error(`two rows for ${name}`);
    table.set(name, { mode, args });
  }
  throw new Error('the native table has no end');
}

export function native_command_table(): Map<string, NativeCommand> {
  return parse_native_table(readFileSync(NATIVE_TABLE_SOURCE, 'utf8'));
}
