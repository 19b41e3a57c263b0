// A fresh game state can be created.
#include <gtest/gtest.h>

#include "test_host.hpp"

TEST(Smoke, FreshGameHasTwoPages) {
    testing_support::Fixture f;
    EXPECT_EQ(f.g().rt.screen.pages.size(), 2u);
}
