// The window's icon: the game's icon drawn at one size, generated at build time.
#pragma once

namespace platform {

inline constexpr int kWindowIconSize = 64;

// RGBA bytes (straight alpha), row by row from the top.
extern const unsigned char kWindowIconPixels[kWindowIconSize * kWindowIconSize * 4];

}  // namespace platform
