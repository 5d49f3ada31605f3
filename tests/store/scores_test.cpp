/*
 * Exercises loading, writing and rebuilding of the statistics, high-score and hall-of-fame files
 * through the StoreTest fixture. The fixture supplies files on disk, a fake clock, a captured
 * terminal line, and the shared in-memory records (Stats, HighScores, HallOfFame, Player) that the
 * store functions change through StoreState. The tests cover defaults for missing or damaged
 * files, the wait and notice when another node holds the lock, ranking when the table is rebuilt
 * from the player file, the monthly rollover, the daily winner's bonus, and today's high score.
 * They also cover how a write merges with what another node stored meanwhile. Checks usually look
 * at both memory and the decoded file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "door/session.h"
#include "flow/flow.h"
#include "store/store_fixture.h"

namespace {

using namespace storetest;
using golden::PutBytes;
using golden::PutText;

class ScoreFilesTest : public StoreTest {
  protected:
    // Searches everything sent to the fake terminal line since it was last cleared.
    bool Shown(const char* text) { return line.output.find(text) != std::string::npos; }
    // The table as (name, score) pairs.
    std::vector<std::pair<std::string, double>> Table() {
        std::vector<std::pair<std::string, double>> t;
        for (int k = 0; k < 10; ++k)
            t.push_back({HighScores.HighNames[k].Str(), double(HighScores.HighScores[k])});
        return t;
    }
};

TEST_F(ScoreFilesTest, NewInstallationCreatesTheThreeFilesWithTheirDefaults) {
    StartRemote("Ann");
    line.output.clear();
    LoadStats(StoreState);
    LoadHighScores(StoreState);
    LoadHallOfFame(StoreState);
    EXPECT_EQ(FileBytes(kStats), golden::NewStats("Dec"));
    EXPECT_EQ(FileBytes(kHigh), golden::NewHighScores());
    EXPECT_EQ(FileBytes(kFame), golden::NewHallOfFame("Dec"));
    EXPECT_TRUE(Stats.TodayHighDate.Empty());
    EXPECT_EQ(Stats.SysopSecLevel, 32000);
    // A clock still at zero shows that loading never waited for a lock.
    EXPECT_EQ(clock.Millis(), 0u);
    EXPECT_FALSE(Shown("Waiting"));
    EXPECT_FALSE(LockThere());
}

TEST_F(ScoreFilesTest, ExistingFilesAreReadAsStored) {
    Bytes stats = golden::NewStats("Jul");
    // A stored level of 0 must be kept as read, not replaced by the new-installation 32000.
    PutBytes(stats, 769, {0, 0, 0, 0}); // an installation that set level 0
    PutBytes(stats, 1157, golden::k1000);
    stats[1200] = 0xEE; // reserved: written back as read
    WriteFile(kStats, stats);
    Bytes fame = golden::NewHallOfFame("Nov");
    PutText(fame, 4 + 31 * 9, "Ann");
    WriteFile(kFame, fame);

    LoadStats(StoreState);
    LoadHallOfFame(StoreState);
    EXPECT_EQ(Stats.SysopSecLevel, 0);
    EXPECT_EQ(double(Stats.Jackpot), 1000);
    EXPECT_EQ(HallOfFame.CurrentMonth.Str(), "Nov");
    EXPECT_EQ(HallOfFame.ChampNames[9].Str(), "Ann");
    WriteStats(StoreState);
    WriteHallOfFame(StoreState);
    // Writing back what was read yields the same bytes, the reserved byte included.
    EXPECT_EQ(FileBytes(kStats), stats);
    EXPECT_EQ(FileBytes(kFame), fame);
}

TEST_F(ScoreFilesTest, DamagedFilesLoadAsNewWithoutTouchingAnythingElse) {
    Bytes garbled(StatsRecordSize);
    // A fixed-seed linear congruential sequence, so the garbled content is the same on every run.
    uint32_t seed = 12345;
    for (auto& b : garbled)
        b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    auto part = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
    struct Case {
        const char* what;
        const char* path;
        Bytes content;
    };
    // Each case damages one file by emptying it, cutting it short, or filling it with
    // pseudo-random bytes; the other two files are written intact before it.
    const Case cases[] = {
        {"empty stats", kStats, {}},
        {"half a stats record", kStats, part(golden::NewStats("Jul"), 600)},
        {"garbled stats", kStats, garbled},
        {"empty hall of fame", kFame, {}},
        {"half a hall of fame", kFame, part(golden::NewHallOfFame("Mar"), 274)},
        {"garbled hall of fame", kFame, part(garbled, 548)},
        {"empty high scores", kHigh, {}},
        {"half the high scores", kHigh, part(golden::NewHighScores(), 235)},
        {"garbled high scores", kHigh, part(garbled, 470)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh visit and a freshly written player file, so nothing
        // carries over from the previous case.
        fake::FreshVisit();
        StartRemote("Bob");
        std::filesystem::remove(kPlayers);
        AddPlayers({{"Ann", 1500}, {"Bob", 3000}});
        const Bytes players = FileBytes(kPlayers);
        WriteFile(kStats, golden::NewStats("Dec"));
        WriteFile(kFame, golden::NewHallOfFame("Dec"));
        WriteFile(kHigh, golden::NewHighScores());
        WriteFile(c.path, c.content);
        // The −1 result differs from the 5 that a high-score file which cannot be opened produces,
        // so none of these damaged files stops the run.
        ASSERT_EQ(RunUntilEnd([] {
                      LoadStats(StoreState);
                      FindOrAddPlayer(fake::CallerVisit());
                      LoadHighScores(StoreState);
                      LoadHallOfFame(StoreState);
                      MonthlyRollover(fake::CallerVisit());
                  }),
                  -1);
        // New-installation values in memory, never the sysop menu for them.
        EXPECT_EQ(Stats.SysopSecLevel, 32000);
        EXPECT_EQ(Stats.TurnsPerDay, 50);
        EXPECT_EQ(double(Stats.Jackpot), 10000);
        // At the top security level with five spaces sent as input, DailyPlayerCheck grants
        // SysopAccess in every case except a damaged statistics file.
        Session.SecurityLevel = 32767;
        line.Send("     ");
        RunUntilEnd([] { DailyPlayerCheck(fake::CallerVisit()); });
        EXPECT_EQ(SysopAccess, std::string(c.path) != kStats);
        // No new month: every player is kept.
        EXPECT_FALSE(RolloverFlag);
        EXPECT_EQ(FileBytes(kPlayers).size(), players.size());
        EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Ann");
        EXPECT_EQ(HallOfFame.CurrentMonth.Str(), "Dec");
        // The hall of fame and the table are made whole at once, the
        // statistics at their next write.
        EXPECT_EQ(FileBytes(kFame), golden::NewHallOfFame("Dec"));
        // Only a damaged high-score file is rebuilt from the players, which puts Bob's 3000 first.
        // Otherwise the intact default table, with "No-One" at 0, stays.
        bool rebuilt = std::string(c.path) == kHigh;
        EXPECT_EQ(Table()[0],
                  (std::pair<std::string, double>{rebuilt ? "Bob" : "No-One", rebuilt ? 3000 : 0}));
        // In every case the high-score file ends up 470 bytes long.
        EXPECT_EQ(FileLength(kHigh), 470u);
        WriteStats(StoreState);
        // After this write the statistics file is 1263 bytes even if it was empty or half-length
        // before.
        EXPECT_EQ(FileLength(kStats), 1263u);
        EXPECT_FALSE(LockThere());
    }
}

TEST_F(ScoreFilesTest, HighScoreFileThatCannotBeOpenedEndsTheProgram) {
    // A directory at the file's path makes opening it fail, and the run ends with 5.
    std::filesystem::create_directory(kHigh);
    EXPECT_EQ(RunUntilEnd([] { LoadHighScores(StoreState); }), 5);
}

TEST_F(ScoreFilesTest, AHeldLockShowsTheNoticeAndIsWaitedForUntilLetGo) {
    StartRemote("Ann");
    LoadStats(StoreState);
    LoadHighScores(StoreState);
    LoadHallOfFame(StoreState);
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* path;
    };
    const Case cases[] = {
        {"data\\Stats.Dat", [] { WriteStats(StoreState); }, kStats},
        {"data\\HighScor.Dat", [] { WriteHighScores(StoreState); }, kHigh},
        {"data\\HallFame.Dat", [] { WriteHallOfFame(StoreState); }, kFame},
    };
    // A non-default value in each record, checked on disk after the loop to show that every write
    // reached its file.
    Stats.Jackpot = 777;
    HighScores.HighScores[0] = 777;
    HallOfFame.ChampScores[0] = 777;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint64_t before = clock.Millis();
        locktest::OtherNodeLock other; // a slow node holding it
        // The other node's lock goes once the fake clock is 6000 ms past the start, so the write
        // must wait at least that long.
        locktest::ReleaseWhen(clock, other, before + 6000);
        line.output.clear();
        c.write();
        EXPECT_GE(clock.Millis() - before, 6000u);
        // A line end, then the notice in yellow on black.
        std::size_t at = line.output.find(std::string("Waiting to access ") + c.name);
        ASSERT_NE(at, std::string::npos) << line.output;
        // The notice starts on a fresh line rather than after whatever was shown before.
        EXPECT_NE(line.output.rfind("\r\n", at), std::string::npos);
        std::size_t colour = line.output.rfind("\x1b[", at);
        ASSERT_NE(colour, std::string::npos);
        EXPECT_EQ(line.output.substr(colour, at - colour), "\x1b[0;1;33;40m");
        // After waiting, the writer leaves no lock of its own behind.
        EXPECT_FALSE(LockThere());
        other.Release();

        // Without a lock: no notice, no wait.
        line.output.clear();
        before = clock.Millis();
        c.write();
        EXPECT_EQ(clock.Millis(), before);
        EXPECT_FALSE(Shown("Waiting"));
    }
    // Each record was written.
    StatsRecord s;
    DecodeStats(FileBytes(kStats).data(), s);
    EXPECT_EQ(double(s.Jackpot), 777);
    HighScoreTable h;
    DecodeHighScores(FileBytes(kHigh).data(), h);
    EXPECT_EQ(double(h.HighScores[0]), 777);
    HallOfFameRecord f;
    DecodeHallOfFame(FileBytes(kFame).data(), f);
    EXPECT_EQ(double(f.ChampScores[0]), 777);
}

TEST_F(ScoreFilesTest, RebuildRanksEqualBalancesLaterPlayerFirst) {
    AddPlayers({{"First", 1000}, {"Second", 1500}, {"Third", 1000}});
    RebuildHighScores(StoreState);
    Bytes g = golden::NewHighScores();
    // Second's 1500 leads. First and Third both hold 1000, and Third, added later, goes ahead of
    // First; entries 4 to 10 keep their defaults.
    golden::PutField(g, 0, 30, "Second");
    PutBytes(g, 310, {0x8B, 0x00, 0x00, 0x00, 0x80, 0x3B}); // 1500
    golden::PutField(g, 31, 30, "Third");
    PutBytes(g, 316, golden::k1000);
    golden::PutField(g, 62, 30, "First");
    PutBytes(g, 322, golden::k1000);
    EXPECT_EQ(FileBytes(kHigh), g);
    EXPECT_EQ(Table()[0].first, "Second");
    EXPECT_EQ(Table()[3].first, "No-One");
}

TEST_F(ScoreFilesTest, RebuildKeepsTheTenBestOfElevenAndOfManyBlocks) {
    std::vector<Seed> eleven;
    // Eleven balances, so the lowest, P6 at 10, is the one dropped.
    const double balances[] = {300, 1100, 50, 7000, 900, 2500, 10, 4000, 650, 1200, 800};
    for (int i = 0; i < 11; ++i)
        eleven.push_back({"P" + std::to_string(i), balances[i]});
    AddPlayers(eleven);
    RebuildHighScores(StoreState);
    std::vector<std::pair<std::string, double>> expect = {
        {"P3", 7000}, {"P7", 4000}, {"P5", 2500}, {"P9", 1200}, {"P1", 1100},
        {"P4", 900},  {"P10", 800}, {"P8", 650},  {"P0", 300},  {"P2", 50}};
    EXPECT_EQ(Table(), expect);

    // Many players, the best of them at the edges of the blocks read.
    std::filesystem::remove(kPlayers);
    std::vector<Seed> many;
    for (int i = 0; i < 1203; ++i)
        many.push_back({"M" + std::to_string(i), double(i % 97)});
    // These six get balances above 100000 that rise with the index, on each side of positions 400
    // and 800 and at both ends, so they rank from M1202 down to M0.
    for (int i : {0, 399, 400, 799, 800, 1202})
        many[i].Total = 100000 + i;
    AddPlayers(many);
    RebuildHighScores(StoreState);
    auto t = Table();
    std::vector<std::string> top;
    for (int k = 0; k < 6; ++k)
        top.push_back(t[k].first);
    EXPECT_EQ(top, (std::vector<std::string>{"M1202", "M800", "M799", "M400", "M399", "M0"}));
    // Then the balances of 96, the latest first.
    EXPECT_EQ(t[6], (std::pair<std::string, double>{"M1163", 96}));
    EXPECT_EQ(t[9], (std::pair<std::string, double>{"M872", 96}));
}

TEST_F(ScoreFilesTest, RebuildWaitsForAHeldLockSilently) {
    StartRemote("Ann");
    AddPlayers({{"Ann", 2000}});
    {
        locktest::OtherNodeLock other;
        // Rebuilding waits for the held lock just as a write does, but prints no notice.
        locktest::ReleaseWhen(clock, other, 6000);
        line.output.clear();
        RebuildHighScores(StoreState);
        EXPECT_GE(clock.Millis(), 6000u);
        EXPECT_FALSE(Shown("Waiting"));
        EXPECT_FALSE(LockThere());
        EXPECT_EQ(Table()[0].first, "Ann");
    }
    // Afterwards the notice is back for the high-score file.
    locktest::OtherNodeLock other;
    locktest::ReleaseWhen(clock, other, clock.Millis() + 1000);
    HighScores.HighScores[9] = 1; // something to write
    WriteHighScores(StoreState);
    EXPECT_TRUE(Shown("Waiting to access data\\HighScor.Dat"));
}

TEST_F(ScoreFilesTest, MonthlyRolloverRecordsTheChampionAndStartsAfresh) {
    // The hall of fame names March while the clock reads April 2, so this start is the first of a
    // new month.
    clock.SetNow(2026, 4, 2, 9, 0, 0);
    StartRemote("Cat");
    AddPlayers({{"Ann", 1500, "03/30/26"}, {"Bob", 3000, "03/31/26"}, {"Cat", 4000, "03/29/26"}});
    LoadStats(StoreState);
    Stats.TodayHighName = "Cat";
    Stats.TodayHighDate = "03/31/26";
    Stats.TodayHighScore = 900;
    WriteStats(StoreState);
    Bytes fame = golden::NewHallOfFame("Mar");
    PutText(fame, 4 + 31 * 2, "Old March");
    // "Old March" in March's slot must give way to the player holding the best balance now.
    WriteFile(kFame, fame);
    FindOrAddPlayer(fake::CallerVisit());
    LoadHighScores(StoreState);
    LoadHallOfFame(StoreState);
    line.output.clear();

    // The rollover needs the caller's record, the table and the hall of fame already loaded.
    MonthlyRollover(fake::CallerVisit());
    EXPECT_TRUE(RolloverFlag);
    EXPECT_TRUE(Shown("Please Hold. Monthly Rollover..."));
    // March's champion: the best balance at the first start in April.
    EXPECT_EQ(HallOfFame.ChampNames[2].Str(), "Cat");
    EXPECT_EQ(double(HallOfFame.ChampScores[2]), 4000);
    EXPECT_EQ(HallOfFame.CurrentMonth.Str(), "Apr");
    HallOfFameRecord onDisk;
    DecodeHallOfFame(FileBytes(kFame).data(), onDisk);
    EXPECT_EQ(onDisk.ChampNames[2].Str(), "Cat");
    EXPECT_EQ(double(onDisk.ChampScores[2]), 4000);
    EXPECT_EQ(onDisk.CurrentMonth.Str(), "Apr");
    for (int m : {0, 1, 3, 11})
        EXPECT_EQ(onDisk.ChampNames[m].Str(), "No-one");

    // New month: the caller alone, at 1000; an empty table.
    EXPECT_EQ(RecordsInFile(), 1);
    EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Cat");
    EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
    EXPECT_EQ(Player.RecordNo, 0);
    EXPECT_EQ(double(Player.TotalScore), 1000);
    EXPECT_EQ(FileBytes(kHigh), golden::NewHighScores());

    // The daily payment is skipped in this run; today's high is untouched.
    PayDailyWinner(fake::CallerVisit());
    EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
    EXPECT_EQ(Stats.TodayHighName.Str(), "Cat");
    EXPECT_EQ(Stats.TodayHighDate.Str(), "03/31/26");
    EXPECT_EQ(double(Stats.TodayHighScore), 900);
}

TEST_F(ScoreFilesTest, NoRolloverWithinTheMonthWhateverTheLetterCase) {
    AddPlayers({{"Ann", 1500}});
    // The clock's month here is December (a new installation records "Dec"), so "DEC" must still
    // count as the same month.
    HallOfFame.CurrentMonth = "DEC";
    Session.UserName = "Ann";
    MonthlyRollover(fake::CallerVisit());
    EXPECT_FALSE(RolloverFlag);
    EXPECT_EQ(RecordsInFile(), 1);
    // No high-score file appears, which shows the check wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(kHigh));
}

class DailyWinnerTest : public ScoreFilesTest {
  protected:
    // Bob is the caller; Ann, Bob and Cat are at record indices 0, 1 and 2.
    void SetUp() override {
        ScoreFilesTest::SetUp();
        StartRemote("Bob");
        LoadStats(StoreState);
        AddPlayers({{"Ann", 2000}, {"Bob", 3000}, {"Cat", 500}});
    }
    // Sets a holder of today's high with a fixed score of 350, in memory and in the statistics
    // file.
    void Holder(const char* name, const char* date) {
        Stats.TodayHighName = name;
        Stats.TodayHighDate = date;
        Stats.TodayHighScore = 350;
        WriteStats(StoreState);
    }
};

TEST_F(DailyWinnerTest, YesterdaysHighScorerIsPaid5000) {
    struct Case {
        const char* holder;
        int paidIndex;
    };
    const Case cases[] = {{"Bob", 1}, {"Cat", 2}, {"Ann", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        // The date is 12/13/26, so a holder dated 12/12/26 is yesterday's winner and is owed 5000.
        double before = double(RecordAt(c.paidIndex).TotalScore);
        Holder(c.holder, "12/12/26");
        PayDailyWinner(fake::CallerVisit());
        EXPECT_EQ(double(RecordAt(c.paidIndex).TotalScore), before + 5000);
        // The caller's record is current again, bonus included.
        EXPECT_EQ(Player.PlayerName.Str(), "Bob");
        // Even when someone else is paid, the caller's record is read back so that memory matches
        // the file.
        EXPECT_EQ(Player.TotalScore, RecordAt(1).TotalScore);
        EXPECT_EQ(Stats.TodayHighName.Str(), "No-One");
        EXPECT_EQ(Stats.TodayHighDate.Str(), "12/13/26");
        EXPECT_EQ(double(Stats.TodayHighScore), 0);
        StatsRecord s;
        DecodeStats(FileBytes(kStats).data(), s);
        EXPECT_EQ(s.TodayHighName.Str(), "No-One");
        EXPECT_EQ(s.TodayHighDate.Str(), "12/13/26");
    }
    // Bob was paid once, in the first case: 3000 + 5000 = 8000.
    EXPECT_EQ(double(RecordAt(1).TotalScore), 8000);
}

TEST_F(DailyWinnerTest, NothingPaidWithoutAMatchingNameOrOnTheSameDay) {
    struct Case {
        const char* holder;
        const char* date;
    };
    const Case cases[] = {
        {"No-One", "12/12/26"}, // a day without play: the old date stays
        {"BOB", "12/12/26"},    // letter case matters here
        {"Bob", "12/13/26"},    // already paid today
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        Holder(c.holder, c.date);
        Bytes players = FileBytes(kPlayers);
        Bytes stats = FileBytes(kStats);
        PayDailyWinner(fake::CallerVisit());
        // None of these cases writes anything, so both files keep every byte.
        EXPECT_EQ(FileBytes(kPlayers), players);
        EXPECT_EQ(FileBytes(kStats), stats);
        EXPECT_EQ(Stats.TodayHighName.Str(), c.holder);
        EXPECT_EQ(Stats.TodayHighDate.Str(), c.date);
        EXPECT_EQ(double(Stats.TodayHighScore), 350);
    }
    // The next start scans again and pays once the name is there.
    Holder("Dan", "12/12/26");
    PayDailyWinner(fake::CallerVisit());
    EXPECT_EQ(Stats.TodayHighDate.Str(), "12/12/26");
    AddPlayers({{"Dan", 100}});
    PayDailyWinner(fake::CallerVisit());
    // Dan, added at index 3 with 100, now receives the 5000: 5100.
    EXPECT_EQ(double(RecordAt(3).TotalScore), 5100);
    EXPECT_EQ(Player.PlayerName.Str(), "Bob");
}

TEST_F(ScoreFilesTest, TodaysHighGoesToTheCallerWhoReachesIt) {
    struct Case {
        double todayScore, highScore;
        bool takes;
    };
    // The caller takes the title when today's score equals or beats the high; only a lower score
    // leaves it with Bob.
    const Case cases[] = {
        {300, 300, true}, // a tie takes the title over
        {0, 0, true},
        {301, 300, true},
        {299, 300, false},
    };
    LoadStats(StoreState);
    Player.PlayerName = "Ann";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.todayScore);
        Stats.TodayHighName = "Bob";
        Stats.TodayHighScore = c.highScore;
        Stats.TodayHighDate = "12/12/26";
        WriteStats(StoreState);
        Player.TodayScore = c.todayScore;
        RecordTodayHigh(StoreState);
        EXPECT_EQ(Stats.TodayHighName.Str(), c.takes ? "Ann" : "Bob");
        EXPECT_EQ(double(Stats.TodayHighScore), c.takes ? c.todayScore : c.highScore);
        // Taking the title does not change its date.
        EXPECT_EQ(Stats.TodayHighDate.Str(), "12/12/26");
        StatsRecord s;
        DecodeStats(FileBytes(kStats).data(), s);
        EXPECT_EQ(s.TodayHighName.Str(), c.takes ? "Ann" : "Bob");
    }
}

} // namespace

namespace {

// Another node's write, straight into the file.
void OtherNodeWritesStats(const std::function<void(StatsRecord&)>& change) {
    StatsRecord s;
    // Reads the record from the file rather than from memory, so the change lands on what is
    // stored now and this node's Stats is left as it was.
    DecodeStats(FileBytes("data/Stats.Dat").data(), s);
    change(s);
    uint8_t b[StatsRecordSize];
    EncodeStats(s, b);
    WriteFile("data/Stats.Dat", Bytes(b, b + StatsRecordSize));
}

TEST_F(ScoreFilesTest, AWriteKeepsWhatOtherNodesChangedMeanwhile) {
    StartRemote("Ann");
    LoadStats(StoreState);                         // jackpot 10,000
    Stats.Jackpot = Stats.Jackpot + 100; // this node: a lost bet
    Stats.TurnsPerDay = 60;              // and the sysop's new setting
    OtherNodeWritesStats([](StatsRecord& s) {
        s.Jackpot = 10500; // another node: a lost bet of 500
        s.SysopSecLevel = 10;
        s.TurnsPerDay = 40;
    });
    WriteStats(StoreState);
    StatsRecord s;
    DecodeStats(FileBytes(kStats).data(), s);
    // The write adds this node's jackpot change to what is on disk: 10500 + (10100 − 10000) =
    // 10600. The sysop level, which this node left alone, comes from the file, while the turns
    // this node set replace the other node's 40.
    EXPECT_EQ(double(s.Jackpot), 10600);
    EXPECT_EQ(s.SysopSecLevel, 10);
    EXPECT_EQ(s.TurnsPerDay, 60) << "as this node's sysop set it";
    EXPECT_EQ(double(Stats.Jackpot), 10600) << "memory follows the file";

    // Today's high goes to the better score, whichever node wrote it.
    OtherNodeWritesStats([](StatsRecord& s) {
        s.TodayHighName = "Bob";
        s.TodayHighScore = 500;
    });
    Player.PlayerName = "Ann";
    Player.TodayScore = 300;
    // Ann's 300 is measured against the 500 in the file, so Bob keeps the title.
    RecordTodayHigh(StoreState);
    DecodeStats(FileBytes(kStats).data(), s);
    EXPECT_EQ(s.TodayHighName.Str(), "Bob");
    EXPECT_EQ(double(s.TodayHighScore), 500);
    Player.TodayScore = 700;
    // 700 beats 500, so Ann takes the title, and the jackpot merged earlier is kept.
    RecordTodayHigh(StoreState);
    DecodeStats(FileBytes(kStats).data(), s);
    EXPECT_EQ(s.TodayHighName.Str(), "Ann");
    EXPECT_EQ(double(s.TodayHighScore), 700);
    EXPECT_EQ(double(s.Jackpot), 10600);
    EXPECT_FALSE(LockThere());
}

} // namespace
