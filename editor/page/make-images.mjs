// Our own artwork for the page: the product wordmark (628 x 55) and the maker logo (526 x 135),
// both RGBA PNG with transparency. Drawn here from stroke glyphs so that the images come from the
// tree itself and are byte-for-byte reproducible.

import { deflateSync } from 'node:zlib';

// Glyphs on a unit box (x to the right, y downwards), as polylines drawn with round ends.
const GLYPHS = {
  V: [[[0, 0], [0.5, 1], [1, 0]]],
  O: [[[0.22, 0], [0.78, 0], [1, 0.22], [1, 0.78], [0.78, 1], [0.22, 1], [0, 0.78], [0, 0.22], [0.22, 0]]],
  R: [[[0, 1], [0, 0], [0.8, 0], [1, 0.18], [1, 0.38], [0.8, 0.55], [0, 0.55]], [[0.55, 0.55], [1, 1]]],
  L: [[[0, 0], [0, 1], [1, 1]]],
  A: [[[0, 1], [0, 0.3], [0.3, 0], [0.7, 0], [1, 0.3], [1, 1]], [[0, 0.6], [1, 0.6]]],
  K: [[[0, 0], [0, 1]], [[1, 0], [0.12, 0.58]], [[0.38, 0.41], [1, 1]]],
  5: [[[1, 0], [0, 0], [0, 0.46], [0.8, 0.46], [1, 0.62], [1, 0.84], [0.82, 1], [0, 1]]],
  2: [[[0, 0], [0.82, 0], [1, 0.16], [1, 0.38], [0.82, 0.52], [0.18, 0.52], [0, 0.66], [0, 1], [1, 1]]],
};

function layoutText(text, { left, top, height, width, gap, space }) {
  const segments = [];
  let x = left;
  for (const ch of text) {
    if (ch === ' ') { x += space; continue; }
    for (const line of GLYPHS[ch]) {
      for (let i = 1; i < line.length; i++) {
        segments.push([x + line[i - 1][0] * width, top + line[i - 1][1] * height,
                       x + line[i][0] * width, top + line[i][1] * height]);
      }
    }
    x += width + gap;
  }
  return { segments, right: x - gap };
}

function textWidth(text, width, gap, space) {
  let w = 0, glyphs = 0;
  for (const ch of text) { if (ch === ' ') w += space; else { w += width; glyphs++; } }
  return w + gap * Math.max(0, glyphs - 1);
}

function distanceToSegment(px, py, [x1, y1, x2, y2]) {
  const dx = x2 - x1, dy = y2 - y1;
  const len2 = dx * dx + dy * dy;
  let t = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
  t = Math.max(0, Math.min(1, t));
  const ex = px - (x1 + t * dx), ey = py - (y1 + t * dy);
  return Math.sqrt(ex * ex + ey * ey);
}

// Paints layers (each: segments, half stroke width, colour [r, g, b, a]) in order, source-over,
// with 4 x 4 supersampling per pixel for smooth edges.
function paint(width, height, layers) {
  const rgba = new Uint8Array(width * height * 4);
  const n = 4;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const px = x + (sx + 0.5) / n, py = y + (sy + 0.5) / n;
          let cr = 0, cg = 0, cb = 0, ca = 0;  // premultiplied sample colour
          for (const layer of layers) {
            const hit = layer.segments.some((s) => {
              if (px < Math.min(s[0], s[2]) - layer.half || px > Math.max(s[0], s[2]) + layer.half) return false;
              if (py < Math.min(s[1], s[3]) - layer.half || py > Math.max(s[1], s[3]) + layer.half) return false;
              return distanceToSegment(px, py, s) <= layer.half;
            });
            if (!hit) continue;
            const la = layer.colour[3] / 255;
            cr = layer.colour[0] * la + cr * (1 - la);
            cg = layer.colour[1] * la + cg * (1 - la);
            cb = layer.colour[2] * la + cb * (1 - la);
            ca = la + ca * (1 - la);
          }
          r += cr; g += cg; b += cb; a += ca;
        }
      }
      const count = n * n, o = (y * width + x) * 4;
      const alpha = a / count;
      rgba[o + 3] = Math.round(alpha * 255);
      if (alpha > 0) {
        rgba[o] = Math.round(r / count / alpha);
        rgba[o + 1] = Math.round(g / count / alpha);
        rgba[o + 2] = Math.round(b / count / alpha);
      }
    }
  }
  return rgba;
}

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

export function encodePng(width, height, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;   // bits per channel
  header[9] = 6;   // colour type: RGBA
  const raw = Buffer.alloc(height * (1 + width * 4));
  for (let y = 0; y < height; y++) {
    raw[y * (1 + width * 4)] = 0;  // filter: none
    Buffer.from(rgba.buffer, y * width * 4, width * 4).copy(raw, y * (1 + width * 4) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const YELLOW = [255, 205, 67, 255];
const INK = [24, 24, 24, 255];

// "VORLAK K52" in the page's yellow with a dark outline, so that it reads on light and dark
// backgrounds alike (the dark theme shows it unchanged).
export function makeWordmark() {
  const width = 628, height = 55;
  const glyphH = 39, glyphW = 44, gap = 17, space = 34;
  const total = textWidth('VORLAK K52', glyphW, gap, space);
  const { segments } = layoutText('VORLAK K52', {
    left: (width - total) / 2, top: (height - glyphH) / 2, height: glyphH, width: glyphW, gap, space,
  });
  return encodePng(width, height, paint(width, height, [
    { segments, half: 6.5, colour: INK },
    { segments, half: 3.5, colour: YELLOW },
  ]));
}

// The maker's mark: a ring around a compressor's transfer curve, then "VORLAK", all in black (the
// dark theme inverts it).
export function makeMakerLogo() {
  const width = 526, height = 135;
  const cx = 67, cy = 67.5, radius = 55;
  const ring = [];
  const steps = 96;
  for (let i = 0; i < steps; i++) {
    const a0 = (2 * Math.PI * i) / steps, a1 = (2 * Math.PI * (i + 1)) / steps;
    ring.push([cx + radius * Math.cos(a0), cy + radius * Math.sin(a0), cx + radius * Math.cos(a1), cy + radius * Math.sin(a1)]);
  }
  const curve = [[cx - 36, cy + 30], [cx - 2, cy - 4], [cx + 12, cy - 14], [cx + 36, cy - 22]];
  const curveSegments = [];
  for (let i = 1; i < curve.length; i++) curveSegments.push([...curve[i - 1], ...curve[i]]);
  const { segments: letters } = layoutText('VORLAK', { left: 158, top: 37, height: 61, width: 46, gap: 17, space: 0 });
  return encodePng(width, height, paint(width, height, [
    { segments: ring, half: 5.5, colour: INK },
    { segments: curveSegments, half: 5, colour: INK },
    { segments: letters, half: 6, colour: INK },
  ]));
}
