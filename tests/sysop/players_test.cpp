// The maintenance program's player commands on a door directory: the
// listings, and each change made as the door makes its own, on the
// records as the files hold them.
#include <gtest/gtest.h>

#include "screens/screens.h"
#include "store/rules.h"
#include "sysop/sysop_fixture.h"
#include "util/other_node_lock.h"

namespace {

using storetest::Bytes;
using storetest::FileBytes;
using sysoptest::SysopRun;
using sysoptest::SysopTest;

class SysopPlayers : public SysopTest {
  protected:
    void SetUp() override {
        SysopTest::SetUp();
        // Code page 437: 0x81 is "ü"; 0x1B (ESC) a control byte a damaged
        // or edited file may hold.
        AddPlayers({{"Ann Able", 2500},
                    {"J\x81rgen", 1200},
                    {"Esc\x1b[2JName", 800},
                    {"Smith, Jo", 4000}});
    }
};

TEST_F(SysopPlayers, ListsTheTableWithNamesAsUtf8AndNoControlByte) {
    SysopRun run = Sysop({"players"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("J\u00fcrgen"), std::string::npos);
    // ESC is shown as its glyph, never sent to the terminal.
    EXPECT_EQ(run.Out.find('\x1b'), std::string::npos);
    EXPECT_NE(run.Out.find("Esc\u2190[2JName"), std::string::npos);
    EXPECT_NE(run.Out.find("4 players"), std::string::npos);
    // One row per player, in file order, with its record number.
    std::size_t ann = run.Out.find("    0  Ann Able"), smith = run.Out.find("    3  Smith, Jo");
    ASSERT_NE(ann, std::string::npos);
    ASSERT_NE(smith, std::string::npos);
    EXPECT_LT(ann, smith);
}

TEST_F(SysopPlayers, ListsCsvWithQuotedFields) {
    AddPlayers({{"Tom \"T\"", 10}});
    SysopRun run = Sysop({"players", "--csv"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(run.Out.substr(0, run.Out.find("\r\n")),
              "record,name,balance,today,turns_used,turns_allowed,minutes_left,last_played");
    EXPECT_NE(run.Out.find("\r\n1,J\u00fcrgen,1200,0,0,50,30,12/13/26\r\n"), std::string::npos);
    EXPECT_NE(run.Out.find("\r\n3,\"Smith, Jo\",4000,"), std::string::npos);
    EXPECT_NE(run.Out.find("\r\n4,\"Tom \"\"T\"\"\",10,"), std::string::npos);
}

TEST_F(SysopPlayers, ListsJsonWithEscapedNames) {
    SysopRun run = Sysop({"players", "--json"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(run.Out.front(), '[');
    EXPECT_NE(run.Out.find("{\"record\": 1, \"name\": \"J\u00fcrgen\", \"balance\": 1200, "
                           "\"today\": 0, \"turns_used\": 0, \"turns_allowed\": 50, "
                           "\"minutes_left\": 30, \"last_played\": \"12/13/26\"}"),
              std::string::npos);
}

TEST_F(SysopPlayers, ShowsOnePlayerFoundInAnyLetterCase) {
    SysopRun run = Sysop({"player", "show", "J\u00fcRGEN"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_NE(run.Out.find("Record:        1\n"), std::string::npos);
    EXPECT_NE(run.Out.find("Balance:       1200\n"), std::string::npos);
}

TEST_F(SysopPlayers, SetChangesOnlyThatRecord) {
    const Bytes before = FileBytes(kPlayers);
    SysopRun run = Sysop({"player", "set", "ann able", "--balance", "9000", "--turns-used", "7",
                          "--turns-allowed", "60"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    const Bytes after = FileBytes(kPlayers);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin() + PlayerRecordSize, before.end(),
                           after.begin() + PlayerRecordSize));
    PlayerRecord ann = RecordAt(0);
    EXPECT_EQ(double(ann.TotalScore), 9000);
    EXPECT_EQ(ann.TurnsUsedToday, 7);
    EXPECT_EQ(ann.TurnsAllowedToday, 60);
    EXPECT_EQ(ann.PlayerName, "Ann Able");
}

// A node plays as Ann while the sysop sets her balance: the node's next
// write moves the balance by what its game changed, on top of the
// sysop's, as the door merges any write.
TEST_F(SysopPlayers, SetBalanceAndANodesGameBothLand) {
    StoreVisit node;
    LoadPlayer(node, 1);
    ASSERT_EQ(Sysop({"player", "set", "Ann Able", "--balance", "5000"}).Code, SysopOk);
    node.Player.TotalScore = double(node.Player.TotalScore) + 300;
    node.Player.TurnsUsedToday = static_cast<int16_t>(node.Player.TurnsUsedToday + 1);
    WritePlayer(node);
    EXPECT_EQ(double(RecordAt(0).TotalScore), 5300);
    EXPECT_EQ(RecordAt(0).TurnsUsedToday, 1);
}

TEST_F(SysopPlayers, RenameKeepsTheRecordAndFollowsTodaysHigh) {
    StatsWithHigh("J\x81rgen", 700);
    SysopRun run = Sysop({"player", "rename", "j\u00fcrgen", "J\u00fcrgen M\u00fcller"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(RecordAt(1).PlayerName, "J\x81rgen M\x81ller");
    EXPECT_EQ(RecordAt(1).RecordNo, 1);
    EXPECT_EQ(RecordsInFile(), 4);
    EXPECT_EQ(StatsInFile().TodayHighName, "J\x81rgen M\x81ller");
    EXPECT_EQ(double(StatsInFile().TodayHighScore), 700);
    // The table is built again from the player file.
    HighScoreTable table;
    Bytes high = FileBytes(kHigh);
    ASSERT_EQ(high.size(), static_cast<std::size_t>(HighScoreTableSize));
    DecodeHighScores(high.data(), table);
    EXPECT_EQ(table.HighNames[2], "J\x81rgen M\x81ller");
}

TEST_F(SysopPlayers, RenameToATakenNameChangesNothing) {
    const Bytes before = FileBytes(kPlayers);
    SysopRun run = Sysop({"player", "rename", "Ann Able", "SMITH, JO"});
    EXPECT_EQ(run.Code, SysopFailed);
    EXPECT_EQ(run.Err, "pipstack-sysop: another player is named SMITH, JO in data\\PIPSTACK.Dat\n");
    EXPECT_EQ(FileBytes(kPlayers), before);
    // The same player in another letter case is no other player.
    EXPECT_EQ(Sysop({"player", "rename", "Ann Able", "ANN ABLE"}).Code, SysopOk);
    EXPECT_EQ(RecordAt(0).PlayerName, "ANN ABLE");
}

TEST_F(SysopPlayers, DeleteMovesTheLaterRecordsUpRenumbered) {
    StatsWithHigh("J\x81rgen", 700);
    const Bytes before = FileBytes(kPlayers);
    SysopRun run = Sysop({"player", "delete", "J\u00fcrgen"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    const Bytes after = FileBytes(kPlayers);
    ASSERT_EQ(after.size(), 3u * PlayerRecordSize);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + PlayerRecordSize, after.begin()));
    for (int k = 1; k < 3; ++k) {
        EXPECT_EQ(RecordAt(k).RecordNo, k);
        // Every byte after the record number is the record's as it was.
        EXPECT_TRUE(std::equal(before.begin() + (k + 1) * PlayerRecordSize + 2,
                               before.begin() + (k + 2) * PlayerRecordSize,
                               after.begin() + k * PlayerRecordSize + 2));
    }
    // Today's high named the player: nobody holds it now.
    EXPECT_EQ(StatsInFile().TodayHighName, "No-One");
    EXPECT_EQ(double(StatsInFile().TodayHighScore), 0);
    EXPECT_EQ(Sysop({"player", "show", "J\u00fcrgen"}).Code, SysopFailed);
}

// A node holds its caller's record number from before the deletion: its
// next write finds the record by name at its new place, and adds nothing.
TEST_F(SysopPlayers, ANodeWhoseRecordMovedWritesItInItsNewPlace) {
    StoreVisit node;
    LoadPlayer(node, 4); // Smith, Jo: record 3
    ASSERT_EQ(Sysop({"player", "delete", "Ann Able"}).Code, SysopOk);
    node.Player.TotalScore = double(node.Player.TotalScore) - 250;
    WritePlayer(node);
    EXPECT_EQ(RecordsInFile(), 3);
    EXPECT_EQ(RecordAt(2).PlayerName, "Smith, Jo");
    EXPECT_EQ(double(RecordAt(2).TotalScore), 3750);
    EXPECT_EQ(RecordAt(2).RecordNo, 2);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 800);
}

TEST_F(SysopPlayers, DeleteTheOnlyPlayerLeavesAnEmptyFileTheDoorAddsTo) {
    storetest::WriteFile(kPlayers, {});
    AddPlayers({{"Lone Player", 100}});
    ASSERT_EQ(Sysop({"player", "delete", "Lone Player"}).Code, SysopOk);
    EXPECT_EQ(storetest::FileLength(kPlayers), 0u);
    EXPECT_NE(Sysop({"players"}).Out.find("\n0 players\n"), std::string::npos);
}

// The change waits for the node lock another node holds, and lands when
// it is let go.
TEST_F(SysopPlayers, SetWaitsForTheNodeLock) {
    locktest::OtherNodeLock other;
    ASSERT_TRUE(other.Held());
    locktest::ReleaseWhen(clock, other, 4000);
    ASSERT_EQ(Sysop({"player", "set", "Ann Able", "--balance", "1"}).Code, SysopOk);
    EXPECT_GE(clock.Millis(), 4000u);
    EXPECT_EQ(double(RecordAt(0).TotalScore), 1);
}

TEST_F(SysopPlayers, AFileThatCannotBeReadIsOneErrorLine) {
    std::filesystem::remove(kPlayers);
    std::filesystem::create_directory(kPlayers);
    SysopRun run = Sysop({"player", "set", "Ann Able", "--balance", "1"});
    EXPECT_EQ(run.Code, SysopFailed);
    EXPECT_EQ(run.Err, "pipstack-sysop: player: Runtime error 5: File access denied (open "
                       "data\\PIPSTACK.Dat)\n");
}

} // namespace
