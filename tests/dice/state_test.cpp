// The dice subsystem's state resets as a whole, and the names the code
// uses stay bound to it.
#include <algorithm>
#include <array>

#include <gtest/gtest.h>

#include "dice/game.h"

namespace {

TEST(DiceState, ResetClearsTheGameAndTheTestSequence) {
    Game.PlayerDice.Dice = {6, 6, 6, 1, 1, 1};
    Game.RolledDie = 4;
    Game.CurrentBet = 50;
    Game.PlayerWon = true;
    SetRandomSource([](int) { return 3; });
    EXPECT_EQ(&Game, &DiceState.Game);
    EXPECT_EQ(RandomBelow(6), 3);

    ResetGameState();
    EXPECT_EQ(&Game, &DiceState.Game);
    EXPECT_EQ(Game.PlayerDice.Dice, (std::array<uint8_t, 6>{}));
    EXPECT_EQ(Game.RolledDie, 0);
    EXPECT_EQ(double(Game.CurrentBet), 0);
    EXPECT_FALSE(Game.PlayerWon);
    EXPECT_FALSE(DiceState.Source);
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
