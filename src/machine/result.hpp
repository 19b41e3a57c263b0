// The one way the program's own code reports a failure: a Result holding either the value or
// the reason, as the user reads it. The game's rules keep their classic error trap (runtime.hpp).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

// What kind of failure, for the callers that branch on it; most only pass the reason on.
enum class FailureKind { other, notFound, refused, busy, badInput, noSpace };

// A reason a step failed; becomes a failed Result of any type.
struct Failure {
    std::string reason;
    FailureKind kind = FailureKind::other;
};
inline Failure failure(std::string reason, FailureKind kind = FailureKind::other) {
    return Failure{std::move(reason), kind};
}
// A failure handed on with what the caller was doing before its reason ("FILE: cannot read
// the demo: "), its kind kept.
inline Failure failure(std::string context, const Failure& cause) {
    return Failure{std::move(context) + cause.reason, cause.kind};
}

// The value, or the reason there is none. reason() is "" for a value; value() and
// failure() throw std::bad_variant_access when they hold nothing. A failure that tells its
// caller more than the reason is a struct F with a `reason` member.
template <class T, class F = Failure>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(F failed) : state_(std::in_place_index<1>, std::move(failed)) {}

    bool ok() const { return state_.index() == 0; }
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& reason() const {
        static const std::string kNone;
        return ok() ? kNone : std::get<1>(state_).reason;
    }
    const F& failure() const { return std::get<1>(state_); }

private:
    std::variant<T, F> state_;
};

// Done, or the reason it was not. A default Status is done.
template <>
class [[nodiscard]] Result<void, Failure> {
public:
    Result() = default;
    Result(Failure failed) : failed_(std::move(failed)), isFailed_(true) {}

    bool ok() const { return !isFailed_; }
    const std::string& reason() const { return failed_.reason; }
    const Failure& failure() const { return failed_; }

private:
    Failure failed_;
    bool isFailed_ = false;
};
using Status = Result<void>;

// The failure a failed Result carries, to hand on as the caller's own.
template <class T, class F>
F failureOf(const Result<T, F>& result) {
    return result.failure();
}

}  // namespace platform

// Evaluates a Result (a call, or one already held, which is not copied) and returns its
// failure from the calling function when it failed:
//   ZARN3D_TRY(writeAll(fd, text));
#define ZARN3D_TRY(expr)                                        \
    do {                                                        \
        if (auto&& zarn3dTried_ = (expr); !zarn3dTried_.ok())   \
            return ::platform::failureOf(zarn3dTried_);         \
    } while (false)
