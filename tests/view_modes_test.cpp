// The view modes as the headless host's `frame` event writes them: which eye's half lands
// where, the anaglyph's channels, the pause label over an untouched page, and the shapes
// and scaling of a saved picture.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ports/headless/host_headless.hpp"
#include "files/keyscript.hpp"
#include "host/present.hpp"
#include "host/png.hpp"
#include "machine/runtime.hpp"
#include "png_reader.hpp"
#include "run_binary.hpp"
#include "support/host_turns.hpp"

namespace {

namespace fs = std::filesystem;
using platform::ViewMode;
using testpng::Decoded;
using testpng::decode;

// 0xRRGGBB of the colours the fixture draws with.
constexpr std::uint32_t kYellow = 0xFFFF55, kGreen = 0x55FF55, kLightRed = 0xFF5555, kLightBlue = 0x5555FF;

// A colour's brightness, and what the anaglyph gives it in its eye's channel: black stays
// black, the rest is raised to a quarter of full brightness or more.
std::uint32_t brightness(std::uint32_t rgb) {
    return (77u * (rgb >> 16) + 150u * ((rgb >> 8) & 0xFFu) + 29u * (rgb & 0xFFu) + 128u) >> 8;
}
std::uint32_t grey(std::uint32_t rgb) {
    const std::uint32_t y = brightness(rgb);
    return y == 0 ? 0 : 64 + (y * 191 + 127) / 255;
}

class ViewModes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zarn3d-view-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // A stereo page on the graphics screen: the left eye's half light red, the right
        // eye's light blue; each marked at its top left.
        rt->screen.mode = platform::ScreenMode::ega;
        platform::Page& page = rt->screen.pages[0];
        for (int y = 0; y < platform::kScreenHeight; ++y)
            for (int x = 0; x < platform::kScreenWidth; ++x)
                page.pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)] = x < 320 ? 12 : 9;
        page.pixels[0] = 14;
        page.pixels[320] = 10;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs one `frame` (or `shot`) event in the given mode and decodes what it wrote.
    Decoded written(ViewMode mode, platform::ScriptAction action = platform::ScriptAction::frame) {
        const std::string file = (dir / "picture.png").string();
        fs::remove(file);
        platform::HeadlessOptions o;
        o.view = mode;
        platform::ScriptEvent e;
        e.action = action;
        e.file = 0;
        o.events = {e};
        o.files = {file};
        platform::HeadlessHost host(*rt, o);
        testing_support::HostTurns turns(*rt, host, platform::headlessWindowOptions(o));
        EXPECT_TRUE(turns.read());
        Decoded d;
        EXPECT_TRUE(decode(file, d)) << file;
        return d;
    }

    std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
    fs::path dir;
};

TEST_F(ViewModes, FramePutsEachEyesHalfWhereItsModeShowsIt) {
    struct Case {
        ViewMode mode;
        int width;
        std::uint32_t marker, body;                 // at (0, 0) and (1, 1)
        std::uint32_t secondMarker, secondBody;     // at (320, 0) and (321, 1), when 640 wide
    };
    const std::uint32_t anaglyphMarker = (grey(kYellow) << 16) | (grey(kGreen) << 8) | grey(kGreen);
    const std::uint32_t anaglyphBody = (grey(kLightRed) << 16) | (grey(kLightBlue) << 8) | grey(kLightBlue);
    const Case cases[] = {
        {ViewMode::sbs, 640, kYellow, kLightRed, kGreen, kLightBlue},
        {ViewMode::swap, 640, kGreen, kLightBlue, kYellow, kLightRed},
        {ViewMode::anaglyph, 320, anaglyphMarker, anaglyphBody, 0, 0},
        {ViewMode::mono, 320, kYellow, kLightRed, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(platform::viewModeName(c.mode)));
        const Decoded d = written(c.mode);
        ASSERT_EQ(d.width, c.width);
        ASSERT_EQ(d.height, 350);
        EXPECT_EQ(d.at(0, 0), c.marker);
        EXPECT_EQ(d.at(1, 1), c.body);
        EXPECT_EQ(d.at(c.width - 1, 349), c.width == 640 ? c.secondBody : c.body);
        if (c.width == 640) {
            EXPECT_EQ(d.at(320, 0), c.secondMarker);
            EXPECT_EQ(d.at(321, 1), c.secondBody);
            EXPECT_EQ(d.at(319, 349), c.body);
        }
    }
}

TEST_F(ViewModes, ShotKeepsWritingThePageInAnyMode) {
    const Decoded d = written(ViewMode::anaglyph, platform::ScriptAction::shot);
    ASSERT_EQ(d.width, 640);
    EXPECT_EQ(d.at(0, 0), kYellow);
    EXPECT_EQ(d.at(320, 0), kGreen);
}

TEST_F(ViewModes, KeyScriptsNameTheFrameEvent) {
    const platform::KeyScript s = platform::parseKeyScript("1.5 frame out/a b.png\n2 FRAME x.png\n", "k");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.events.size(), 2u);
    EXPECT_EQ(s.events[0].action, platform::ScriptAction::frame);
    EXPECT_EQ(s.files.at(s.events[0].file), "out/a b.png");
    EXPECT_EQ(s.events[1].action, platform::ScriptAction::frame);
    EXPECT_EQ(platform::parseKeyScript("1 frame\n", "k").error, "k:1: missing file name after 'frame'");
}

TEST_F(ViewModes, PausedLabelCoversTheMiddleOfEachEyeAndLeavesThePageAlone) {
    const platform::Page before = rt->screen.pages[0];
    for (const ViewMode mode : platform::kViewModes) {
        SCOPED_TRACE(std::string(platform::viewModeName(mode)));
        auto plain = std::make_unique<platform::Picture>();
        auto paused = std::make_unique<platform::Picture>();
        platform::presentPage(rt->screen.pages[0], mode, false, *plain);
        platform::presentPage(rt->screen.pages[0], mode, true, *paused);
        // Changed pixels: white glyphs and black box, only within the label around the
        // centre of each eye's picture.
        int changed = 0, white = 0;
        bool outside = false;
        for (int y = 0; y < 350; ++y) {
            for (int x = 0; x < plain->width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * plain->width + x);
                if (plain->pixels[i] == paused->pixels[i]) continue;
                ++changed;
                if (paused->pixels[i] == 0xFFFFFFFFu) ++white;
                const int cx = x % 320;
                if (cx < 100 || cx > 220 || y < 140 || y > 210) outside = true;
            }
        }
        const int eyes = plain->width / 320;
        EXPECT_FALSE(outside);
        EXPECT_GT(white, 100 * eyes);
        EXPECT_GT(changed, 3000 * eyes);
        // Both eyes' labels alike, so it sits at the screen's own depth.
        if (eyes == 2) {
            for (int y = 140; y <= 210; ++y)
                for (int x = 100; x <= 220; ++x)
                    ASSERT_EQ(paused->pixels[static_cast<std::size_t>(y * 640 + x)] == 0xFFFFFFFFu,
                              paused->pixels[static_cast<std::size_t>(y * 640 + x + 320)] == 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(std::memcmp(&before, &rt->screen.pages[0], sizeof before), 0);
}

// The sign hides none of the game's lines: over the death pause's "YOU DIED / PRESS SPACE"
// in the middle of each eye it moves to the nearest rows the game left empty.
TEST(PauseSign, StandsWhereItHidesNoneOfTheGamesLines) {
    auto page = std::make_unique<platform::Page>();
    // Two text rows lit across the middle of each eye, where the sign would stand.
    for (int y = 11 * platform::kCellHeight; y < 13 * platform::kCellHeight; ++y) {
        for (int x = 100; x < 220; ++x) {
            page->pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)] = 14;
            page->pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x + platform::kHalfWidth)] = 14;
        }
    }
    for (const ViewMode mode : platform::kViewModes) {
        SCOPED_TRACE(std::string(platform::viewModeName(mode)));
        auto plain = std::make_unique<platform::Picture>();
        auto paused = std::make_unique<platform::Picture>();
        platform::presentPage(*page, mode, false, *plain);
        platform::presentPage(*page, mode, true, *paused);
        int changed = 0;
        for (std::size_t i = 0; i < plain->pixels.size(); ++i) {
            if (plain->pixels[i] == paused->pixels[i]) continue;
            ++changed;
            ASSERT_EQ(plain->pixels[i], plain->pixels[0]) << "the sign covered a lit pixel at " << i;
        }
        EXPECT_GT(changed, 100) << "the sign shows";
    }
}

// Every colour but black shows in its eye's channel at a quarter of full brightness or more,
// and the colours keep their order of brightness.
TEST(Anaglyph, KeepsEveryColourVisibleInItsOrder) {
    auto rt = std::make_unique<platform::Runtime>();
    rt->screen.mode = platform::ScreenMode::ega;
    platform::Page& page = rt->screen.pages[0];
    for (int c = 0; c < 16; ++c) {  // colour c in both eyes' column c
        for (int y = 0; y < platform::kScreenHeight; ++y) {
            page.pixels[static_cast<std::size_t>(y * 640 + c)] = static_cast<std::uint8_t>(c);
            page.pixels[static_cast<std::size_t>(y * 640 + 320 + c)] = static_cast<std::uint8_t>(c);
        }
    }
    auto picture = std::make_unique<platform::Picture>();
    platform::presentPage(page, ViewMode::anaglyph, false, *picture);
    for (int a = 0; a < 16; ++a) {
        const std::uint32_t p = picture->pixels[static_cast<std::size_t>(a)];
        const std::uint32_t red = (p >> 16) & 0xFFu, green = (p >> 8) & 0xFFu, blue = p & 0xFFu;
        EXPECT_EQ(green, blue) << a;
        if (a == 0) {
            EXPECT_EQ(red, 0u);
            EXPECT_EQ(green, 0u);
        } else {
            EXPECT_GE(red * 4, 255u) << a;
            EXPECT_GE(green * 4, 255u) << a;
        }
        for (int b = 0; b < 16; ++b) {
            const std::uint32_t q = picture->pixels[static_cast<std::size_t>(b)];
            const std::uint32_t ya = brightness(platform::kEgaPalette[a]), yb = brightness(platform::kEgaPalette[b]);
            if (ya < yb) {
                EXPECT_LT(red, (q >> 16) & 0xFFu) << a << " " << b;
                EXPECT_LT(green, (q >> 8) & 0xFFu) << a << " " << b;
            }
        }
    }
    // The back plane's dark blue, which the plain brightness leaves at 19.
    EXPECT_EQ(brightness(platform::kEgaPalette[1]), 19u);
}

// The headset menu is text on the text screen: shown as it is in every view mode.
TEST(FlatScreens, TheHeadsetMenuIsTheSameInEveryViewMode) {
    testing_support::RunDir dir;
    dir.write("keys.txt", "0.5 frame menu.png\n0.6 quit\n");
    Decoded flat;
    for (const ViewMode mode : platform::kViewModes) {
        SCOPED_TRACE(std::string(platform::viewModeName(mode)));
        const testing_support::Outcome r =
            dir.run("--headless --keys keys.txt --view " + std::string(platform::viewModeName(mode)));
        ASSERT_EQ(r.status, 0) << r.err;
        Decoded d;
        ASSERT_TRUE(decode((dir / "menu.png").string(), d));
        // The page at its own size, which the window shows at 4:3.
        EXPECT_EQ(d.width, 640);
        EXPECT_EQ(d.height, 350);
        if (mode == ViewMode::sbs) {
            flat = d;
            // The menu's 80 columns: text in the right half too.
            bool right = false;
            for (int y = 0; y < 350 && !right; ++y)
                for (int x = 320; x < 640 && !right; ++x) right = d.at(x, y) != 0;
            EXPECT_TRUE(right);
            continue;
        }
        EXPECT_EQ(d.rgb, flat.rgb);
    }
}

TEST(ShownPicture, ClassicIsFourByThreeAndSquareKeepsThePixels) {
    struct Case {
        ViewMode mode;
        platform::AspectMode aspect;
        int width, height;
    };
    const Case cases[] = {
        {ViewMode::sbs, platform::AspectMode::classic, 640, 480},
        {ViewMode::swap, platform::AspectMode::classic, 640, 480},
        {ViewMode::anaglyph, platform::AspectMode::classic, 467, 350},
        {ViewMode::mono, platform::AspectMode::classic, 467, 350},
        {ViewMode::sbs, platform::AspectMode::square, 640, 350},
        {ViewMode::mono, platform::AspectMode::square, 320, 350},
    };
    auto picture = std::make_unique<platform::Picture>();
    for (const Case& c : cases) {
        picture->width = platform::pictureWidth(c.mode);
        int w = 0, h = 0;
        platform::shownSize(*picture, c.aspect, w, h);
        EXPECT_EQ(w, c.width) << platform::viewModeName(c.mode);
        EXPECT_EQ(h, c.height) << platform::viewModeName(c.mode);
        EXPECT_LE(w, platform::kMaxShownWidth);
        EXPECT_LE(h, platform::kMaxShownHeight);
    }
}

// Sharp: a pixel becomes a block; only an output pixel straddling two blocks mixes them, in
// proportion to what it covers of each.
TEST(ShownPicture, SharpScalingBlendsOnlyWhereBlocksMeet) {
    auto picture = std::make_unique<platform::Picture>();
    picture->width = 2;
    picture->height = 2;
    picture->pixels[0] = 0xFF000000u;
    picture->pixels[1] = 0xFFFFFFFFu;
    picture->pixels[2] = 0xFFFFFFFFu;
    picture->pixels[3] = 0xFF000000u;
    platform::ScaleScratch scratch;
    std::vector<std::uint32_t> out(5 * 3);
    platform::scalePicture(*picture, platform::ScaleFilter::sharp, 5, 3, out.data(), 5, scratch);
    // Across, 2 to 5: columns 0, 1 black, 2 half and half, 3, 4 white (top row). Down, 2 to 3:
    // row 0 the top, row 1 half of each, row 2 the bottom.
    const std::uint32_t half = 0xFF808080u;
    const std::uint32_t expected[15] = {
        0xFF000000u, 0xFF000000u, half, 0xFFFFFFFFu, 0xFFFFFFFFu,
        half, half, half, half, half,
        0xFFFFFFFFu, 0xFFFFFFFFu, half, 0xFF000000u, 0xFF000000u,
    };
    for (int i = 0; i < 15; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], expected[i]) << i;

    // Nearest takes the pixel under each centre, never a mix.
    platform::scalePicture(*picture, platform::ScaleFilter::nearest, 5, 3, out.data(), 5, scratch);
    for (const std::uint32_t p : out) EXPECT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu);
}

}  // namespace

namespace {

// The tiles presentTiles writes are presentPage's picture there, in either byte order, and
// nothing else is written; their rectangles are the runs of tiles along each tile row.
TEST(PresentTiles, WriteTheGivenTilesOfThePictureInEitherByteOrder) {
    auto page = std::make_unique<platform::Page>();
    for (std::size_t i = 0; i < page->pixels.size(); ++i) page->pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    platform::Tiles some;
    some.rows[0] = 0b1011u;          // a run of two and one alone
    some.rows[7] = 1u << 15 | 1u;    // the last tile of a one-eye picture and the first
    some.rows[13] = 0xFFFFFFFFu;     // a whole row (cut to the picture's width)
    auto whole = std::make_unique<platform::Picture>();
    auto out = std::make_unique<std::array<std::uint32_t, 640 * 350>>();
    std::array<platform::OutputRect, platform::kMaxOutputRects> rects{};
    constexpr std::uint32_t kUntouched = 0x12345678u;
    for (const ViewMode mode : platform::kViewModes) {
        for (const bool paused : {false, true}) {
            for (const auto order : {platform::PixelOrder::argb, platform::PixelOrder::canvas}) {
                SCOPED_TRACE(testing::Message() << platform::viewModeName(mode) << (paused ? " paused" : "")
                                                << (order == platform::PixelOrder::canvas ? " canvas" : " argb"));
                platform::presentPage(*page, mode, paused, *whole);
                const int width = platform::pictureWidth(mode);
                out->fill(kUntouched);
                const int n = platform::presentTiles(*page, mode, paused, some, order, out->data(), rects.data());
                EXPECT_EQ(n, 2 + 2 + 1) << "two runs in row 0 and in row 7, one in row 13";
                int mismatched = 0, written = 0;
                for (int y = 0; y < 350; ++y) {
                    for (int x = 0; x < width; ++x) {
                        const std::uint32_t got = (*out)[static_cast<std::size_t>(y * width + x)];
                        const bool inTile = (some.rows[static_cast<std::size_t>(y / platform::kTileHeight)] >>
                                                 (x / platform::kTileWidth) & 1u) != 0;
                        std::uint32_t want = whole->pixels[static_cast<std::size_t>(y * width + x)];
                        if (order == platform::PixelOrder::canvas)
                            want = (want & 0xFF00FF00u) | ((want & 0xFFu) << 16) | ((want >> 16) & 0xFFu);
                        if (!inTile) want = kUntouched;
                        mismatched += got != want;
                        written += inTile;
                    }
                }
                EXPECT_EQ(mismatched, 0);
                int covered = 0;
                for (int i = 0; i < n; ++i) covered += rects[static_cast<std::size_t>(i)].w * rects[static_cast<std::size_t>(i)].h;
                EXPECT_EQ(covered, written);
                EXPECT_EQ(rects[0].x, 0);
                EXPECT_EQ(rects[0].w, 2 * platform::kTileWidth);
            }
        }
    }
}

}  // namespace
