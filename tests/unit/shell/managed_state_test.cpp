/*
 * Exercises a registry that holds one shared object per type: lookups return the stored object,
 * try_get gives null for an absent type, and a duplicate manage or a get of an absent type ends
 * the process.
 */
#include "shell/managed_state.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Counter {
    int value = 0;
};

TEST(ManagedState, ValuesAreKeyedByTypeAndShared) {
    shell::StateRegistry states;
    states.manage(std::make_shared<Counter>(Counter{41}));
    states.manage(std::make_shared<std::string>("engine"));
    // Changes the stored object through the returned reference, so the next get sees 42.
    states.get<Counter>().value++;
    EXPECT_EQ(states.get<Counter>().value, 42);
    EXPECT_EQ(states.get<std::string>(), "engine");
    EXPECT_EQ(states.try_get<int>(), nullptr);
}

TEST(ManagedStateDeathTest, RegisteringATypeTwiceStopsTheProgram) {
    shell::StateRegistry states;
    states.manage(std::make_shared<Counter>());
    EXPECT_DEATH(states.manage(std::make_shared<Counter>()), "already managed");
}

TEST(ManagedStateDeathTest, AskingForAnUnregisteredTypeStopsTheProgram) {
    shell::StateRegistry states;
    EXPECT_DEATH(states.get<Counter>(), "not managed");
}

}  // namespace
