#!/usr/bin/env python3
"""Draws the company logos of the demo database (VIRNO_FIS.EMPRESA.LOGOTIPO).

Standard library only. Two small pictures are drawn:

  company 1  48 x 48, 24-bit Windows bitmap (BMP): red disc with a yellow star
             on white, green band at the bottom ("Supermercado Bom Preço");
  company 2  48 x 48, 8-bit RGB PNG: green rounded square with a rising
             yellow sun over blue water ("Comércio de Alimentos São João").

Company 3 has no logo (NULL).

Usage:
  python3 make_logos.py            print each logo as the hex text of HEXTORAW
  python3 make_logos.py --write    replace the hex on the two logo lines of
                                   demo_data.sql (the lines that end with the
                                   comment "make_logos.py: empresa N")
  python3 make_logos.py --files D  also write logo_empresa_1.bmp and
                                   logo_empresa_2.png into folder D
"""

import math
import os
import re
import struct
import sys
import zlib

SIZE = 48

WHITE = (255, 255, 255)
RED = (200, 30, 45)
YELLOW = (255, 205, 0)
GREEN = (0, 140, 70)
DARK_GREEN = (0, 100, 50)
BLUE = (30, 110, 200)
LIGHT_BLUE = (120, 180, 235)


def inside_polygon(x, y, points):
    """Even-odd rule test of the point (x, y) against a closed polygon."""
    inside = False
    n = len(points)
    for i in range(n):
        x1, y1 = points[i]
        x2, y2 = points[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            cross = x1 + (y - y1) * (x2 - x1) / (y2 - y1)
            if x < cross:
                inside = not inside
    return inside


def star(cx, cy, outer, inner, tips=5):
    points = []
    for i in range(tips * 2):
        radius = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / tips
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def draw_company_1():
    """Rows top to bottom, each a list of (r, g, b)."""
    star_points = star(24, 21, 14, 6)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            colour = WHITE
            if (px - 24) ** 2 + (py - 21) ** 2 <= 19.5 ** 2:
                colour = RED
                if inside_polygon(px, py, star_points):
                    colour = YELLOW
            if 42 <= y <= 45 and 3 <= x <= 44:
                colour = GREEN
            row.append(colour)
        rows.append(row)
    return rows


def draw_company_2():
    rows = []
    radius = 8
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            # rounded square 2..46
            cx = min(max(px, 2 + radius), 46 - radius)
            cy = min(max(py, 2 + radius), 46 - radius)
            in_square = 2 <= px <= 46 and 2 <= py <= 46 and \
                (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
            colour = WHITE
            if in_square:
                colour = GREEN
                if (px - 24) ** 2 + (py - 30) ** 2 <= 11 ** 2 and py <= 30:
                    colour = YELLOW
                elif py < 30:
                    # sun rays
                    angle = math.atan2(30 - py, px - 24)
                    dist = math.hypot(px - 24, py - 30)
                    if 13 <= dist <= 18 and int(round(angle / (math.pi / 8))) % 2 == 0:
                        colour = YELLOW
                if py > 31:
                    wave = 31 + 1.5 * math.sin(px / 3.0)
                    if py > wave:
                        colour = BLUE if int(py) % 4 else LIGHT_BLUE
                if py > 41:
                    colour = DARK_GREEN
            row.append(colour)
        rows.append(row)
    return rows


def bmp_bytes(rows):
    """24-bit uncompressed Windows bitmap, bottom-up, BITMAPINFOHEADER."""
    height = len(rows)
    width = len(rows[0])
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                              3780, 3780, 0, 0)
    return file_header + info_header + bytes(pixels)


def png_bytes(rows):
    """8-bit RGB PNG, no interlace, filter 0 on every row."""
    height = len(rows)
    width = len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rows:
        raw.append(0)
        for r, g, b in row:
            raw += bytes((r, g, b))
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def logos():
    return {1: bmp_bytes(draw_company_1()), 2: png_bytes(draw_company_2())}


def write_into_demo_data(images):
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "demo_data.sql")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    done = set()
    for i, line in enumerate(lines):
        m = re.search(r"make_logos\.py: empresa (\d+)\s*$", line)
        if not m:
            continue
        company = int(m.group(1))
        if company not in images:
            continue
        new_line, count = re.subn(r"HEXTORAW\('[0-9A-Fa-f]*'\)",
                                  "HEXTORAW('" + images[company].hex().upper() + "')", line)
        if count != 1:
            sys.exit("line %d: no HEXTORAW('...') to replace" % (i + 1))
        lines[i] = new_line
        done.add(company)
    missing = set(images) - done
    if missing:
        sys.exit("no logo line found for company %s" % sorted(missing))
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines))
    print("demo_data.sql updated: companies %s" % sorted(done))


def main(argv):
    images = logos()
    if "--files" in argv:
        folder = argv[argv.index("--files") + 1]
        with open(os.path.join(folder, "logo_empresa_1.bmp"), "wb") as f:
            f.write(images[1])
        with open(os.path.join(folder, "logo_empresa_2.png"), "wb") as f:
            f.write(images[2])
    if "--write" in argv:
        write_into_demo_data(images)
    elif "--files" not in argv:
        for company, data in sorted(images.items()):
            print("-- empresa %d: %d bytes" % (company, len(data)))
            print("HEXTORAW('%s')" % data.hex().upper())


if __name__ == "__main__":
    main(sys.argv[1:])
