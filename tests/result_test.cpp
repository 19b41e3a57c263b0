// The result type: a value or a reason, never both; a Status done or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "machine/result.hpp"

namespace {

// Both returns convert to the Result on their own: a failure makes it fail, a plain int makes it
// succeed. The test is for a remainder other than 0 because C++ gives -3 % 2 as -1, so comparing
// with 1 would let negative odd numbers through.
platform::Result<int> half(int n) {
    if (n % 2 != 0) return platform::failure(std::to_string(n) + " is odd");
    return n / 2;
}

// Turns a Result into a Status by handing on the reason text alone, so 7 gives "7 is odd" here
// too. An empty pair of braces is the Status of success.
platform::Status even(int n) {
    if (const platform::Result<int> h = half(n); !h.ok()) return platform::failure(h.reason());
    return {};
}

TEST(Result, HoldsAValueOrAReason) {
    struct Case {
        int n;
        bool ok;
        int value;
        const char* reason;
    };
    // Zero and a negative odd number stand beside the plain cases: 0 must succeed with the value
    // 0, which shows that success is not judged by the value.
    const Case cases[] = {{4, true, 2, ""}, {0, true, 0, ""}, {7, false, 0, "7 is odd"}, {-3, false, 0, "-3 is odd"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const platform::Result<int> r = half(c.n);
        EXPECT_EQ(r.ok(), c.ok);
        // The reason is read on successes as well, where it must be empty, so a caller may ask for
        // it without checking ok() first.
        EXPECT_EQ(r.reason(), c.reason);
        if (c.ok) {
            EXPECT_EQ(r.value(), c.value);
        } else {
            // Asking a failed Result for its value throws instead of giving a made-up one. The
            // cast to void shows that the returned value is dropped on purpose.
            EXPECT_THROW(static_cast<void>(r.value()), std::bad_variant_access);
        }
        const platform::Status s = even(c.n);
        EXPECT_EQ(s.ok(), c.ok);
        EXPECT_EQ(s.reason(), c.reason);
    }
}

// A string value is a value, not a reason; an empty reason still fails.
TEST(Result, AStringValueAndAnEmptyReasonAreTold) {
    // Value and reason are both text here, so the Result has to tell them apart by type: a bare
    // string is the value, and only what failure() makes is a failure.
    const platform::Result<std::string> value = std::string("a reason-like text");
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(value.value(), "a reason-like text");
    EXPECT_EQ(value.reason(), "");
    // Success cannot be worked out from an empty reason: this failure has one, and ok() must still
    // be false.
    const platform::Result<std::string> failed = platform::failure("");
    EXPECT_FALSE(failed.ok());
    const platform::Status status = platform::failure("");
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(platform::Status{}.ok());
}

// A failure may carry more than its reason, for a caller that acts on what it tells.
TEST(Result, AFailureCarriesWhatItTells) {
    // The failure type can be a caller's own struct. Its reason member is what Result::reason()
    // gives back, and the other fields are reached through failure().
    struct Refusal {
        std::string reason;
        bool retry = false;
    };
    const platform::Result<int, Refusal> refused = Refusal{"busy", true};
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), "busy");
    EXPECT_TRUE(refused.failure().retry);
    EXPECT_THROW(static_cast<void>(refused.value()), std::bad_variant_access);
    const platform::Result<int, Refusal> value = 3;
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(value.value(), 3);
    EXPECT_EQ(value.reason(), "");
    // The mirror of value() on a failure: asking a success for its failure throws too.
    EXPECT_THROW(static_cast<void>(value.failure()), std::bad_variant_access);
}

// A value that can only move (a file's handle) moves in and out.
TEST(Result, MovesItsValue) {
    // Standard containers such as std::vector move their elements when they grow only if the move
    // cannot throw, and otherwise copy them where a copy exists.
    static_assert(std::is_nothrow_move_constructible_v<platform::Result<std::string>>);
    static_assert(std::is_nothrow_move_constructible_v<platform::Status>);
    platform::Result<std::unique_ptr<int>> r = std::make_unique<int>(5);
    ASSERT_TRUE(r.ok());
    // The Result must be given up with std::move for value() to hand the pointer out, since a
    // unique_ptr cannot be copied.
    const std::unique_ptr<int> taken = std::move(r).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);
}

// ZARN3D_TRY returns the first failure with its reason and kind, and goes on past a success.
platform::Result<int> halfOf(int n) {
    if (n % 2 != 0) return platform::failure("odd", platform::FailureKind::badInput);
    return n / 2;
}
// Counts in steps how many tries were passed, starting from 0 so that a first failure leaves 0.
// For 8 both 8 and 4 are even, giving 2 steps and the value 2; for 6 the second try meets 3 and
// returns with steps at 1.
platform::Result<int> quarterOf(int n, int& steps) {
    steps = 0;
    ZARN3D_TRY(halfOf(n));
    ++steps;
    ZARN3D_TRY(halfOf(n / 2));
    ++steps;
    return n / 4;
}
// The failure comes from a Result<int> but leaves through a Status, so the macro must work when
// the two return types differ.
platform::Status checkEven(int n) {
    ZARN3D_TRY(halfOf(n));
    return {};
}

TEST(Result, TryReturnsTheFirstFailureWithItsKind) {
    struct Case {
        int n;
        bool ok;
        int steps;
    };
    for (const Case c : {Case{8, true, 2}, Case{6, false, 1}, Case{3, false, 0}}) {
        // Starts at a value quarterOf never leaves, so a count of 0 is known to have been written
        // by the call.
        int steps = -1;
        const platform::Result<int> r = quarterOf(c.n, steps);
        EXPECT_EQ(r.ok(), c.ok) << c.n;
        EXPECT_EQ(steps, c.steps) << c.n;
        if (!c.ok) {
            EXPECT_EQ(r.reason(), "odd");
            EXPECT_EQ(r.failure().kind, platform::FailureKind::badInput);
        }
    }
    const platform::Status odd = checkEven(5);
    ASSERT_FALSE(odd.ok());
    EXPECT_EQ(odd.failure().kind, platform::FailureKind::badInput);
    EXPECT_TRUE(checkEven(4).ok());
}

// A Result already held is tried where it stands: a move-only value is not copied.
platform::Result<int> valueOf(const platform::Result<std::unique_ptr<int>>& held) {
    // The Result is held by const reference and its pointer cannot be copied, so this line would
    // not compile if the macro copied what it tries.
    ZARN3D_TRY(held);
    return *held.value();
}

TEST(Result, TryTakesAHeldResultAsItIs) {
    // The pointer converts to a temporary Result that lives until the end of the whole expression,
    // so the reference inside valueOf stays valid during the call.
    EXPECT_EQ(valueOf(std::make_unique<int>(7)).value(), 7);
    const platform::Result<int> failed = valueOf(platform::failure("gone", platform::FailureKind::notFound));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.reason(), "gone");
    EXPECT_EQ(failed.failure().kind, platform::FailureKind::notFound);
}

TEST(Result, AFailureHandedOnWithItsContextKeepsItsKind) {
    const platform::Failure cause = platform::failure("no such file", platform::FailureKind::notFound);
    // Given a cause instead of a kind, failure() puts the new text in front of the cause's reason
    // and takes over its kind, so a caller can still act on notFound.
    const platform::Status handedOn = platform::failure("demo.txt:0: cannot read the demo: ", cause);
    ASSERT_FALSE(handedOn.ok());
    EXPECT_EQ(handedOn.reason(), "demo.txt:0: cannot read the demo: no such file");
    EXPECT_EQ(handedOn.failure().kind, platform::FailureKind::notFound);
}

}  // namespace
