// Build tool: turns a PSF console font with a Unicode table into the 8 x 14 code page
// 437 glyph table the screen model draws with.
#include <zlib.h>

#include "machine/cp437.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {


int fail(const std::string& why) {
    std::fprintf(stderr, "fontgen: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: fontgen FONT.psf.gz OUTPUT.cpp");
    gzFile in = gzopen(argv[1], "rb");
    if (!in) return fail(std::string("cannot open ") + argv[1]);
    std::vector<std::uint8_t> data;
    std::uint8_t buf[4096];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    gzclose(in);

    std::size_t glyphs = 0, height = 0, width = 8, headerSize = 0, bytesPerGlyph = 0;
    bool psf2 = false, hasTable = false;
    if (data.size() >= 4 && data[0] == 0x36 && data[1] == 0x04) {
        glyphs = (data[2] & 0x01) ? 512 : 256;
        hasTable = (data[2] & 0x06) != 0;
        height = data[3];
        headerSize = 4;
        bytesPerGlyph = height;
    } else if (data.size() >= 32 && data[0] == 0x72 && data[1] == 0xb5 && data[2] == 0x4a && data[3] == 0x86) {
        auto u32 = [&](std::size_t at) {
            return std::size_t(data[at]) | std::size_t(data[at + 1]) << 8 | std::size_t(data[at + 2]) << 16 |
                   std::size_t(data[at + 3]) << 24;
        };
        psf2 = true;
        headerSize = u32(8);
        hasTable = (u32(12) & 1) != 0;
        glyphs = u32(16);
        bytesPerGlyph = u32(20);
        height = u32(24);
        width = u32(28);
    } else {
        return fail("not a PSF font");
    }
    if (height != 14 || width != 8) return fail("the font must be 8 x 14");
    if (!hasTable) return fail("the font has no Unicode table");
    std::size_t tableAt = headerSize + glyphs * bytesPerGlyph;
    if (data.size() < tableAt) return fail("font file is truncated");

    std::map<std::uint32_t, std::size_t> glyphOf;  // Unicode -> glyph
    std::size_t pos = tableAt;
    for (std::size_t g = 0; g < glyphs && pos < data.size(); ++g) {
        bool inSequence = false;
        if (!psf2) {
            while (pos + 1 < data.size()) {
                const auto u = static_cast<std::uint32_t>(data[pos] | (data[pos + 1] << 8));
                pos += 2;
                if (u == 0xFFFF) break;
                if (u == 0xFFFE) inSequence = true;
                else if (!inSequence) glyphOf.emplace(u, g);
            }
        } else {
            while (pos < data.size()) {
                std::uint8_t b = data[pos];
                if (b == 0xFF) { ++pos; break; }
                if (b == 0xFE) { inSequence = true; ++pos; continue; }
                std::uint32_t u = 0;
                int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
                u = extra == 0 ? b : static_cast<std::uint32_t>(b & (0x3F >> extra));
                ++pos;
                for (int i = 0; i < extra && pos < data.size(); ++i) u = (u << 6) | (data[pos++] & 0x3F);
                if (!inSequence) glyphOf.emplace(u, g);
            }
        }
    }

    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return fail(std::string("cannot write ") + argv[2]);
    std::fprintf(out, "// Generated at build time from a console font; do not edit.\n");
    std::fprintf(out, "#include \"machine/font.hpp\"\n\nnamespace platform {\n\n");
    std::fprintf(out, "const std::uint8_t kFont8x14[256][14] = {\n");
    int missing = 0;
    for (int c = 0; c < 256; ++c) {
        std::uint16_t u = platform::kCp437[static_cast<std::size_t>(c)];
        auto it = glyphOf.find(u);
        if (it == glyphOf.end() && u == 0x00A0) it = glyphOf.find(0x0020);
        std::fprintf(out, "    {");
        for (std::size_t row = 0; row < 14; ++row) {
            unsigned v = 0;
            if (c != 0 && it != glyphOf.end()) v = data[headerSize + it->second * bytesPerGlyph + row];
            std::fprintf(out, "0x%02X%s", v, row + 1 < 14 ? ", " : "");
        }
        std::fprintf(out, "},\n");
        if (c != 0 && it == glyphOf.end()) ++missing;
    }
    std::fprintf(out, "};\n\n}  // namespace platform\n");
    std::fclose(out);
    if (missing > 0) std::fprintf(stderr, "fontgen: %d code page 437 glyphs not in the font (left blank)\n", missing);
    return 0;
}
