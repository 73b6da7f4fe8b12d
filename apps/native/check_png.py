#!/usr/bin/env python3
"""Checks that a PNG screenshot shows a scene and not a blank or single-colour frame.

usage: check_png.py FILE WIDTH HEIGHT
Reads the PNG with the standard library only (8-bit RGB or RGBA, any filter).
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError("only 8-bit RGB/RGBA, non-interlaced PNGs are read")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main():
    path, want_w, want_h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    width, height, bpp, rows = read_png(path)
    problems = []
    if width < want_w or height < want_h:
        problems.append(f"size {width}x{height}, expected at least {want_w}x{want_h}")
    counts = {}
    lumas = []
    step = max(1, min(width, height) // 64)
    for y in range(0, height, step):
        row = rows[y]
        for x in range(0, width, step):
            r, g, b = row[x * bpp], row[x * bpp + 1], row[x * bpp + 2]
            counts[(r, g, b)] = counts.get((r, g, b), 0) + 1
            lumas.append((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255)
    total = sum(counts.values())
    top = max(counts.values()) / total
    lumas.sort()
    lo, hi = lumas[len(lumas) // 100], lumas[-len(lumas) // 100 - 1]
    if len(counts) < 64:
        problems.append(f"only {len(counts)} distinct colours in the sample")
    if top > 0.5:
        problems.append(f"one colour covers {top:.0%} of the picture")
    if hi - lo < 0.35:
        problems.append(f"luma range {lo:.2f}..{hi:.2f} is too flat")
    print(f"{path}: {width}x{height}, {len(counts)} colours sampled, top colour {top:.0%}, "
          f"luma {lo:.2f}..{hi:.2f}")
    if problems:
        print("blank or broken screenshot: " + "; ".join(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
