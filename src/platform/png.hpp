// Saving a page as a 640 x 350 PNG in the standard EGA palette.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.hpp"

namespace platform {

// 0xRRGGBB of the 16 EGA colours.
extern const std::uint32_t kEgaPalette[16];

// Returns false when the file cannot be written.
bool writePagePng(const Page& page, const std::string& path);

}  // namespace platform
