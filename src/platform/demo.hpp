// Demos: a whole session's seed, clock readings and key reads, recorded or replayed.
// The services call these hooks; with no demo attached they pass the live value through.
#pragma once

#include <cstdint>

#include "platform/key.hpp"

namespace platform {

struct Runtime;

float demoClock(Runtime& rt, float live);
Key demoKey(Runtime& rt, Key live);
std::uint32_t demoSeed(Runtime& rt, std::uint32_t live);

}  // namespace platform
