// The random number service.
#include "machine/random.hpp"

#include "machine/compat.hpp"

#include "machine/demo.hpp"
#include "machine/runtime.hpp"

namespace platform {

namespace {
constexpr std::uint32_t kSeedMask = 0xFFFFFFu;  // 24 bits
constexpr float kTwoTo24 = 16777216.0f;
}  // namespace

float rnd(Runtime& rt) { return rnd(rt.random); }

float rnd(RandomState& r) {
    // Unsigned arithmetic wraps mod 2^32, a multiple of 2^24, so the mask gives the
    // exact mod 2^24 result.
    r.seed = (r.seed * 16598013u + 12820163u) & kSeedMask;
    return static_cast<float>(r.seed) / kTwoTo24;  // exact: 24 bits fit a float
}

void seedRandom(RandomState& random, std::uint32_t seed) { random.seed = seed & kSeedMask; }

void randomize(Runtime& rt, float clockReading) {
    std::uint32_t live;
    if (rt.random.fixedSeed) {
        live = rt.random.fixedSeedValue & kSeedMask;
    } else {
        // The classic reseed: the two 16-bit halves of the reading's bits, exclusive-or'ed,
        // become the upper two bytes of the seed.
        // QUIRK: the seed's low byte survives a reseed, as in the classic runtime, so equal
        // clock readings can still give different sequences.
        const auto bits = bitCast<std::uint32_t>(clockReading);
        const std::uint32_t mixed = (bits >> 16) ^ (bits & 0xFFFFu);
        live = ((mixed << 8) | (rt.random.seed & 0xFFu)) & kSeedMask;
    }
    seedRandom(rt.random, demoSeed(rt, live));
}

}  // namespace platform
