#!/usr/bin/python3
"""Draws the program's own pictures into the folder given: the program icon,
cursor 140 and the message-box icon bitmaps with their masks.
Standard library only; the output is the same on every run."""
import struct
import sys
from pathlib import Path

# Cursor 140, the pointing hand: '#' black, '.' white, ' ' transparent.
# The fingertip is the hot spot (6, 0).
HAND = """
      ##
     #..#
     #..#
     #..#
     #..#
     #..###
     #..#..###
     #..#..#..##
  ## #..#..#..#.#
 #..##........#..#
 #...#...........#
  #..............#
   #.............#
   #.............#
    #...........#
    #...........#
     #.........#
     #.........#
     ###########
"""

# The sixteen colours every 8-bit picture here uses, at the places the
# system palette keeps for its static colours (0-7 and 248-255).
STATIC = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
          (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
          (255, 0, 255), (0, 255, 255), (255, 255, 255)]
PALETTE = STATIC[:8] + [(0, 0, 0)] * 240 + STATIC[8:]
BLACK, DARK_RED, GREY, RED, YELLOW, BLUE, WHITE = 0, 1, 7, 249, 251, 252, 255


def info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 2835, 2835, colours, 0)


def rows_1bit(pixels, width):
    """Bottom-up rows of a 1-bit picture, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(pixels):
        line = bytearray((width + 7) // 8)
        for x, bit in enumerate(row):
            if bit:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line + bytes(-len(line) % 4)
    return bytes(out)


def rows_8bit(pixels):
    out = bytearray()
    for row in reversed(pixels):
        out += bytes(row) + bytes(-len(row) % 4)
    return bytes(out)


def palette_bytes(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)


def bmp_file(dib, colours):
    offset = 14 + 40 + 4 * colours
    return b"BM" + struct.pack("<IHHI", 14 + len(dib), 0, 0, offset) + dib


def dib_8bit(pixels):
    width, height = len(pixels[0]), len(pixels)
    bits = rows_8bit(pixels)
    return info_header(width, height, 8, 256, len(bits)) + palette_bytes(PALETTE) + bits


def dib_1bit(pixels):
    width, height = len(pixels[0]), len(pixels)
    bits = rows_1bit(pixels, width)
    return info_header(width, height, 1, 2, len(bits)) + palette_bytes([(0, 0, 0), (255, 255, 255)]) + bits


def disc_icon(size, ring, fill, symbol):
    """A filled disc with a symbol drawn by `symbol(x, y)` (colour or None);
    returns the picture (black outside) and its mask (white outside)."""
    centre = (size - 1) / 2
    radius = size / 2 - 1
    picture, mask = [], []
    for y in range(size):
        prow, mrow = [], []
        for x in range(size):
            d = ((x - centre) ** 2 + (y - centre) ** 2) ** 0.5
            if d > radius:
                prow.append(BLACK)
                mrow.append(1)
                continue
            colour = ring if d > radius - 2 else fill
            mark = symbol(x, y)
            prow.append(mark if mark is not None else colour)
            mrow.append(0)
        picture.append(prow)
        mask.append(mrow)
    return picture, mask


def cross(x, y):
    return WHITE if 9 <= x <= 22 and 9 <= y <= 22 and (abs(x - y) <= 1 or abs(x + y - 31) <= 1) else None


def question(x, y):
    arc = 11 <= x <= 20 and 6 <= y <= 8 or x in (19, 20) and 6 <= y <= 14 or 15 <= x <= 20 and 13 <= y <= 15
    stem = x in (15, 16) and 15 <= y <= 19
    dot = x in (15, 16) and 23 <= y <= 25
    return WHITE if arc or stem or dot else None


def exclamation(x, y):
    return BLACK if x in (15, 16) and (6 <= y <= 19 or 23 <= y <= 25) else None


def information(x, y):
    return WHITE if x in (15, 16) and (6 <= y <= 8 or 12 <= y <= 25) or 13 <= x <= 18 and y == 25 else None


def cursor_file(art, hotspot):
    lines = [line.ljust(32)[:32] for line in art.strip("\n").split("\n")]
    lines += [" " * 32] * (32 - len(lines))
    xor = [[1 if c == "." else 0 for c in line] for line in lines]
    and_mask = [[1 if c == " " else 0 for c in line] for line in lines]
    bits = rows_1bit(xor, 32) + rows_1bit(and_mask, 32)
    dib = info_header(32, 64, 1, 2, len(bits)) + palette_bytes([(0, 0, 0), (255, 255, 255)]) + bits
    entry = struct.pack("<BBBBHHII", 32, 32, 0, 0, hotspot[0], hotspot[1], len(dib), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + dib


def icon_file(pictures):
    """An .ico of 8-bit pictures, each with its AND mask."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    entries, images = b"", b""
    offset = 6 + 16 * len(pictures)
    for picture, mask in pictures:
        size = len(picture)
        bits = rows_8bit(picture) + rows_1bit(mask, size)
        dib = info_header(size, size * 2, 8, 256, len(bits)) + palette_bytes(PALETTE) + bits
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8, len(dib), offset)
        images += dib
        offset += len(dib)
    return header + entries + images


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    icons = {
        "hand": disc_icon(32, DARK_RED, RED, cross),
        "question": disc_icon(32, BLUE, BLUE, question),
        "exclamation": disc_icon(32, BLACK, YELLOW, exclamation),
        "asterisk": disc_icon(32, BLUE, BLUE, information),
    }
    for name, (picture, mask) in icons.items():
        (out / f"icon_{name}.bmp").write_bytes(bmp_file(dib_8bit(picture), 256))
        (out / f"icon_{name}_mask.bmp").write_bytes(bmp_file(dib_1bit(mask), 2))
    small = disc_icon(16, DARK_RED, GREY, lambda x, y: None)
    (out / "program.ico").write_bytes(icon_file([disc_icon(32, DARK_RED, GREY, question), small]))
    (out / "hand.cur").write_bytes(cursor_file(HAND, (6, 0)))


if __name__ == "__main__":
    main()
