#!/usr/bin/env python3
"""Draws the product's icons and writes them as PNG files (python3 standard library only).

  icongen.py OUTPUT_DIR

Writes tray-gray.png, tray-red.png, tray-yellow.png, tray-green.png (32 x 32) and the application
icon at 32, 128, 256 and 512 pixels (32x32.png, 128x128.png, 128x128@2x.png, icon.png).

Every picture is a stack of layers, each a shape given as a signed distance function in unit
coordinates (0..1, y down) with a colour. A pixel far from every edge is sampled once; a pixel near
an edge is supersampled on a regular grid, each sample takes the colour of the topmost layer that
covers it, and the samples are averaged with premultiplied alpha: true coverage anti-aliasing.
Output is 8-bit RGBA (colour type 6), not interlaced, with no ancillary chunks, so the files are
reproducible byte for byte.
"""

import math
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------------------------------------
# Shapes: functions (x, y) -> signed distance, negative inside. Unions of exact distances are lower
# bounds of the true distance, which is all the edge test below needs.


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rounded_box(cx, cy, hw, hh, r):
    def sdf(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return sdf


def polygon(points):
    """Exact distance to a simple polygon; the sign comes from the even-odd crossing rule."""
    edges = list(zip(points, points[1:] + points[:1]))

    def sdf(x, y):
        best = float("inf")
        inside = False
        for (ax, ay), (bx, by) in edges:
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best
    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def grow(shape, amount):
    return lambda x, y: shape(x, y) - amount


def placed(shape, origin, angle):
    """`shape`, drawn in its own frame, moved to `origin` with its +y axis turned to `angle`."""
    ox, oy = origin
    c, s = math.cos(angle), math.sin(angle)

    def sdf(x, y):
        dx, dy = x - ox, y - oy
        return shape(-dx * s + dy * c, dx * c + dy * s)
    return sdf


# ---------------------------------------------------------------------------------------------
# The sword, in its own frame: pommel at the origin, blade along +y, `length` long.

def sword_parts(length, scale):
    """The blade, and the hilt (cross-guard, grip and pommel), of one sword."""
    guard_at = 0.25 * length
    blade_half = 0.05 * scale
    tip_len = 0.11 * scale
    blade = polygon([(-blade_half, guard_at), (blade_half, guard_at),
                     (blade_half, length - tip_len), (0.0, length), (-blade_half, length - tip_len)])
    guard = rounded_box(0.0, guard_at, 0.12 * scale, 0.028 * scale, 0.025 * scale)
    grip = rounded_box(0.0, guard_at * 0.5, 0.025 * scale, guard_at * 0.5, 0.0125 * scale)
    pommel = circle(0.0, 0.0, 0.045 * scale)
    return blade, union(guard, grip, pommel)


def crossed_swords(scale=1.0):
    """Two swords, pommels in the lower corners, tips in the upper ones, crossing at the centre;
    `scale` shrinks the pair about the centre."""
    length = 0.92
    swords = []
    for start, end in (((0.18, 0.82), (0.82, 0.18)), ((0.82, 0.82), (0.18, 0.18))):
        start = tuple(0.5 + (v - 0.5) * scale for v in start)
        end = tuple(0.5 + (v - 0.5) * scale for v in end)
        angle = math.atan2(end[1] - start[1], end[0] - start[0])
        # Centre the sword's length on the diagonal.
        span = math.hypot(end[0] - start[0], end[1] - start[1])
        back = (length - span) / 2
        origin = (start[0] - back * math.cos(angle), start[1] - back * math.sin(angle))
        blade, hilt = sword_parts(length * scale, scale)
        swords.append((placed(blade, origin, angle), placed(hilt, origin, angle)))
    return swords


# ---------------------------------------------------------------------------------------------
# Pictures: lists of (shape, (r, g, b, a)), bottom layer first.

CLEAR = (0, 0, 0, 0)
OUTLINE = (0x11, 0x0C, 0x21, 255)
FIELD = (0x4B, 0xF3, 0x64, 255)
STEEL = (0xF2, 0xF5, 0xFA, 255)

TRAY_TINTS = {
    "gray": (160, 168, 180, 255),
    "red": (246, 70, 70, 255),
    "yellow": (251, 203, 25, 255),
    "green": (35, 203, 97, 255),
}


def application_icon(size):
    layers = [(rounded_box(0.5, 0.5, 0.5, 0.5, 0.22), FIELD)]
    # At least two pixels of outline, so the small sizes keep a solid dark edge.
    outline = max(0.032, 2.0 / size)
    for blade, hilt in crossed_swords():
        sword = union(blade, hilt)
        layers.append((grow(sword, outline), OUTLINE))
        layers.append((sword, STEEL))
    return layers


def tray_mark(tint):
    """A tinted disc with the crossed swords cut out of it; the upper sword keeps a tinted rim."""
    layers = [(circle(0.5, 0.5, 0.48), tint)]
    (blade_a, hilt_a), (blade_b, hilt_b) = crossed_swords(scale=0.8)
    layers.append((union(blade_a, hilt_a), CLEAR))
    sword_b = union(blade_b, hilt_b)
    layers.append((grow(sword_b, 0.04), tint))
    layers.append((sword_b, CLEAR))
    return layers


# ---------------------------------------------------------------------------------------------
# Rendering.

def render(layers, size, grid):
    pixel = 1.0 / size
    # A pixel whose centre lies farther than half its diagonal from every edge is uniform.
    margin = pixel * 0.75
    shapes = [shape for shape, _ in layers]
    colours = [colour for _, colour in layers]
    offsets = [(i + 0.5) / grid for i in range(grid)]
    out = bytearray()
    for py in range(size):
        for px in range(size):
            cx, cy = (px + 0.5) * pixel, (py + 0.5) * pixel
            distances = [shape(cx, cy) for shape in shapes]
            if all(abs(d) > margin for d in distances):
                colour = CLEAR
                for d, c in zip(distances, colours):
                    if d < 0:
                        colour = c
                out += bytes(colour)
                continue
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    x, y = (px + ox) * pixel, (py + oy) * pixel
                    colour = CLEAR
                    for index in range(len(shapes) - 1, -1, -1):
                        if shapes[index](x, y) < 0:
                            colour = colours[index]
                            break
                    a = colour[3] / 255.0
                    acc[0] += colour[0] * a
                    acc[1] += colour[1] * a
                    acc[2] += colour[2] * a
                    acc[3] += a
            count = grid * grid
            alpha = acc[3] / count
            if alpha <= 0.0:
                out += bytes(CLEAR)
                continue
            rgb = [round(acc[i] / acc[3]) for i in range(3)]
            out += bytes(rgb + [round(alpha * 255)])
    return bytes(out)


def png_bytes(rgba, size):
    """8-bit RGBA PNG; each row gets the filter with the smallest sum of absolute residuals."""
    stride = size * 4
    raw = bytearray()
    previous = bytes(stride)
    for row in range(size):
        line = rgba[row * stride:(row + 1) * stride]
        best = None
        for kind in range(5):
            filtered = filter_row(kind, line, previous)
            score = sum(b if b < 128 else 256 - b for b in filtered)
            if best is None or score < best[0]:
                best = (score, kind, filtered)
        raw.append(best[1])
        raw += best[2]
        previous = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def filter_row(kind, line, previous):
    out = bytearray(len(line))
    for i, value in enumerate(line):
        left = line[i - 4] if i >= 4 else 0
        up = previous[i]
        up_left = previous[i - 4] if i >= 4 else 0
        if kind == 0:
            predictor = 0
        elif kind == 1:
            predictor = left
        elif kind == 2:
            predictor = up
        elif kind == 3:
            predictor = (left + up) // 2
        else:
            p = left + up - up_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
            predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
        out[i] = (value - predictor) & 0xFF
    return out


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    print(f"{path}: {len(data)} bytes")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icongen.py OUTPUT_DIR")
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, tint in TRAY_TINTS.items():
        write(os.path.join(out_dir, f"tray-{name}.png"), png_bytes(render(tray_mark(tint), 32, 16), 32))
    for size, name in ((32, "32x32.png"), (128, "128x128.png"), (256, "128x128@2x.png"), (512, "icon.png")):
        grid = 16 if size <= 64 else 8
        write(os.path.join(out_dir, name), png_bytes(render(application_icon(size), size, grid), size))


if __name__ == "__main__":
    main()
