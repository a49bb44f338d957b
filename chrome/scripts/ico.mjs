// Packs PNG images into a Windows icon container (ICONDIR + one ICONDIRENTRY per image, then the
// PNG streams one after another). All numbers are little-endian.
const HEADER_BYTES = 6;
const ENTRY_BYTES = 16;

/** @param {{size: number, png: Uint8Array}[]} images square PNG images, 1 to 256 pixels wide */
export function build_ico(images) {
  const directory = Buffer.alloc(HEADER_BYTES + ENTRY_BYTES * images.length);
  directory.writeUInt16LE(0, 0); // reserved
  directory.writeUInt16LE(1, 2); // type: icon
  directory.writeUInt16LE(images.length, 4);
  let offset = directory.length;
  images.forEach(({ size, png }, index) => {
    if (!Number.isInteger(size) || size < 1 || size > 256) {
      throw new Error(`icon size out of range: ${size}`);
    }
    const entry = HEADER_BYTES + ENTRY_BYTES * index;
    directory.writeUInt8(size === 256 ? 0 : size, entry); // width (0 means 256)
    directory.writeUInt8(size === 256 ? 0 : size, entry + 1); // height
    directory.writeUInt8(0, entry + 2); // palette colours: none
    directory.writeUInt8(0, entry + 3); // reserved
    directory.writeUInt16LE(1, entry + 4); // colour planes
    directory.writeUInt16LE(32, entry + 6); // bits per pixel
    directory.writeUInt32LE(png.length, entry + 8);
    directory.writeUInt32LE(offset, entry + 12);
    offset += png.length;
  });
  return Buffer.concat([directory, ...images.map(({ png }) => Buffer.from(png))]);
}
