// Text cells, cursor and printing on the active page, and the classic number texts.
//
// A cell is 8 x 14 pixels, painted opaque: glyph pixels in the text colour, the rest of
// the cell colour 0. Each page also keeps the character and colour of every cell, which
// clear, copy and scroll treat like the pixels. Nothing here allocates except the
// functions that read the screen back as text (tests and the headless host).
#include "machine/text.hpp"

#include "machine/cp437.hpp"

#include <array>
#include "machine/compat.hpp"
#include <cmath>
#include <cstring>

#include "machine/font.hpp"

namespace platform {

namespace {

constexpr int kRowBytes = kScreenWidth * kCellHeight;  // pixels of one text row

// For each glyph row byte, the 8 pixels as 0x00 / 0xFF bytes, leftmost (bit 7) first.
constexpr auto kRowMasks = [] {
    std::array<std::array<std::uint8_t, 8>, 256> masks{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
            masks[static_cast<std::size_t>(b)][static_cast<std::size_t>(k)] =
                (b & (0x80 >> k)) != 0 ? 0xFF : 0x00;
    return masks;
}();


// Every glyph's rows as 8-byte pixel masks, so a glyph row costs one load, one AND and
// one store. Built from the font on first use and never changed after (the font is data
// of another unit, so it cannot be expanded at compile time).
struct GlyphMasks {
    std::uint64_t rows[256][kCellHeight];
};
const GlyphMasks& glyphMasks() {
    static const GlyphMasks masks = [] {
        GlyphMasks m{};
        for (int ch = 0; ch < 256; ++ch)
            for (int r = 0; r < kCellHeight; ++r)
                std::memcpy(&m.rows[ch][r], kRowMasks[kFont8x14[ch][r]].data(), sizeof m.rows[ch][r]);
        return m;
    }();
    return masks;
}

// Paints n cells from (row, col), 1-based, all on that row (col + n - 1 <= 80), and
// records their characters and colour. Everything the loop needs is held in locals: a
// pixel store may alias any byte, so nothing is reread. A run is short (four characters
// on average), so the records are written cell by cell rather than by library calls.
void paintRun(Page& page, int row, int col, const char* text, std::size_t n, std::uint8_t colour) {
    std::uint8_t* dst = page.pixels.data() + (row - 1) * kRowBytes + (col - 1) * kCellWidth;
    const auto cell = static_cast<std::size_t>((row - 1) * kTextCols + (col - 1));
    std::uint8_t* chars = page.chars.data() + cell;
    std::uint8_t* colours = page.charColours.data() + cell;
    const std::uint64_t fill = 0x0101010101010101ull * colour;
    const GlyphMasks& masks = glyphMasks();
    std::size_t k = 0;
    // Two cells side by side: each pixel row of the pair is one 16-byte store.
    for (; k + 2 <= n; k += 2, dst += 2 * kCellWidth) {
        const auto ca = static_cast<std::uint8_t>(text[k]);
        const auto cb = static_cast<std::uint8_t>(text[k + 1]);
        chars[k] = ca;
        chars[k + 1] = cb;
        colours[k] = colour;
        colours[k + 1] = colour;
        const std::uint64_t* a = masks.rows[ca];
        const std::uint64_t* b = masks.rows[cb];
        for (int r = 0; r < kCellHeight; ++r) {
            const std::uint64_t v[2] = {a[r] & fill, b[r] & fill};
            std::memcpy(dst + r * kScreenWidth, v, sizeof v);
        }
    }
    if (k < n) {
        const auto ca = static_cast<std::uint8_t>(text[k]);
        chars[k] = ca;
        colours[k] = colour;
        const std::uint64_t* a = masks.rows[ca];
        for (int r = 0; r < kCellHeight; ++r) {
            const std::uint64_t v = a[r] & fill;
            std::memcpy(dst + r * kScreenWidth, &v, sizeof v);
        }
    }
}

// Moves the active page's text area (all 25 rows: pixels and cell records) up one row
// and empties the last row.
// QUIRK: the 25 text rows cover all 350 pixel rows, so a scroll moves the drawing too.
void scrollUp(Page& page) {
    std::memmove(page.pixels.data(), page.pixels.data() + kRowBytes,
                 page.pixels.size() - kRowBytes);
    std::memset(page.pixels.data() + page.pixels.size() - kRowBytes, 0, kRowBytes);
    std::memmove(page.chars.data(), page.chars.data() + kTextCols, page.chars.size() - kTextCols);
    std::memset(page.chars.data() + page.chars.size() - kTextCols, 0, kTextCols);
    std::memmove(page.charColours.data(), page.charColours.data() + kTextCols,
                 page.charColours.size() - kTextCols);
    std::memset(page.charColours.data() + page.charColours.size() - kTextCols, 0, kTextCols);
}

// Column 1 of the next row, scrolling past row 25. Clears a pending wrap.
void newLine(Screen& s) {
    s.cursorCol = 1;
    s.wrapPending = false;
    if (s.cursorRow < kTextRows)
        ++s.cursorRow;
    else
        scrollUp(activePage(s));
}

// One print item: moved to the next row first when it does not fit the rest of the row
// (unless the cursor is at column 1), then written character by character with a
// deferred wrap after column 80.
void printItem(Screen& s, const char* text, std::size_t n, bool endLine) {
    markChanged(s);
    const std::size_t rest = s.wrapPending ? 0 : static_cast<std::size_t>(kTextCols + 1 - s.cursorCol);
    if (n > rest && (s.cursorCol != 1 || s.wrapPending)) newLine(s);
    const auto colour = static_cast<std::uint8_t>(s.textColour);
    // Run by run: the characters that fit on the cursor's row, then the deferred wrap.
    std::size_t i = 0;
    while (i < n) {
        if (s.wrapPending) newLine(s);
        const int col = s.cursorCol;
        const std::size_t room = static_cast<std::size_t>(kTextCols + 1 - col);
        const std::size_t run = n - i < room ? n - i : room;
        paintRun(activePage(s), s.cursorRow, col, text + i, run, colour);
        i += run;
        if (run == room) {
            s.cursorCol = kTextCols;  // the run ended in column 80, where the cursor stays
            s.wrapPending = true;
        } else {
            s.cursorCol = col + static_cast<int>(run);
        }
    }
    // After a character in column 80 the end of the line is the pending wrap itself:
    // one step down, not two.
    if (endLine) newLine(s);
}

// The 7 significant digits of a positive finite float, correctly rounded, and the
// decimal exponent of the first: v ~ d0.d1...d6 * 10^exp10.
void sevenDigits(float v, char digits[7], int& exp10) {
    // Whole numbers below 10^7 (most of what the play text and the overlay print) have
    // at most 7 digits: nothing to round.
    if (v < 1e7f) {
        const auto whole = static_cast<std::uint32_t>(v);
        if (static_cast<float>(whole) == v && whole != 0) {
            char rev[7];
            int len = 0;
            for (std::uint32_t w = whole; w != 0; w /= 10) rev[len++] = static_cast<char>('0' + w % 10);
            for (int i = 0; i < 7; ++i) digits[i] = i < len ? rev[len - 1 - i] : '0';
            exp10 = len - 1;
            return;
        }
    }
    // std::to_chars gives exactly what printf's "%.6e" gives, without printf's cost.
    char buf[32];
    const auto end = toCharsScientific(buf, buf + sizeof buf - 1, static_cast<double>(v), 6);
    *end.ptr = '\0';
    // buf: "d.dddddde+XX" (two or three exponent digits)
    digits[0] = buf[0];
    for (int i = 0; i < 6; ++i) digits[i + 1] = buf[i + 2];
    int e = 0;
    for (const char* p = buf + 10; *p >= '0' && *p <= '9'; ++p) e = e * 10 + (*p - '0');
    exp10 = buf[9] == '-' ? -e : e;
}

// Appends up to `cap` bytes; silently stops at the cap.
struct Writer {
    char* out;
    std::size_t cap;
    std::size_t n = 0;
    void put(char c) {
        if (n < cap) out[n++] = c;
    }
    void put(const char* s, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) put(s[i]);
    }
};

std::size_t writeLong(std::int32_t value, char* out, bool trailingSpace) {
    std::int64_t v = value;
    Writer w{out, 16};
    w.put(v < 0 ? '-' : ' ');
    if (v < 0) v = -v;
    char digits[12];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (len > 0) w.put(digits[--len]);
    if (trailingSpace) w.put(' ');
    return w.n;
}

// The numeric field of a print-formatted text: '#'s, then optionally '.' and '#'s; it
// starts at the first '#', or at a '.' directly followed by '#'. Other characters are
// literals (the classic '+', '-', '$', '*', ',' and '^' field marks are not supported).
struct Field {
    std::size_t begin = 0;
    std::size_t end = 0;
    int intPositions = 0;
    bool point = false;
    int decimals = 0;
    bool found = false;
};

Field findField(std::string_view f) {
    Field field;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '#' || (f[i] == '.' && i + 1 < f.size() && f[i + 1] == '#')) {
            field.found = true;
            field.begin = i;
            break;
        }
    }
    if (!field.found) return field;
    std::size_t i = field.begin;
    while (i < f.size() && f[i] == '#') {
        ++field.intPositions;
        ++i;
    }
    if (i < f.size() && f[i] == '.') {
        field.point = true;
        ++i;
        while (i < f.size() && f[i] == '#') {
            ++field.decimals;
            ++i;
        }
    }
    field.end = i;
    return field;
}

void writeField(Writer& w, const Field& field, float value) {
    if (!std::isfinite(value)) {
        w.put('%');
        if (std::isnan(value))
            w.put("NAN", 3);
        else
            w.put(value < 0.0f ? "-INF" : "INF", value < 0.0f ? 4 : 3);
        return;
    }
    // QUIRK: a negative value that rounds to zero keeps its minus ("-0.00").
    const bool negative = value < 0.0f;
    const int dec = field.decimals > 40 ? 40 : field.decimals;
    // n: the value times 10^dec, rounded half up from its 7-digit decimal form.
    char n[128];
    int len = 0;
    if (value == 0.0f) {
        n[len++] = '0';
    } else {
        char d[7];
        int e = 0;
        sevenDigits(std::fabs(value), d, e);
        const int s = e + dec;  // power of ten of d[0] in units of 10^-dec
        if (s < -1) {
            n[len++] = '0';
        } else if (s == -1) {
            n[len++] = d[0] >= '5' ? '1' : '0';
        } else {
            n[0] = '0';  // room for a carry
            for (int j = 0; j <= s; ++j) n[j + 1] = j < 7 ? d[j] : '0';
            len = s + 2;
            if (s < 6 && d[s + 1] >= '5') {
                int j = len - 1;
                while (n[j] == '9') n[j--] = '0';
                ++n[j];
            }
        }
    }
    // Split into integer digits (no leading zeros) and exactly `dec` decimals.
    char frac[48];
    for (int j = 0; j < dec; ++j) {
        const int src = len - dec + j;
        frac[j] = src >= 0 ? n[src] : '0';
    }
    int intBegin = 0;
    const int intEnd = len - dec > 0 ? len - dec : 0;
    while (intBegin < intEnd && n[intBegin] == '0') ++intBegin;
    const int intLen = intEnd - intBegin;

    const int needed = (negative ? 1 : 0) + intLen;
    if (needed > field.intPositions) {
        // QUIRK: a value too wide for the field is printed whole, with '%' before it.
        w.put('%');
    } else {
        int pad = field.intPositions - needed;
        const bool leadingZero = intLen == 0 && pad > 0;
        if (leadingZero) --pad;
        for (int j = 0; j < pad; ++j) w.put(' ');
        if (negative) w.put('-');
        if (leadingZero) w.put('0');
        w.put(n + intBegin, static_cast<std::size_t>(intLen));
        if (field.point) {
            w.put('.');
            w.put(frac, static_cast<std::size_t>(dec));
        }
        return;
    }
    if (negative) w.put('-');
    w.put(n + intBegin, static_cast<std::size_t>(intLen));
    if (field.point) {
        w.put('.');
        w.put(frac, static_cast<std::size_t>(dec));
    }
}


void appendUtf8(std::string& s, std::uint16_t u) {
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

// Single precision in the classic form: sign or space, the value rounded to 7
// significant digits with trailing zeros dropped, no 0 before the point, then a space.
// The plain form is used while it needs at most 7 digit positions (9999999, .0001,
// .4999998); beyond that the exponent form d.ddddddE+XX. Infinities and NaN, which the
// classic runtimes never held, print as " INF ", "-INF " and " NAN ".
std::size_t formatNumber(float value, char* out) {
    Writer w{out, 16};
    if (std::isnan(value)) {
        w.put(" NAN ", 5);
        return w.n;
    }
    w.put(value < 0.0f ? '-' : ' ');
    if (std::isinf(value)) {
        w.put("INF ", 4);
        return w.n;
    }
    if (value == 0.0f) {
        w.put("0 ", 2);
        return w.n;
    }
    char d[7];
    int e = 0;
    sevenDigits(std::fabs(value), d, e);
    int len = 7;
    while (len > 1 && d[len - 1] == '0') --len;
    if (e >= 7 || (e < 0 && (-e - 1) + len > 7)) {
        w.put(d[0]);
        if (len > 1) {
            w.put('.');
            w.put(d + 1, static_cast<std::size_t>(len - 1));
        }
        // "E", the sign, at least two exponent digits (a float's never needs three).
        const int a = e < 0 ? -e : e;
        w.put('E');
        w.put(e < 0 ? '-' : '+');
        if (a >= 100) w.put(static_cast<char>('0' + a / 100));
        w.put(static_cast<char>('0' + a / 10 % 10));
        w.put(static_cast<char>('0' + a % 10));
    } else if (e >= 0) {
        for (int j = 0; j <= e; ++j) w.put(j < len ? d[j] : '0');
        if (len > e + 1) {
            w.put('.');
            w.put(d + e + 1, static_cast<std::size_t>(len - e - 1));
        }
    } else {
        w.put('.');
        for (int j = 0; j < -e - 1; ++j) w.put('0');
        w.put(d, static_cast<std::size_t>(len));
    }
    w.put(' ');
    return w.n;
}

std::size_t formatLong(std::int32_t value, char* out) { return writeLong(value, out, true); }
std::size_t formatLongBare(std::int32_t value, char* out) { return writeLong(value, out, false); }

// The literals around the field are copied; the field gets the value right-aligned in
// its integer positions (the sign takes one), a 0 before the point when an integer
// position is free, and exactly its decimals, rounded half up from the value's 7-digit
// decimal form. A format without a field gives its literals only. Output stops at 64
// bytes.
std::size_t formatUsing(std::string_view format, float value, char* out) {
    Writer w{out, 64};
    const Field field = findField(format);
    if (!field.found) {
        w.put(format.data(), format.size());
        return w.n;
    }
    w.put(format.data(), field.begin);
    writeField(w, field, value);
    w.put(format.data() + field.end, format.size() - field.end);
    return w.n;
}

void locate(TextOut out, int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextCols) {
        out.errorFlag = err::illegalFunctionCall;
        return;
    }
    out.screen.cursorRow = row;
    out.screen.cursorCol = column;
    out.screen.wrapPending = false;
}

void setTextColour(TextOut out, int colour) {
    if (colour < 0 || colour > 15) {
        out.errorFlag = err::illegalFunctionCall;
        return;
    }
    out.screen.textColour = colour;
}

// Every byte is a glyph of code page 437: control codes are not interpreted.
void print(TextOut out, std::string_view text, bool endLine) {
    printItem(out.screen, text.data(), text.size(), endLine);
}

void printNumber(TextOut out, float value, bool endLine) {
    char buf[16];
    printItem(out.screen, buf, formatNumber(value, buf), endLine);
}

void printLong(TextOut out, std::int32_t value, bool endLine) {
    char buf[16];
    printItem(out.screen, buf, formatLong(value, buf), endLine);
}

// A format without a numeric field fails (error 5) and prints nothing.
void printUsing(TextOut out, std::string_view format, float value, bool endLine) {
    if (!findField(format).found) {
        out.errorFlag = err::illegalFunctionCall;
        return;
    }
    char buf[64];
    printItem(out.screen, buf, formatUsing(format, value, buf), endLine);
}

// Rows outside 1..25 give an empty string.
std::string rowText(const Page& page, int row) {
    std::string s;
    if (row < 1 || row > kTextRows) return s;
    s.reserve(kTextCols * 3);
    for (int c = 0; c < kTextCols; ++c)
        appendUtf8(s, kCp437[page.chars[static_cast<std::size_t>((row - 1) * kTextCols + c)]]);
    return s;
}

std::string pageText(const Page& page) {
    std::string s;
    for (int r = 1; r <= kTextRows; ++r) {
        s += rowText(page, r);
        s += '\n';
    }
    return s;
}

// -1 for a position outside the cells.
int cellColour(const Page& page, int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextCols) return -1;
    return page.charColours[static_cast<std::size_t>((row - 1) * kTextCols + (column - 1))];
}

}  // namespace platform
