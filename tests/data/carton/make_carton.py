#!/usr/bin/env python3
"""Writes the sample carton: carton.obj, carton.mtl and its print, carton.png (64 x 64)."""
import struct
import zlib

W, H = 64, 64


def png(path, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(row) for row in pixels)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def print_pixel(x, y):
    # A kraft-brown board with a blue band and a red label in the middle.
    if 24 <= x < 40 and 24 <= y < 40:
        return (200, 40, 40)
    if 8 <= y < 16:
        return (40, 80, 170)
    return (190, 150, 100)


rows = []
for y in range(H):
    row = []
    for x in range(W):
        row.extend(print_pixel(x, y))
    rows.append(row)
png("carton.png", rows)

with open("carton.mtl", "w") as mtl:
    mtl.write("# The printed board of the sample carton\n")
    mtl.write("newmtl board\nKa 1 1 1\nKd 1 1 1\nKs 0.1 0.1 0.1\nNs 20\nmap_Kd carton.png\n")

sx, sy, sz = 1.5, 2.0, 0.6
corners = [(x, y, z) for x in (-sx / 2, sx / 2) for y in (0.0, sy) for z in (-sz / 2, sz / 2)]
# Faces counter-clockwise seen from outside: indices into corners (x, y, z bits 4, 2, 1).
faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
with open("carton.obj", "w") as obj:
    obj.write("# Sample carton: a printed folding box, made by make_carton.py\n")
    obj.write("mtllib carton.mtl\n")
    for c in corners:
        obj.write("v %g %g %g\n" % c)
    obj.write("vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n")
    obj.write("g carton\nusemtl board\n")
    for f in faces:
        obj.write("f " + " ".join("%d/%d" % (v + 1, k + 1) for k, v in enumerate(f)) + "\n")
