#!/usr/bin/env python3
"""Judges a screenshot (PNG) of the transcoder's property frame: the About page must be
drawn with its controls, not blank. Exit 0 when it is, 1 with one line saying what is
missing otherwise.

What is looked for, from the page's resources and drawing rules:
- the icon: our own icon's blue disc (red 0x10, green 0x3C-0x50, blue 0xBE-0xE6) with
  its white V inside;
- the link's text in its own colour, exactly red 0, green 0, blue 230;
- dark text (the component name and the notice line) between the icon and the link;
- the icon and the link both centred on the page, one above the other."""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    idat = b""
    width = height = 0
    channels = 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or interlace != 0 or colour not in (2, 6):
                raise ValueError("only 8-bit RGB or RGBA without interlacing")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = width * channels
    rows = []
    prev = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride if kind else 0):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def box(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)


def judge(path):
    width, height, rows = read_png(path)
    icon = []
    link = []
    colours = set()
    for y, row in enumerate(rows):
        for x, (r, g, b) in enumerate(row):
            colours.add((r, g, b))
            if (r, g, b) == (0, 0, 230):
                link.append((x, y))
            elif r <= 0x20 and 0x30 <= g <= 0x58 and 0xB4 <= b <= 0xEC:
                icon.append((x, y))
    if len(colours) < 8:
        return "the screen is blank (%d colours)" % len(colours)
    if len(icon) < 100:
        return "no icon drawn (%d pixels of its blue)" % len(icon)
    if len(link) < 15:
        return "no link drawn in its colour (%d pixels)" % len(link)
    ix0, iy0, ix1, iy1 = box(icon)
    lx0, ly0, lx1, ly1 = box(link)
    white_v = sum(1 for y in range(iy0, iy1 + 1) for x in range(ix0, ix1 + 1)
                  if rows[y][x] == (255, 255, 255))
    if white_v < 10:
        return "the icon lacks its white V"
    if not iy1 < ly0:
        return "the link is not below the icon"
    icon_mid = (ix0 + ix1) / 2
    link_mid = (lx0 + lx1) / 2
    if abs(icon_mid - link_mid) > 20:
        return "icon and link are not centred one above the other (%d, %d)" % (icon_mid, link_mid)
    dark = sum(1 for y in range(iy1 + 1, ly0) for x in range(lx0 - 60, lx1 + 60)
               if 0 <= x < width and max(rows[y][x]) < 90)
    if dark < 60:
        return "no text between the icon and the link (%d dark pixels)" % dark
    return None


def main():
    try:
        problem = judge(sys.argv[1])
    except (OSError, ValueError, zlib.error) as e:
        problem = "unreadable screenshot: %s" % e
    if problem:
        print("property frame: " + problem)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
