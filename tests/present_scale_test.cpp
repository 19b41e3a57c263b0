// The window's scaler from the page: the same pixels as the pictures scaled before it read the
// page directly (outputs recorded as hashes for fixture pages, every view mode but anaglyph,
// whose colours changed, and every filter at several sizes), only the changed tiles scaled and
// nothing when nothing changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/present.hpp"

namespace {

using platform::ScaleFilter;
using platform::ViewMode;

// Each pixel goes in as four bytes taken by shifts, so the result does not depend on the byte
// order of the machine: 0x00112233 feeds 33, 22, 11, 00. The top byte counts too. Changing the
// start value, the multiplier or the order of the bytes invalidates every hash in kReferences.
std::uint64_t hashOf(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the bytes, lowest first
    for (const std::uint32_t p : pixels) {
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Fixture 0: noise in all sixteen colours; 1: diagonal bands of colour with white specks.
std::unique_ptr<platform::Page> fixture(int kind) {
    auto page = std::make_unique<platform::Page>();
    // The fixed seed makes the noise the same on every run, which the recorded hashes depend on.
    // The state carries on from row to row, so the order of the two loops is part of the fixture
    // as well.
    std::uint32_t s = 12345u;
    for (int y = 0; y < platform::kScreenHeight; ++y) {
        for (int x = 0; x < platform::kScreenWidth; ++x) {
            std::uint8_t c = 0;
            if (kind == 0) {
                // Unsigned arithmetic wraps modulo 2^32, which is well defined. The colour comes
                // from bits 16 to 19 because the low bits of such a generator repeat after very
                // few steps and would draw a regular pattern instead of noise.
                s = s * 1103515245u + 12345u;
                c = static_cast<std::uint8_t>((s >> 16) & 15u);
            } else {
                // Bands are 7 pixels wide and 5 high, and each band row moves the colour on by 3.
                // At x = 14, y = 10 this is 2 + 2 * 3 = 8; at x = 14, y = 15 it is 2 + 3 * 3 = 11.
                c = static_cast<std::uint8_t>(((x / 7) + (y / 5) * 3) % 16);
                // 31 and 53 share no factor, so each row has a speck every 53 pixels, shifted from
                // row to row. Row 0 has them at x = 0, 53, 106 and so on. Such single pixels show
                // up a filter that drops or misplaces a sample.
                if ((x * 31 + y * 17) % 53 == 0) c = 15;
            }
            page->pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)] = c;
        }
    }
    return page;
}

// One recorded picture: which fixture is scaled, how, to what size, and the hash of the result
// without padding between rows. In the table sharp and smooth share a hash at 300x200, and at
// 427x350 for sbs and swap but not for mono, so equal values there are no copying slip.
struct Reference {
    int fixture;
    ViewMode mode;
    bool paused;
    ScaleFilter filter;
    int width, height;
    std::uint64_t hash;
};

// Recorded from the scaler that expanded the page to a picture first.
constexpr Reference kReferences[] = {
    {0, ViewMode::sbs, false, ScaleFilter::nearest, 1280, 960, 0xd4be8c9a5312f0d3ull},
    {0, ViewMode::sbs, false, ScaleFilter::nearest, 640, 480, 0xd414f8358e55dad3ull},
    {0, ViewMode::sbs, false, ScaleFilter::nearest, 997, 731, 0x789723f85341ca61ull},
    {0, ViewMode::sbs, false, ScaleFilter::nearest, 300, 200, 0x71d8294139e8da1cull},
    {0, ViewMode::sbs, false, ScaleFilter::nearest, 427, 350, 0x034603774f38c164ull},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 1280, 960, 0x61df5e350dc771afull},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 640, 480, 0x70cce43878cd28c5ull},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 997, 731, 0xe5b309a8e4cf9d84ull},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 300, 200, 0x1a4d2105b4707012ull},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 427, 350, 0x252b4d9c5771ed96ull},
    {0, ViewMode::sbs, false, ScaleFilter::smooth, 1280, 960, 0x58c1a0c75171d7c5ull},
    {0, ViewMode::sbs, false, ScaleFilter::smooth, 640, 480, 0x9693d9e5e769ef61ull},
    {0, ViewMode::sbs, false, ScaleFilter::smooth, 997, 731, 0x9922dc1d9f5c9909ull},
    {0, ViewMode::sbs, false, ScaleFilter::smooth, 300, 200, 0x1a4d2105b4707012ull},
    {0, ViewMode::sbs, false, ScaleFilter::smooth, 427, 350, 0x252b4d9c5771ed96ull},
    {0, ViewMode::sbs, true, ScaleFilter::nearest, 1280, 960, 0x4e157d183f56157bull},
    {0, ViewMode::sbs, true, ScaleFilter::nearest, 300, 200, 0x23ce4f0150beec5bull},
    {0, ViewMode::sbs, true, ScaleFilter::sharp, 1280, 960, 0xc4bd26255cc94977ull},
    {0, ViewMode::sbs, true, ScaleFilter::sharp, 300, 200, 0x54d3fbd44e0415b1ull},
    {0, ViewMode::sbs, true, ScaleFilter::smooth, 1280, 960, 0x596ff6e250bcb7bcull},
    {0, ViewMode::sbs, true, ScaleFilter::smooth, 300, 200, 0x54d3fbd44e0415b1ull},
    {0, ViewMode::swap, false, ScaleFilter::nearest, 1280, 960, 0x61bc30e0f584e3a3ull},
    {0, ViewMode::swap, false, ScaleFilter::nearest, 640, 480, 0xae674fb8ae712283ull},
    {0, ViewMode::swap, false, ScaleFilter::nearest, 997, 731, 0xc73d45d849e01847ull},
    {0, ViewMode::swap, false, ScaleFilter::nearest, 300, 200, 0xfaa2efe577b174f0ull},
    {0, ViewMode::swap, false, ScaleFilter::nearest, 427, 350, 0x05b6c2e14d476915ull},
    {0, ViewMode::swap, false, ScaleFilter::sharp, 1280, 960, 0x57635cfa86fbbbefull},
    {0, ViewMode::swap, false, ScaleFilter::sharp, 640, 480, 0x4cfe5fedfa938e55ull},
    {0, ViewMode::swap, false, ScaleFilter::sharp, 997, 731, 0xc5129f242ce80511ull},
    {0, ViewMode::swap, false, ScaleFilter::sharp, 300, 200, 0x0216f36d4aa29adaull},
    {0, ViewMode::swap, false, ScaleFilter::sharp, 427, 350, 0xfed0b4f6336c7a43ull},
    {0, ViewMode::swap, false, ScaleFilter::smooth, 1280, 960, 0xc6394f99d8c9f8d7ull},
    {0, ViewMode::swap, false, ScaleFilter::smooth, 640, 480, 0x3a556ee93fc3e571ull},
    {0, ViewMode::swap, false, ScaleFilter::smooth, 997, 731, 0x0f8a6ebce4df0f40ull},
    {0, ViewMode::swap, false, ScaleFilter::smooth, 300, 200, 0x0216f36d4aa29adaull},
    {0, ViewMode::swap, false, ScaleFilter::smooth, 427, 350, 0xfed0b4f6336c7a43ull},
    {0, ViewMode::swap, true, ScaleFilter::nearest, 1280, 960, 0x08d407da663c59ebull},
    {0, ViewMode::swap, true, ScaleFilter::nearest, 300, 200, 0xf621892c95b47a5full},
    {0, ViewMode::swap, true, ScaleFilter::sharp, 1280, 960, 0xb55436c47b9e4567ull},
    {0, ViewMode::swap, true, ScaleFilter::sharp, 300, 200, 0x994488bcc6e8bec5ull},
    {0, ViewMode::swap, true, ScaleFilter::smooth, 1280, 960, 0x9a98f30af1709e1aull},
    {0, ViewMode::swap, true, ScaleFilter::smooth, 300, 200, 0x994488bcc6e8bec5ull},
    {0, ViewMode::mono, false, ScaleFilter::nearest, 1280, 960, 0x0b1f5c34f10072fbull},
    {0, ViewMode::mono, false, ScaleFilter::nearest, 640, 480, 0xbf3ac7e591d7afdfull},
    {0, ViewMode::mono, false, ScaleFilter::nearest, 997, 731, 0x27bb790a3638c918ull},
    {0, ViewMode::mono, false, ScaleFilter::nearest, 300, 200, 0x4d0e82a450ddd202ull},
    {0, ViewMode::mono, false, ScaleFilter::nearest, 427, 350, 0x3d794caf3941c2c5ull},
    {0, ViewMode::mono, false, ScaleFilter::sharp, 1280, 960, 0x66b92e705868bccbull},
    {0, ViewMode::mono, false, ScaleFilter::sharp, 640, 480, 0x33c98c8cd8dc61c7ull},
    {0, ViewMode::mono, false, ScaleFilter::sharp, 997, 731, 0x2a7341784d574b6cull},
    {0, ViewMode::mono, false, ScaleFilter::sharp, 300, 200, 0xd1ddf2b10f6ce2e3ull},
    {0, ViewMode::mono, false, ScaleFilter::sharp, 427, 350, 0x96afd4d5aa50a46bull},
    {0, ViewMode::mono, false, ScaleFilter::smooth, 1280, 960, 0x0daa27ec88faa45aull},
    {0, ViewMode::mono, false, ScaleFilter::smooth, 640, 480, 0x0c0d4ee6cc31b892ull},
    {0, ViewMode::mono, false, ScaleFilter::smooth, 997, 731, 0x08fcb0ccf4a41d5dull},
    {0, ViewMode::mono, false, ScaleFilter::smooth, 300, 200, 0xd1ddf2b10f6ce2e3ull},
    {0, ViewMode::mono, false, ScaleFilter::smooth, 427, 350, 0xf9463f4a67f10a71ull},
    {0, ViewMode::mono, true, ScaleFilter::nearest, 1280, 960, 0xe3edcc5f058f139bull},
    {0, ViewMode::mono, true, ScaleFilter::nearest, 300, 200, 0xfa722fe4a5ad995aull},
    {0, ViewMode::mono, true, ScaleFilter::sharp, 1280, 960, 0xc5a98f17f860e493ull},
    {0, ViewMode::mono, true, ScaleFilter::sharp, 300, 200, 0x49183764e51ea358ull},
    {0, ViewMode::mono, true, ScaleFilter::smooth, 1280, 960, 0x9a05c016a0199078ull},
    {0, ViewMode::mono, true, ScaleFilter::smooth, 300, 200, 0x49183764e51ea358ull},
    {1, ViewMode::sbs, false, ScaleFilter::nearest, 1280, 960, 0x890cdeadc19e7ac7ull},
    {1, ViewMode::sbs, false, ScaleFilter::nearest, 640, 480, 0x79721dcb65c6b757ull},
    {1, ViewMode::sbs, false, ScaleFilter::nearest, 997, 731, 0xbb6f14867b2fab1aull},
    {1, ViewMode::sbs, false, ScaleFilter::nearest, 300, 200, 0x770e906efcd64bc1ull},
    {1, ViewMode::sbs, false, ScaleFilter::nearest, 427, 350, 0x17b036583130ab85ull},
    {1, ViewMode::sbs, false, ScaleFilter::sharp, 1280, 960, 0x6764b8bfab78c17full},
    {1, ViewMode::sbs, false, ScaleFilter::sharp, 640, 480, 0xafe9121d1553f1b7ull},
    {1, ViewMode::sbs, false, ScaleFilter::sharp, 997, 731, 0x19b70a3d0ed1afb3ull},
    {1, ViewMode::sbs, false, ScaleFilter::sharp, 300, 200, 0xd9c130a49ebb8306ull},
    {1, ViewMode::sbs, false, ScaleFilter::sharp, 427, 350, 0x5673eb73f74a7821ull},
    {1, ViewMode::sbs, false, ScaleFilter::smooth, 1280, 960, 0x11f87c158d6b87f3ull},
    {1, ViewMode::sbs, false, ScaleFilter::smooth, 640, 480, 0x7b611019aeb0c012ull},
    {1, ViewMode::sbs, false, ScaleFilter::smooth, 997, 731, 0xb62172147452f244ull},
    {1, ViewMode::sbs, false, ScaleFilter::smooth, 300, 200, 0xd9c130a49ebb8306ull},
    {1, ViewMode::sbs, false, ScaleFilter::smooth, 427, 350, 0x5673eb73f74a7821ull},
    {1, ViewMode::sbs, true, ScaleFilter::nearest, 1280, 960, 0xc7528ae2acd9716bull},
    {1, ViewMode::sbs, true, ScaleFilter::nearest, 300, 200, 0x83786d07bb43b940ull},
    {1, ViewMode::sbs, true, ScaleFilter::sharp, 1280, 960, 0x47ac078166b1d97full},
    {1, ViewMode::sbs, true, ScaleFilter::sharp, 300, 200, 0x3a35e6ef11f95a22ull},
    {1, ViewMode::sbs, true, ScaleFilter::smooth, 1280, 960, 0xf4bff8f2dae5d5deull},
    {1, ViewMode::sbs, true, ScaleFilter::smooth, 300, 200, 0x3a35e6ef11f95a22ull},
    {1, ViewMode::swap, false, ScaleFilter::nearest, 1280, 960, 0x67a3fa0f255e72c7ull},
    {1, ViewMode::swap, false, ScaleFilter::nearest, 640, 480, 0x32b90d47bcf9ff0bull},
    {1, ViewMode::swap, false, ScaleFilter::nearest, 997, 731, 0x8d3852cdebeb0fa6ull},
    {1, ViewMode::swap, false, ScaleFilter::nearest, 300, 200, 0xa76db123b5daa571ull},
    {1, ViewMode::swap, false, ScaleFilter::nearest, 427, 350, 0x530a1979cb1c9572ull},
    {1, ViewMode::swap, false, ScaleFilter::sharp, 1280, 960, 0x871cbef512ecd52full},
    {1, ViewMode::swap, false, ScaleFilter::sharp, 640, 480, 0xac33f2e2f458dd9full},
    {1, ViewMode::swap, false, ScaleFilter::sharp, 997, 731, 0x4808e3d142ace2afull},
    {1, ViewMode::swap, false, ScaleFilter::sharp, 300, 200, 0x14390388679d672eull},
    {1, ViewMode::swap, false, ScaleFilter::sharp, 427, 350, 0x59785fe076fa661bull},
    {1, ViewMode::swap, false, ScaleFilter::smooth, 1280, 960, 0x63d4b741a7090b03ull},
    {1, ViewMode::swap, false, ScaleFilter::smooth, 640, 480, 0xd37eb2fecc7ecbbaull},
    {1, ViewMode::swap, false, ScaleFilter::smooth, 997, 731, 0x6e7828a75a83a2a3ull},
    {1, ViewMode::swap, false, ScaleFilter::smooth, 300, 200, 0x14390388679d672eull},
    {1, ViewMode::swap, false, ScaleFilter::smooth, 427, 350, 0x59785fe076fa661bull},
    {1, ViewMode::swap, true, ScaleFilter::nearest, 1280, 960, 0x01f341b21e0d4c1bull},
    {1, ViewMode::swap, true, ScaleFilter::nearest, 300, 200, 0xcf24b4c15cbaa060ull},
    {1, ViewMode::swap, true, ScaleFilter::sharp, 1280, 960, 0x5a856a9ec62baa5full},
    {1, ViewMode::swap, true, ScaleFilter::sharp, 300, 200, 0x6093470ddcba71beull},
    {1, ViewMode::swap, true, ScaleFilter::smooth, 1280, 960, 0x73c3c603b3f044f6ull},
    {1, ViewMode::swap, true, ScaleFilter::smooth, 300, 200, 0x6093470ddcba71beull},
    {1, ViewMode::mono, false, ScaleFilter::nearest, 1280, 960, 0xa139d72fe2af6c1bull},
    {1, ViewMode::mono, false, ScaleFilter::nearest, 640, 480, 0x68f414405282759bull},
    {1, ViewMode::mono, false, ScaleFilter::nearest, 997, 731, 0xf639564ab90f1a80ull},
    {1, ViewMode::mono, false, ScaleFilter::nearest, 300, 200, 0x9be4da35feefc762ull},
    {1, ViewMode::mono, false, ScaleFilter::nearest, 427, 350, 0xfffce4310a4d673aull},
    {1, ViewMode::mono, false, ScaleFilter::sharp, 1280, 960, 0x76c023b96208b97bull},
    {1, ViewMode::mono, false, ScaleFilter::sharp, 640, 480, 0x687a24d518e50dcfull},
    {1, ViewMode::mono, false, ScaleFilter::sharp, 997, 731, 0x88832f68648cc63aull},
    {1, ViewMode::mono, false, ScaleFilter::sharp, 300, 200, 0xfc069710404d916eull},
    {1, ViewMode::mono, false, ScaleFilter::sharp, 427, 350, 0x3bdaa2ef76d2b391ull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 1280, 960, 0x7123a7e18b483812ull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 640, 480, 0xa075af9e31dc61feull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 997, 731, 0x849a9a26ae215213ull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 300, 200, 0xfc069710404d916eull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 427, 350, 0x76441b0556f250a5ull},
    {1, ViewMode::mono, true, ScaleFilter::nearest, 1280, 960, 0xd45030c82a279483ull},
    {1, ViewMode::mono, true, ScaleFilter::nearest, 300, 200, 0xa298ea063c8363c0ull},
    {1, ViewMode::mono, true, ScaleFilter::sharp, 1280, 960, 0x6085d400851acfc3ull},
    {1, ViewMode::mono, true, ScaleFilter::sharp, 300, 200, 0x28a4bd42e078263full},
    {1, ViewMode::mono, true, ScaleFilter::smooth, 1280, 960, 0x2541e4b86712ac8aull},
    {1, ViewMode::mono, true, ScaleFilter::smooth, 300, 200, 0x28a4bd42e078263full},
    {0, ViewMode::sbs, false, ScaleFilter::sharp, 2880, 2160, 0x11a5ea7eef930bbcull},
    {1, ViewMode::mono, false, ScaleFilter::smooth, 2880, 2160, 0x3a4dcb6b522832cdull},
};

TEST(PageScaler, KeepsTheLookOfEveryFilter) {
    // Both pages are built once and indexed by Reference::fixture, so that field has to stay 0 or
    // 1.
    const std::unique_ptr<platform::Page> pages[2] = {fixture(0), fixture(1)};
    platform::ScaleScratch scratch;  // one for all, so changing sizes and modes is covered too
    std::vector<std::uint32_t> out;
    for (const Reference& r : kReferences) {
        SCOPED_TRACE(::testing::Message() << r.fixture << " " << platform::viewModeName(r.mode) << " paused "
                                          << r.paused << " filter " << static_cast<int>(r.filter) << " "
                                          << r.width << "x" << r.height);
        // Zeroed for every case: the vector keeps its storage between sizes, and a pixel the
        // scaler failed to write could otherwise still hold a plausible colour from the case
        // before.
        out.assign(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height), 0u);
        // The pitch equals the width, so the rows lie end to end and the hash covers picture
        // pixels and nothing else.
        platform::scalePage(*pages[r.fixture], r.mode, r.paused, r.filter, r.width, r.height, out.data(), r.width,
                            scratch);
        EXPECT_EQ(hashOf(out), r.hash);
    }
}

// Anaglyph and the picture path: scaling the page gives what scaling its picture gives.
TEST(PageScaler, EqualsScalingThePicture) {
    const auto page = fixture(0);
    auto picture = std::make_unique<platform::Picture>();
    // Each path has its own scratch, so neither can get a right answer from what the other left
    // behind. Both live through all the loops, which also tests reuse after a change of mode or
    // filter.
    platform::ScaleScratch fromPage, fromPicture;
    // Room for 1000 by 750, a size that is no whole multiple of the page in either direction: 1000
    // / 640 is 1.5625 and 750 / 350 about 2.14. Source pixels therefore cover uneven numbers of
    // output pixels.
    std::vector<std::uint32_t> a(1000u * 750u), b(a.size());
    for (const ViewMode mode : platform::kViewModes) {
        for (const ScaleFilter filter : {ScaleFilter::nearest, ScaleFilter::sharp, ScaleFilter::smooth}) {
            for (const bool paused : {false, true}) {
                SCOPED_TRACE(::testing::Message() << platform::viewModeName(mode) << " " << static_cast<int>(filter)
                                                  << " " << paused);
                // The view mode and the pause sign are applied here, while the page is expanded
                // into the picture; that is why scalePicture below takes just the filter and the
                // size, whereas scalePage needs all of them.
                platform::presentPage(*page, mode, paused, *picture);
                platform::scalePicture(*picture, filter, 1000, 750, b.data(), 1000, fromPicture);
                platform::scalePage(*page, mode, paused, filter, 1000, 750, a.data(), 1000, fromPage);
                EXPECT_EQ(a, b);
            }
        }
    }
}

// An output with one row of padding on every side, rows `pitch` apart.
struct Output {
    // The pitch is two more than the width, for one spare pixel at each end of a row. The scaler
    // is thus tested with rows that do not lie end to end, and a write just outside the picture
    // lands in the padding, where a comparison can find it.
    int width, height, pitch;
    std::vector<std::uint32_t> pixels;
    Output(int w, int h) : width(w), height(h), pitch(w + 2), pixels(static_cast<std::size_t>((w + 2) * (h + 2)), 0u) {}
    // Skips the top padding row and the left padding pixel, so picture pixel (x, y) is at index (y
    // + 1) * pitch + x + 1. For a 300 by 200 output the pitch is 302 and the origin is index 303.
    std::uint32_t* origin() { return pixels.data() + pitch + 1; }
};

TEST(ChangedTiles, NothingWhenThePictureIsTheSame) {
    const auto page = fixture(1);
    platform::ChangeTracker tracker;
    // A new tracker has no earlier picture to compare with, so its first update reports every
    // tile. The same call also stores the page, which makes the next line's empty answer possible:
    // each update compares with the one before it.
    EXPECT_EQ(tracker.update(*page, ViewMode::sbs, false).count(), platform::kTileColumns * platform::kTileRows);
    EXPECT_TRUE(tracker.update(*page, ViewMode::sbs, false).empty());
    // The sign or the mode changes the whole picture; so does forgetting it.
    EXPECT_EQ(tracker.update(*page, ViewMode::sbs, true).count(), platform::kTileColumns * platform::kTileRows);
    EXPECT_TRUE(tracker.update(*page, ViewMode::sbs, true).empty());
    EXPECT_FALSE(tracker.update(*page, ViewMode::mono, true).empty());
    // After this the tracker has to act like a new one: the same page, mode and sign that would
    // have given an empty result are reported as changed again, once.
    tracker.forget();
    EXPECT_FALSE(tracker.update(*page, ViewMode::mono, true).empty());
    EXPECT_TRUE(tracker.update(*page, ViewMode::mono, true).empty());
}

// One changed pixel in the right eye's half, by mode: the tile it shows in.
TEST(ChangedTiles, FollowTheViewMode) {
    struct Case {
        ViewMode mode;
        int column;  // -1: not shown
    };
    // The changed pixel is at x = 345, which is 25 pixels into the right half that starts at 320.
    // Tiles are 20 pixels wide: side by side it stays at 345 / 20 = 17; swapped, the right half
    // moves to the left and gives 25 / 20 = 1; anaglyph lays both halves over each other, also 1;
    // mono does not show the right half.
    const Case cases[] = {{ViewMode::sbs, 17}, {ViewMode::swap, 1}, {ViewMode::anaglyph, 1}, {ViewMode::mono, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::viewModeName(c.mode));
        auto page = fixture(0);
        platform::ChangeTracker tracker;
        // This first update only stores the page as the state to compare with. Without it the next
        // one would report all tiles instead of the one that changed.
        tracker.update(*page, c.mode, false);
        // Flipping the lowest bit is sure to change the colour and keeps it within the sixteen.
        // The row is 60 / 25 = 2, as tiles are 25 pixels high.
        page->pixels[60 * platform::kScreenWidth + 345] ^= 1u;  // tile column 17, tile row 2
        const platform::Tiles t = tracker.update(*page, c.mode, false);
        if (c.column < 0) {
            EXPECT_TRUE(t.empty());
            // Leaves before the shift below, which is undefined for a column of -1.
            continue;
        }
        EXPECT_EQ(t.count(), 1);
        // Each tile row is a bit mask with bit n for column n, so column 17 is 1u << 17. Together
        // with the count of 1 this proves that no other tile was marked.
        EXPECT_EQ(t.rows[2], 1u << c.column);
    }
}

// Scaling only the changed tiles over the last output gives the whole new output, and the
// rectangles written cover every pixel that differs.
TEST(ChangedTiles, ScalingThemGivesTheWholePicture) {
    struct Case {
        ViewMode mode;
        ScaleFilter filter;
        int width, height;
    };
    // All four view modes and all three filters appear, with sizes that enlarge, one that keeps
    // the page's width (640) and one that shrinks it (300x200), since the output area a tile
    // touches depends on filter and scale.
    const Case cases[] = {{ViewMode::sbs, ScaleFilter::sharp, 1280, 960}, {ViewMode::swap, ScaleFilter::smooth, 997, 731},
                          {ViewMode::anaglyph, ScaleFilter::nearest, 640, 480}, {ViewMode::mono, ScaleFilter::sharp, 300, 200},
                          {ViewMode::sbs, ScaleFilter::smooth, 2880, 2160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << platform::viewModeName(c.mode) << " " << c.width << "x" << c.height);
        auto page = fixture(1);
        platform::ChangeTracker tracker;
        platform::ScaleScratch scratch;
        // shown is kept up to date tile by tile, the way a window would be, while whole is scaled
        // afresh from the changed page as the expected result.
        Output shown(c.width, c.height), whole(c.width, c.height);
        // scalePageTiles gets a bare pointer and no length, so the array must have room for the
        // largest number of rectangles it can write.
        std::vector<platform::OutputRect> rects(platform::kMaxOutputRects);
        // The tracker is new, so this pass covers all tiles and fills shown with the unchanged
        // page. It has to come before the edits: the later pass rewrites just the changed tiles
        // and relies on the rest being there already.
        ASSERT_GT(platform::scalePageTiles(*page, c.mode, false, c.filter, c.width, c.height, shown.origin(),
                                           shown.pitch, scratch, tracker.update(*page, c.mode, false), rects.data()),
                  0);
        // Changes at tile corners, at an edge and in both halves.
        for (const int at : {0, 24 * 640 + 19, 25 * 640 + 20, 349 * 640 + 639, 100 * 640 + 330, 200 * 640 + 100})
            page->pixels[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>((page->pixels[static_cast<std::size_t>(at)] + 7) & 15);
        // Copied after the page was edited but before shown is touched, so it still holds the old
        // output. The edits hit the last pixel of tile (0, 0) at x = 19, y = 24 and the first of
        // tile (1, 1) at x = 20, y = 25, where a filter that blends neighbours reaches across a
        // tile edge.
        const Output before = shown;
        const int n = platform::scalePageTiles(*page, c.mode, false, c.filter, c.width, c.height, shown.origin(),
                                               shown.pitch, scratch, tracker.update(*page, c.mode, false), rects.data());
        platform::scalePage(*page, c.mode, false, c.filter, c.width, c.height, whole.origin(), whole.pitch, scratch);
        // The whole buffers are compared, padding included, so a seam between old and new tiles
        // fails here, and so does a stray write by one of the two paths into the border.
        EXPECT_EQ(shown.pixels, whole.pixels);
        // Outside the rectangles nothing moved.
        std::vector<bool> covered(shown.pixels.size(), false);
        for (int i = 0; i < n; ++i) {
            const platform::OutputRect& r = rects[static_cast<std::size_t>(i)];
            // The bounds are asserted before the rectangle is used, because the loop below indexes
            // covered with it and a bad rectangle would write outside the vector. Rectangles are
            // in picture coordinates, without the padding.
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.w, c.width);
            ASSERT_LE(r.y + r.h, c.height);
            // The + 1 on both axes turns picture coordinates into padded buffer indexes, the same
            // offset as Output::origin. Padding is thus left uncovered, and a change there would
            // be reported below.
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) covered[static_cast<std::size_t>((y + 1) * shown.pitch + x + 1)] = true;
        }
        int differing = 0;
        for (std::size_t i = 0; i < covered.size(); ++i) {
            if (before.pixels[i] == shown.pixels[i]) continue;
            ++differing;
            EXPECT_TRUE(covered[i]) << i;
        }
        // Keeps the loop above from passing for want of work: if the edits had changed no output
        // pixel, the coverage check would have tested nothing.
        EXPECT_GT(differing, 0);
        // Far less than the whole picture was written.
        long long written = 0;
        // The areas are simply added, so overlapping rectangles count twice and the sum can only
        // overstate the pixels covered. The cast widens the product before it is taken.
        for (int i = 0; i < n; ++i) written += static_cast<long long>(rects[static_cast<std::size_t>(i)].w) * rects[static_cast<std::size_t>(i)].h;
        // The six edits touch five of the 32 * 14 = 448 page tiles, about one percent, so a
        // quarter leaves ample room for rectangles larger than their tiles. At 1280x960 the limit
        // is 307200 pixels. A scaler that redrew everything would pass the comparison above but
        // fail here.
        EXPECT_LT(written, static_cast<long long>(c.width) * c.height / 4);
    }
}

}  // namespace
