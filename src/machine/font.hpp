// The 8 x 14 code page 437 font, made at build time from a Debian console font.
#pragma once

#include <cstdint>

namespace platform {

// 256 glyphs of 14 rows; bit 7 of a row byte is the leftmost pixel.
extern const std::uint8_t kFont8x14[256][14];

}  // namespace platform
