/*
 * Tests of the player file and the daily check, run against real files in the fixture's directory
 * with a fake line, a fake clock and a lock held by a simulated other node. The store calls share
 * global state: FindOrAddPlayer and LoadPlayer fill Player, CountPlayers fills PlayerCount,
 * LoadStats fills Stats, and DailyPlayerCheck reads these and sets MayPlay and SysopAccess, so
 * each test sets Session and loads what the next call reads first. Record arguments to LoadPlayer
 * and ReadPlayer count from 1, while RecordNo and RecordAt count from 0. Loops over cases reset
 * the player file at the top of each case, because the file persists between cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "door/session.h"
#include "platform/clock.h"
#include "store/store_fixture.h"

namespace {

using namespace storetest;
using golden::PutBytes;
using golden::PutText;

// Adds nothing to StoreTest; the name only groups the player-file tests.
class PlayerFileTest : public StoreTest {};

// On a fresh installation the caller gets record 0, and the daily check then rewrites that same
// record with today's allowance and date.
TEST_F(PlayerFileTest, FirstCallerOnANewInstallation) {
    StartRemote("John Smith");
    LoadStats(StoreState);
    FindOrAddPlayer(fake::CallerVisit());

    // The new record, laid out by hand.
    Bytes g(PlayerRecordSize, 0);
    // Offsets as this test fixes the on-disk layout: name text from byte 2, score bytes from 33,
    // single bytes 47 and 49, last-played text from 51; every other byte of the record must stay
    // zero.
    PutText(g, 2, "John Smith");
    PutBytes(g, 33, golden::k1000);
    g[49] = 30;
    PutText(g, 51, "Never");
    EXPECT_EQ(FileBytes(kPlayers), g);
    EXPECT_EQ(PlayerCount, 1);
    EXPECT_EQ(Player.RecordNo, 0);

    // Blanks answer any pause prompts; RunUntilEnd gives -1 when the call returns without ending
    // the program, and an exit code otherwise.
    line.Send("   ");
    EXPECT_EQ(RunUntilEnd([] { DailyPlayerCheck(fake::CallerVisit()); }), -1);
    EXPECT_TRUE(MayPlay);
    g[47] = 50; // TurnsAllowedToday
    g[51] = 0;
    PutText(g, 51, "12/13/26");
    EXPECT_EQ(FileBytes(kPlayers), g);
    EXPECT_FALSE(LockThere());
    // The fake clock never moved, so a fresh installation cost no lock wait or delay.
    EXPECT_EQ(clock.Millis(), 0u);
}

// Each new caller goes at the end, so record number, position and count all advance together: Ann
// 0, Bob 1, Cat 2.
TEST_F(PlayerFileTest, LaterCallersAreAppendedInTurn) {
    const char* names[] = {"Ann", "Bob", "Cat"};
    for (int i = 0; i < 3; ++i) {
        Session.UserName = names[i];
        FindOrAddPlayer(fake::CallerVisit());
        EXPECT_EQ(Player.RecordNo, i);
        EXPECT_EQ(PlayerCount, i + 1);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RecordAt(i).RecordNo, i);
        EXPECT_EQ(RecordAt(i).PlayerName.Str(), names[i]);
    }
    // A known caller is found again; nothing is added or written.
    Session.UserName = "Bob";
    // Comparing the whole file before and after proves a found caller causes no write at all.
    Bytes before = FileBytes(kPlayers);
    FindOrAddPlayer(fake::CallerVisit());
    EXPECT_EQ(Player.RecordNo, 1);
    EXPECT_EQ(FileBytes(kPlayers), before);
}

TEST_F(PlayerFileTest, NamesMatchInAnyLetterCaseAndOnTheirFirst30Characters) {
    const std::string longName = "Bartholomew Fitzgerald-Montgomery III"; // 37 characters
    // The second seed is already cut to 30 characters, and the third starts with a byte above 127
    // so that case folding can be checked outside a to z.
    AddPlayers({{"John Smith", 1200}, {longName.substr(0, 30), 900}, {"\x84rger", 500}});
    struct Case {
        std::string arrives;
        int record; // -1: a new record
    };
    const Case cases[] = {
        {"JOHN SMITH", 0},
        {"john smith", 0},
        {"John Smith ", -1}, // a trailing blank is another name
        {"Bartholomew Fitzgerald-Montgomery III", 1},
        {"BARTHOLOMEW FITZGERALD-MONTGOMERY, JR", 1}, // same first 30
        {"\x8erger", -1},                             // only a to z change case
    };
    // Each case compares the record count before and after: a match leaves it unchanged, a miss
    // appends at index `before`.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrives);
        int before = RecordsInFile();
        Session.UserName = c.arrives;
        FindOrAddPlayer(fake::CallerVisit());
        if (c.record >= 0) {
            EXPECT_EQ(Player.RecordNo, c.record);
            EXPECT_EQ(RecordsInFile(), before);
        } else {
            EXPECT_EQ(Player.RecordNo, before);
            EXPECT_EQ(RecordsInFile(), before + 1);
        }
    }
    // The stored names keep the spelling of the first visit.
    EXPECT_EQ(RecordAt(0).PlayerName.Str(), "John Smith");
    EXPECT_EQ(RecordAt(1).PlayerName.Str(), longName.substr(0, 30));
    EXPECT_EQ(double(RecordAt(0).TotalScore), 1200);

    // A long name seen for the first time is stored cut and found next time.
    Session.UserName = "Maximilian Alexander Huntington-Smythe";
    FindOrAddPlayer(fake::CallerVisit());
    int added = Player.RecordNo;
    EXPECT_EQ(Player.PlayerName.Str(), "Maximilian Alexander Huntingto");
    FindOrAddPlayer(fake::CallerVisit());
    EXPECT_EQ(Player.RecordNo, added);
    EXPECT_EQ(RecordsInFile(), added + 1);
}

// 1001 records, probed at both ends and on either side of 400 and 800, so every region of the file
// is searched, including record 1000.
TEST_F(PlayerFileTest, SearchAcrossManyRecords) {
    std::vector<Seed> seeds;
    for (int i = 0; i < 1001; ++i)
        seeds.push_back({"Player " + std::to_string(i), 1000.0 + i});
    AddPlayers(seeds);
    for (int i : {0, 399, 400, 401, 799, 800, 1000}) {
        Session.UserName = "PLAYER " + std::to_string(i);
        FindOrAddPlayer(fake::CallerVisit());
        EXPECT_EQ(Player.RecordNo, i);
        EXPECT_EQ(double(Player.TotalScore), 1000.0 + i);
    }
    EXPECT_EQ(RecordsInFile(), 1001);
    // A name not in the file is appended after the last record: number 1001, count 1002.
    Session.UserName = "Player 1001";
    FindOrAddPlayer(fake::CallerVisit());
    EXPECT_EQ(Player.RecordNo, 1001);
    EXPECT_EQ(PlayerCount, 1002);
}

// A clock that lets "another node" act while this node waits for the lock.
class HookClock : public fake::FakeClock {
  public:
    std::function<void()> OnDelay;
    void Delay(uint32_t ms) override {
        // std::exchange clears the hook before calling it, so it runs once even if the callback or
        // a later wait would trigger it again.
        if (OnDelay) std::exchange(OnDelay, nullptr)();
        fake::FakeClock::Delay(ms);
    }
    // The wait for a held lock.
    void WaitReadable(std::span<const int> fds, int ms) override {
        if (OnDelay) std::exchange(OnDelay, nullptr)();
        fake::FakeClock::WaitReadable(fds, ms);
    }
};

// The other node appends while this node waits for the lock, so the search must be repeated under
// the lock: otherwise Bob would take record 1 beside Carl, or be added a second time.
TEST_F(PlayerFileTest, AddingHoldsTheLockSoTwoNodesNeverShareARecordNumber) {
    struct Case {
        std::string otherNodeAdds;
        int expectRecord;
        int expectRecords;
    };
    // While this node waits on the lock, another node appends a caller.
    const Case cases[] = {
        {"Carl", 2, 3}, // someone else: this caller goes after it
        {"BOB", 1, 2},  // this very caller, added on another node: found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherNodeAdds);
        std::filesystem::remove(kPlayers);
        AddPlayers({{"Ann"}});
        locktest::OtherNodeLock other;
        ASSERT_TRUE(other.Held());
        HookClock hook;
        hook.SetNow(2026, 12, 13);
        // Adding and then releasing inside the hook makes the change land exactly between this
        // node's first search and its getting the lock.
        hook.OnDelay = [&] {
            AddPlayers({{c.otherNodeAdds}});
            other.Release();
        };
        platform::SetClock(&hook);
        Session.UserName = "Bob";
        FindOrAddPlayer(fake::CallerVisit());
        platform::SetClock(&clock);

        // More than zero but under 100 ms proves one short wait, not a timeout.
        EXPECT_GT(hook.Millis(), 0u);
        EXPECT_LT(hook.Millis(), 100u);
        EXPECT_EQ(Player.RecordNo, c.expectRecord);
        EXPECT_EQ(RecordsInFile(), c.expectRecords);
        for (int i = 0; i < c.expectRecords; ++i)
            EXPECT_EQ(RecordAt(i).RecordNo, i);
        EXPECT_FALSE(LockThere());
    }
}

// A caller already in the file is found without touching the lock, so the clock stays at 0 and the
// other node's lock file remains.
TEST_F(PlayerFileTest, FindingAKnownCallerTakesNoLock) {
    AddPlayers({{"Ann"}});
    locktest::OtherNodeLock other;
    Session.UserName = "Ann";
    FindOrAddPlayer(fake::CallerVisit());
    EXPECT_EQ(clock.Millis(), 0u);
    EXPECT_TRUE(LockThere()); // another node's lock is left alone
}

TEST_F(PlayerFileTest, WriteWaitsSilentlyForAHeldLockAsLongAsItIsHeldAndALeftOverOneCostsNothing) {
    StartRemote("Ann");
    AddPlayers({{"Ann"}, {"Bob"}});
    LoadPlayer(StoreState, 2);
    Player.TotalScore = 4321;
    {
        locktest::OtherNodeLock other;
        // The other node lets go at 6000 ms of fake time; the write must still be waiting then
        // rather than giving up.
        locktest::ReleaseWhen(clock, other, 6000); // a slow node: waited for
        line.output.clear();
        WritePlayer(StoreState);
        EXPECT_GE(clock.Millis(), 6000u);
        // The wait is silent: nothing is sent to the caller.
        EXPECT_EQ(line.output.find("Waiting"), std::string::npos);
        EXPECT_FALSE(LockThere());
        EXPECT_EQ(double(RecordAt(1).TotalScore), 4321);
        // Only record 1 (loaded as number 2) changes; its neighbour keeps its name.
        EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Ann");
    }

    // The lock file of a node that died: no wait, and it is gone after.
    uint64_t before = clock.Millis();
    // A lock left by a dead node is removed and costs no wait, so the clock reading stays exactly
    // as before.
    MakeDeadLock();
    WritePlayer(StoreState);
    EXPECT_EQ(clock.Millis(), before);
    EXPECT_FALSE(LockThere());
}

// ReadPlayer(3) reads the third record, and the write lands back at index 2 without growing the
// file.
TEST_F(PlayerFileTest, WriteIsOfACopyAtTheRecordsOwnPosition) {
    AddPlayers({{"Ann"}, {"Bob"}, {"Cat"}});
    PlayerRecord r;
    ReadPlayer(3, r);
    r.TodayScore = 77;
    WriteOtherPlayer(StoreState, r);
    EXPECT_EQ(double(RecordAt(2).TodayScore), 77);
    EXPECT_EQ(RecordsInFile(), 3);
}

TEST_F(PlayerFileTest, FileFailuresEndTheProgramWithTheDosError) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> op;
        int exitCode;
    };
    // Expected exit codes: 5 when the path is a directory, 2 when the file is gone before a write,
    // 100 when reading a record past the end.
    const Case cases[] = {
        {"player file is a directory", [] { std::filesystem::create_directory(kPlayers); },
         [] { FindOrAddPlayer(fake::CallerVisit()); }, 5},
        {"player file gone before a write", [] {}, [] { WritePlayer(StoreState); }, 2},
        {"record beyond the end of the file", [this] { AddPlayers({{"Ann"}}); },
         [] {
             PlayerRecord r;
             // With only Ann in the file there is no second record to read.
             ReadPlayer(2, r);
         }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(kPlayers);
        c.setUp();
        Session.UserName = "Ann";
        EXPECT_EQ(RunUntilEnd(c.op), c.exitCode);
        // Every failure, including one that ends the program, leaves no lock file behind.
        EXPECT_FALSE(LockThere());
    }
}

TEST_F(PlayerFileTest, CountIsZeroWithoutAFileAndCountsWholeRecords) {
    // Starting from 9 shows the count is set to 0 when there is no file, not left as it was.
    PlayerCount = 9;
    CountPlayers(StoreState);
    EXPECT_EQ(PlayerCount, 0);
    AddPlayers({{"Ann"}, {"Bob"}});
    Bytes b = FileBytes(kPlayers);
    // 100 trailing bytes beyond two whole records are not counted as a third player.
    b.resize(b.size() + 100); // a record being written by another node
    WriteFile(kPlayers, b);
    CountPlayers(StoreState);
    EXPECT_EQ(PlayerCount, 2);
}

// ---- The daily check ----

class DailyCheckTest : public StoreTest {
  protected:
    // Every check in this group is for the remote caller Ann.
    void SetUp() override {
        StoreTest::SetUp();
        StartRemote("Ann");
    }
    // A caller with the given record; the notices' pause prompts get keys.
    void Check(const std::string& lastPlayed, double total, int used, int allowed, int minutes,
               int turnsPerDay = 50) {
        LoadStats(StoreState);
        Stats.TurnsPerDay = static_cast<int16_t>(turnsPerDay);
        AddPlayers({{"Ann", total, lastPlayed}});
        LoadPlayer(StoreState, 1);
        Player.TurnsUsedToday = static_cast<int16_t>(used);
        Player.TurnsAllowedToday = static_cast<int16_t>(allowed);
        Player.MinutesLeftToday = static_cast<int16_t>(minutes);
        line.Send("     ");
        line.output.clear();
        // Reset to true so that a false afterwards can only come from this check.
        MayPlay = true;
        ASSERT_EQ(RunUntilEnd([] { DailyPlayerCheck(fake::CallerVisit()); }), -1);
    }
    bool Shown(const char* text) { return line.output.find(text) != std::string::npos; }
};

TEST_F(DailyCheckTest, NewDayResetsTheDayAndTopsUpAnEmptyBalanceOnly) {
    struct Case {
        const char* lastPlayed;
        double total;
        double totalAfter;
        bool mayPlay;
    };
    // The fake today is 12/13/26: a last-played date of 12/12/26 or "Never" is a new day, and
    // 12/13/26 is the same day.
    const Case cases[] = {
        {"12/12/26", 0, 1000, true},   // yesterday, nothing left: 1000 again
        {"12/12/26", 0.5, 1000, true}, // less than 1 counts as empty
        {"12/12/26", 250, 250, true},  // no top-up of a balance
        {"Never", 0, 1000, true},      {"12/13/26", 0, 0, false}, // same day: out of points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lastPlayed) + " " + std::to_string(c.total));
        std::filesystem::remove(kPlayers);
        Check(c.lastPlayed, c.total, 20, 50, 7);
        EXPECT_EQ(double(Player.TotalScore), c.totalAfter);
        EXPECT_EQ(MayPlay, c.mayPlay);
        EXPECT_EQ(Shown("You're out of points,"), !c.mayPlay);
        // Only a new day resets turns used to 0 and minutes to 30; on the same day 20 and 7 stay.
        bool newDay = std::string(c.lastPlayed) != "12/13/26";
        EXPECT_EQ(Player.TurnsUsedToday, newDay ? 0 : 20);
        EXPECT_EQ(Player.MinutesLeftToday, newDay ? 30 : 7);
        // A new day is written at once.
        PlayerRecord onDisk = RecordAt(0);
        // A new day is written at once: the disk holds today's date and the topped-up total; the
        // same day leaves the disk record untouched.
        EXPECT_EQ(onDisk.LastPlayed.Str(), newDay ? "12/13/26" : c.lastPlayed);
        EXPECT_EQ(double(onDisk.TotalScore), newDay ? c.totalAfter : c.total);
    }
}

TEST_F(DailyCheckTest, TurnsPerDayRaisedAtOnceLoweredOnTheNextDay) {
    struct Case {
        const char* lastPlayed;
        int turnsPerDay, used, allowed;
        int allowedAfter;
        bool mayPlay;
    };
    // With 80 a day and 50 used the allowance rises to 80 at once; lowered to 20 with 10 used it
    // stays 50 until tomorrow, when it becomes 20.
    const Case cases[] = {
        {"12/13/26", 80, 50, 50, 80, true},  // raised mid-day: may play again
        {"12/13/26", 20, 10, 50, 50, true},  // lowered mid-day: not yet
        {"12/13/26", 20, 50, 50, 50, false}, // all used
        {"12/12/26", 20, 50, 50, 20, true},  // next day: lowered
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turnsPerDay);
        std::filesystem::remove(kPlayers);
        Check(c.lastPlayed, 500, c.used, c.allowed, 30, c.turnsPerDay);
        EXPECT_EQ(Player.TurnsAllowedToday, c.allowedAfter);
        EXPECT_EQ(MayPlay, c.mayPlay);
        EXPECT_EQ(Shown("You've played all of"), !c.mayPlay);
    }
}

// With 0 minutes left the caller is given 2 and may not play; the notices appear in the order
// time, turns, points.
TEST_F(DailyCheckTest, OutOfTimeGetsTwoMinutesAndNoticesComeOneAfterAnother) {
    Check("12/13/26", 0, 50, 50, 0);
    EXPECT_FALSE(MayPlay);
    EXPECT_EQ(Player.MinutesLeftToday, 2);
    std::size_t time = line.output.find("You're out of time");
    std::size_t turns = line.output.find("You've played all of");
    std::size_t points = line.output.find("You're out of points,");
    ASSERT_NE(time, std::string::npos);
    ASSERT_NE(turns, std::string::npos);
    ASSERT_NE(points, std::string::npos);
    EXPECT_LT(time, turns);
    EXPECT_LT(turns, points);
}

TEST_F(DailyCheckTest, SysopAccessByLevelOrAtTheConsole) {
    struct Case {
        int16_t securityLevel;
        int32_t sysopLevel;
        bool local;
        bool access;
    };
    // Access needs a security level at or above the sysop level (32000 passes, 31999 fails, 0 at 0
    // passes) or a local logon at any level.
    const Case cases[] = {
        {255, 32000, false, false}, // the default keeps remote callers out
        {32000, 32000, false, true}, {31999, 32000, false, false},
        {10, 32000, true, true},                          // "/L": the sysop at the console
        {-5, 0, false, false},       {0, 0, false, true}, // a file that stores 0 keeps it
    };
    AddPlayers({{"Ann"}});
    LoadPlayer(StoreState, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.securityLevel);
        Session.SecurityLevel = c.securityLevel;
        Session.LocalLogon = c.local;
        Stats.SysopSecLevel = c.sysopLevel;
        Stats.TurnsPerDay = 50;
        DailyPlayerCheck(fake::CallerVisit());
        EXPECT_EQ(SysopAccess, c.access);
    }
}

} // namespace

// Outside the anonymous namespace, unlike the other fixtures above.
class FullPlayerFileTest : public StoreTest {};

TEST_F(FullPlayerFileTest, TheNextNewCallerIsToldAndNothingIsWritten) {
    // 32,767 players: record numbers 0 to 32,766, all there is room for.
    Bytes file(static_cast<std::size_t>(32767) * PlayerRecordSize, 0);
    for (int i = 0; i < 32767; ++i) {
        PlayerRecord r;
        r.RecordNo = static_cast<int16_t>(i);
        r.PlayerName = "P" + std::to_string(i);
        r.TotalScore = 1000;
        EncodePlayer(r, file.data() + static_cast<std::size_t>(i) * PlayerRecordSize);
    }
    WriteFile(kPlayers, file);

    StartRemote("One Too Many");
    line.output.clear();
    // Exit code 0: the program ends normally, with a notice on the line, and the file bytes stay
    // identical.
    EXPECT_EQ(RunUntilEnd([] { FindOrAddPlayer(fake::CallerVisit()); }), 0);
    EXPECT_NE(line.output.find("The player file is full"), std::string::npos);
    bool onLocalScreen = false;
    // Rows 1 to 23 of the local screen are searched, so the notice must be visible to the sysop as
    // well.
    for (int row = 1; row <= 23; ++row)
        onLocalScreen =
            onLocalScreen || Row(row).find("The player file is full") != std::string::npos;
    EXPECT_TRUE(onLocalScreen) << "the sysop sees it too";
    EXPECT_EQ(FileBytes(kPlayers), file);
    EXPECT_FALSE(LockThere());

    // Players already there still get in.
    Session.UserName = "p32766";
    EXPECT_EQ(RunUntilEnd([] { FindOrAddPlayer(fake::CallerVisit()); }), -1);
    EXPECT_EQ(Player.RecordNo, 32766);
}

TEST_F(PlayerFileTest, AFailureWhileAddingUnderTheLockLeavesNoLockBehind) {
    AddPlayers({{"Ann"}});
    locktest::OtherNodeLock other;
    HookClock hook;
    hook.SetNow(2026, 12, 13);
    // While this node waits, the player file becomes something it cannot
    // read.
    hook.OnDelay = [&] {
        std::filesystem::remove(kPlayers);
        std::filesystem::create_directory(kPlayers);
        other.Release();
    };
    platform::SetClock(&hook);
    Session.UserName = "Bob";
    int code = RunUntilEnd([] { FindOrAddPlayer(fake::CallerVisit()); });
    platform::SetClock(&clock);
    // Exit code 5, and the lock this node had taken is removed on the way out.
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(LockThere());
}

TEST_F(PlayerFileTest, OnePlayerOnTwoNodesKeepsThePointsOfBothAndGainsNoTurns) {
    StartRemote("Ann");
    AddPlayers({{"Bob"}, {"Ann", 1000, "12/13/26"}});
    LoadPlayer(StoreState, 2); // this node's view: 1000 points, 0 turns
    // This node wins 50 in one game.
    Player.TotalScore = Player.TotalScore + 50;
    Player.TodayScore = Player.TodayScore + 50;
    ++Player.TurnsUsedToday;
    // Meanwhile the other node lost 100 in each of 3 games.
    PlayerRecord other = RecordAt(1);
    other.TotalScore = 700;
    other.TurnsUsedToday = 3;
    Bytes file = FileBytes(kPlayers);
    EncodePlayer(other, file.data() + PlayerRecordSize);
    WriteFile(kPlayers, file);

    // Worked numbers: the disk holds 700 and 3 turns from the other node; the write adds this
    // node's +50 and +1, giving 750 and 4 rather than overwriting with 1050 and 1.
    WritePlayer(StoreState);
    PlayerRecord onDisk = RecordAt(1);
    EXPECT_EQ(double(onDisk.TotalScore), 750);
    EXPECT_EQ(double(onDisk.TodayScore), 50);
    EXPECT_EQ(onDisk.TurnsUsedToday, 4);
    // This node now counts the other's turns too.
    EXPECT_EQ(Player.TurnsUsedToday, 4);
    EXPECT_EQ(double(Player.TotalScore), 750);
    EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Bob");
}
