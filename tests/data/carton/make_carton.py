#!/usr/bin/env python3
"""Writes the sample carton: a printed folding carton (a tuck-end tea box, 70 x 120 x 30 mm).

  carton.dae           the box in millimetres with normals, its board drawn by the print model shader:
                       a custom material carries the print and its finishing maps
  carton.png           the print, 2048 x 2048 (10 pixels a millimetre): the flat net of the box with
                       fine lines, hairline rules, a bar code and small text
  carton_gloss.png     surface gloss: low on the plain print, high under the spot varnish
  carton_haze.png      surface haze: high (matt) on the plain print, low (sharp) under the varnish
  carton_metal.png     the colour of the metallic ink's own reflection, black where there is none
  carton_metal_haze.png  how blurred that reflection is
  carton.obj, .mtl     the same box with the print as a plain textured material

Run it in this folder: python3 make_carton.py. Only the standard library is used.
"""
import struct
import zlib

SIZE = 2048  # pixels of every map, square
PX = 10  # pixels a millimetre

# The box: width (x), height (y), depth (z) in millimetres; it stands on y = 0, centred in x and z.
W, H, D = 70.0, 120.0, 30.0

# The net on the print, in millimetres from the print's top-left corner.
OX, OY = 2.0, 12.0
LEFT = (OX, OX + D)
FRONT = (OX + D, OX + D + W)
RIGHT = (OX + D + W, OX + 2 * D + W)
BACK = (OX + 2 * D + W, OX + 2 * D + 2 * W)
TOP = (OY, OY + D)
BODY = (OY + D, OY + D + H)
BOTTOM = (OY + D + H, OY + 2 * D + H)

BOARD = (246, 244, 236)
NAVY = (22, 38, 84)
PIN = (44, 66, 122)
CREAM = (242, 230, 200)
GOLD = (150, 118, 52)  # the metallic ink's own colour; the plain ochre ink prints the same
INK = (30, 30, 36)

# Finishing values (0 to 255).
GLOSS_PLAIN, HAZE_PLAIN = 20, 210
GLOSS_VARNISH, HAZE_VARNISH = 100, 8
METAL_REFLECTION = (225, 180, 90)
METAL_HAZE = 40

FONT = {
    "A": "01110100011000111111100011000110001", "B": "11110100011000111110100011000111110",
    "C": "01110100011000010000100001000101110", "D": "11110100011000110001100011000111110",
    "E": "11111100001000011110100001000011111", "F": "11111100001000011110100001000010000",
    "G": "01110100011000010111100011000101111", "H": "10001100011000111111100011000110001",
    "I": "01110001000010000100001000010001110", "J": "00111000100001000010000101001001100",
    "K": "10001100101010011000101001001010001", "L": "10000100001000010000100001000011111",
    "M": "10001110111010110101100011000110001", "N": "10001100011100110101100111000110001",
    "O": "01110100011000110001100011000101110", "P": "11110100011000111110100001000010000",
    "Q": "01110100011000110001101011001001101", "R": "11110100011000111110101001001010001",
    "S": "01111100001000001110000010000111110", "T": "11111001000010000100001000010000100",
    "U": "10001100011000110001100011000101110", "V": "10001100011000110001100010101000100",
    "W": "10001100011000110101101011010101010", "X": "10001100010101000100010101000110001",
    "Y": "10001100010101000100001000010000100", "Z": "11111000010001000100010001000011111",
    "0": "01110100011001110101110011000101110", "1": "00100011000010000100001000010001110",
    "2": "01110100010000100010001000100011111", "3": "11111000100010000010000011000101110",
    "4": "00010001100101010010111110001000010", "5": "11111100001111000001000011000101110",
    "6": "00110010001000011110100011000101110", "7": "11111000010001000100010000100001000",
    "8": "01110100011000101110100011000101110", "9": "01110100011000101111000010001001100",
    ".": "00000000000000000000000000110001100", ",": "00000000000000000000001100010001000",
    "-": "00000000000000011111000000000000000", ":": "00000011000110000000011000110000000",
    "%": "11000110010001000100010001001100011", "/": "00000000010001000100010001000000000",
    "(": "00010001000100001000010000010000010", ")": "01000001000001000010000100010001000",
    "&": "01100100101010001000101011001001101", "'": "01100001000100000000000000000000000",
    "+": "00000001000010011111001000010000000", " ": "0" * 35,
}


class Layer:
    """One map of SIZE x SIZE with 1 or 3 channels, drawn in millimetres."""

    def __init__(self, channels, fill):
        self.channels = channels
        self.data = bytearray(bytes(fill) * (SIZE * SIZE))

    def _value(self, colour):
        return bytes(colour) if self.channels == 3 else bytes((colour,))

    def rect_px(self, x0, y0, x1, y1, colour):
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(SIZE, int(x1)), min(SIZE, int(y1))
        if x1 <= x0:
            return
        run = self._value(colour) * (x1 - x0)
        c = self.channels
        for y in range(y0, y1):
            start = (y * SIZE + x0) * c
            self.data[start:start + len(run)] = run

    def rect(self, x0, y0, x1, y1, colour):
        self.rect_px(round(x0 * PX), round(y0 * PX), round(x1 * PX), round(y1 * PX), colour)

    def frame(self, x0, y0, x1, y1, width, colour):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour, inner=0.0):
        """A filled circle, or a ring from inner to r."""
        cxp, cyp, rp, ip = cx * PX, cy * PX, r * PX, inner * PX
        for y in range(int(cyp - rp), int(cyp + rp) + 1):
            dy = y + 0.5 - cyp
            if dy * dy > rp * rp:
                continue
            half = (rp * rp - dy * dy) ** 0.5
            if ip > abs(dy):
                hole = (ip * ip - dy * dy) ** 0.5
                self.rect_px(round(cxp - half), y, round(cxp - hole), y + 1, colour)
                self.rect_px(round(cxp + hole), y, round(cxp + half), y + 1, colour)
            else:
                self.rect_px(round(cxp - half), y, round(cxp + half), y + 1, colour)

    def text(self, x, y, string, scale, colour):
        """string with its top-left corner at (x, y) mm; each font dot is scale pixels."""
        px, py = round(x * PX), round(y * PX)
        for ch in string.upper():
            glyph = FONT.get(ch, FONT[" "])
            for i, bit in enumerate(glyph):
                if bit == "1":
                    gx, gy = px + (i % 5) * scale, py + (i // 5) * scale
                    self.rect_px(gx, gy, gx + scale, gy + scale, colour)
            px += 6 * scale

    def png(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        row = SIZE * self.channels
        raw = b"".join(b"\0" + bytes(self.data[y * row:(y + 1) * row]) for y in range(SIZE))
        kind = 2 if self.channels == 3 else 0
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, kind, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            out.write(chunk(b"IEND", b""))


def text_width(string, scale):
    return len(string) * 6 * scale / PX


colour = Layer(3, BOARD)
gloss = Layer(1, (GLOSS_PLAIN,))
haze = Layer(1, (HAZE_PLAIN,))
metal = Layer(3, (0, 0, 0))
metal_haze = Layer(1, (255,))


def metallic_frame(x0, y0, x1, y1, width):
    for layer, value in ((colour, GOLD), (metal, METAL_REFLECTION), (metal_haze, METAL_HAZE)):
        layer.frame(x0, y0, x1, y1, width, value)


def metallic_text(x, y, string, scale):
    colour.text(x, y, string, scale, GOLD)
    metal.text(x, y, string, scale, METAL_REFLECTION)
    metal_haze.text(x, y, string, scale, METAL_HAZE)


def pinstripes(x0, y0, x1, y1):
    # Hairlines (one pixel, 0.1 mm) every 1.5 mm.
    y = y0 + 0.75
    while y < y1:
        colour.rect_px(round(x0 * PX), round(y * PX), round(x1 * PX), round(y * PX) + 1, PIN)
        y += 1.5


def paragraph(x, y, lines, scale, ink, leading=1.6):
    for line in lines:
        colour.text(x, y, line, scale, ink)
        y += 7 * scale / PX * leading
    return y


def bar_code(x, y, width, height, digits):
    colour.rect(x - 2, y - 2, x + width + 2, y + height + 5, (255, 255, 255))
    modules = "101"
    for d in digits:
        value = int(d)
        modules += "".join("1" if (value >> (3 - b)) & 1 else "0" for b in range(4)) + "0"
    modules += "101"
    step = width / len(modules)
    for i, m in enumerate(modules):
        if m == "1":
            colour.rect(x + i * step, y, x + (i + 1) * step, y + height, INK)
    colour.text(x, y + height + 1, digits, 2, INK)


def front(x0):
    y0 = BODY[0]
    colour.rect(x0, y0, x0 + W, y0 + H, NAVY)
    pinstripes(x0, y0, x0 + W, y0 + H)
    metallic_frame(x0 + 2.5, y0 + 2.5, x0 + W - 2.5, y0 + H - 2.5, 0.3)
    brand = "AURORA"
    metallic_text(x0 + (W - text_width(brand, 16)) / 2, y0 + 9, brand, 16)
    colour.text(x0 + (W - text_width("EARL GREY", 7)) / 2, y0 + 24, "EARL GREY", 7, CREAM)
    sub = "BLACK TEA WITH BERGAMOT"
    colour.text(x0 + (W - text_width(sub, 3)) / 2, y0 + 31, sub, 3, CREAM)
    # The spot-varnished picture: a sun of fine rings rising in a dawn sky over the hills.
    vx0, vy0, vx1, vy1 = x0 + 17, y0 + 41, x0 + W - 17, y0 + 87
    colour.rect(x0 + 20, y0 + 44, x0 + W - 20, y0 + 84, (212, 118, 88))
    colour.disc(x0 + W / 2, y0 + 62, 13, CREAM)
    r = 12.0
    while r > 1:
        colour.disc(x0 + W / 2, y0 + 62, r, (226, 170, 90), r - 0.12)
        r -= 0.8
    colour.rect(x0 + 20, y0 + 66, x0 + W - 20, y0 + 84, (56, 124, 80))
    for i in range(12):
        colour.rect(x0 + 20, y0 + 67 + i * 1.4, x0 + W - 20, y0 + 67 + i * 1.4 + 0.1, (92, 156, 110))
    colour.frame(x0 + 20, y0 + 44, x0 + W - 20, y0 + 84, 0.15, CREAM)
    gloss.rect(vx0, vy0, vx1, vy1, GLOSS_VARNISH)
    haze.rect(vx0, vy0, vx1, vy1, HAZE_VARNISH)
    # A plain ochre band (the same ink colour as the metallic gold, without the metal) and the
    # metallic seal beside it.
    colour.rect(x0 + 6, y0 + 99, x0 + 40, y0 + 109, GOLD)
    colour.text(x0 + 12, y0 + 101.2, "20 TEA BAGS", 3, NAVY)
    colour.text(x0 + 12, y0 + 105.3, "NET WT 40 G (1.4 OZ)", 1, NAVY)
    colour.disc(x0 + 54, y0 + 104, 9, GOLD)
    metal.disc(x0 + 54, y0 + 104, 9, METAL_REFLECTION)
    metal_haze.disc(x0 + 54, y0 + 104, 9, METAL_HAZE)
    colour.disc(x0 + 54, y0 + 104, 7.6, NAVY, 7.4)
    colour.text(x0 + 54 - text_width("FINEST", 1) / 2, y0 + 97.5, "FINEST", 1, NAVY)
    colour.text(x0 + 54 - text_width("LEAF", 1) / 2, y0 + 109.5, "LEAF", 1, NAVY)


def side(x0, lines, heading):
    y0 = BODY[0]
    colour.rect(x0, y0, x0 + D, y0 + H, CREAM)
    colour.rect(x0, y0, x0 + D, y0 + 14, NAVY)
    metallic_text(x0 + (D - text_width(heading, 4)) / 2, y0 + 4, heading, 4)
    y = paragraph(x0 + 2.5, y0 + 20, lines, 2, INK)
    for i in range(40):
        colour.rect(x0 + 2.5, y + 2 + i * 0.5, x0 + D - 2.5, y + 2 + i * 0.5 + 0.1, PIN)


def back(x0):
    y0 = BODY[0]
    colour.rect(x0, y0, x0 + W, y0 + H, NAVY)
    pinstripes(x0, y0, x0 + W, y0 + H)
    metallic_frame(x0 + 2.5, y0 + 2.5, x0 + W - 2.5, y0 + H - 2.5, 0.3)
    metallic_text(x0 + (W - text_width("AURORA", 6)) / 2, y0 + 8, "AURORA", 6)
    colour.rect(x0 + 6, y0 + 18, x0 + W - 6, y0 + 78, CREAM)
    paragraph(x0 + 8, y0 + 21, [
        "A BRIGHT BLACK TEA FROM", "HIGH GARDENS, SCENTED WITH", "COLD-PRESSED BERGAMOT OIL.",
        "", "BREWING: 1 BAG PER CUP,", "FRESHLY BOILED WATER,", "3 TO 5 MINUTES.", "",
        "STORE COOL AND DRY, AWAY", "FROM STRONG ODOURS.", "",
    ], 2, INK)
    paragraph(x0 + 8, y0 + 62, [
        "INGREDIENTS: BLACK TEA (97%), NATURAL BERGAMOT FLAVOURING (3%).",
        "PACKED IN A PROTECTIVE ATMOSPHERE. BEST BEFORE: SEE BASE.",
        "AURORA TEA CO., 12 HARBOUR ROW, PORT ELLEN. LOT 2207-B",
    ], 1, INK)
    bar_code(x0 + 10, y0 + 88, 40, 16, "4006381333931")
    colour.text(x0 + 55, y0 + 92, "PAP 21", 2, CREAM)
    colour.frame(x0 + 54, y0 + 89, x0 + 65, y0 + 97, 0.1, CREAM)


def flap(y0, text):
    x0 = FRONT[0]
    colour.rect(x0, y0, x0 + W, y0 + D, NAVY)
    pinstripes(x0, y0, x0 + W, y0 + D)
    metallic_text(x0 + (W - text_width(text, 6)) / 2, y0 + (D - 4.2) / 2, text, 6)


front(FRONT[0])
side(LEFT[0], ["EARL GREY", "20 TEA BAGS", "", "EACH BAG 2 G", "", "ENJOY WITH", "LEMON OR", "A DROP OF",
               "MILK.", "", "BEST BEFORE", "END: 08/2028", "LOT 2207-B"], "TEA")
side(RIGHT[0], ["NUTRITION", "PER 100 ML:", "ENERGY 1 KCAL", "FAT 0 G", "SUGARS 0 G", "SALT 0 G", "",
                "RECYCLE THE", "BOX WITH", "PAPER AND", "CARD."], "INFO")
back(BACK[0])
flap(TOP[0], "AURORA")
flap(BOTTOM[0], "EARL GREY")
# The glue flap beside the back panel: plain board with a registration hairline.
colour.rect(BACK[1], BODY[0] + 4, BACK[1] + 0.1, BODY[1] - 4, INK)

colour.png("carton.png")
gloss.png("carton_gloss.png")
haze.png("carton_haze.png")
metal.png("carton_metal.png")
metal_haze.png("carton_metal_haze.png")


# Geometry: each face a quad of its outside corners top-left, bottom-left, bottom-right,
# top-right (counter-clockwise seen from outside) with the net rectangle it takes from the print.
hx, hz = W / 2, D / 2


def face(corners, normal, u0, v0, u1, v1):
    uv = [(u0, v0), (u0, v1), (u1, v1), (u1, v0)]
    return corners, normal, [(u / (SIZE / PX), 1.0 - v / (SIZE / PX)) for u, v in uv]


FACES = [
    face([(-hx, H, hz), (-hx, 0, hz), (hx, 0, hz), (hx, H, hz)], (0, 0, 1), FRONT[0], BODY[0], FRONT[1], BODY[1]),
    face([(hx, H, hz), (hx, 0, hz), (hx, 0, -hz), (hx, H, -hz)], (1, 0, 0), RIGHT[0], BODY[0], RIGHT[1], BODY[1]),
    face([(hx, H, -hz), (hx, 0, -hz), (-hx, 0, -hz), (-hx, H, -hz)], (0, 0, -1), BACK[0], BODY[0], BACK[1],
         BODY[1]),
    face([(-hx, H, -hz), (-hx, 0, -hz), (-hx, 0, hz), (-hx, H, hz)], (-1, 0, 0), LEFT[0], BODY[0], LEFT[1],
         BODY[1]),
    face([(-hx, H, -hz), (-hx, H, hz), (hx, H, hz), (hx, H, -hz)], (0, 1, 0), FRONT[0], TOP[0], FRONT[1], TOP[1]),
    face([(-hx, 0, hz), (-hx, 0, -hz), (hx, 0, -hz), (hx, 0, hz)], (0, -1, 0), FRONT[0], BOTTOM[0], FRONT[1],
         BOTTOM[1]),
]


def numbers(values):
    return " ".join("%g" % round(v, 6) for v in values)


positions = [c for corners, _, _ in FACES for p in corners for c in p]
normals = [c for _, n, _ in FACES for _ in range(4) for c in n]
uvs = [c for _, _, uv in FACES for t in uv for c in t]
indices = []
for f in range(len(FACES)):
    indices += [4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 0, 4 * f + 2, 4 * f + 3]

IMAGES = [("print", "carton.png"), ("gloss", "carton_gloss.png"), ("haze", "carton_haze.png"),
          ("metal", "carton_metal.png"), ("metal_haze", "carton_metal_haze.png")]
# Shader parameter each image feeds.
MAPS = [("colour", "print"), ("gloss", "gloss"), ("haze", "haze"), ("int_spec_colour", "metal"),
        ("int_spec_haze", "metal_haze")]

maps = "".join(
    "<map><parameter>%s</parameter><image_id>%s</image_id><tcSemantic>UV</tcSemantic>"
    "<sampler2D><wrap_s>CLAMP</wrap_s><wrap_t>CLAMP</wrap_t></sampler2D></map>\n" % m for m in MAPS)
images = "".join('    <image id="%s"><init_from>%s</init_from></image>\n' % i for i in IMAGES)


def source(name, values, params):
    """A COLLADA source of len(params) floats a vertex."""
    axes = "".join('<param name="%s" type="float"/>' % p for p in params)
    return ('        <source id="carton-{0}">\n'
            '          <float_array id="carton-{0}-array" count="{1}">{2}</float_array>\n'
            '          <technique_common><accessor source="#carton-{0}-array" count="{3}" stride="{4}">\n'
            '            {5}\n'
            '          </accessor></technique_common>\n'
            '        </source>\n').format(name, len(values), numbers(values), len(values) // len(params),
                                          len(params), axes)


sources = source("positions", positions, "XYZ") + source("normals", normals, "XYZ") + source("uvs", uvs, "ST")
dae = """<?xml version="1.0" encoding="utf-8"?>
<!-- Sample carton: a printed folding box in millimetres, made by make_carton.py -->
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset>
    <unit name="millimeter" meter="0.001"/>
    <up_axis>Y_UP</up_axis>
  </asset>
  <library_images>
{images}  </library_images>
  <library_effects>
    <effect id="board-effect">
      <profile_COMMON>
        <newparam sid="print-surface"><surface type="2D"><init_from>print</init_from></surface></newparam>
        <newparam sid="print-sampler"><sampler2D><source>print-surface</source></sampler2D></newparam>
        <technique sid="common">
          <phong>
            <diffuse><texture texture="print-sampler" texcoord="UV"/></diffuse>
            <specular><color>0.1 0.1 0.1 1</color></specular>
            <shininess><float>20</float></shininess>
          </phong>
        </technique>
      </profile_COMMON>
      <extra>
        <technique profile="QUORT_CUSTOM_MATERIAL">
          <custom_material>
            <type>CPrintModelShader</type>
            <texts><border_style>CLAMP_TO_EDGE</border_style></texts>
            <maps>
{maps}            </maps>
          </custom_material>
        </technique>
      </extra>
    </effect>
  </library_effects>
  <library_materials>
    <material id="board" name="board"><instance_effect url="#board-effect"/></material>
  </library_materials>
  <library_geometries>
    <geometry id="carton-mesh" name="carton">
      <mesh>
{sources}        <vertices id="carton-vertices"><input semantic="POSITION" source="#carton-positions"/></vertices>
        <triangles material="board" count="{nt}">
          <input semantic="VERTEX" source="#carton-vertices" offset="0"/>
          <input semantic="NORMAL" source="#carton-normals" offset="0"/>
          <input semantic="TEXCOORD" source="#carton-uvs" offset="0" set="0"/>
          <p>{indices}</p>
        </triangles>
      </mesh>
    </geometry>
  </library_geometries>
  <library_visual_scenes>
    <visual_scene id="scene">
      <node id="carton" name="carton">
        <instance_geometry url="#carton-mesh">
          <bind_material><technique_common>
            <instance_material symbol="board" target="#board">
              <bind_vertex_input semantic="UV" input_semantic="TEXCOORD" input_set="0"/>
            </instance_material>
          </technique_common></bind_material>
        </instance_geometry>
      </node>
    </visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
""".format(images=images, maps=maps, sources=sources, nt=len(indices) // 3,
           indices=" ".join(map(str, indices)))
with open("carton.dae", "w") as out:
    out.write(dae)

with open("carton.mtl", "w") as mtl:
    mtl.write("# The printed board of the sample carton (the plain textured form of carton.dae)\n")
    mtl.write("newmtl board\nKa 1 1 1\nKd 1 1 1\nKs 0.1 0.1 0.1\nNs 20\nmap_Kd carton.png\n")
with open("carton.obj", "w") as obj:
    obj.write("# Sample carton in millimetres, made by make_carton.py (carton.dae adds the print finish)\n")
    obj.write("mtllib carton.mtl\n")
    for i in range(0, len(positions), 3):
        obj.write("v %s\n" % numbers(positions[i:i + 3]))
    for i in range(0, len(uvs), 2):
        obj.write("vt %s\n" % numbers(uvs[i:i + 2]))
    for i in range(0, len(normals), 3):
        obj.write("vn %s\n" % numbers(normals[i:i + 3]))
    obj.write("g carton\nusemtl board\n")
    for t in range(0, len(indices), 3):
        obj.write("f " + " ".join("%d/%d/%d" % (k + 1, k + 1, k + 1) for k in indices[t:t + 3]) + "\n")
