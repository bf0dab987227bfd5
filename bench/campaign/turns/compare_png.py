#!/usr/bin/env python3
"""Compares two PNG pictures of the same size pixel by pixel.

usage: compare_png.py before.png after.png [tolerance] [--diff out.png]

Prints the largest difference of a channel, the mean difference, the share
of pixels that differ at all and how many pixels differ by more than 2, 4, 8,
16 and 64 levels; exits 1 when the pictures differ in size or a channel
differs by more than the tolerance (default 8 of 255). --diff writes a
picture of where they differ, for a person to look at: black where they are
the same, brighter with the difference (16 times it, so one level shows).
Reads 8-bit RGB and RGBA pictures, not interlaced.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA, not interlaced")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def write_png(path, width, height, rows):
    """Writes 8-bit grey rows (bytes of width each) as a PNG."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main():
    args = sys.argv[1:]
    diff_path = None
    if "--diff" in args:
        at = args.index("--diff")
        if at + 1 >= len(args):
            print(__doc__.strip())
            return 2
        diff_path = args[at + 1]
        del args[at:at + 2]
    if len(args) < 2:
        print(__doc__.strip())
        return 2
    tolerance = int(args[2]) if len(args) > 2 else 8
    w1, h1, c1, a = read_png(args[0])
    w2, h2, c2, b = read_png(args[1])
    if (w1, h1) != (w2, h2):
        print(f"sizes differ: {w1}x{h1} and {w2}x{h2}")
        return 1
    steps = (2, 4, 8, 16, 64)
    worst, total, differing = 0, 0, 0
    over = [0] * len(steps)
    diff_rows = []
    for y in range(h1):
        ra, rb = a[y], b[y]
        diff_row = bytearray(w1)
        for x in range(w1):
            d = max(abs(ra[x * c1 + k] - rb[x * c2 + k]) for k in range(3))
            worst = max(worst, d)
            total += d
            differing += d > 0
            for i, s in enumerate(steps):
                over[i] += d > s
            diff_row[x] = min(255, d * 16)
        diff_rows.append(diff_row)
    pixels = w1 * h1
    print(f"largest channel difference {worst}, mean {total / pixels:.4f}, "
          f"pixels differing {differing} of {pixels} ({100.0 * differing / pixels:.3f}%)")
    print("pixels differing by more than " + ", ".join(f"{s}: {n}" for s, n in zip(steps, over)))
    if diff_path:
        write_png(diff_path, w1, h1, diff_rows)
    return 0 if worst <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
