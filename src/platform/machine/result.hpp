// The one way the program's own code reports a failure: a Result holding either the value or
// the reason, as the user reads it. The game's rules keep their classic error trap (runtime.hpp).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

// A reason a step failed; becomes a failed Result of any type.
struct Failure {
    std::string reason;
};
inline Failure failure(std::string reason) { return Failure{std::move(reason)}; }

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
    Result(Failure failed) : reason_(std::move(failed.reason)), failed_(true) {}

    bool ok() const { return !failed_; }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
    bool failed_ = false;
};
using Status = Result<void>;

}  // namespace platform
