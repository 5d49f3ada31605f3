/*
 * Tests the dice game screen cell by cell. The fixed frame, both hands' dice boxes, the rolled
 * die, the status numbers and the time bar are each compared with a CellMap built from FixedScreen
 * plus the expected boxes and texts. The fixture starts a local session as "Test Caller" with
 * empty Player and Stats records. Each test draws the fixed screen first, since the other drawers
 * write into it, then fills the GameView that the drawers are given.
 */
#include <string>

#include <gtest/gtest.h>

#include "dice/cell_map.h"
#include "door/local.h"
#include "door/session.h"
#include "platform/screen.h"
#include "screens/game_screen.h"
#include "store/store.h"
#include "support/fakes.h"
#include "util/dates.h"

namespace {

using dicetest::BoxColumn;
using dicetest::CellMap;
using dicetest::ScreenShows;

class GameScreenTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        StartLocal("Test Caller");
        Player = PlayerRecord{};
        Stats = StatsRecord{};
        Player.PlayerName = "Test Caller";
    }

    // Both hands dealt: every face appears on each row.
    void DealEveryFace() {
        for (int p = 1; p <= 6; ++p) {
            view.ComputerDice[p - 1] = static_cast<uint8_t>(p);
            view.PlayerDice[p - 1] = static_cast<uint8_t>(7 - p);
        }
        view.ComputerTotal = 21;
        view.PlayerTotal = 21;
    }
    // The game as the screen is given it.
    GameView view;

    // Boxes matching DealEveryFace: computer die p shows face p on row 2, and player die p shows
    // face 7 - p on row 8. Both use the column of position p.
    void AddEveryFace(CellMap& map) {
        for (int p = 1; p <= 6; ++p) {
            map.Box(p, BoxColumn(p), 2, 0);
            map.Box(7 - p, BoxColumn(p), 8, 0);
        }
    }
};

TEST_F(GameScreenTest, FixedScreenCellForCell) {
    CellMap before;
    auto& screen = platform::TheScreen();
    // Rows 24 and 25 are captured before drawing, so the check can prove the game screen leaves
    // them as they were.
    for (int r = 24; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            before.Cells[r - 1][c - 1] = {screen.CharAt(c, r), screen.AttrAt(c, r)};

    DrawGameScreen();

    CellMap want;
    want.FixedScreen();
    EXPECT_TRUE(ScreenShows(want, 1, 23));
    EXPECT_TRUE(ScreenShows(before, 24, 25)) << "the status rows are not the game's";
    EXPECT_EQ(CurrentAttr(), 0x07);
    EXPECT_EQ(screen.WhereX(), 1);
    EXPECT_EQ(screen.WhereY(), 20);
}

TEST_F(GameScreenTest, EveryFaceOnBothRowsAndOnTheRolledDie) {
    DrawGameScreen();
    DealEveryFace();
    DrawAllDice(view, StoreState, DiceRedraw::DiceOnly);

    CellMap want;
    want.FixedScreen();
    AddEveryFace(want);
    EXPECT_TRUE(ScreenShows(want, 1, 23));

    // Faces 0 to 6 are drawn in turn into the rolled-die box at column 67, row 15. Face 0 is the
    // empty box, as in BlankAllDice. Each draw must leave attribute 0x0F.
    for (int face = 0; face <= 6; ++face) {
        DrawDieFace(face, 67, 15);
        want.Box(face, 67, 15, 0);
        EXPECT_TRUE(ScreenShows(want, 15, 19)) << "face " << face;
        EXPECT_EQ(CurrentAttr(), 0x0F);
    }
}

TEST_F(GameScreenTest, UndealtDiceDrawNothing) {
    DrawGameScreen();
    // Only position 2, with face 3, is expected to get a box. The entries 0 and 7 add nothing to
    // the picture.
    view.ComputerDice = {0, 3, 7, 0, 0, 0};
    DrawAllDice(view, StoreState, DiceRedraw::DiceOnly);
    CellMap want;
    want.FixedScreen();
    want.Box(3, BoxColumn(2), 2, 0);
    EXPECT_TRUE(ScreenShows(want, 1, 23));
}

TEST_F(GameScreenTest, StatusRowsAlignAndBlankWhatWasThere) {
    DrawGameScreen();
    // Longer texts first: the second drawing must leave nothing of them.
    Player.TotalScore = 987654321;
    Player.TodayScore = 987654321;
    Player.TurnsUsedToday = 1234;
    Player.TurnsAllowedToday = 5678;
    view.CurrentBet = 123456789;
    Stats.Jackpot = 1234567890;
    DrawStatusArea(view, StoreState);

    // 1234567.9 is shown as "1,234,567": the fraction is dropped, not rounded up.
    Player.TotalScore = 1234567.9;
    Player.TodayScore = 1500;
    Player.TurnsUsedToday = 3;
    Player.TurnsAllowedToday = 50;
    view.CurrentBet = 25;
    Stats.Jackpot = 10000;
    DrawStatusArea(view, StoreState);

    CellMap want;
    want.FixedScreen();
    want.Blank(1, 21, 80);
    want.Put(16, 14, "1,234,567", 11, 0);
    // "Current Bet : 25" is 16 long and ends at column 78, so the label starts at 63. The same
    // rule puts "Jackpot : 10,000" at 63 to 78.
    want.Put(63, 14, "Current Bet ", 3, 0);
    want.Put(75, 14, ": ", 15, 0);
    want.Put(77, 14, "25", 11, 0);
    want.Put(2, 21, "Turn ", 3, 0);
    want.Put(7, 21, "3", 11, 0);
    want.Put(8, 21, " of ", 3, 0);
    want.Put(12, 21, "50", 11, 0);
    // "Today's Score : 1,500" is 21 long: it starts at 39 - 10.
    want.Put(29, 21, "Today's Score ", 3, 0);
    want.Put(43, 21, ": ", 15, 0);
    want.Put(45, 21, "1,500", 11, 0);
    want.Put(63, 21, "Jackpot ", 3, 0);
    want.Put(71, 21, ": ", 15, 0);
    want.Put(73, 21, "10,000", 11, 0);
    EXPECT_TRUE(ScreenShows(want, 1, 23));
}

struct TimeBarCase {
    int minutes;
    int labelColumn;
};

TEST_F(GameScreenTest, TimeBarLabelEndsAtColumn78) {
    // "Time Left = " is 12 long. Its start moves left as the minutes gain digits: 9 minutes starts
    // at 66, 10 or 99 at 65, 100 or 120 at 64. The last digit always lands in column 78, as the
    // check inside the loop computes.
    for (TimeBarCase c : {TimeBarCase{9, 66}, {10, 65}, {99, 65}, {100, 64}, {120, 64}}) {
        DrawGameScreen();
        Session.MinutesLeft = static_cast<int16_t>(c.minutes);
        DrawTimeBar(Player);

        const std::string when = DateTimeText();
        const std::string minutes = std::to_string(c.minutes);
        CellMap want;
        want.FixedScreen();
        want.Put(2, 23, std::string(78, ' '), 12, 4);
        want.Put(c.labelColumn, 23, "Time Left = ", 0, 4);
        // The date and time are centred on column 39 by half their length.
        want.Put(39 - static_cast<int>(when.size()) / 2, 23, when, 12, 4);
        want.Put(4, 23, "Test Caller", 15, 4);
        want.Put(c.labelColumn + 12, 23, minutes, 15, 4);
        EXPECT_EQ(c.labelColumn + 12 + static_cast<int>(minutes.size()) - 1, 78);
        EXPECT_TRUE(ScreenShows(want, 1, 23)) << c.minutes << " minutes";
    }
}

TEST_F(GameScreenTest, FullRedrawBringsBackDiceTotalsAndStatusButNotTheTimeBar) {
    DrawGameScreen();
    Session.MinutesLeft = 45;
    // The time bar and the rolled die drawn here are absent from the expected picture. The
    // whole-screen redraw must replace them with the fixed screen.
    DrawTimeBar(Player);
    DealEveryFace();
    view.PlayerTotal = 25;
    view.ComputerTotal = 7;
    DrawDieFace(4, 67, 15);
    Player.TotalScore = 1000;

    DrawAllDice(view, StoreState, DiceRedraw::WholeScreen);

    CellMap want;
    want.FixedScreen();
    AddEveryFace(want);
    want.Put(21, 1, "7", 9, 0);
    want.Put(15, 7, "25", 9, 0);
    want.Put(16, 14, "1,000", 11, 0);
    // With a bet of 0, "Current Bet : 0" is 15 long and starts at 64. "Jackpot : 0" is 11 long and
    // starts at 68. "Today's Score : 0" is 17 long and starts at 39 - 8 = 31.
    want.Put(64, 14, "Current Bet ", 3, 0);
    want.Put(76, 14, ": ", 15, 0);
    want.Put(78, 14, "0", 11, 0);
    want.Put(2, 21, "Turn ", 3, 0);
    want.Put(7, 21, "0", 11, 0);
    want.Put(8, 21, " of ", 3, 0);
    want.Put(12, 21, "0", 11, 0);
    want.Put(31, 21, "Today's Score ", 3, 0);
    want.Put(45, 21, ": ", 15, 0);
    want.Put(47, 21, "0", 11, 0);
    want.Put(68, 21, "Jackpot ", 3, 0);
    want.Put(76, 21, ": ", 15, 0);
    want.Put(78, 21, "0", 11, 0);
    EXPECT_TRUE(ScreenShows(want, 1, 23));
    // The message line is cleared and the next text starts there.
    EXPECT_EQ(platform::TheScreen().WhereX(), 4);
    EXPECT_EQ(platform::TheScreen().WhereY(), 16);
    EXPECT_EQ(CurrentAttr(), 0x09);
}

TEST_F(GameScreenTest, BlankingForADealEmptiesEveryBoxAndBothTotals) {
    DrawGameScreen();
    DealEveryFace();
    DrawAllDice(view, StoreState, DiceRedraw::WholeScreen);
    DrawDieFace(6, 67, 15);

    // Every one of the twelve boxes and the rolled die must end up as the empty box (face 0). The
    // totals must be gone too, since FixedScreen holds none. Row 14 is not checked: it holds the
    // status numbers that the redraw drew.
    BlankAllDice();

    CellMap want;
    want.FixedScreen();
    for (int p = 1; p <= 6; ++p) {
        want.Box(0, BoxColumn(p), 2, 0);
        want.Box(0, BoxColumn(p), 8, 0);
    }
    want.Box(0, 67, 15, 0);
    EXPECT_TRUE(ScreenShows(want, 1, 13));
    EXPECT_TRUE(ScreenShows(want, 15, 20));
}

} // namespace
