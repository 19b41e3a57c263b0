// The standard-library stand-ins give exactly what the standard functions give: the
// fallbacks the browser build uses, held to this library's own to_chars and from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "machine/compat.hpp"

namespace {

// to_chars writes no terminating zero, so the text ends at the returned pointer, not at a null
// byte.
std::string shortestStd(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}
std::string shortestFallback(float v) {
    char buf[64];
    const auto r = platform::fallback::toCharsShortest(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Every float of a seeded sample of bit patterns and the steps the tuning keys take.
TEST(Compat, ShortestFloatTextMatchesToChars) {
    // The fixed seed makes each run test the same patterns; raw bits reach subnormals and extreme
    // exponents that evenly drawn values would hardly touch.
    std::mt19937 bits(20240);
    for (int i = 0; i < 50000; ++i) {
        const auto u = static_cast<std::uint32_t>(bits());
        float v;
        std::memcpy(&v, &u, sizeof v);
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(shortestFallback(v), shortestStd(v)) << std::hex << u;
    }
    // Multiples from -400 to 400 of each step, so the 1000 step spans -400000 to 400000.
    for (int i = -400; i <= 400; ++i) {
        for (const float step : {0.05f, 0.1f, 1.0f, 7.0f, 1000.0f}) {
            const float v = static_cast<float>(i) * step;
            ASSERT_EQ(shortestFallback(v), shortestStd(v)) << v;
        }
    }
    // The loop above only makes positive zero, since integer 0 has no sign; the text must keep the
    // minus.
    EXPECT_EQ(shortestFallback(-0.0f), shortestStd(-0.0f));
}

TEST(Compat, ScientificTextMatchesToChars) {
    // Precision 6 means six digits after the point, so 1.5 reads 1.500000e+00.
    std::mt19937_64 bits(977);
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t u = bits();
        double v;
        std::memcpy(&v, &u, sizeof v);
        if (!std::isfinite(v)) continue;
        char a[64], b[64];
        const auto ra = std::to_chars(a, a + sizeof a, v, std::chars_format::scientific, 6);
        const auto rb = platform::fallback::toCharsScientific(b, b + sizeof b, v, 6);
        ASSERT_EQ(std::string(b, rb.ptr), std::string(a, ra.ptr));
    }
}

// Accepted, refused and partly read texts: the same value, error and stopping place.
TEST(Compat, ReadingRealsMatchesFromChars) {
    // "1e5x" stops at the x and "1e" at the e, having read 1; "+1" and " 1" are refused, because
    // from_chars takes neither a plus sign nor leading space.
    const char* cases[] = {"0",    "1.5",  "-2.25", ".5",   "-.5",  "5.",    "1e5",   "1e",    "1e5x", "0x10",
                           "+1",   " 1",   "-",     "",     "inf",  "nan",   "1e400", "1e-50", "1e-40", "abc",
                           "3.4028235e38", "1.17549435e-38", "12345678901234567890", "0.1 "};
    for (const char* text : cases) {
        const char* end = text + std::strlen(text);
        float fs = 7.0f, ff = 7.0f;
        const auto s = std::from_chars(text, end, fs);
        const auto f = platform::fallback::fromChars(text, end, ff);
        EXPECT_EQ(f.ec, s.ec) << "float '" << text << "'";
        EXPECT_EQ(f.ptr, s.ptr) << "float '" << text << "'";
        // Values are compared only after a successful read, and NaN is left out because it never
        // equals itself; error and stopping place are checked for every text.
        if (s.ec == std::errc() && !std::isnan(fs)) {
            EXPECT_EQ(ff, fs) << "float '" << text << "'";
        }
        // The double pass has its own range: "1e-50" is too small for a float but an ordinary
        // double.
        double ds = 7.0, df = 7.0;
        const auto sd = std::from_chars(text, end, ds);
        const auto fd = platform::fallback::fromChars(text, end, df);
        EXPECT_EQ(fd.ec, sd.ec) << "double '" << text << "'";
        EXPECT_EQ(fd.ptr, sd.ptr) << "double '" << text << "'";
        if (sd.ec == std::errc() && !std::isnan(ds)) {
            EXPECT_EQ(df, ds) << "double '" << text << "'";
        }
    }
}

TEST(Compat, BitCastKeepsTheBits) {
    // 1.0f has sign 0, biased exponent 127 and fraction 0, and 127 shifted left by 23 is
    // 0x3F800000.
    EXPECT_EQ(platform::bitCast<std::uint32_t>(1.0f), 0x3F800000u);
    EXPECT_EQ(platform::bitCast<float>(0xC0490FDBu), -3.14159274f);
}

}  // namespace
