#!/usr/bin/env python3
"""Draws the home-screen icon of the web app: a yellow gear on a dark rounded tile.

Writes icon.svg and square PNGs (one per size given) into OUT_DIR from the same outline, so
the vector and the bitmaps match. Standard library only.

    make_icons.py OUT_DIR 180 192 512
"""

import math
import os
import struct
import sys
import zlib

BACKGROUND_TOP = (0x2a, 0x3a, 0x55)
BACKGROUND_BOTTOM = (0x14, 0x1b, 0x28)
GEAR = (0xf5, 0xb8, 0x2e)
GEAR_SHADE = (0xd9, 0x8e, 0x12)

TEETH = 10
OUTER = 0.40  # tooth tip radius, fraction of the icon size
ROOT = 0.31  # radius between the teeth
HOLE = 0.13  # radius of the axle hole
RIM = 0.235  # radius of the shaded inner ring
TILE_CORNER = 0.2  # corner radius of the tile (maskable icons ignore it)


def gear_radius(angle):
    """Radius of the gear outline at an angle: trapezoid teeth."""
    period = 2 * math.pi / TEETH
    t = (angle % period) / period  # 0..1 across one tooth and its gap
    tip, flank = 0.30, 0.14
    if t < tip:
        return OUTER
    if t < tip + flank:
        return OUTER + (ROOT - OUTER) * (t - tip) / flank
    if t < 1 - flank:
        return ROOT
    return ROOT + (OUTER - ROOT) * (t - (1 - flank)) / flank


def svg_path(cx, cy, size):
    steps = TEETH * 24
    pts = []
    for i in range(steps):
        a = 2 * math.pi * i / steps
        r = gear_radius(a) * size
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def write_svg(path):
    s = 512
    c = s / 2
    hole = HOLE * s
    body = (
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {s} {s}">\n'
        '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="#{bytes(BACKGROUND_TOP).hex()}"/>'
        f'<stop offset="1" stop-color="#{bytes(BACKGROUND_BOTTOM).hex()}"/>'
        "</linearGradient></defs>\n"
        f'<rect width="{s}" height="{s}" rx="{TILE_CORNER * s:.0f}" fill="url(#bg)"/>\n'
        f'<path fill-rule="evenodd" fill="#{bytes(GEAR).hex()}" d="{svg_path(c, c, s)} '
        f'M{c + hole:.2f},{c} A{hole:.2f},{hole:.2f} 0 1 0 {c - hole:.2f},{c} '
        f'A{hole:.2f},{hole:.2f} 0 1 0 {c + hole:.2f},{c} Z"/>\n'
        f'<circle cx="{c}" cy="{c}" r="{(RIM + HOLE) / 2 * s:.2f}" fill="none" '
        f'stroke="#{bytes(GEAR_SHADE).hex()}" stroke-width="{(RIM - HOLE) * s:.2f}"/>\n'
        "</svg>\n"
    )
    with open(path, "w", encoding="utf-8") as f:
        f.write(body)


def coverage(distance_px):
    """Anti-aliasing: fraction of a pixel inside, from a signed distance (positive inside)."""
    return min(1.0, max(0.0, distance_px + 0.5))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def render(size):
    rows = []
    half = size / 2
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        v = (py + 0.5) / size
        back = mix(BACKGROUND_TOP, BACKGROUND_BOTTOM, v)
        for px in range(size):
            x = px + 0.5 - half
            y = py + 0.5 - half
            r = math.hypot(x, y) / size
            a = math.atan2(y, x)
            colour = back
            inside = min(gear_radius(a) - r, r - HOLE) * size
            k = coverage(inside)
            if k > 0:
                ring = min(RIM - r, r - HOLE) * size
                gear = mix(GEAR, GEAR_SHADE, coverage(ring))
                colour = mix(colour, gear, k)
            row += bytes(int(round(c)) for c in colour) + b"\xff"
        rows.append(bytes(row))
    return b"".join(rows)


def write_png(path, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = zlib.compress(render(size), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) +
                chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 2:
        sys.exit("usage: make_icons.py OUT_DIR SIZE...")
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    write_svg(os.path.join(out, "icon.svg"))
    for size in argv[2:]:
        write_png(os.path.join(out, f"icon-{int(size)}.png"), int(size))


if __name__ == "__main__":
    main(sys.argv)
