#!/usr/bin/python3
"""Draws the program's own pictures into the folder given: the program icon,
cursor 140, the message-box and menu icon bitmaps with their masks, and the
button strips (four looks side by side: normal, pressed, hover, disabled).
The box buttons' faces carry their words, one set for each interface-
language library source given after the folder (the words are those
libraries' own), with "faces.rc" naming each set in its language.
Standard library only; the output is the same on every run."""
import re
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
BLACK, DARK_RED, DARK_GREEN, DARK_BLUE, GREY, DARK_GREY = 0, 1, 2, 4, 7, 248
RED, GREEN, YELLOW, BLUE, CYAN, WHITE = 249, 250, 251, 252, 254, 255

# A 5x7 pixel font for the labels the pictures carry.
FONT = {
    "A": ".###.#...##...#######...##...##...#", "C": ".###.#...##....#....#....#...#.###.", "D": "####.#...##...##...##...##...#####.",
    "E": "######....#....####.#....#....#####", "I": ".###...#....#....#....#....#...###.",
    "K": "#...##..#.#.#..##...#.#..#..#.#...#", "L": "#....#....#....#....#....#....#####",
    "N": "#...###..##.#.##..###...##...##...#", "O": ".###.#...##...##...##...##...#.###.",
    "R": "####.#...##...#####.#.#..#..#.#...#", "U": "#...##...##...##...##...##...#.###.",
    "P": "####.#...##...#####.#....#....#....", "X": "#...##...#.#.#...#...#.#.#...##...#",
    "0": ".###.#...##..###.#.###..##...#.###.", "1": "..#...##....#....#....#....#...###.",
    "2": ".###.#...#....#...#...#...#...#####", "3": "####.....#....#.###.....#....#####.",
    "4": "...#...##..#.#.#..#.#####...#....#.", "5": "######....####.....#....##...#.###.",
    "6": "..##..#...#....####.#...##...#.###.", "7": "#####....#...#...#...#....#....#...",
    "8": ".###.#...##...#.###.#...##...#.###.", "9": ".###.#...##...#.####....#...#..##..",
    "?": ".###.#...#....#...#...#.......#....", "<": "...#...#...#...#.....#.....#.....#.",
    ">": ".#.....#.....#.....#...#...#...#...", "=": "..........#####.....#####..........",
}


def draw_text(pixels, text, colour, left, top):
    for i, ch in enumerate(text):
        glyph = FONT[ch]
        for y in range(7):
            for x in range(5):
                if glyph[y * 5 + x] == "#":
                    pixels[top + y][left + i * 6 + x] = colour


def centred_text(pixels, text, colour, x0, width, height):
    text_width = 6 * len(text) - 1
    draw_text(pixels, text, colour, x0 + (width - text_width) // 2, (height - 7) // 2)


# The bold letters of the box buttons' words, 12 rows each: rows 0-9 stand
# on the baseline (capitals and ascenders from row 0, small letters from
# row 3), rows 10-11 hold the descenders.
WORD_FONT = {
    " ": ["..."] * 12,
    "A": ["...##...", "..####..", "..####..", ".##..##.", ".##..##.", "##....##", "########", "########",
          "##....##", "##....##", "........", "........"],
    "C": ["..#####.", ".#######", "###....#", "##......", "##......", "##......", "##......", "###....#",
          ".#######", "..#####.", "........", "........"],
    "H": ["##....##"] * 4 + ["########"] * 2 + ["##....##"] * 4 + ["........"] * 2,
    "K": ["##....##", "##...##.", "##..##..", "##.##...", "####....", "#####...", "##.###..", "##..###.",
          "##...###", "##....##", "........", "........"],
    "O": ["..####..", ".######.", "###..###", "##....##", "##....##", "##....##", "##....##", "###..###",
          ".######.", "..####..", "........", "........"],
    "a": [".......", ".......", ".......", ".#####.", ".....##", ".######", "##...##", "##...##", "#######",
          ".###.##", ".......", "......."],
    "c": ["......", "......", "......", ".#####", "######", "##....", "##....", "##....", "######", ".#####",
          "......", "......"],
    "d": [".....##", ".....##", ".....##", ".###.##", "#######", "##..###", "##...##", "##..###", "#######",
          ".###.##", ".......", "......."],
    "e": [".......", ".......", ".......", ".#####.", "##...##", "#######", "#######", "##.....", "##...##",
          ".#####.", ".......", "......."],
    "i": ["##", "##", ".."] + ["##"] * 7 + [".."] * 2,
    "l": ["##"] * 10 + [".."] * 2,
    "n": [".......", ".......", ".......", "##.###.", "#######", "###..##", "##...##", "##...##", "##...##",
          "##...##", ".......", "......."],
    "p": [".......", ".......", ".......", "##.###.", "#######", "###..##", "##...##", "###..##", "#######",
          "##.###.", "##.....", "##....."],
    "r": [".....", ".....", ".....", "##.##", "#####", "###..", "##...", "##...", "##...", "##...", ".....",
          "....."],
    "u": [".......", ".......", ".......", "##...##", "##...##", "##...##", "##...##", "##..###", "#######",
          ".###.##", ".......", "......."],
}


def word_width(word):
    return sum(len(glyph(ch)[0]) + 1 for ch in word) - 1


def glyph(ch):
    if ch not in WORD_FONT:
        sys.exit(f"make_pictures.py: no letter '{ch}' in WORD_FONT for a box button's word: draw it there")
    return WORD_FONT[ch]


def draw_word(pixels, word, colour, left, top):
    for ch in word:
        rows = glyph(ch)
        for y, row in enumerate(rows):
            for x, cell in enumerate(row):
                if cell == "#":
                    pixels[top + y][left + x] = colour
        left += len(rows[0]) + 1


def button_strip(look_width, height, label="", word=""):
    """Four looks of a bevelled button side by side: normal, pressed,
    hover, disabled; a word is written centred in each, one pixel down and
    right when pressed."""
    pixels = [[GREY] * (4 * look_width) for _ in range(height)]
    looks = [(WHITE, DARK_GREY, GREY, BLACK), (DARK_GREY, WHITE, DARK_GREY, BLACK),
             (WHITE, DARK_GREY, CYAN, BLACK), (WHITE, DARK_GREY, GREY, DARK_GREY)]
    for look, (light, dark, face, ink) in enumerate(looks):
        x0 = look * look_width
        for y in range(height):
            for x in range(look_width):
                edge_top_left = x < 2 or y < 2
                edge_bottom_right = x >= look_width - 2 or y >= height - 2
                colour = face
                if edge_bottom_right:
                    colour = dark
                elif edge_top_left:
                    colour = light
                pixels[y][x0 + x] = colour
        if label:
            centred_text(pixels, label, ink, x0 + (1 if look == 1 else 0), look_width, height + (2 if look == 1 else 0))
        if word:
            shift = 1 if look == 1 else 0
            if word_width(word) > look_width - 4:
                sys.exit(f"make_pictures.py: the word '{word}' is wider than its {look_width}-pixel face")
            draw_word(pixels, word, ink, x0 + (look_width - word_width(word)) // 2 + shift, (height - 10) // 2 + shift)
    return pixels


def menu_icon(fill, label):
    """A 20x20 menu icon: a disc with a short label, and its mask."""
    picture, mask = disc_icon(20, BLACK, fill, lambda x, y: None)
    text_width = 6 * len(label) - 1
    left = (20 - text_width) // 2
    draw_text(picture, label, WHITE, left, 6)
    return picture, mask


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


# Button strips: resource name, width of one look, height, label.
BUTTONS = [
    ("TOUCHE_CLAVIER", 24, 20, ""), ("TOUCHE_CLAVIER_L", 24, 20, ""),
    ("TOUCHE_CLAVIER10", 41, 32, ""), ("TOUCHE_CLAVIER10_L", 41, 32, ""),
    ("BTNVIDE1", 31, 32, ""), ("BTNVIDE2", 62, 32, ""), ("BTNVIDE3", 93, 32, ""),
]

# The box buttons' faces, found by these names (the dialog items' texts)
# whatever the interface language, and the text of each library whose word
# they carry: OK reads alike in every language.
FACES = [("OK", None), ("ANNULER", 5013), ("AIDE", 5010)]
FACE_SIZE = (62, 32)
# The set taken whatever the interface language has none of its own.
NEUTRAL_FACES = "ANG"


def library_source(path):
    """The language line and the texts of an interface-language library's
    source (code page 1252)."""
    text = Path(path).read_bytes().decode("cp1252")
    language = re.search(r"^LANGUAGE\s+\w+\s*,\s*\w+", text, re.M)
    if not language:
        sys.exit(f"make_pictures.py: {path} names no LANGUAGE")
    texts = {int(m.group(1)): m.group(2).replace('""', '"')
             for m in re.finditer(r'^\s*(\d+)\s+"((?:[^"]|"")*)"', text, re.M)}
    return language.group(0), texts


def write_faces(out, sources):
    """Each library's faces, and faces.rc naming them: the neutral set first,
    then every other language's in its own."""
    sets = {}
    for path in sources:
        code = Path(path).name[:3].upper()
        language, texts = library_source(path)
        for name, text_id in FACES:
            word = "OK" if text_id is None else texts.get(text_id)
            if not word:
                sys.exit(f"make_pictures.py: {path} holds no text {text_id} for the {name} face")
            (out / f"face_{name.lower()}_{code.lower()}.bmp").write_bytes(
                bmp_file(dib_8bit(button_strip(*FACE_SIZE, word=word)), 256))
        sets[code] = language
    if NEUTRAL_FACES not in sets:
        sys.exit(f"make_pictures.py: the {NEUTRAL_FACES} library source, whose faces are the neutral set, is missing")
    lines = ["/* Written by make_pictures.py: the box buttons' faces of each interface",
             "   language, the neutral set taken by any language without its own. */"]
    for code in [NEUTRAL_FACES] + sorted(c for c in sets if c != NEUTRAL_FACES):
        lines.append("LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL" if code == NEUTRAL_FACES else sets[code])
        lines += [f'{name} BITMAP "face_{name.lower()}_{code.lower()}.bmp"' for name, _ in FACES]
    lines.append("LANGUAGE LANG_NEUTRAL, SUBLANG_NEUTRAL")
    (out / "faces.rc").write_text("\n".join(lines) + "\n")

# Menu icons by resource id (each mask at the next id): colour and label.
MENU_ICONS = {
    174: (DARK_BLUE, "<"), 178: (DARK_BLUE, "="), 180: (DARK_GREEN, ">"), 182: (DARK_RED, "X"),
    184: (DARK_GREEN, "P"), 186: (DARK_BLUE, "D"), 212: (DARK_GREEN, "C"), 214: (BLUE, "?"), 216: (DARK_GREEN, "?"),
}
# The exercise types 1 to 11 at 188, 190, ... 208.
MENU_ICONS.update({188 + 2 * (t - 1): (DARK_RED, str(t)) for t in range(1, 12)})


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
    for name, look_width, height, label in BUTTONS:
        (out / f"{name.lower()}.bmp").write_bytes(bmp_file(dib_8bit(button_strip(look_width, height, label)), 256))
    write_faces(out, sys.argv[2:])
    for number, (fill, label) in MENU_ICONS.items():
        picture, mask = menu_icon(fill, label)
        (out / f"menu_{number}.bmp").write_bytes(bmp_file(dib_8bit(picture), 256))
        (out / f"menu_{number}_mask.bmp").write_bytes(bmp_file(dib_1bit(mask), 2))
    small = disc_icon(16, DARK_RED, GREY, lambda x, y: None)
    (out / "program.ico").write_bytes(icon_file([disc_icon(32, DARK_RED, GREY, question), small]))
    (out / "hand.cur").write_bytes(cursor_file(HAND, (6, 0)))
    # The build's mark that every picture is written.
    (out / "pictures.stamp").write_text("")


if __name__ == "__main__":
    main()
