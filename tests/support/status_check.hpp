// A gtest check that a Status is done, with its reason as the message when it is not.
#pragma once

#include <gtest/gtest.h>

#include "machine/result.hpp"

namespace testing_support {

inline ::testing::AssertionResult done(const platform::Status& status) {
    if (status.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "failed: " << status.reason();
}

}  // namespace testing_support
