// A fifth view mode added as one descriptor and its picture function (this binary links its
// own table of view modes, the program's with one more) reaches the presenter, the options
// menu, the command line and the page's lists.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/settings_table.hpp"
#include "shell/options_menu.hpp"
#include "host/overlay.hpp"
#include "host/png.hpp"
#include "host/present.hpp"
#include "shell/window_options.hpp"

namespace {

using platform::ViewMode;

// The value is the first one after the program's modes, which is also the position its descriptor
// gets in scratchTable(). The two must stay equal for a lookup by mode to find this entry, so no
// other descriptor may be put in before it.
constexpr auto kRightEye = static_cast<ViewMode>(std::size(platform::kViewModeTable));

// The right eye's half alone.
void rightEyePicture(const platform::Page& page, platform::Picture& out) {
    // The two pictures have different row lengths: the page steps by kScreenWidth and the output
    // by its own width. Page column kHalfWidth + 7 of row 5 thus lands in column 7 of row 5. The
    // output must already be sized for kHalfWidth columns, since nothing here allocates it.
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        for (int x = 0; x < platform::kHalfWidth; ++x) {
            const std::uint8_t c = page.pixels[static_cast<std::size_t>(y * platform::kScreenWidth + platform::kHalfWidth + x)];
            // The mask keeps the palette index between 0 and 15 whatever the page byte holds, and
            // the top byte is set to full so that each pixel is opaque.
            out.pixels[static_cast<std::size_t>(y * out.width + x)] = 0xFF000000u | platform::kEgaPalette[c & 15u];
        }
    }
}

// Built at the first call and left unchanged, so spans over it stay valid.
const std::vector<platform::ViewModeInfo>& scratchTable() {
    static const std::vector<platform::ViewModeInfo> table = [] {
        std::vector<platform::ViewModeInfo> t(std::begin(platform::kViewModeTable), std::end(platform::kViewModeTable));
        // The same choice of eye is stated three times and has to agree: the first lambda maps
        // picture column x to page column x + kHalfWidth, the second takes the right one of two
        // colours, and rightEyePicture copies the right half. If they differed, scaling from the
        // page and scaling the finished picture could give different results.
        t.push_back({kRightEye, "right", "The right eye alone", "Right eye", "the right eye's half alone, no 3D",
                     platform::kHalfWidth, false, platform::OverlayPlacement::leftHalf,
                     [](int x) { return x + platform::kHalfWidth; }, false,
                     [](std::uint32_t, std::uint32_t r) { return r; }, rightEyePicture});
        return t;
    }();
    return table;
}

}  // namespace

namespace platform {
// Gives a view into the static table, not a copy, so callers may keep the span.
std::span<const ViewModeInfo> viewModeTable() { return scratchTable(); }
}  // namespace platform

namespace {

TEST(ScratchViewMode, ThePresenterTakesIt) {
    platform::Page page{};
    // A single lit pixel away from the edges shows a wrong row length or a wrong half at once, as
    // it would then turn up somewhere other than row 5, column 7.
    page.pixels[static_cast<std::size_t>(5 * platform::kScreenWidth + platform::kHalfWidth + 7)] = 14;  // yellow, right eye
    platform::Picture picture;
    platform::presentPage(page, kRightEye, false, picture);
    EXPECT_EQ(picture.width, platform::kHalfWidth);
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(5 * picture.width + 7)], 0xFF000000u | platform::kEgaPalette[14]);
    // The page starts zeroed, so an untouched pixel is colour 0, which comes out as opaque black
    // and not as an empty 0.
    EXPECT_EQ(picture.pixels[0], 0xFF000000u);
    // What the scaler makes of it is the picture scaled.
    platform::ScaleScratch a, b;
    std::vector<std::uint32_t> fromPage(320 * 350), fromPicture(320 * 350);
    // Scales straight from the page, while the next call scales the picture made above; each has
    // scratch space of its own, so neither can lean on what the other left behind. The last 320 is
    // the row length of the output, equal to its width here.
    platform::scalePage(page, kRightEye, false, platform::ScaleFilter::nearest, 320, 350, fromPage.data(), 320, a);
    platform::scalePicture(picture, platform::ScaleFilter::nearest, 320, 350, fromPicture.data(), 320, b);
    EXPECT_EQ(fromPage, fromPicture);
    EXPECT_EQ(platform::viewModeName(kRightEye), "right");
    // Stepping follows the order of the table: mono is the last of the program's modes, so the new
    // one comes next, and after it the cycle wraps round to sbs.
    EXPECT_EQ(platform::nextViewMode(ViewMode::mono), kRightEye);
    EXPECT_EQ(platform::nextViewMode(kRightEye), ViewMode::sbs);
    // With one eye shown there is one copy of the picture, so an overlay is drawn in one place.
    EXPECT_EQ(platform::overlayPlaces(kRightEye, platform::ScreenMode::ega).count, 1);
}

TEST(ScratchViewMode, TheMenuAndTheCommandLineTakeIt) {
    platform::OptionsMenu menu(false);
    menu.open();
    // The menu must open on this entry, because the input below acts on whatever is selected.
    ASSERT_EQ(menu.selectedLabel(), "View mode");
    platform::WindowOptions o;
    // Starts from mono so that a single step to the right reaches the new mode.
    o.view = ViewMode::mono;
    EXPECT_EQ(menu.input(platform::OptionsMenu::Input::right, platform::Key::none(), o),
              platform::OptionsMenu::Outcome::changed);
    EXPECT_EQ(o.view, kRightEye);
    const std::vector<std::string_view> args = {"--view", "right"};
    const platform::Result<app::Options> parsed = app::parseOptions(std::span<const std::string_view>(args));
    ASSERT_TRUE(parsed.ok()) << parsed.reason();
    EXPECT_EQ(parsed.value().window.view, kRightEye);
}

TEST(ScratchViewMode, ThePagesListsTakeIt) {
    const std::string js = app::settingsTableScript();
    // The whole list is matched, so this also fixes the order of the choices: that of the table,
    // with the new mode last. A mode added to the program's table must be added to this text too.
    EXPECT_NE(js.find("\"choices\": [\"sbs\", \"swap\", \"anaglyph\", \"mono\", \"right\"]"), std::string::npos) << js;
    EXPECT_NE(js.find("{\"name\": \"right\", \"words\": \"The right eye alone\", \"help\": \"Right eye\""), std::string::npos)
        << js;
}

}  // namespace
