// The dice's program-wide object (the random generator) resets as a
// whole; the game itself belongs to the visit.
#include <algorithm>

#include <gtest/gtest.h>

#include "dice/game.h"

namespace {

TEST(DiceState, ResetClearsTheTestSequenceAndTheEngine) {
    SetRandomSource([](int) { return 3; });
    EXPECT_EQ(RandomBelow(6), 3);

    ResetGameState();
    EXPECT_FALSE(TheDice.Source);
    // The engine from its default state: the same draws after each reset.
    int first[8], again[8];
    for (int& d : first)
        d = RandomBelow(1000);
    ResetGameState();
    for (int& d : again)
        d = RandomBelow(1000);
    EXPECT_TRUE(std::equal(first, first + 8, again));
}

} // namespace
