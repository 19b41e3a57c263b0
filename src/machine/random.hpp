// Random numbers: the classic 24-bit generator and its reseed from the clock.
// Callers: enemy placement and spawns, jingles, colours of notices and screens.
#pragma once

#include <cstdint>

namespace platform {

struct Runtime;


// The classic 24-bit generator: next = (seed * 16598013 + 12820163) mod 2^24,
// value = next / 2^24, so every draw is exact and below 1.
struct RandomState {
    std::uint32_t seed = 0x50000;
    bool fixedSeed = false;   // --seed N: every reseed uses fixedSeedValue
    std::uint32_t fixedSeedValue = 0;
};
float rnd(Runtime& rt);
// The same draw on the generator alone.
float rnd(RandomState& random);
// Reseeds from a clock reading (or the fixed seed).
void randomize(Runtime& rt, float clockReading);
void seedRandom(RandomState& random, std::uint32_t seed);

}  // namespace platform
