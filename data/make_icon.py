#!/usr/bin/env python3
"""Writes the program icon, larkspire.svg and larkspire.png (256 x 256), from
one list of shapes: a spike of violet florets on a gold stem over a dark
rounded square. Pure Python (zlib only); run it again after changing a shape."""
import os
import struct
import zlib

SIZE = 256
# (kind, parameters, colour): 'rect' x, y, w, h, radius; 'circle' cx, cy, r.
SHAPES = [
    ("rect", (8, 8, 240, 240, 44), (0x2B, 0x21, 0x18)),
    ("rect", (123, 70, 10, 160, 5), (0xC9, 0xA2, 0x27)),
    ("circle", (128, 200, 30), (0x6A, 0x4C, 0xC9)),
    ("circle", (100, 168, 24), (0x7B, 0x5C, 0xD6)),
    ("circle", (156, 150, 22), (0x7B, 0x5C, 0xD6)),
    ("circle", (110, 120, 19), (0x8E, 0x72, 0xE0)),
    ("circle", (148, 100, 16), (0x8E, 0x72, 0xE0)),
    ("circle", (118, 74, 13), (0xA5, 0x8D, 0xEA)),
    ("circle", (136, 46, 10), (0xBC, 0xA8, 0xF2)),
    ("circle", (128, 200, 9), (0xF4, 0xD2, 0x7A)),
    ("circle", (100, 168, 7), (0xF4, 0xD2, 0x7A)),
    ("circle", (156, 150, 6), (0xF4, 0xD2, 0x7A)),
]


def inside(kind, p, x, y):
    if kind == "circle":
        cx, cy, r = p
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    rx, ry, w, h, rad = p
    if not (rx <= x <= rx + w and ry <= y <= ry + h):
        return False
    # Rounded corners: distance to the nearest corner centre.
    cx = min(max(x, rx + rad), rx + w - rad)
    cy = min(max(y, ry + rad), ry + h - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def render_png(path, samples=3):
    rows = []
    offsets = [(i + 0.5) / samples for i in range(samples)]
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for oy in offsets:
                for ox in offsets:
                    x, y = px + ox, py + oy
                    colour = None
                    for kind, p, c in SHAPES:
                        if inside(kind, p, x, y):
                            colour = c
                    if colour:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 255
            n = samples * samples
            alpha = acc[3] / n
            if alpha:
                row += bytes(round(acc[i] * 255 / acc[3]) for i in range(3)) + bytes([round(alpha)])
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path):
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">']
    for kind, p, c in SHAPES:
        fill = "#%02x%02x%02x" % c
        if kind == "circle":
            parts.append(f'  <circle cx="{p[0]}" cy="{p[1]}" r="{p[2]}" fill="{fill}"/>')
        else:
            parts.append(f'  <rect x="{p[0]}" y="{p[1]}" width="{p[2]}" height="{p[3]}" rx="{p[4]}" fill="{fill}"/>')
    parts.append("</svg>")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(parts) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    write_svg(os.path.join(here, "larkspire.svg"))
    render_png(os.path.join(here, "larkspire.png"))
