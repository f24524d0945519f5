// Reads the 8-bit RGB/RGBA PNGs that the browser's screenshots are, into RGBA.
import fs from 'node:fs';
import zlib from 'node:zlib';

export const PNG = {
  read(file) {
    const buf = fs.readFileSync(file);
    let pos = 8, width = 0, height = 0, type = 0;
    const idat = [];
    while (pos < buf.length) {
      const len = buf.readUInt32BE(pos), kind = buf.toString('ascii', pos + 4, pos + 8);
      const body = buf.subarray(pos + 8, pos + 8 + len);
      if (kind === 'IHDR') {
        width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9];
        if (body[8] !== 8 || (type !== 2 && type !== 6) || body[12] !== 0) throw new Error(file + ': unsupported PNG');
      } else if (kind === 'IDAT') idat.push(body);
      pos += 12 + len;
    }
    const bpp = type === 6 ? 4 : 3, stride = width * bpp;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const out = Buffer.alloc(width * height * 4);
    let prev = Buffer.alloc(stride);
    for (let y = 0; y < height; y++) {
      const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
      for (let i = 0; i < stride; i++) {
        const a = i >= bpp ? line[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
        let p = 0;
        if (f === 1) p = a; else if (f === 2) p = b; else if (f === 3) p = (a + b) >> 1;
        else if (f === 4) { const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
          p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
        line[i] = (line[i] + p) & 255;
      }
      for (let x = 0; x < width; x++) {
        out[(y * width + x) * 4] = line[x * bpp]; out[(y * width + x) * 4 + 1] = line[x * bpp + 1];
        out[(y * width + x) * 4 + 2] = line[x * bpp + 2]; out[(y * width + x) * 4 + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
      }
      prev = line;
    }
    return { width, height, data: out };
  },
};
