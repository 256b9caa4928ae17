// Draws the control panel's fifteen pictures and writes them as PNG bytes into a C++
// source for the library: make-hud-images <output.cpp>. Every picture is drawn here from
// simple shapes (antialiased by 4 x 4 supersampling): white symbols with a soft dark edge
// so they read on the grey tool bar; the pressed or checked look adds a blue plate.

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

const float kPi = 3.14159265f;

struct Rgba {
    float r, g, b, a;
};

using Shape = std::function<bool(float x, float y)>;

class Picture {
public:
    Picture(int width, int height) : w(width), h(height), pixels(size_t(width) * height, Rgba{0, 0, 0, 0}) {}

    // Paints colour over the shape's coverage ("over" compositing, straight alpha).
    void Fill(const Shape& inside, Rgba colour)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(x + (sx + 0.5f) / 4.0f, y + (sy + 0.5f) / 4.0f) ? 1 : 0;
                if (hits == 0)
                    continue;
                const float a = colour.a * hits / 16.0f;
                Rgba& d = pixels[size_t(y) * w + x];
                const float outA = a + d.a * (1 - a);
                if (outA <= 0)
                    continue;
                d.r = (colour.r * a + d.r * d.a * (1 - a)) / outA;
                d.g = (colour.g * a + d.g * d.a * (1 - a)) / outA;
                d.b = (colour.b * a + d.b * d.a * (1 - a)) / outA;
                d.a = outA;
            }
    }

    std::vector<unsigned char> Png() const
    {
        std::vector<unsigned char> out;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(w);
        image.height = png_uint_32(h);
        image.format = PNG_FORMAT_RGBA;
        std::vector<unsigned char> rgba;
        for (const Rgba& p : pixels)
            for (float c : {p.r, p.g, p.b, p.a})
                rgba.push_back(static_cast<unsigned char>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr);
        out.resize(size);
        if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr))
            out.clear();
        out.resize(size);
        return out;
    }

    int w, h;
    std::vector<Rgba> pixels;
};

// --- shapes ---

Shape Circle(float cx, float cy, float r)
{
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

Shape Rect(float x0, float y0, float x1, float y1)
{
    return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

Shape RoundRect(float x0, float y0, float x1, float y1, float r)
{
    return [=](float x, float y) {
        const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}

Shape Polygon(std::vector<float> p)
{
    return [=](float x, float y) {
        bool in = false;
        const size_t n = p.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                in = !in;
        }
        return in;
    };
}

Shape Segment(float ax, float ay, float bx, float by, float width)
{
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        const float px = ax + t * dx - x, py = ay + t * dy - y;
        return px * px + py * py <= width * width / 4;
    };
}

// A band along an ellipse arc from angle a0 to a1 (radians, counter-clockwise on screen as y
// grows down means clockwise; only the sweep matters here).
Shape Arc(float cx, float cy, float rx, float ry, float a0, float a1, float width)
{
    return [=](float x, float y) {
        float a = std::atan2((y - cy) / ry, (x - cx) / rx);
        float lo = a0, hi = a1;
        while (a < lo)
            a += 2 * kPi;
        if (a > hi)
            return false;
        const float ex = cx + rx * std::cos(a), ey = cy + ry * std::sin(a);
        // Distance measured roughly along the normal of the ellipse point.
        return std::hypot(x - ex, y - ey) <= width / 2;
    };
}

// A triangular head at (x, y) pointing along angle (radians), of the given length and width.
Shape Head(float x, float y, float angle, float length, float width)
{
    const float dx = std::cos(angle), dy = std::sin(angle);
    const float bx = x - dx * length, by = y - dy * length;
    return Polygon(
        {x, y, bx - dy * width / 2, by + dx * width / 2, bx + dy * width / 2, by - dx * width / 2});
}

Shape Union(std::vector<Shape> parts)
{
    return [=](float x, float y) {
        for (const Shape& s : parts)
            if (s(x, y))
                return true;
        return false;
    };
}

Shape Minus(Shape a, Shape b)
{
    return [=](float x, float y) { return a(x, y) && !b(x, y); };
}

// The shape grown by r pixels and moved by (ox, oy): the soft dark edge behind a symbol.
Shape Halo(Shape s, float r, float ox, float oy)
{
    return [=](float x, float y) {
        for (int k = 0; k < 12; ++k) {
            const float a = k * kPi / 6;
            if (s(x - ox + r * std::cos(a), y - oy + r * std::sin(a)))
                return true;
        }
        return s(x - ox, y - oy);
    };
}

// --- symbols, drawn into a w x h box ---

Shape House(int w, int h)
{
    const float cx = w / 2.0f;
    const Shape roof = Polygon(
        {cx, 4.0f, w - 4.0f, h * 0.48f, w - 8.0f, h * 0.48f, cx, 9.0f, 8.0f, h * 0.48f, 4.0f, h * 0.48f});
    const Shape body =
        Minus(Rect(10, h * 0.45f, w - 10.0f, h - 5.0f), Rect(cx - 3.5f, h * 0.62f, cx + 3.5f, h - 5.0f));
    const Shape roofFill = Polygon({cx, 9.0f, w - 9.0f, h * 0.47f, 9.0f, h * 0.47f});
    return Union({roof, body, Minus(roofFill, Circle(cx, h * 0.36f, 2.2f))});
}

// An arc from a0 to a1 ending in a head that continues along the arc's direction there.
Shape ArcArrow(float cx, float cy, float rx, float ry, float a0, float a1, float width)
{
    const float ex = cx + rx * std::cos(a1), ey = cy + ry * std::sin(a1);
    const float tx = -rx * std::sin(a1), ty = ry * std::cos(a1);
    const float length = std::hypot(tx, ty);
    const float headLength = width * 2.6f;
    return Union({Arc(cx, cy, rx, ry, a0, a1, width),
                  Head(ex + tx / length * headLength * 0.75f, ey + ty / length * headLength * 0.75f,
                       std::atan2(ty, tx), headLength, width * 3.0f)});
}

Shape TwoCurvedArrows(int w, int h)
{
    // Turning about the vertical axis: the upper arc runs left to right, the lower right to left.
    const float cx = w / 2.0f, cy = h / 2.0f, rx = w * 0.34f, ry = h * 0.27f, t = 3.0f;
    return Union({ArcArrow(cx, cy, rx, ry, -0.92f * kPi, -0.22f * kPi, t),
                  ArcArrow(cx, cy, rx, ry, 0.08f * kPi, 0.78f * kPi, t)});
}

Shape CrossedCurvedArrows(int w, int h)
{
    // Two orbits about a ball: free turning in every direction.
    const float cx = w / 2.0f, cy = h / 2.0f, r = w * 0.33f, t = 2.8f;
    return Union({ArcArrow(cx, cy, r, r * 0.4f, 0.2f * kPi, 1.75f * kPi, t),
                  ArcArrow(cx, cy, r * 0.4f, r, 0.7f * kPi, 2.25f * kPi, t), Circle(cx, cy, 3.5f)});
}

Shape FourArrows(int w, int h)
{
    const float cx = w / 2.0f, cy = h / 2.0f, ax = w / 2.0f - 4, ay = h / 2.0f - 4, t = 3.4f;
    return Union({Segment(cx - ax + 6, cy, cx + ax - 6, cy, t), Segment(cx, cy - ay + 6, cx, cy + ay - 6, t),
                  Head(cx + ax, cy, 0, 9, 11), Head(cx - ax, cy, kPi, 9, 11),
                  Head(cx, cy + ay, 0.5f * kPi, 9, 11), Head(cx, cy - ay, -0.5f * kPi, 9, 11)});
}

Shape LampWithRays(int w, int h)
{
    const float cx = w / 2.0f, cy = h * 0.5f, r = h * 0.2f;
    std::vector<Shape> parts = {
        Minus(Circle(cx, cy, r), Circle(cx, cy, r - 2.8f)),
        Polygon({cx - r * 0.55f, cy + r * 0.8f, cx + r * 0.55f, cy + r * 0.8f, cx + r * 0.45f, cy + r + 5,
                 cx - r * 0.45f, cy + r + 5}),
        Rect(cx - r * 0.42f, cy + r + 6, cx + r * 0.42f, cy + r + 8),
        Segment(cx - 2.5f, cy + 2, cx, cy - 3, 1.6f),
        Segment(cx, cy - 3, cx + 2.5f, cy + 2, 1.6f),
    };
    for (int k = 0; k < 7; ++k) {
        const float a = kPi + k * kPi / 6;  // the upper half, left to right
        parts.push_back(Segment(cx + (r + 3) * std::cos(a), cy + (r + 3) * std::sin(a),
                                cx + (r + 8) * std::cos(a), cy + (r + 8) * std::sin(a), 2.4f));
    }
    return Union(parts);
}

Shape ArrowWithSign(int w, int h, bool down, bool plus)
{
    // The arrow on the left, the sign on the right.
    const float ax = w * 0.34f, top = 5, bottom = h - 5.0f, t = 5.0f;
    const Shape arrow =
        down ? Union({Segment(ax, top, ax, bottom - 9, t), Head(ax, bottom, 0.5f * kPi, 12, 15)})
             : Union({Segment(ax, top + 9, ax, bottom, t), Head(ax, top, -0.5f * kPi, 12, 15)});
    const float sx = w * 0.74f, sy = h / 2.0f, half = 7;
    std::vector<Shape> sign = {Segment(sx - half, sy, sx + half, sy, 3.6f)};
    if (plus)
        sign.push_back(Segment(sx, sy - half, sx, sy + half, 3.6f));
    sign.push_back(arrow);
    return Union(sign);
}

const Rgba kWhite{0.97f, 0.97f, 0.97f, 1};
const Rgba kEdge{0.05f, 0.05f, 0.08f, 0.55f};
const Rgba kPlate{0.16f, 0.42f, 0.78f, 0.9f};

Picture Button(int w, int h, const Shape& symbol, bool pressed)
{
    Picture p(w, h);
    if (pressed) {
        p.Fill(RoundRect(0.5f, 0.5f, w - 0.5f, h - 0.5f, 7), Rgba{0.05f, 0.1f, 0.2f, 0.5f});
        p.Fill(RoundRect(1.5f, 1.5f, w - 1.5f, h - 1.5f, 6), kPlate);
    }
    const float shift = pressed ? 0.7f : 0.0f;
    const Shape moved = [symbol, shift](float x, float y) { return symbol(x - shift, y - shift); };
    p.Fill(Halo(moved, 1.3f, 0.6f, 0.8f), kEdge);
    p.Fill(moved, kWhite);
    return p;
}

Picture ToolBar()
{
    Picture p(474, 88);
    const float grey = 153 / 255.0f;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            p.pixels[size_t(y) * p.w + x] = Rgba{grey, grey, grey, (y == 0 || y == p.h - 1) ? 0.55f : 0.7f};
    return p;
}

void WriteArray(FILE* out, int number, const std::vector<unsigned char>& bytes)
{
    std::fprintf(out, "const unsigned char kImage%d[] = {", number);
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", unsigned(bytes[i]));
    std::fprintf(out, "\n};\n\n");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-hud-images <output.cpp>\n");
        return 2;
    }
    struct Symbol {
        int w, h;
        Shape shape;
    };
    const Symbol symbols[7] = {
        {41, 40, House(41, 40)},
        {50, 32, TwoCurvedArrows(50, 32)},
        {50, 50, CrossedCurvedArrows(50, 50)},
        {45, 47, FourArrows(45, 47)},
        {50, 41, LampWithRays(50, 41)},
        {50, 39, ArrowWithSign(50, 39, true, true)},
        {44, 37, ArrowWithSign(44, 37, false, false)},
    };
    std::vector<std::vector<unsigned char>> images;
    for (const Symbol& s : symbols) {
        images.push_back(Button(s.w, s.h, s.shape, false).Png());
        images.push_back(Button(s.w, s.h, s.shape, true).Png());
    }
    images.push_back(ToolBar().Png());
    for (const auto& bytes : images)
        if (bytes.empty()) {
            std::fprintf(stderr, "make-hud-images: PNG encoding failed\n");
            return 1;
        }

    const std::string path = argv[1];
    const std::string partial = path + ".part";
    FILE* out = std::fopen(partial.c_str(), "w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "// Generated by tools/hud-images/MakeHudImages.cpp: do not edit.\n");
    std::fprintf(out,
                 "#include \"viewer/panel/HudEmbeddedImages.h\"\n\nnamespace OrvalisSDK {\nnamespace {\n\n");
    for (size_t i = 0; i < images.size(); ++i)
        WriteArray(out, int(i + 1), images[i]);
    std::fprintf(out, "const HudEmbeddedImage kImages[%zu] = {\n", images.size());
    for (size_t i = 0; i < images.size(); ++i)
        std::fprintf(out, "    {kImage%zu, sizeof kImage%zu},\n", i + 1, i + 1);
    std::fprintf(out, "};\n\n}  // namespace\n\n");
    std::fprintf(out,
                 "const HudEmbeddedImage* HudEmbeddedImageAt(int number)\n{\n"
                 "    return number >= 1 && number <= %zu ? &kImages[number - 1] : nullptr;\n}\n\n",
                 images.size());
    std::fprintf(out, "}  // namespace OrvalisSDK\n");
    if (std::fclose(out) != 0)
        return 1;
    return std::rename(partial.c_str(), path.c_str()) == 0 ? 0 : 1;
}
