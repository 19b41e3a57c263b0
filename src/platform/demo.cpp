// Demo recording and replay.
#include "platform/demo.hpp"

#include "platform/runtime.hpp"

namespace platform {

float demoClock(Runtime&, float live) { return live; }
Key demoKey(Runtime&, Key live) { return live; }
std::uint32_t demoSeed(Runtime&, std::uint32_t live) { return live; }

}  // namespace platform
