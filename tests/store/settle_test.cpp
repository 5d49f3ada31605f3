// A bet's stake, a settlement as one change, and a month that turns while
// a caller plays: in-process nodes over one data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "dice/decide.h"
#include "door/session.h"
#include "platform/shared_files.h"
#include "store/store_fixture.h"
#include "util/journal.h"
#include "util/lock.h"

namespace {

using namespace storetest;

// The point of a change at which the program stops (0: never).
std::string_view FaultTag;
int FaultAt = 0;
void StopAtFault(std::string_view tag, int point) {
    if (tag == FaultTag && point == FaultAt) throw ProgramEnd{99};
}

class SettleTest : public StoreTest {
  protected:
    void TearDown() override {
        SetJournalFaultHook(nullptr);
        StoreTest::TearDown();
    }
    // A caller of this month with a balance, as start-up leaves it.
    void Start(const std::string& name, double total) {
        AddPlayers({{"Ann", 2000, "12/13/26"}, {name, total, "12/13/26"}});
        WriteFile(kFame, golden::NewHallOfFame("Dec"));
        StartRemote(name);
        LoadStats(StoreState);
        FindOrAddPlayer(fake::CallerVisit());
        LoadHighScores(StoreState);
        LoadHallOfFame(StoreState);
        DailyPlayerCheck(fake::CallerVisit());
    }
    double JackpotOnDisk() {
        StatsRecord s;
        DecodeStats(FileBytes(kStats).data(), s);
        return s.Jackpot;
    }
    // A node that died: its locks are gone, its files stay; the next one
    // starts.
    void NextNodeStarts() {
        platform::AbandonPendingTemporaries();
        ResetUtilState();
        FinishLeftovers(ReturnLeftStakes);
    }
    // Held stake records (a new one not yet held is a temporary file like
    // any other).
    static int StakeFiles() {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("data"))
            n += e.path().filename().string().rfind("Stake.$$$.", 0) == 0;
        return n;
    }
    bool JournalThere() { return std::filesystem::exists("data/Journal.$$$"); }
};

// Two nodes of one caller bet the whole balance at the same moment: the
// first stake empties the balance in the file, so the second is refused
// and told the file's balance.
TEST_F(SettleTest, TheWholeBalanceBetOnTwoNodesIsStakedOnce) {
    Start("Bob", 1000);
    const StoreVisit loaded = StoreState; // both nodes as loaded

    ASSERT_TRUE(TakeStake(StoreState, 1000));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(double(Player.TotalScore), 1000) << "the screen still shows the balance";
    const StoreVisit nodeA = StoreState;

    StoreState = loaded; // node B
    EXPECT_FALSE(TakeStake(StoreState, 1000));
    EXPECT_EQ(double(Player.TotalScore), 0) << "the file's balance, for the refusal";
    EXPECT_EQ(StakeHeld(StoreState), 0);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    const StoreVisit nodeB = StoreState;

    // Node A loses: the stake goes to the jackpot, once.
    StoreState = nodeA;
    double jackpot = JackpotOnDisk();
    WriteSettlement(StoreState, [] { Settle(GameEnd::CallerLoses, 1000, Player, Stats); });
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(RecordAt(1).TurnsUsedToday, 1);
    EXPECT_EQ(JackpotOnDisk(), jackpot + 1000);

    // Node B's caller leaves: nothing comes back, nothing goes below 0.
    StoreState = nodeB;
    WritePlayer(StoreState);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(RecordAt(1).TurnsUsedToday, 1);
}

TEST_F(SettleTest, AWinPaysTheStakeBackWithTheBetAndAnUndecidedGameReturnsIt) {
    Start("Bob", 1000);
    ASSERT_TRUE(TakeStake(StoreState, 400));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 600);
    WriteSettlement(StoreState, [] { Settle(GameEnd::CallerWins, 400, Player, Stats); });
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1400);
    EXPECT_EQ(double(Player.TotalScore), 1400);
    EXPECT_EQ(StakeHeld(StoreState), 0);

    ASSERT_TRUE(TakeStake(StoreState, 1400));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    ReturnStake(StoreState); // the visit ended in the middle of the game
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1400);
    EXPECT_EQ(double(Player.TotalScore), 1400);
}

// A bet of 300 of a balance of 1,000: the stake taken, a lost bet
// settled, the stake returned at the visit's end, and the stake of a node
// that died given back by the next start. The program stops at each point
// of each of these changes; after the next start (and one more for a
// stopped recovery) every point is accounted once: the balance and the
// jackpot are either as before the change or as after it, never both nor
// neither, and no stake record is left.
TEST_F(SettleTest, EveryChangeOfAStakeStoppedAtAnyPointAccountsEachPointOnce) {
    enum class Change { Take, Settle, Return, Recover };
    struct Case {
        const char* tag;
        Change change;
        int points;   // the change's stopping points; one more: no stop
        int landedAt; // from this point on the change has landed
        double balance, jackpotGain; // once landed (else 1,000 and 0)
    };
    // Take: 1 the journal's temporary file, 2 the journal put in place, 3
    // the record written, 4 the stake's record named as held, 5 the
    // journal removed; the node dies with the stake held, so the next
    // start gives it back either way. Settle: 1 the statistics'
    // temporary file, 2 the journal's, 3 the journal put in place, 4 the
    // statistics renamed, 5 the record written, 6 the stake's record
    // removed, 7 the journal removed. Return and Recover: 1 the journal's
    // temporary file, 2 the journal in place, 3 the record, 4 the stake's
    // record removed, 5 the journal removed.
    const Case cases[] = {
        {"stake", Change::Take, 5, 99, 1000, 0},
        {"settle", Change::Settle, 7, 4, 700, 300},
        {"return", Change::Return, 5, 3, 1000, 0},
        {"recover", Change::Recover, 5, 3, 1000, 0},
    };
    for (const Case& c : cases) {
        for (int at = 1; at <= c.points + 1; ++at) {
            SCOPED_TRACE(std::string(c.tag) + ":" + std::to_string(at));
            std::filesystem::remove_all("data");
            std::filesystem::create_directory("data");
            ResetStoreState();
            StoreState = {}; // a new visit
            ResetUtilState();
            Start("Bob", 1000);
            const double jackpot = JackpotOnDisk();
            if (c.change != Change::Take) {
                ASSERT_TRUE(TakeStake(StoreState, 300));
                ASSERT_EQ(double(RecordAt(1).TotalScore), 700);
                ASSERT_EQ(StakeFiles(), 1);
            }
            if (c.change == Change::Recover) {
                platform::AbandonPendingTemporaries(); // the node dies
                ResetUtilState();
            }
            FaultTag = c.tag;
            FaultAt = at;
            SetJournalFaultHook(StopAtFault);
            int code = RunUntilEnd([&] {
                switch (c.change) {
                case Change::Take: TakeStake(StoreState, 300); break;
                case Change::Settle:
                    WriteSettlement(StoreState, [] { Settle(GameEnd::CallerLoses, 300, Player, Stats); });
                    break;
                case Change::Return: ReturnStake(StoreState); break;
                case Change::Recover: NextNodeStarts(); break;
                }
            });
            SetJournalFaultHook(nullptr);
            EXPECT_EQ(code, at <= c.points ? 99 : -1);

            NextNodeStarts();
            NextNodeStarts(); // and another: nothing more changes
            const bool landed = at >= c.landedAt;
            EXPECT_FALSE(JournalThere());
            EXPECT_EQ(StakeFiles(), 0);
            EXPECT_EQ(JackpotOnDisk(), jackpot + (landed ? c.jackpotGain : 0));
            EXPECT_EQ(double(RecordAt(1).TotalScore), landed ? c.balance : 1000);
            EXPECT_EQ(RecordAt(1).TurnsUsedToday, landed && c.jackpotGain > 0 ? 1 : 0);
            EXPECT_EQ(double(RecordAt(0).TotalScore), 2000);
        }
    }
}

// A stake's record is given back only to the player and the month it
// names; a live node's record is never touched.
TEST_F(SettleTest, AStakeLeftByADeadNodeGoesBackOnlyToItsPlayerOfItsMonth) {
    struct Case {
        const char* name;
        std::function<void()> after; // what changed before the next start
        double bobs;                // Bob's balance after it
    };
    const Case cases[] = {
        {"as it was", [] {}, 1000},
        {"a new month", [] { WriteFile(kFame, golden::NewHallOfFame("Jan")); },
         700},
        {"another player at the record",
         [this] {
             Bytes file = FileBytes(kPlayers);
             file.resize(PlayerRecordSize); // Ann only, then Cat at Bob's place
             WriteFile(kPlayers, file);
             AddPlayers({{"Cat", 700, "12/13/26"}});
         },
         700},
        {"a damaged record", [] {
             for (const auto& e : std::filesystem::directory_iterator("data"))
                 if (e.path().filename().string().rfind("Stake.$$$.", 0) == 0) {
                     std::ofstream f(e.path(), std::ios::app);
                     f << "x";
                 }
         },
         700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        StoreState = {}; // a new visit
        ResetUtilState();
        Start("Bob", 1000);
        ASSERT_TRUE(TakeStake(StoreState, 300));
        // A live node's stake stays held.
        FinishLeftovers(ReturnLeftStakes);
        EXPECT_EQ(double(RecordAt(1).TotalScore), 700);
        EXPECT_EQ(StakeFiles(), 1);

        c.after();
        NextNodeStarts();
        EXPECT_EQ(StakeFiles(), 0);
        EXPECT_EQ(double(RecordAt(1).TotalScore), c.bobs);
        EXPECT_EQ(double(RecordAt(0).TotalScore), 2000);
    }
}

// The sysop deletes a player before the one whose node died with a stake
// held: the stake goes back to that player's record at its new place.
TEST_F(SettleTest, ALeftStakeFindsItsPlayerMovedByADeletion) {
    Start("Bob", 1000);
    ASSERT_TRUE(TakeStake(StoreState, 300));
    StoreVisit sysop;
    ASSERT_EQ(DeletePlayer(sysop, "Ann"), PlayerChange::Done);
    ASSERT_EQ(RecordsInFile(), 1);
    EXPECT_EQ(double(RecordAt(0).TotalScore), 700);
    NextNodeStarts();
    EXPECT_EQ(StakeFiles(), 0);
    EXPECT_EQ(RecordAt(0).PlayerName, "Bob");
    EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
}

// The first start of a month replaces three files; stopped at any point,
// the next start finds the old month whole or the new one whole.
TEST_F(SettleTest, ARolloverStoppedAtAnyPointLeavesOneMonthWhole) {
    // Points: 1-3 the three temporary files, 4 the journal's, 5 the
    // journal put in place, 6-8 the renames, 9 the journal removed.
    for (int at = 1; at <= 10; ++at) {
        SCOPED_TRACE(at);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        StoreState = {}; // a new visit
        clock.SetNow(2027, 1, 2, 9, 0, 0);
        AddPlayers({{"Ann", 2000, "12/31/26"}, {"Bob", 5000, "12/31/26"}});
        WriteFile(kFame, golden::NewHallOfFame("Dec"));
        WriteFile(kHigh, golden::NewHighScores());
        StartRemote("Cat");
        LoadStats(StoreState);
        FindOrAddPlayer(fake::CallerVisit());
        LoadHighScores(StoreState);
        LoadHallOfFame(StoreState);
        FaultTag = "rollover";
        FaultAt = at;
        SetJournalFaultHook(StopAtFault);
        int code = RunUntilEnd([] { MonthlyRollover(fake::CallerVisit()); });
        SetJournalFaultHook(nullptr);
        EXPECT_EQ(code, at <= 9 ? 99 : -1);

        NextNodeStarts();
        EXPECT_FALSE(JournalThere());
        HallOfFameRecord fame;
        DecodeHallOfFame(FileBytes(kFame).data(), fame);
        if (at >= 6) {
            EXPECT_EQ(fame.CurrentMonth.Str(), "Jan");
            EXPECT_EQ(fame.ChampNames[11].Str(), "Bob");
            EXPECT_EQ(RecordsInFile(), 1);
            EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Cat");
            EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
            EXPECT_EQ(FileBytes(kHigh), golden::NewHighScores());
        } else {
            EXPECT_EQ(fame.CurrentMonth.Str(), "Dec");
            EXPECT_EQ(fame.ChampNames[11].Str(), "No-one");
            ASSERT_EQ(RecordsInFile(), 3);
            EXPECT_EQ(double(RecordAt(1).TotalScore), 5000);
        }
    }
}

// A caller plays across midnight of the month's last day while another
// node starts the new month: last month's balance never comes back.
TEST_F(SettleTest, ACallerMidVisitAtANewMonthGoesOnAsANewPlayerOfIt) {
    struct Case {
        const char* name;
        bool gameInProgress; // a bet of 500 staked, then lost
        double total, jackpotChange;
        int turns;
    };
    const Case cases[] = {
        {"in the menus", false, 1000, 0, 0},
        {"in a game", true, 500, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        StoreState = {}; // a new visit
        clock.SetNow(2026, 12, 31, 23, 58, 0);
        Start("Bob", 5000);
        ASSERT_EQ(double(Player.TotalScore), 5000);
        Player.TurnsUsedToday = 7;
        WritePlayer(StoreState);
        if (c.gameInProgress) {
            ASSERT_TRUE(TakeStake(StoreState, 500));
        }
        const double jackpot = JackpotOnDisk();
        const StoreVisit bob = StoreState;

        // Another node: the first start of January.
        clock.SetNow(2027, 1, 1, 0, 1, 0);
        ResetStoreState();
        StoreState = {}; // a new visit
        Session.UserName = "Cat";
        LoadStats(StoreState);
        FindOrAddPlayer(fake::CallerVisit());
        LoadHighScores(StoreState);
        LoadHallOfFame(StoreState);
        MonthlyRollover(fake::CallerVisit());
        ASSERT_TRUE(RolloverFlag);
        ASSERT_EQ(RecordsInFile(), 1);

        // Back on Bob's node.
        StoreState = bob;
        Session.UserName = "Bob";
        if (c.gameInProgress)
            WriteSettlement(StoreState, [] { Settle(GameEnd::CallerLoses, StakeHeld(StoreState), Player, Stats); });
        WritePlayer(StoreState); // the closing menu
        ASSERT_EQ(RecordsInFile(), 2);
        PlayerRecord r = RecordAt(1);
        EXPECT_EQ(r.PlayerName.Str(), "Bob");
        EXPECT_EQ(r.RecordNo, 1);
        EXPECT_EQ(double(r.TotalScore), c.total);
        EXPECT_EQ(r.TurnsUsedToday, c.turns);
        EXPECT_EQ(r.LastPlayed.Str(), "01/01/27");
        EXPECT_EQ(double(Player.TotalScore), c.total);
        EXPECT_EQ(JackpotOnDisk(), jackpot + c.jackpotChange);
        // December's champion from December's file.
        HallOfFameRecord fame;
        DecodeHallOfFame(FileBytes(kFame).data(), fame);
        EXPECT_EQ(fame.ChampNames[11].Str(), "Bob");
        EXPECT_EQ(double(fame.ChampScores[11]), c.gameInProgress ? 4500 : 5000);
    }
}

} // namespace
