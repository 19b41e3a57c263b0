// 16-bit integer variables, kept as the classic arithmetic keeps them: a result that does
// not fit is an overflow, and the statement that would store it is abandoned.
#pragma once

#include <cstdint>

#include "machine/runtime.hpp"

namespace platform {

// Whether a whole number (or any real) lies within -32768..32767; NaN does not.
inline bool fitsInt16(double value) { return value >= -32768.0 && value <= 32767.0; }

// QUIRK: an overflow keeps the old value (32767 lives stay 32767) instead of wrapping.
// Stores a whole number into a 16-bit variable when it fits; otherwise leaves the variable
// as it was. Returns whether it was stored. For layers without the error trap, whose
// caller traps a false result.
inline bool storeInt16(std::int16_t& variable, double value) {
    if (!fitsInt16(value)) return false;
    variable = static_cast<std::int16_t>(value);
    return true;
}

// Stores as above; an overflow also records error 6 in the trap.
inline bool storeInt16(Runtime& rt, std::int16_t& variable, double value) {
    if (storeInt16(variable, value)) return true;
    trap(rt, err::overflow);
    return false;
}

// For a layer's report of a store that overflowed: records error 6 when stored is false.
inline void trapOverflow(Runtime& rt, bool stored) {
    if (!stored) trap(rt, err::overflow);
}

}  // namespace platform
