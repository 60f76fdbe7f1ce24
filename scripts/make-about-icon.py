#!/usr/bin/env python3
"""Draws the About page's icon (a blue disc with a white V) and writes it as a Windows
icon file with two 32-bit images, 32 x 32 and 16 x 16: src/about/about.ico."""
import struct
import sys


def inside_v(x, y, n):
    # Two strokes from the top corners meeting at the bottom middle.
    u, v = x / n, y / n
    if not 0.22 <= v <= 0.78:
        return False
    t = (v - 0.22) / 0.56
    left = 0.25 + 0.25 * t
    right = 0.75 - 0.25 * t
    w = 0.11
    return abs(u - left) < w or abs(u - right) < w


def pixels(n):
    rows = []
    c = (n - 1) / 2
    r = n / 2 - 0.5
    for y in range(n):
        row = []
        for x in range(n):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d > r:
                row.append((0, 0, 0, 0))
            elif inside_v(x + 0.5, y + 0.5, n):
                row.append((255, 255, 255, 255))
            else:
                shade = int(40 * d / r)
                row.append((0xE6 - shade, 0x50 - shade // 2, 0x10, 255))  # B, G, R, A
        rows.append(row)
    return rows


def image(n):
    rows = pixels(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + xor + bytes(mask)


def main(out):
    sizes = [32, 16]
    images = [image(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "src/about/about.ico")
