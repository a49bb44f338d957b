// Renders the product mark (brand/*.svg) into the image files the chrome ships:
//   generated/public/favicon-32.png, icon-180.png, favicon.ico  -> copied to the root of dist/
//   generated/brand/icon-64.png, icon-64-dark.png              -> imported by the script, hashed by the build
// Runs before every build and test run; the output folder is not kept in the repository.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Resvg } from '@resvg/resvg-js';
import { build_ico } from './ico.mjs';

const chrome_dir = join(dirname(fileURLToPath(import.meta.url)), '..');
const brand_dir = join(chrome_dir, 'brand');
const public_dir = join(chrome_dir, 'generated', 'public');
const marks_dir = join(chrome_dir, 'generated', 'brand');

function render_png(svg_text, size) {
  const resvg = new Resvg(svg_text, {
    fitTo: { mode: 'width', value: size },
    font: { loadSystemFonts: false },
  });
  const rendered = resvg.render();
  if (rendered.width !== size || rendered.height !== size) {
    throw new Error(`rendered ${rendered.width}x${rendered.height} instead of ${size}x${size}`);
  }
  return rendered.asPng();
}

const light = readFileSync(join(brand_dir, 'mark-light.svg'), 'utf8');
const dark = readFileSync(join(brand_dir, 'mark-dark.svg'), 'utf8');

mkdirSync(public_dir, { recursive: true });
mkdirSync(marks_dir, { recursive: true });

const favicon_32 = render_png(light, 32);
writeFileSync(join(public_dir, 'favicon-32.png'), favicon_32);
writeFileSync(join(public_dir, 'icon-180.png'), render_png(light, 180));
writeFileSync(
  join(public_dir, 'favicon.ico'),
  build_ico([
    { size: 16, png: render_png(light, 16) },
    { size: 32, png: favicon_32 },
  ]),
);
writeFileSync(join(marks_dir, 'icon-64.png'), render_png(light, 64));
writeFileSync(join(marks_dir, 'icon-64-dark.png'), render_png(dark, 64));
