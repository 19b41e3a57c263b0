// Build tool: draws the game's icon (the yellow triangle in its lattice of depth-coloured
// points) from one list of shapes, as an SVG, as PNGs at the sizes asked for (SIZExSIZE/zarn3d.png)
// and as the window icon's pixels in code.
#include <png.h>

#include "ports/sdl/window_icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The icon is drawn on a 256 x 256 canvas; every shape is in those units.
constexpr double kCanvas = 256.0;
// That makes 64 samples per pixel, so edge coverage comes in steps of 1/64. The work in rasterise
// grows with the square of this number.
constexpr int kSamples = 8;  // per pixel and axis, for the edges' coverage

struct Colour {
    std::uint8_t r, g, b;
};
// The EGA colours the game draws these things in.
constexpr Colour kBlack{0x00, 0x00, 0x00};
constexpr Colour kYellow{0xFF, 0xFF, 0x55};
constexpr Colour kWhite{0xFF, 0xFF, 0xFF};
// Indexed by plane in iconShapes, nearest first, so it needs one entry for each of the scales
// there.
constexpr Colour kDepthColours[] = {{0x55, 0xFF, 0xFF}, {0x55, 0x55, 0xFF}, {0xAA, 0x00, 0xAA}};

// A new kind needs a case in both covers and svg. Without one in svg, the line buffer would still
// hold the previous shape's element, and that would be added again.
enum class Kind { RoundedSquare, Disc, Stroke, Square };

// A disc, a square or a rounded square (centre, half size, corner radius), or a stroke from
// (x, y) to (x2, y2) with round ends of radius r.
struct Shape {
    Kind kind;
    // Shapes are filled by position, so the order of these fields matters. Members a kind doesn't
    // use are passed as 0.
    double x, y, half, r, x2, y2;
    Colour colour;
};

// The order of the list is the painting order, back to front: both svg and rasterise let a later
// shape hide an earlier one.
std::vector<Shape> iconShapes() {
    std::vector<Shape> shapes;
    // Reaches from 4 to 252 on both axes, which leaves a transparent margin of 4 units.
    shapes.push_back({Kind::RoundedSquare, 128, 128, 124, 36, 0, 0, kBlack});
    // Three depth planes of 4 x 4 points, the far ones smaller and closer to the middle.
    const double scales[] = {1.0, 0.68, 0.44};
    // From the far plane to the near one, so near points are painted over far ones.
    for (int plane = 2; plane >= 0; --plane) {
        const double s = scales[plane];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // Subtracting 1.5 centres the four columns: on the nearest plane they fall at 35,
                // 97, 159 and 221, on the farthest (0.44) between about 87 and 169.
                const double x = 128 + (column - 1.5) * 62 * s;
                const double y = 132 + (row - 1.5) * 62 * s;
                shapes.push_back({Kind::Disc, x, y, 0, 8.5 * s, 0, 0, kDepthColours[plane]});
            }
        }
    }
    // The player: a triangle pointing up with a white dot in its middle.
    const double ax = 128, ay = 136, unit = 15;
    // The corners come out at (128, 61), (188, 196) and (68, 196).
    const double top[] = {ax, ay - 5 * unit}, right[] = {ax + 4 * unit, ay + 4 * unit},
                 left[] = {ax - 4 * unit, ay + 4 * unit};
    // The top is repeated so that the third stroke, which reads corners[i + 1], closes the
    // outline.
    const double* corners[] = {top, right, left, top};
    for (int i = 0; i < 3; ++i) {
        shapes.push_back({Kind::Stroke, corners[i][0], corners[i][1], 0, 8, corners[i + 1][0],
                          corners[i + 1][1], kYellow});
    }
    shapes.push_back({Kind::Square, ax, ay, unit, 0, 0, 0, kWhite});
    return shapes;
}

// Tests one point in canvas units; points exactly on the edge count as covered.
bool covers(const Shape& s, double px, double py) {
    switch (s.kind) {
        case Kind::RoundedSquare: {
            // Distance past the inner square of half size 88 (124 - 36), zero inside it. The point
            // (250, 128) gives 34 and 0, within the radius of 36; (250, 250) gives 34 and 34,
            // about 48 away, so the corner is cut.
            const double dx = std::max(std::abs(px - s.x) - (s.half - s.r), 0.0);
            const double dy = std::max(std::abs(py - s.y) - (s.half - s.r), 0.0);
            return dx * dx + dy * dy <= s.r * s.r;
        }
        case Kind::Disc:
            return (px - s.x) * (px - s.x) + (py - s.y) * (py - s.y) <= s.r * s.r;
        case Kind::Square:
            return std::abs(px - s.x) <= s.half && std::abs(py - s.y) <= s.half;
        case Kind::Stroke: {
            const double vx = s.x2 - s.x, vy = s.y2 - s.y;
            // The place of the nearest point along the stroke, 0 at its start and 1 at its end.
            // Clamping it is what makes the ends round. The two ends must differ, or this divides
            // by zero.
            const double t = std::clamp(((px - s.x) * vx + (py - s.y) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
            const double dx = px - (s.x + t * vx), dy = py - (s.y + t * vy);
            return dx * dx + dy * dy <= s.r * s.r;
        }
    }
    return false;
}

// RGBA pixels, row by row from the top, straight (not premultiplied) alpha.
std::vector<std::uint8_t> rasterise(const std::vector<Shape>& shapes, int size) {
    const auto side = static_cast<std::size_t>(size);
    std::vector<std::uint8_t> rgba(side * side * 4);
    // Canvas units between neighbouring samples: at size 32 it is 256 / 32 / 8 = 1.
    const double step = kCanvas / size / kSamples;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // The half puts each sample in the middle of its cell, so the samples lie
                    // evenly within the pixel.
                    const double px = (x * kSamples + sx + 0.5) * step;
                    const double py = (y * kSamples + sy + 0.5) * step;
                    const Shape* top = nullptr;
                    // No early exit: the last shape that covers the point is the topmost one.
                    for (const Shape& s : shapes) {
                        if (covers(s, px, py)) top = &s;
                    }
                    if (!top) continue;
                    r += top->colour.r;
                    g += top->colour.g;
                    b += top->colour.b;
                    a += 1;
                }
            }
            std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4];
            // A pixel no shape touches keeps the vector's zeros, and the division by zero is
            // avoided.
            if (a > 0) {
                // Divided by the covered samples, not all 64, so a half-covered yellow edge stays
                // (255, 255, 85) with alpha 128 and isn't darkened.
                out[0] = static_cast<std::uint8_t>(std::lround(r / a));
                out[1] = static_cast<std::uint8_t>(std::lround(g / a));
                out[2] = static_cast<std::uint8_t>(std::lround(b / a));
            }
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * a / (kSamples * kSamples)));
        }
    }
    return rgba;
}

std::string hex(Colour c) {
    // Exactly enough for the hash, six digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// Writes one element per shape in list order. The 256s in the header text must agree with kCanvas.
std::string svg(const std::vector<Shape>& shapes) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
        "  <title>zarn3d</title>\n";
    char line[256];
    for (const Shape& s : shapes) {
        switch (s.kind) {
            case Kind::RoundedSquare:
            case Kind::Square:
                // One element serves both kinds, since a plain square has r = 0 and so square
                // corners.
                std::snprintf(line, sizeof line,
                              "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" fill=\"%s\"/>\n",
                              s.x - s.half, s.y - s.half, 2 * s.half, 2 * s.half, s.r,
                              hex(s.colour).c_str());
                break;
            case Kind::Disc:
                std::snprintf(line, sizeof line, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"%s\"/>\n", s.x,
                              s.y, s.r, hex(s.colour).c_str());
                break;
            case Kind::Stroke:
                std::snprintf(line, sizeof line,
                              "  <line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"%s\" stroke-width=\"%g\" "
                              "stroke-linecap=\"round\"/>\n",
                              s.x, s.y, s.x2, s.y2, hex(s.colour).c_str(), 2 * s.r);
                break;
        }
        out += line;
    }
    return out + "</svg>\n";
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closing comes first in the expression so that it happens even after a short write; it can
    // also fail itself while flushing.
    return std::fclose(f) == 0 && ok;
}

bool writePng(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgba, int size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // With no error handler given, libpng reports a failure by jumping back here with a nonzero
    // value, which leads to the else branch. Locals used after the jump must not be changed inside
    // this block, or their values would be lost.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                     PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < size; ++y) {
            png_write_row(png, &rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) * 4]);
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    // Runs after success and failure alike, as does closing the file.
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 && ok;
}

// The generated array takes its length from kWindowIconSize, so the pixels must be rasterised at
// that size.
std::string pixelCode(const std::vector<std::uint8_t>& rgba) {
    std::string out =
        "// Generated by tools/icongen.cpp: the window icon's pixels.\n"
        "#include \"ports/sdl/window_icon.hpp\"\n\n"
        "namespace platform {\n\n"
        "const unsigned char kWindowIconPixels[kWindowIconSize * kWindowIconSize * 4] = {\n";
    char item[8];
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        std::snprintf(item, sizeof item, "%u,", rgba[i]);
        out += item;
        // Sixteen values, or four pixels, to a line.
        out += (i % 16 == 15) ? "\n" : "";
    }
    return out + "};\n\n}  // namespace platform\n";
}

int fail(const std::string& why) {
    std::fprintf(stderr, "icongen: %s\n", why.c_str());
    return 1;
}

}  // namespace

// Stops at the first failure; files written before it stay in place.
int main(int argc, char** argv) {
    if (argc < 4) return fail("usage: icongen ICON.svg PNG_FOLDER WINDOW_ICON.cpp [SIZE...]");
    const std::vector<Shape> shapes = iconShapes();
    if (!writeFile(argv[1], svg(shapes))) return fail(std::string("cannot write ") + argv[1]);
    for (int i = 4; i < argc; ++i) {
        // Text that isn't a number gives 0 and is refused by the range check.
        const int size = std::atoi(argv[i]);
        if (size < 1 || size > 1024) return fail(std::string("bad size ") + argv[i]);
        const std::filesystem::path folder = std::filesystem::path(argv[2]) /
                                             (std::to_string(size) + "x" + std::to_string(size));
        // Taking the error code keeps create_directories from throwing on a file system error; a
        // folder that couldn't be made shows up as writePng failing to open its file.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!writePng(folder / "zarn3d.png", rasterise(shapes, size), size)) {
            return fail("cannot write " + (folder / "zarn3d.png").string());
        }
    }
    if (!writeFile(argv[3], pixelCode(rasterise(shapes, platform::kWindowIconSize)))) {
        return fail(std::string("cannot write ") + argv[3]);
    }
    return 0;
}
