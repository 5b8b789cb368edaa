#!/usr/bin/env python3
"""Writes the minigame's block skins: tileable 512 x 512 RGB pictures.

    scripts/minigame/skins.py OUTDIR [NAME ...]

Each skin is a function of the pixel position built from periodic value
noise, so the right edge runs on into the left and the bottom into the top:
a block's texture coordinates repeat the picture every three units, and a
seam would show on every long block. The random lattices are seeded per
skin, so a run writes the same pictures every time. Plain Python (zlib for
the PNG), no imaging library.
"""

import math
import os
import random
import struct
import sys
import zlib

SIZE = 512


def write_png(path, width, height, rows, channels=3):
    """rows: one bytes-like of width * channels values per row, top first."""
    kind = {3: 2, 4: 6}[channels]
    raw = b"".join(b"\x00" + bytes(row) for row in rows)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, kind, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, path)


class Noise:
    """Value noise on a lattice of cells_x by cells_y that wraps round the
    picture, smoothly interpolated, in 0..1."""

    def __init__(self, rng, cells_x, cells_y=None):
        self.cx = cells_x
        self.cy = cells_y or cells_x
        self.lattice = [[rng.random() for _ in range(self.cx)] for _ in range(self.cy)]
        # Per column and per row: the two lattice indices and the eased weight.
        self.cols = [self._axis(x, self.cx) for x in range(SIZE)]
        self.rows = [self._axis(y, self.cy) for y in range(SIZE)]

    @staticmethod
    def _axis(pixel, cells):
        f = pixel * cells / SIZE
        i = int(f)
        t = f - i
        return i % cells, (i + 1) % cells, t * t * (3 - 2 * t)

    def row(self, y):
        """The noise values of one picture row."""
        i0, i1, ty = self.rows[y]
        a, b = self.lattice[i0], self.lattice[i1]
        line = [a[k] + (b[k] - a[k]) * ty for k in range(self.cx)]
        return [line[j0] + (line[j1] - line[j0]) * tx for j0, j1, tx in self.cols]


def fbm(rng, octaves, cells_x, cells_y=None, gain=0.5):
    """Octaves of noise, each twice as fine, as one list of rows in 0..1."""
    cells_y = cells_y or cells_x
    layers = [Noise(rng, cells_x << o, cells_y << o) for o in range(octaves)]
    weights = [gain ** o for o in range(octaves)]
    total = sum(weights)
    out = []
    for y in range(SIZE):
        acc = [0.0] * SIZE
        for layer, w in zip(layers, weights):
            for x, value in enumerate(layer.row(y)):
                acc[x] += value * w
        out.append([v / total for v in acc])
    return out


def lerp(a, b, t):
    return a + (b - a) * t


def ramp(stops, t):
    """A colour from a list of (position, (r, g, b)) stops."""
    t = min(max(t, 0.0), 1.0)
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            f = (t - p0) / (p1 - p0) if p1 > p0 else 0.0
            return tuple(lerp(a, b, f) for a, b in zip(c0, c1))
    return stops[-1][1]


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def to_bytes(pixels):
    row = bytearray()
    for r, g, b in pixels:
        row += bytes((min(255, max(0, int(r + 0.5))), min(255, max(0, int(g + 0.5))),
                      min(255, max(0, int(b + 0.5)))))
    return row


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


# Skins ---------------------------------------------------------------------------


def wood(rng):
    """Oak: growth rings across the picture, bent by a slow warp, over a fine
    grain that runs along x."""
    warp = fbm(rng, 3, 2, 2)
    grain = fbm(rng, 2, 4, 64)
    knots = fbm(rng, 2, 3, 3)
    stops = [(0.0, hex_colour("#6b4122")), (0.45, hex_colour("#a8733f")),
             (0.8, hex_colour("#cf9a5f")), (1.0, hex_colour("#e2b57c"))]
    rows = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            ring = 6 * y / SIZE + 1.4 * warp[y][x] + 0.6 * knots[y][x]
            r = ring - math.floor(ring)
            # Early wood pale and wide, late wood a thin dark band.
            band = 1 - 0.55 * smoothstep(0.72, 0.95, r) * (1 - smoothstep(0.95, 1.0, r))
            tone = 0.25 + 0.55 * band + 0.35 * (grain[y][x] - 0.5)
            line.append(ramp(stops, tone))
        rows.append(to_bytes(line))
    return rows


def marble(rng):
    """White marble with grey-blue veins along a diagonal, turbulent."""
    turb = fbm(rng, 5, 2)
    fine = fbm(rng, 4, 4)
    cloud = fbm(rng, 3, 3)
    base = hex_colour("#f3f1ec")
    shade = hex_colour("#d9dbe0")
    vein = hex_colour("#5d6472")
    rows = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            phase = 2 * math.pi * (2 * (x + y) / SIZE + 2.2 * turb[y][x])
            v = abs(math.sin(phase))
            thin = 1 - smoothstep(0.0, 0.16, v)  # the dark vein
            soft = 1 - smoothstep(0.0, 0.55, v)  # its grey halo
            # Fainter hair veins across the main ones.
            w = abs(math.sin(2 * math.pi * (3 * (x - y) / SIZE + 1.6 * fine[y][x])))
            soft = max(soft, 0.6 * (1 - smoothstep(0.0, 0.08, w)))
            colour = tuple(lerp(b, s, 0.5 * cloud[y][x]) for b, s in zip(base, shade))
            colour = tuple(lerp(c, s, 0.45 * soft) for c, s in zip(colour, shade))
            colour = tuple(lerp(c, d, 0.8 * thin) for c, d in zip(colour, vein))
            line.append(colour)
        rows.append(to_bytes(line))
    return rows


def candy(rng):
    """Candy stripes: red and white diagonal bands with a thin pink line
    between, a soft gloss across each band."""
    red = hex_colour("#e8345a")
    white = hex_colour("#fff6f4")
    pink = hex_colour("#ff9fb6")
    period = SIZE / 4  # four stripe pairs: the diagonal wraps on the tile
    rows = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            p = ((x + y) % period) / period
            # Red over the first half, white over the second, with 1.5-pixel
            # soft edges so the bands do not step.
            edge = 1.5 / period
            in_red = smoothstep(-edge, edge, p) * (1 - smoothstep(0.5 - edge, 0.5 + edge, p))
            in_red += smoothstep(1 - edge, 1 + edge, p)
            colour = tuple(lerp(w, r, in_red) for w, r in zip(white, red))
            line_pos = abs(p - 0.75)
            colour = tuple(lerp(c, k, 1 - smoothstep(0.025, 0.04, line_pos)) for c, k in zip(colour, pink))
            # Each band rounds like a ribbon: lighter in its middle.
            gloss = 0.9 + 0.1 * math.sin(math.pi * ((p * 2) % 1))
            line.append(tuple(c * gloss for c in colour))
        rows.append(to_bytes(line))
    return rows


def brick(rng):
    """Running-bond brick: 8 courses of 4 bricks, each its own tone, with
    light mortar and rounded brick edges."""
    grit = fbm(rng, 3, 16)
    stain = fbm(rng, 2, 4)
    courses, per_course, mortar = 8, 4, 7
    h = SIZE // courses
    w = SIZE // per_course
    tones = [[rng.uniform(-0.12, 0.12) for _ in range(per_course)] for _ in range(courses)]
    hues = [[rng.uniform(-0.05, 0.05) for _ in range(per_course)] for _ in range(courses)]
    clay = hex_colour("#b0523a")
    dark = hex_colour("#7a3324")
    mortar_c = hex_colour("#d8d0c4")
    rows = []
    for y in range(SIZE):
        course = y // h
        line = []
        for x in range(SIZE):
            shift = (w // 2) * (course % 2)
            xs = (x + shift) % SIZE
            index = xs // w
            bx, by = xs % w, y % h
            # Distance to the nearest mortar joint, in pixels.
            d = min(bx, w - 1 - bx, by, h - 1 - by) - mortar / 2
            inside = smoothstep(-0.75, 0.75, d)
            bevel = smoothstep(0, 6, d)
            g = grit[y][x]
            t = tones[course][index]
            brick_c = tuple(lerp(c, k, 0.35 + t + 0.5 * (stain[y][x] - 0.5)) for c, k in zip(clay, dark))
            brick_c = (brick_c[0] * (1 + hues[course][index]), brick_c[1], brick_c[2])
            brick_c = tuple(c * (0.82 + 0.18 * bevel) * (0.9 + 0.2 * g) for c in brick_c)
            mortar_px = tuple(c * (0.88 + 0.16 * g) for c in mortar_c)
            line.append(tuple(lerp(m, b, inside) for m, b in zip(mortar_px, brick_c)))
        rows.append(to_bytes(line))
    return rows


def neon(rng):
    """A synthwave grid: glowing cyan lines every 128 pixels, fainter magenta
    lines half-way, on a deep violet ground."""
    haze = fbm(rng, 2, 2)
    ground = hex_colour("#160c33")
    ground2 = hex_colour("#2a0f4d")
    cyan = hex_colour("#3ef2ff")
    magenta = hex_colour("#ff3fd0")
    cell = SIZE // 4

    def glow(d, core, spread):
        return math.exp(-(d / core) ** 2) + 0.55 * math.exp(-d / spread)

    rows = []
    for y in range(SIZE):
        dy_main = min(y % cell, cell - y % cell)
        dy_half = min((y + cell // 2) % cell, cell - (y + cell // 2) % cell)
        line = []
        for x in range(SIZE):
            dx_main = min(x % cell, cell - x % cell)
            dx_half = min((x + cell // 2) % cell, cell - (x + cell // 2) % cell)
            main = min(1.6, glow(dx_main, 1.6, 9) + glow(dy_main, 1.6, 9))
            half = min(1.2, glow(dx_half, 1.0, 5) + glow(dy_half, 1.0, 5)) * 0.45
            base = tuple(lerp(a, b, haze[y][x]) for a, b in zip(ground, ground2))
            colour = tuple(b + c * main + m * half for b, c, m in zip(base, cyan, magenta))
            # Where the glow saturates the core turns white.
            white = smoothstep(1.0, 1.6, main)
            line.append(tuple(lerp(c, 255, 0.7 * white) for c in colour))
        rows.append(to_bytes(line))
    return rows


def gold(rng):
    """Brushed gold: fine streaks along x over broad soft highlights."""
    brush = fbm(rng, 3, 2, 96)
    sheen = fbm(rng, 3, 2)
    stops = [(0.0, hex_colour("#7a5209")), (0.35, hex_colour("#b8860b")),
             (0.65, hex_colour("#e9b93a")), (0.88, hex_colour("#ffdf73")),
             (1.0, hex_colour("#fff4c2"))]
    rows = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            # Two broad diagonal highlight bands that wrap on the tile.
            band = 0.5 + 0.5 * math.cos(2 * math.pi * ((x - y) / SIZE * 2 + 0.8 * sheen[y][x]))
            t = 0.3 + 0.45 * band + 0.5 * (brush[y][x] - 0.5)
            line.append(ramp(stops, t))
        rows.append(to_bytes(line))
    return rows


SKINS = {
    "wood": (wood, 101),
    "marble": (marble, 202),
    "candy": (candy, 303),
    "brick": (brick, 404),
    "neon": (neon, 505),
    "gold": (gold, 606),
}


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    out = argv[1]
    names = argv[2:] or list(SKINS)
    unknown = [n for n in names if n not in SKINS]
    if unknown:
        print(f"skins.py: no skin named {', '.join(unknown)}; known: {', '.join(SKINS)}", file=sys.stderr)
        return 2
    os.makedirs(out, exist_ok=True)
    for name in names:
        make, seed = SKINS[name]
        write_png(os.path.join(out, f"{name}.png"), SIZE, SIZE, make(random.Random(seed)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
