// The table of typed texts that the native parser's test reads too, and each case as the chrome's
// reading of the text describes it, in the table's one-line form.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { AddressInput } from '../../src/address/address_input';

export const TYPED_ADDRESSES_FILE = join(__dirname, '..', '..', '..', 'tests', 'unit', 'browser', 'data', 'typed_addresses.json');

export interface TypedAddressCase {
  text: string;
  /** What the chrome should make of the text. */
  expect: string;
}

export function typed_address_cases(): TypedAddressCase[] {
  const table = JSON.parse(readFileSync(TYPED_ADDRESSES_FILE, 'utf8')) as {
    cases: { text?: string; expect?: string; chrome?: string }[];
  };
  return table.cases
    .filter((entry) => entry.text !== undefined && entry.expect !== undefined)
    .map((entry) => ({ text: entry.text as string, expect: entry.chrome ?? (entry.expect as string) }));
}

export function describe_input(input: AddressInput): string {
  switch (input.kind) {
    case 'empty':
      return 'empty';
    case 'internal':
      return `internal ${input.route}`;
    case 'notfound':
      return `notfound ${input.route}`;
    case 'search':
      return `search ${input.query}`;
    case 'external':
      return `url ${input.url}${input.open === input.url ? '' : ' (guessed)'}`;
  }
}
