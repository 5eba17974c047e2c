#!/usr/bin/env python3
"""Draws Kestro's item bitmaps and icons and writes them into res/.

The pictures are committed with the script; the build does not run it.
Usage: resgen.py [OUTPUT_DIR]   (default: res/ beside this tool's folder)

Every picture is 4 bits per pixel with a 16-colour palette. Icons have an
AND mask of zeros: no pixel is transparent.
"""

import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# File formats


def dib(width, height, palette, pixels, mask_rows=0):
    """BITMAPINFOHEADER, palette and bottom-up 4-bit rows padded to 4 bytes.

    mask_rows > 0 doubles the height in the header and appends an AND mask of
    zeros, as an icon image has it."""
    row_bytes = ((width * 4 + 31) // 32) * 4
    xor = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            v = pixels[y][x]
            assert 0 <= v < 16
            if x % 2 == 0:
                row[x // 2] |= v << 4
            else:
                row[x // 2] |= v
        xor += row
    mask = b""
    header_height = height
    if mask_rows:
        mask_row_bytes = ((width + 31) // 32) * 4
        mask = bytes(mask_row_bytes * height)
        header_height = height * 2
    image_size = len(xor) + len(mask)
    header = struct.pack("<IiiHHIIiiII", 40, width, header_height, 1, 4, 0, image_size,
                         0, 0, 16, 0)
    pal = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in palette)
    assert len(palette) == 16
    return header + pal + bytes(xor) + mask


def bmp_file(width, height, palette, pixels):
    body = dib(width, height, palette, pixels)
    offset = 14 + 40 + 16 * 4
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, offset) + body


def ico_file(images):
    """images: list of (width, height, palette, pixels)."""
    blobs = [dib(w, h, pal, px, mask_rows=1) for (w, h, pal, px) in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (w, h, _, _), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", w % 256, h % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


# ---------------------------------------------------------------------------
# Balls


def mix(a, b, t):
    return tuple(max(0, min(255, round(x + (y - x) * t))) for x, y in zip(a, b))


def ball(main, corner):
    """A 12 x 12 ball lit from the upper left, on the corner colour."""
    black = (0, 0, 0)
    white = (255, 255, 255)
    # 0: corner; 1-8: shades of the main colour, darkest first, 8 the colour
    # itself; 9-11 the light spot, brightest last.
    shades = [mix(black, main, t) for t in (0.40, 0.50, 0.60, 0.68, 0.76, 0.84, 0.92, 1.0)]
    spots = [mix(main, white, t) for t in (0.35, 0.6, 0.85)]
    palette = [corner] + shades + spots
    palette += [black] * (16 - len(palette))
    pixels = [[0] * 12 for _ in range(12)]
    cx = cy = 6.0
    radius = 5.75
    lx, ly = 4.3, 4.0  # the light spot
    for y in range(12):
        for x in range(12):
            px, py = x + 0.5, y + 0.5
            if math.hypot(px - cx, py - cy) > radius:
                continue
            d = math.hypot(px - lx, py - ly)
            if d < 0.8:
                pixels[y][x] = 11
            elif d < 1.5:
                pixels[y][x] = 10
            elif d < 2.2:
                pixels[y][x] = 9
            else:
                # brightest near the spot, darkest at the lower right rim
                level = 8 - int((d - 2.2) / 1.0)
                pixels[y][x] = max(1, min(8, level))
    return bmp_file(12, 12, palette, pixels)


# ---------------------------------------------------------------------------
# Icons

VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_BLUE, GRAY, LIGHT_GRAY, RED, GREEN, YELLOW, BLUE, CYAN, WHITE = 0, 4, 8, 7, 9, 10, 11, 12, 14, 15

FONT_5X7 = {
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "S": [".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."],
    "T": ["XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "O": [".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "1": ["..X..", ".XX..", "..X..", "..X..", "..X..", "..X..", ".XXX."],
    ".": [".", ".", ".", ".", ".", "X", "X"],
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
}

FONT_3X5 = {
    "A": [".X.", "X.X", "XXX", "X.X", "X.X"],
    "B": ["XX.", "X.X", "XX.", "X.X", "XX."],
    "C": [".XX", "X..", "X..", "X..", ".XX"],
}


def canvas(size, colour):
    return [[colour] * size for _ in range(size)]


def text_width(font, text):
    return sum(len(font[ch][0]) for ch in text) + len(text) - 1


def draw_text(pixels, font, text, x, y, colour):
    for ch in text:
        glyph = font[ch]
        for gy, row in enumerate(glyph):
            for gx, c in enumerate(row):
                if c == "X":
                    pixels[y + gy][x + gx] = colour
        x += len(glyph[0]) + 1


def about_icon():
    """The title in black letters over three lines on white."""
    pixels = canvas(32, WHITE)
    lines = ["KES", "TRO", "V1.1"]
    top = 3
    for line in lines:
        w = text_width(FONT_5X7, line)
        draw_text(pixels, FONT_5X7, line, (32 - w) // 2, top, BLACK)
        top += 9
    return (32, 32, VGA, pixels)


def cube(pixels, x, y, face, depth, colours, letter, font, outline):
    """A cube seen from the front right: front square at (x, y + depth),
    the top and the right side drawn as slanted faces."""
    front, top, side = colours
    size = len(pixels)

    def put(px, py, c):
        if 0 <= px < size and 0 <= py < size:
            pixels[py][px] = c

    fy = y + depth
    for k in range(1, depth + 1):  # a point k deep moves k right and k up
        for i in range(face):
            put(x + i + k, fy - k, top)
        for j in range(face):
            put(x + face - 1 + k, fy + j - k, side)
    for j in range(face):
        for i in range(face):
            put(x + i, fy + j, front)
    # edges, so the cubes read apart from one another; too heavy at 16 x 16
    for i in range(face if outline else 0):
        put(x + i, fy, BLACK)
        put(x + i, fy + face - 1, BLACK)
        put(x, fy + i, BLACK)
        put(x + face - 1, fy + i, BLACK)
    for i in range(depth + 1 if outline else 0):
        put(x + i, fy - i, BLACK)
        put(x + face - 1 + i, fy - i, BLACK)
        put(x + face - 1 + i, fy + face - 1 - i, BLACK)
    for j in range(face if outline else 0):
        put(x + depth + j, y, BLACK)
        put(x + face - 1 + depth, y + j, BLACK)
    glyph = font[letter]
    gw, gh = len(glyph[0]), len(glyph)
    draw_text(pixels, font, letter, x + (face - gw) // 2, fy + (face - gh) // 2, BLACK)


def cubes_icon(size):
    pixels = canvas(size, WHITE)
    if size == 32:
        face, depth, font, outline = 11, 4, FONT_5X7_ABC, True
        spots = [(1, 16), (16, 16), (8, 2)]
    else:
        face, depth, font, outline = 6, 2, FONT_3X5, False
        spots = [(0, 8), (8, 8), (4, 0)]
    colours = [(RED, YELLOW, GRAY), (GREEN, YELLOW, GRAY), (CYAN, YELLOW, GRAY)]
    for (x, y), c, letter in zip(spots, colours, "ABC"):
        cube(pixels, x, y, face, depth, c, letter, font, outline)
    return (size, size, VGA, pixels)


FONT_5X7_ABC = {
    "A": [".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"],
    "B": ["XXXX.", "X...X", "X...X", "XXXX.", "X...X", "X...X", "XXXX."],
    "C": [".XXXX", "X....", "X....", "X....", "X....", "X....", ".XXXX"],
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "res")
    corner = (192, 220, 192)
    files = {
        "red_ball.bmp": ball((255, 63, 0), corner),
        "green_ball.bmp": ball((127, 223, 85), corner),
        "yellow_ball.bmp": ball((255, 223, 85), (255, 223, 170)),
        "kestro.ico": ico_file([cubes_icon(32), cubes_icon(16)]),
        "about.ico": ico_file([about_icon()]),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
