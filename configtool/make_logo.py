#!/usr/bin/python3
"""Writes the window's logo: concentric ridges on a light ground, as a small RGB PNG."""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 240, 180


def pixel(x, y):
    dx, dy = (x - WIDTH / 2) / 1.0, (y - HEIGHT / 2) * 1.25
    r = math.hypot(dx, dy)
    if r > 80:
        return (236, 240, 244)
    ridge = 0.5 + 0.5 * math.cos(r / 2.2)
    shade = int(40 + 150 * (1 - ridge))
    return (shade // 2, shade // 2 + 20, shade + 40)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main(path):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            rows.extend(pixel(x, y))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1])
