#!/usr/bin/env python3
"""Draws the wizard's own artwork into resources/: the application icon in four sizes and
the banner of the last page (164 x 290, 24-bit). Plain Python, no image library: each
pixel is sampled 4 x 4 times against simple shapes and written as PNG with zlib."""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, rows, alpha):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return left <= x <= right and top <= y <= bottom and (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def render(width, height, background, shapes, alpha):
    """background(x, y) -> (rgb, a); shapes: list of (test(x, y), rgb(x, y)) drawn in order.
    Coordinates are in a 0..1 square scaled by the height."""
    rows = []
    scale = float(height)
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / scale
                    y = (py + (sy + 0.5) / SAMPLES) / scale
                    colour, a = background(x, y)
                    for test, paint in shapes:
                        if test(x, y):
                            colour, a = paint(x, y), 1.0
                    for i in range(3):
                        acc[i] += colour[i] * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if alpha:
                rgb = [int(round(acc[i] / acc[3])) if acc[3] else 0 for i in range(3)]
                row += rgb + [int(round(a * 255))]
            else:
                row += [int(round(acc[i] / n)) for i in range(3)]
        rows.append(row)
    return rows


NAVY = (14, 42, 74)
TEAL = (22, 138, 138)
IRON = (236, 242, 246)
COPPER = (226, 148, 72)


def vane(ox, oy, size):
    """The weather vane (the program's mark): an arrow on a pole, centred at (ox, oy)."""
    s = size
    arrow = [(ox - 0.42 * s, oy - 0.05 * s), (ox + 0.22 * s, oy - 0.05 * s), (ox + 0.22 * s, oy - 0.16 * s),
             (ox + 0.46 * s, oy), (ox + 0.22 * s, oy + 0.16 * s), (ox + 0.22 * s, oy + 0.05 * s),
             (ox - 0.42 * s, oy + 0.05 * s)]
    tail = [(ox - 0.46 * s, oy - 0.22 * s), (ox - 0.26 * s, oy - 0.05 * s), (ox - 0.26 * s, oy + 0.05 * s),
            (ox - 0.46 * s, oy + 0.22 * s), (ox - 0.36 * s, oy)]
    pole = (ox - 0.03 * s, oy - 0.05 * s, ox + 0.03 * s, oy + 0.46 * s)
    return [
        (lambda x, y: pole[0] <= x <= pole[2] and pole[1] <= y <= pole[3], lambda x, y: IRON),
        (lambda x, y: inside_polygon(x, y, arrow), lambda x, y: IRON),
        (lambda x, y: inside_polygon(x, y, tail), lambda x, y: COPPER),
        (lambda x, y: ellipse(x, y, ox, oy, 0.06 * s, 0.06 * s), lambda x, y: COPPER),
    ]


def icon(size):
    def background(x, y):
        if rounded_rect(x, y, 0.03, 0.03, 0.97, 0.97, 0.2):
            return mix(NAVY, TEAL, y), 1.0
        return (0, 0, 0), 0.0

    return render(size, size, background, vane(0.5, 0.42, 0.9), True)


def banner():
    width, height = 164, 290
    aspect = width / height

    def background(x, y):
        colour = mix(NAVY, TEAL, y)
        # faint diagonal bands of light
        band = math.sin((x * 2.0 + y) * 18.0)
        if band > 0.92:
            colour = mix(colour, (255, 255, 255), 0.08)
        return colour, 1.0

    def cylinder(cx, top, w, h):
        def test(x, y):
            return (cx - w / 2 <= x <= cx + w / 2 and top <= y <= top + h) or ellipse(x, y, cx, top + h, w / 2, w / 6) \
                or ellipse(x, y, cx, top, w / 2, w / 6)
        return test

    old_db = cylinder(aspect * 0.27, 0.70, 0.13, 0.09)
    new_db = cylinder(aspect * 0.73, 0.70, 0.13, 0.09)
    lids = [
        (lambda x, y: ellipse(x, y, aspect * 0.27, 0.70, 0.065, 0.0217), lambda x, y: (150, 170, 188)),
        (lambda x, y: ellipse(x, y, aspect * 0.73, 0.70, 0.065, 0.0217), lambda x, y: (255, 214, 170)),
    ]
    arrow = [(aspect * 0.42, 0.74), (aspect * 0.52, 0.74), (aspect * 0.52, 0.725), (aspect * 0.60, 0.75),
             (aspect * 0.52, 0.775), (aspect * 0.52, 0.76), (aspect * 0.42, 0.76)]
    shapes = vane(aspect * 0.5, 0.30, 0.42) + [
        (old_db, lambda x, y: (110, 132, 152)),
        (new_db, lambda x, y: COPPER),
    ] + lids + [(lambda x, y: inside_polygon(x, y, arrow), lambda x, y: IRON)]
    return width, height, render(width, height, background, shapes, False)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(os.path.join(out, "icons"), exist_ok=True)
    os.makedirs(os.path.join(out, "images"), exist_ok=True)
    for size in (16, 32, 48, 256):
        write_png(os.path.join(out, "icons", "app-%d.png" % size), size, size, icon(size), True)
    width, height, rows = banner()
    write_png(os.path.join(out, "images", "banner.png"), width, height, rows, False)


if __name__ == "__main__":
    main()
