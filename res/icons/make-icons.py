#!/usr/bin/env python3
"""Draws the program's icons and writes them as .ico files.

The 16x16 pictures are pixel art, one character per pixel, so that each
stays sharp in a menu; the 32x32 program icon is drawn smooth at eight times
its size and scaled down. The ICO container is written here byte by byte so
that every file holds exactly the sizes and colour depths the program loads.

To regenerate after editing a picture (needs python3-pil):
    python3 res/icons/make-icons.py
The .ico files are committed, so building does not need Python.
Pass --preview DIR to also write each image enlarged eight times as PNG.
"""

import os
import struct
import sys

from PIL import Image, ImageDraw

# One character per pixel; '.' is transparent.
COLOURS = {
    ".": (0, 0, 0, 0),
    "k": (0x1F, 0x2D, 0x3D, 0xFF),  # outline, dark navy
    # Vault
    "m": (0x9F, 0xB7, 0xCF, 0xFF),  # steel rim
    "d": (0x3F, 0x63, 0x8A, 0xFF),  # steel door
    "y": (0xF2, 0xC2, 0x30, 0xFF),  # gold dial
    "o": (0x9A, 0x6E, 0x08, 0xFF),  # dial centre
    # Envelope and window
    "w": (0xFF, 0xFF, 0xFF, 0xFF),
    "e": (0x8C, 0x9D, 0xB0, 0xFF),  # envelope fold
    "b": (0x2F, 0x6F, 0xD0, 0xFF),  # title bar
    "B": (0x6F, 0xA4, 0xEC, 0xFF),  # title bar, lighter stripe
    "x": (0xE0, 0x40, 0x30, 0xFF),  # close button
    "l": (0xE6, 0xEE, 0xF7, 0xFF),  # window client area
    # Archive box
    "L": (0xD9, 0xA8, 0x62, 0xFF),  # lid
    "c": (0xB8, 0x82, 0x3E, 0xFF),  # box
    "C": (0x8E, 0x5E, 0x22, 0xFF),  # box shade, handle
    # Arrows
    "g": (0x2E, 0xA8, 0x3C, 0xFF),  # backup arrow, green
    "G": (0x7F, 0xD8, 0x7A, 0xFF),  # its highlight
    "a": (0x1E, 0x7E, 0xE0, 0xFF),  # restore arrow, blue
    "A": (0x82, 0xBE, 0xFA, 0xFF),  # its highlight
    # Folder
    "f": (0xD9, 0x9E, 0x1E, 0xFF),  # back of the folder
    "F": (0xFF, 0xD4, 0x5C, 0xFF),  # front flap
    "h": (0xFF, 0xE8, 0x9E, 0xFF),  # flap highlight
    # Quit
    "r": (0xD8, 0x2A, 0x20, 0xFF),
    "R": (0xA8, 0x16, 0x10, 0xFF),  # lower half, darker
    "p": (0xF0, 0x6A, 0x5A, 0xFF),  # upper highlight
}

# The program's icon: a steel vault with a gold dial, a letter in front.
TRAY_16 = [
    ".kkkkkkkkkkkk...",
    ".kmmmmmmmmmmk...",
    "kkmddddddddmk...",
    "kkmdddyyyddmk...",
    ".kmddyyoyydmk...",
    ".kmddyoooydmk...",
    ".kmddyyoyydmk...",
    "kkmdddyyyddmk...",
    "kkmddddkkkkkkkkk",
    ".kmddddkkwwwwwkk",
    ".kmddddkwkwwwkwk",
    ".kmmmmmkwwkwkwwk",
    ".kkkkkkkwwwkwwwk",
    ".......kwwwwwwwk",
    ".......kwwwwwwwk",
    ".......kkkkkkkkk",
]

RESTORE_WIN_16 = [
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kBBBBBBBBBBBBk.",
    ".kbbbbbbbbbkxxk.",
    ".kbbbbbbbbbkxxk.",
    ".kkkkkkkkkkkkkk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kllllllllllllk.",
    ".kkkkkkkkkkkkkk.",
    "................",
]

BACKUP_16 = [
    "......kkkk......",
    "......kGgk......",
    "......kGgk......",
    "......kGgk......",
    "...kkkkGgkkkk...",
    "....kGGGgggk....",
    ".kkkkkGggkkkkkk.",
    ".kLLLLkGkLLLLLk.",
    ".kLLLLLkLLLLLLk.",
    ".kkkkkkkkkkkkkk.",
    "..kccccccccccC..",
    "..kcccCCCCcccC..",
    "..kcccCkkCcccC..",
    "..kccccccccccC..",
    "..kCCCCCCCCCCC..",
    "..kkkkkkkkkkkk..",
]

RESTORE_16 = [
    ".......kk.......",
    "......kAak......",
    ".....kAAaak.....",
    "....kAAaaaak....",
    "...kkkkAakkkk...",
    "......kAak......",
    ".kkkkkkAakkkkkk.",
    ".kLLLLkAakLLLLk.",
    ".kLLLLkAakLLLLk.",
    ".kkkkkkkkkkkkkk.",
    "..kccccccccccC..",
    "..kcccCCCCcccC..",
    "..kcccCkkCcccC..",
    "..kccccccccccC..",
    "..kCCCCCCCCCCC..",
    "..kkkkkkkkkkkk..",
]

# The archive box with a green tick above it: the backups were tested.
VERIFY_16 = [
    "................",
    "............kk..",
    "...........kGgk.",
    "..........kGgk..",
    "..kk.....kGgk...",
    ".kGgk...kGgk....",
    "..kGgk.kGgk.....",
    "...kGgkGgk......",
    ".kkkkGggkkkkkkk.",
    ".kLLLLkkLLLLLLk.",
    ".kkkkkkkkkkkkkk.",
    "..kccccccccccC..",
    "..kcccCkkCcccC..",
    "..kccccccccccC..",
    "..kCCCCCCCCCCC..",
    "..kkkkkkkkkkkk..",
]

OPEN_FOLDER_16 = [
    "................",
    "................",
    ".kkkk...........",
    "kffffk..........",
    "kfffffkkkkkkk...",
    "kffffffffffffk..",
    "kfffkkkkkkkkkkkk",
    "kffkhhhhhhhhhhhk",
    "kffkFFFFFFFFFFk.",
    "kfkFFFFFFFFFFFk.",
    "kfkFFFFFFFFFFk..",
    "kkFFFFFFFFFFFk..",
    "kkFFFFFFFFFFk...",
    "kkkkkkkkkkkkk...",
    "................",
    "................",
]

QUIT_16 = [
    ".....kkkkkk.....",
    "...kkppppppkk...",
    "..kppppppppppk..",
    ".kpwwppppppwwpk.",
    ".kpwwwppppwwwpk.",
    "krrrwwwrrwwwrrrk",
    "krrrrwwwwwwrrrrk",
    "krrrrrwwwwrrrrrk",
    "krrrrrwwwwrrrrrk",
    "krrrrwwwwwwrrrrk",
    "krrrwwwrrwwwrrrk",
    ".kRwwwRRRRwwwRk.",
    ".kRwwRRRRRRwwRk.",
    "..kRRRRRRRRRRk..",
    "...kkRRRRRRkk...",
    ".....kkkkkk.....",
]


def FromGrid(rows):
    size = len(rows)
    image = Image.new("RGBA", (size, size))
    for y, row in enumerate(rows):
        assert len(row) == size, "row %d is %d wide" % (y, len(row))
        for x, ch in enumerate(row):
            image.putpixel((x, y), COLOURS[ch])
    return image


def Tray32():
    """The vault and letter of TRAY_16, drawn smooth at 32x32."""
    scale = 8
    s = lambda v: int(round(v * scale))
    big = Image.new("RGBA", (32 * scale, 32 * scale), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    outline = COLOURS["k"]
    # Hinges, then the vault body with its rim and door.
    for top in (6, 18):
        draw.rounded_rectangle([s(0.5), s(top), s(4), s(top + 4)], s(1), fill=outline)
    draw.rounded_rectangle([s(2), s(1), s(26), s(25)], s(3), fill=outline)
    draw.rounded_rectangle([s(3.5), s(2.5), s(24.5), s(23.5)], s(2), fill=COLOURS["m"])
    draw.rounded_rectangle([s(6), s(5), s(22), s(21)], s(1.5), fill=COLOURS["d"])
    # The dial: a gold ring with spokes and a dark hub.
    cx, cy = 13.5, 12
    draw.ellipse([s(cx - 5.5), s(cy - 5.5), s(cx + 5.5), s(cy + 5.5)], fill=outline)
    draw.ellipse([s(cx - 4.5), s(cy - 4.5), s(cx + 4.5), s(cy + 4.5)], fill=COLOURS["y"])
    for dx, dy in ((1, 0), (0, 1), (0.7, 0.7), (0.7, -0.7)):
        draw.line([s(cx - 4 * dx), s(cy - 4 * dy), s(cx + 4 * dx), s(cy + 4 * dy)],
                  fill=COLOURS["o"], width=s(1.2))
    draw.ellipse([s(cx - 1.8), s(cy - 1.8), s(cx + 1.8), s(cy + 1.8)], fill=COLOURS["o"])
    # The letter in front, lower right.
    draw.rounded_rectangle([s(13), s(16), s(31.5), s(31)], s(1.5), fill=outline)
    draw.rectangle([s(14.5), s(17.5), s(30), s(29.5)], fill=COLOURS["w"])
    draw.line([s(15), s(18), s(22.25), s(24.5), s(29.5), s(18)], fill=outline,
              width=s(1.5), joint="curve")
    draw.line([s(15), s(29), s(20.5), s(23.5)], fill=COLOURS["e"], width=s(1))
    draw.line([s(29.5), s(29), s(24), s(23.5)], fill=COLOURS["e"], width=s(1))
    return big.resize((32, 32), Image.LANCZOS)


# What each file holds, in order: (image, bits per pixel).
def IconSet():
    both = lambda grid: [(FromGrid(grid), 8), (FromGrid(grid), 32)]
    return {
        "tray.ico": [(Tray32(), 32), (FromGrid(TRAY_16), 32)],
        "restore-win.ico": [(FromGrid(RESTORE_WIN_16), 32)],
        "backup.ico": both(BACKUP_16),
        "restore.ico": both(RESTORE_16),
        "open-folder.ico": both(OPEN_FOLDER_16),
        "verify.ico": both(VERIFY_16),
        "quit-app.ico": both(QUIT_16),
    }


def Padded(data, multiple=4):
    return data + b"\0" * (-len(data) % multiple)


def AndMask(image):
    """1 bit per pixel, bottom row first, set where the pixel is transparent."""
    width, height = image.size
    rows = []
    for y in reversed(range(height)):
        bits = 0
        for x in range(width):
            bits = (bits << 1) | (image.getpixel((x, y))[3] < 128)
        bits <<= -width % 8
        rows.append(Padded(bits.to_bytes((width + 7) // 8, "big")))
    return b"".join(rows)


def Palette(image):
    """The opaque colours of the picture, black first for the transparent pixels."""
    colours = [(0, 0, 0)]
    for r, g, b, a in image.getdata():
        if a >= 128 and (r, g, b) not in colours:
            colours.append((r, g, b))
    assert len(colours) <= 256, "too many colours for 8 bits"
    return colours


def BmpEntry(image, bpp):
    """A DIB as an icon stores it: doubled height, colour bitmap, then the mask."""
    width, height = image.size
    header_only = lambda used: struct.pack(
        "<IiiHHIIiiII", 40, width, height * 2, 1, bpp, 0, 0, 0, 0, used, 0)
    if bpp == 32:
        rows = []
        for y in reversed(range(height)):
            row = b""
            for x in range(width):
                r, g, b, a = image.getpixel((x, y))
                row += bytes((b, g, r, a))
            rows.append(row)
        return header_only(0) + b"".join(rows) + AndMask(image)
    assert bpp == 8
    colours = Palette(image)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    table += b"\0" * (4 * (256 - len(colours)))
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b, a = image.getpixel((x, y))
            row.append(colours.index((r, g, b)) if a >= 128 else 0)
        rows.append(Padded(bytes(row)))
    return header_only(256) + table + b"".join(rows) + AndMask(image)


def IcoFile(images):
    """ICONDIR, one ICONDIRENTRY per image, then the images."""
    bodies = [BmpEntry(image, bpp) for image, bpp in images]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for (image, bpp), body in zip(images, bodies):
        width, height = image.size
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bpp,
                           len(body), offset)
        offset += len(body)
    return out + b"".join(bodies)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    preview = sys.argv[2] if len(sys.argv) > 2 and sys.argv[1] == "--preview" else None
    for name, images in IconSet().items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(IcoFile(images))
        if preview:
            os.makedirs(preview, exist_ok=True)
            for image, bpp in images:
                big = image.resize((image.width * 8, image.height * 8), Image.NEAREST)
                back = Image.new("RGBA", big.size, (200, 200, 200, 255))
                back.alpha_composite(big)
                back.save(os.path.join(preview, "%s-%d-%d.png" % (
                    name[:-4], image.width, bpp)))


if __name__ == "__main__":
    main()
