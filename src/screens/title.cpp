// The title screen: logo, title word, story, controls and prompt, once for each eye,
// redrawn line by line in a new bright colour every pass until the space bar.
#include <cmath>
#include <cstddef>
#include <string_view>

#include "machine/graphics.hpp"
#include "machine/keys.hpp"
#include "machine/random.hpp"
#include "machine/runtime.hpp"
#include "machine/text.hpp"
#include "screens/screens.hpp"

namespace screens {
namespace {

// The art is written in a small ASCII code and turned into code page 437 single-line
// box drawing when the layouts are built:
//   r = corner down-right   q = corner down-left   L = corner up-right  J = corner up-left
//   - = horizontal          | = vertical           > = tee right        < = tee left
//   T = tee down            U = tee up             + = cross
constexpr char artChar(char code) {
    switch (code) {
        case 'r': return static_cast<char>(0xDA);
        case 'q': return static_cast<char>(0xBF);
        case 'L': return static_cast<char>(0xC0);
        case 'J': return static_cast<char>(0xD9);
        case '-': return static_cast<char>(0xC4);
        case '|': return static_cast<char>(0xB3);
        case '>': return static_cast<char>(0xC3);
        case '<': return static_cast<char>(0xB4);
        case 'T': return static_cast<char>(0xC2);
        case 'U': return static_cast<char>(0xC1);
        case '+': return static_cast<char>(0xC5);
        case ' ': return ' ';
        default: throw "unknown art code";  // a build error: layouts are constant
    }
}

// The logo: ZARN in outlined capitals, 6 rows by 26 columns.
constexpr std::string_view kLogo[6] = {
    "r---q r----q r----q r-q rq",
    "L-q | | rq | | rq | | Lq||",
    " rJrJ | LJ | | LJrJ |  LJ|",
    "rJrJ  | rq | | rqLq |rq  |",
    "| L-q | || | | || | ||Lq |",
    "L---J L-JL-J L-JL-J LJ L-J",
};

// The title word BRAXTEL, one letter of 3 rows every 3 lines, 5 columns wide.
constexpr std::string_view kTitleColumn[21] = {
    "r--q ", ">--Uq", "L---J",  // B
    "T---q", ">-T-J", "U L--",  // R
    "r---q", ">---<", "U   U",  // A
    "-q  T", "rU-TJ", "U  L-",  // X
    "r-T-q", "  |  ", "  U  ",  // T
    "r---q", ">--< ", "L---J",  // E
    "T    ", "|    ", "U---J",  // L
};

struct Item {
    int line;    // 1-based line of the layout
    int column;  // first screen column
    std::string_view text;
};

// DK1 layout: the copies stand 34 columns apart; the title word and "3D" 33 apart, which
// gives them a different depth in the headset.
constexpr Item kDk1Items[] = {
    {7, 12, "\xFE\xFE"}, {7, 16, "B R A X T E L"}, {7, 31, "3D"}, {7, 34, "\xFE\xFE"},
    {7, 46, "\xFE\xFE"}, {7, 49, "B R A X T E L"}, {7, 64, "3D"}, {7, 68, "\xFE\xFE"},
    {9, 13, "You are triangle. Shoot"}, {9, 47, "You are triangle. Shoot"},
    {10, 13, "squares. Get points!"}, {10, 47, "squares. Get points!"},
    {12, 13, "Controls: Space - fire"}, {12, 47, "Controls: Space - fire"},
    {13, 14, "Arrows - move X,Y"}, {13, 48, "Arrows - move X,Y"},
    {14, 14, "A/Z - move in / out"}, {14, 48, "A/Z - move in / out"},
    {16, 12, "\xFE\xFE\xFE"}, {16, 17, "SPACE TO BEGIN"}, {16, 33, "\xFE\xFE\xFE"},
    {16, 46, "\xFE\xFE\xFE"}, {16, 51, "SPACE TO BEGIN"}, {16, 67, "\xFE\xFE\xFE"},
};

// Other layout: the copies stand 39 columns apart, except lines 7, 10, 17 and 22.
constexpr Item kOtherItems[] = {
    {7, 13, "= [ 3 D ] ="}, {7, 50, "= [  3  D  ] ="},
    {9, 5, "zarn3d - stereo 3D arcade"}, {9, 44, "zarn3d - stereo 3D arcade"},
    {10, 8, "for VR and 3D screens"}, {10, 46, "for VR and 3D screens"},
    {12, 6, "You are triangle. Shoot"}, {12, 45, "You are triangle. Shoot"},
    {13, 6, "squares. Collect points."}, {13, 45, "squares. Collect points."},
    {15, 6, "Controls: Space - fire"}, {15, 45, "Controls: Space - fire"},
    {16, 8, "Arrows - move X,Y"}, {16, 47, "Arrows - move X,Y"},
    {17, 8, "A/Z - move in / out"}, {17, 47, "A/Z - move  in/out"},
    {19, 5, "built with C++20 and SDL2"}, {19, 44, "built with C++20 and SDL2"},
    {20, 5, "on a BASIC-style runtime"}, {20, 44, "on a BASIC-style runtime"},
    {22, 6, "\xFE\xFE\xFE SPACEBAR TO BEGIN \xFE\xFE\xFE"},
    {22, 44, "\xFE\xFE\xFE SPACEBAR TO BEGIN \xFE\xFE\xFE"},
};

template <int Width, int Lines>
struct Layout {
    char lines[static_cast<std::size_t>(Lines)][static_cast<std::size_t>(Width)]{};
    int origin = 0;  // line i is printed on row origin + i
    static constexpr int kWidth = Width;
    static constexpr int kLines = Lines;
};

// Writes text from a 1-based column; every cell written must still be blank, so two
// items can never overlap and nothing can run past the line (a build error otherwise).
constexpr void place(char* line, int width, int column, std::string_view text, bool art) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int at = column - 1 + static_cast<int>(i);
        if (at < 0 || at >= width) throw "item outside the line";
        const char c = art ? artChar(text[i]) : text[i];
        if (c == ' ') continue;
        if (line[at] != ' ') throw "items overlap";
        line[at] = c;
    }
}

template <int Width, int Lines, std::size_t ItemCount>
constexpr Layout<Width, Lines> buildLayout(int origin, int leftLogo, int rightLogo,
                                           int leftColumn, int rightColumn,
                                           const Item (&items)[ItemCount]) {
    Layout<Width, Lines> layout{};
    layout.origin = origin;
    for (auto& line : layout.lines)
        for (char& c : line) c = ' ';
    for (int row = 0; row < 6; ++row) {
        place(layout.lines[row], Width, leftLogo, kLogo[row], true);
        place(layout.lines[row], Width, rightLogo, kLogo[row], true);
    }
    if (leftColumn > 0) {
        for (int row = 0; row < 21; ++row) {
            place(layout.lines[row], Width, leftColumn, kTitleColumn[row], true);
            place(layout.lines[row], Width, rightColumn, kTitleColumn[row], true);
        }
    }
    for (const Item& item : items) place(layout.lines[item.line - 1], Width, item.column, item.text, false);
    return layout;
}

// Built once, when the program is built; the passes only print them.
constexpr auto kDk1Layout = buildLayout<70, 16>(4, 11, 45, 0, 0, kDk1Items);
constexpr auto kOtherLayout = buildLayout<76, 22>(1, 5, 44, 32, 71, kOtherItems);

template <typename L>
platform::Task<> runPasses(platform::Runtime& rt, const L& layout) {
    for (;;) {
        platform::locate(rt, layout.origin, 1);
        const float scaled = platform::rnd(rt) * 7.0f;
        platform::setTextColour(rt, static_cast<int>(std::floor(scaled)) + 9);
        for (int i = 1; i <= L::kLines; ++i) {
            // QUIRK: the key is read before its line is drawn, so a space typed ahead ends
            // the title after its first line.
            const platform::Key key = co_await platform::readKey(rt, platform::KeyWait::idle);
            platform::locate(rt, layout.origin + i, 1);
            platform::print(rt, std::string_view(layout.lines[i - 1], L::kWidth));
            if (key.is(platform::kSpace)) co_return;
        }
    }
}

}  // namespace

// Called at the top of every game. Sets the 640 x 350 mode with page 0 active and shown,
// and returns when the space bar is read; other keys are dropped.
platform::Task<> showTitle(platform::Runtime& rt, HeadsetKind headsetKind) {
    platform::setScreen(rt, platform::ScreenMode::ega, 0, 0);
    platform::clearScreen(rt);
    platform::setTextColour(rt, 3);
    platform::locate(rt, 1, 72);
    // The game's own text: it names the game's version, not this build's.
    platform::print(rt, "ver. 1.2");
    if (headsetKind == HeadsetKind::oculusDk1) {
        co_await runPasses(rt, kDk1Layout);
    } else {
        co_await runPasses(rt, kOtherLayout);
    }
}

}  // namespace screens
