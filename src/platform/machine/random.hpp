// Random numbers: the classic 24-bit generator and its reseed from the clock.
// Callers: enemy placement and spawns, jingles, colours of notices and screens.
#pragma once

#include <cstdint>

namespace platform {

struct Runtime;

// A source that hands out draws in place of the generator's, for as long as it has
// them: tests inject one to script exact values.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Stores the next draw in value and returns true, or returns false to let the
    // generator draw.
    virtual bool next(float& value) = 0;
};

// The classic 24-bit generator: next = (seed * 16598013 + 12820163) mod 2^24,
// value = next / 2^24, so every draw is exact and below 1.
struct RandomState {
    std::uint32_t seed = 0x50000;
    bool fixedSeed = false;   // --seed N: every reseed uses fixedSeedValue
    std::uint32_t fixedSeedValue = 0;
    RandomSource* source = nullptr;  // null: every draw from the generator
};
float rnd(Runtime& rt);
// Reseeds from a clock reading (or the fixed seed).
void randomize(Runtime& rt, float clockReading);
void seedRandom(RandomState& random, std::uint32_t seed);

}  // namespace platform
