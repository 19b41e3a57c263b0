// Saving a page as a 640 x 350 PNG in the standard EGA palette, and a shown picture as RGB.
#pragma once

#include <cstdint>
#include <string>

#include "machine/result.hpp"
#include "machine/screen.hpp"

namespace platform {

// 0xRRGGBB of the 16 EGA colours.
extern const std::uint32_t kEgaPalette[16];

// The page as the bytes of a PNG file. False when encoding failed.
bool encodePagePng(const Page& page, std::string& bytes);
// Writes the page to path as replaceFile does (never through a device, a FIFO or another
// user's link; a failed write leaves what was there).
Status writePagePng(const Page& page, const std::string& path);
// Saves the page as a new file zarn3d-NNNN.png in the current folder, the first free number
// from 0001, never overwriting anything. name is the name used (or last tried).
Status writeNumberedPng(const Page& page, std::string& name);
// The same for a width x height picture of 0xFFRRGGBB pixels, rows width apart (width at
// most kMaxShownWidth), as 8-bit RGB; the numbered one goes into folder ("": the current one)
// and name is its path there.
Status writePicturePng(const std::uint32_t* pixels, int width, int height, const std::string& path);
Status writeNumberedPicturePng(const std::uint32_t* pixels, int width, int height, const std::string& folder,
                               std::string& name);

}  // namespace platform
