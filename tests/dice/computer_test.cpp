#include <array>
#include <string>

#include <gtest/gtest.h>

#include "cell_map.h"
#include "dice/game.h"
#include "store/store.h"
#include "support/fakes.h"

namespace {

using dicetest::BoxColumn;
using dicetest::CellMap;
using dicetest::ScreenShows;

struct ExchangeCase {
    std::array<uint8_t, 6> dice;
    uint8_t rolled;
    int position;
    std::array<uint8_t, 6> after;
    int total;
};

class ComputerTest : public fake::DoorTest {};

TEST_F(ComputerTest, ExchangesTheDieThatBringsTheTotalNearestTo21LowestFirst) {
    const ExchangeCase cases[] = {
        // 20 or 22, both one away: the lower position wins, below 21.
        {{3, 1, 4, 4, 4, 4}, 3, 1, {3, 1, 4, 4, 4, 4}, 20},
        // 22 or 20: the lower position wins, above 21.
        {{1, 3, 4, 4, 4, 4}, 3, 1, {3, 3, 4, 4, 4, 4}, 22},
        // Four ways to 21: the first.
        {{6, 6, 6, 6, 1, 1}, 1, 1, {1, 6, 6, 6, 1, 1}, 21},
        // Every exchange gives 11.
        {{1, 1, 1, 1, 1, 1}, 6, 1, {6, 1, 1, 1, 1, 1}, 11},
        // The same value back: the hand is unchanged, the die still named.
        {{6, 5, 4, 3, 2, 1}, 4, 3, {6, 5, 4, 3, 2, 1}, 21},
        // Only the last position reaches 21.
        {{1, 2, 3, 4, 5, 6}, 6, 6, {1, 2, 3, 4, 5, 6}, 21},
        // A middle position is the only way to 21.
        {{6, 6, 6, 5, 1, 1}, 1, 4, {6, 6, 6, 1, 1, 1}, 21},
        // Far below 21: the smallest die goes.
        {{2, 2, 1, 2, 2, 2}, 6, 3, {2, 2, 6, 2, 2, 2}, 16},
    };
    StartLocal();
    for (const auto& c : cases) {
        DrawGameScreen();
        Game.ComputerDice.Dice = c.dice;
        Game.PlayerDice.Dice = {1, 1, 2, 2, 3, 3};
        Game.RolledDie = c.rolled;
        uint64_t waited = clock.DelayedMs;

        ComputerExchange(Game, StoreState);

        std::string label =
            "rolled " + std::to_string(c.rolled) + " onto " + std::to_string(c.dice[0]) + "...";
        EXPECT_EQ(Game.ComputerDice.Dice, c.after) << label;
        EXPECT_EQ(Game.ComputerTotal, c.total) << label;
        EXPECT_EQ(Text(4, 16, 27), "Computer exchanges Die # " + std::to_string(c.position) + " ")
            << label;
        EXPECT_EQ(Attr(4, 16), 14);
        EXPECT_EQ(clock.DelayedMs - waited, 1000u);

        CellMap want;
        want.FixedScreen();
        for (int p = 1; p <= 6; ++p) {
            want.Box(c.after[p - 1], BoxColumn(p), 2, 0);
            want.Box(Game.PlayerDice.Dice[p - 1], BoxColumn(p), 8, 0);
        }
        want.Put(21, 1, std::to_string(c.total), 9, 0);
        EXPECT_TRUE(ScreenShows(want, 1, 12)) << label;
    }
}

} // namespace
