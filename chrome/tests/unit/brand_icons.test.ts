// @vitest-environment node
// The icon files the build ships, as rendered from the product mark before the test run.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

const generated = join(__dirname, '..', '..', 'generated');
const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function png_size(png: Buffer): [number, number] {
  expect(png.subarray(0, 8).equals(PNG_SIGNATURE)).toBe(true);
  expect(png.toString('latin1', 12, 16)).toBe('IHDR');
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

describe('brand icons', () => {
  it.each([
    ['public/favicon-32.png', 32],
    ['public/icon-180.png', 180],
    ['brand/icon-64.png', 64],
    ['brand/icon-64-dark.png', 64],
  ])('%s is a %d-pixel square PNG', (file, size) => {
    expect(png_size(readFileSync(join(generated, file)))).toEqual([size, size]);
  });

  it('favicon.ico holds a 16 and a 32 pixel PNG, each where its entry says', () => {
    const ico = readFileSync(join(generated, 'public', 'favicon.ico'));
    expect([ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)]).toEqual([0, 1, 2]);
    let expected_offset = 6 + 2 * 16;
    for (const [index, size] of [16, 32].entries()) {
      const entry = 6 + index * 16;
      expect([ico.readUInt8(entry), ico.readUInt8(entry + 1)]).toEqual([size, size]);
      expect([ico.readUInt16LE(entry + 4), ico.readUInt16LE(entry + 6)]).toEqual([1, 32]);
      const length = ico.readUInt32LE(entry + 8);
      const offset = ico.readUInt32LE(entry + 12);
      expect(offset).toBe(expected_offset);
      expect(png_size(ico.subarray(offset, offset + length))).toEqual([size, size]);
      expected_offset += length;
    }
    expect(expected_offset).toBe(ico.length);
  });
});
