// What the sysop is told about the data: values the game cannot produce
// load as a new installation's and are told, damaged files are told, a new
// month is told (and refused when the player file contradicts it), and a
// visit log that cannot be written is told without ending anything.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "door/session.h"
#include "flow/flow.h"
#include "platform/console.h"
#include "store/store_fixture.h"
#include "store/rules.h"
#include "store/visit_log.h"

namespace {

using namespace storetest;
using golden::PutBytes;
using golden::PutText;

// Real gives the six bytes EncodeReal48 stores for a value. Int16 and Int32 give little-endian
// two's-complement bytes, so Int16(-5) is FB FF.
Bytes Real(double v) {
    uint8_t b[6];
    EncodeReal48(v, b);
    return Bytes(b, b + 6);
}
Bytes Int16(int v) {
    return {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF)};
}
Bytes Int32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// What reached the sysop's standard error.
std::string gSysopNotes;
// CaptureNote is handed to SetSysopNote as a plain function, so what it receives is kept in this
// global, which is cleared in SetUp and before each case.
void CaptureNote(std::string_view text) {
    gSysopNotes.append(text);
}

class NoticeTest : public StoreTest {
  protected:
    // Notes are captured from SetUp on. TearDown gives SetSysopNote nullptr again so no later test
    // writes into this capture.
    void SetUp() override {
        StoreTest::SetUp();
        gSysopNotes.clear();
        platform::SetSysopNote(CaptureNote);
    }
    void TearDown() override {
        platform::SetSysopNote(nullptr);
        StoreTest::TearDown();
    }

    // The last fields of the visit log's note lines.
    std::vector<std::string> LoggedNotes() {
        // Only lines holding a tab followed by "note: " count, and the seven characters of that
        // marker are dropped.
        std::vector<std::string> notes;
        std::istringstream log(std::string(
            reinterpret_cast<const char*>(FileBytes("data/Visits.Log").data()),
            FileBytes("data/Visits.Log").size()));
        for (std::string line; std::getline(log, line);) {
            std::size_t at = line.find("\tnote: ");
            if (at != std::string::npos) notes.push_back(line.substr(at + 7));
        }
        return notes;
    }
    // Standard error's lines.
    std::vector<std::string> StderrLines() {
        std::vector<std::string> lines;
        std::istringstream in(gSysopNotes);
        for (std::string line; std::getline(in, line);) {
            // A trailing carriage return is removed so notes ending in CRLF compare equal to plain
            // strings.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }

    void LoadAll() {
        // The loads run in the order a visit uses: statistics, the caller's record, high scores,
        // hall of fame, then the month check. A result of -1 means the body finished with no
        // run-time error ending it; RunTimeError(101) below gives 101.
        ASSERT_EQ(RunUntilEnd([] {
                      LoadStats(StoreState);
                      FindOrAddPlayer(fake::CallerVisit());
                      LoadHighScores(StoreState);
                      LoadHallOfFame(StoreState);
                      MonthlyRollover(fake::CallerVisit());
                  }),
                  -1);
    }
};

// An installation in use: settings of its own, a March champion, Ann.
Bytes UsedStats() {
    // Every field set here differs from NewStats' default, so a load that replaced the whole
    // record instead of one field would change bytes the cases compare.
    Bytes s = golden::NewStats("Dec");
    PutBytes(s, 773, Int16(77));           // turns per day
    PutBytes(s, 769, Int32(100));          // sysop level
    PutBytes(s, 1157, golden::k1000);      // jackpot
    PutBytes(s, 775, Real(300));           // today's high score
    return s;
}
Bytes UsedFame() {
    // The hall of fame holds the month text at 0, twelve 31-byte names from 4 and twelve 6-byte
    // scores from 376 (4 + 31 × 12). Index 2 is March.
    Bytes f = golden::NewHallOfFame("Dec");
    PutText(f, 4 + 31 * 2, "Old March");
    PutBytes(f, 376 + 6 * 2, Real(4000));
    return f;
}

TEST_F(NoticeTest, ImpossibleValuesLoadAsNewAndAreToldOnceEachWithTheRestKept) {
    struct Case {
        const char* what;
        const char* path;
        std::size_t at;     // offset in the file (the player file: record 0)
        Bytes stored;       // what the damaged file holds there
        Bytes loaded;       // what it holds after the load (the field's default)
        std::function<double()> memory;
        double expected;
        const char* told;   // the note's text after the file's name; null: none
    };
    auto jackpot = [] { return double(Stats.Jackpot); };
    auto turns = [] { return double(Stats.TurnsPerDay); };
    auto level = [] { return double(Stats.SysopSecLevel); };
    auto balance = [] { return double(Player.TotalScore); };
    // Across the cases, a jackpot of 2^40 or 0 is kept, while 2 × 2^40, 1.7e38 and negatives are
    // not. A balance of 1e13, above 2^40, is refused as well.
    const double most = 1099511627776.0; // 2^40
    // Turns per day are kept at 1 and 500 but not at 0, -5 or 501. The sysop level is refused at
    // -10000 yet kept at 40000, above the menu's 32000. In record 0 the balance sits at 33,
    // today's score at 39, turns used at 45 and turns allowed at 47.
    const Case cases[] = {
        {"negative jackpot", kStats, 1157, Real(-1234), golden::k10000, jackpot, 10000,
         "data\\Stats.Dat: jackpot -1234 is impossible, loaded as 10000"},
        {"jackpot past the whole numbers", kStats, 1157, Real(2 * most), golden::k10000, jackpot,
         10000, "data\\Stats.Dat: jackpot 2199023255552 is impossible, loaded as 10000"},
        {"jackpot near the format's top", kStats, 1157, Real(1.7e38), golden::k10000, jackpot,
         10000, "data\\Stats.Dat: jackpot 1.7e+38 is impossible, loaded as 10000"},
        {"jackpot at the top kept", kStats, 1157, Real(most), Real(most), jackpot, most, nullptr},
        {"jackpot 0 kept", kStats, 1157, golden::k0, golden::k0, jackpot, 0, nullptr},
        {"negative today's high", kStats, 775, Real(-1), golden::k0,
         [] { return double(Stats.TodayHighScore); }, 0,
         "data\\Stats.Dat: today's high score -1 is impossible, loaded as 0"},
        {"turns per day below 0", kStats, 773, Int16(-5), Int16(50), turns, 50,
         "data\\Stats.Dat: turns per day -5 is impossible, loaded as 50"},
        {"turns per day 0", kStats, 773, Int16(0), Int16(50), turns, 50,
         "data\\Stats.Dat: turns per day 0 is impossible, loaded as 50"},
        {"turns per day 501", kStats, 773, Int16(501), Int16(50), turns, 50,
         "data\\Stats.Dat: turns per day 501 is impossible, loaded as 50"},
        {"turns per day 1 kept", kStats, 773, Int16(1), Int16(1), turns, 1, nullptr},
        {"turns per day 500 kept", kStats, 773, Int16(500), Int16(500), turns, 500, nullptr},
        {"sysop level below the menu's", kStats, 769, Int32(-10000), Int32(32000), level, 32000,
         "data\\Stats.Dat: sysop level -10000 is impossible, loaded as 32000"},
        {"sysop level above the menu's kept", kStats, 769, Int32(40000), Int32(40000), level,
         40000, nullptr},
        {"negative balance", kPlayers, 33, Real(-1234), golden::k1000, balance, 1000,
         "data\\PIPSTACK.Dat: record 0 (Ann): balance -1234 is impossible, loaded as 1000"},
        {"balance past the whole numbers", kPlayers, 33, Real(1e13), golden::k1000, balance, 1000,
         "data\\PIPSTACK.Dat: record 0 (Ann): balance 10000000000000 is impossible, loaded as "
         "1000"},
        {"negative today's score", kPlayers, 39, Real(-0.5), golden::k0,
         [] { return double(Player.TodayScore); }, 0,
         "data\\PIPSTACK.Dat: record 0 (Ann): today's score -0.5 is impossible, loaded as 0"},
        {"negative turns used", kPlayers, 45, Int16(-5), Int16(0),
         [] { return double(Player.TurnsUsedToday); }, 0,
         "data\\PIPSTACK.Dat: record 0 (Ann): turns used today -5 is impossible, loaded as 0"},
        {"turns allowed past any setting", kPlayers, 47, Int16(501), Int16(0),
         [] { return double(Player.TurnsAllowedToday); }, 0,
         "data\\PIPSTACK.Dat: record 0 (Ann): turns allowed today 501 is impossible, loaded as 0"},
        {"negative champion's score", kFame, 376 + 6 * 2, Real(-4000), golden::k0,
         [] { return double(HallOfFame.ChampScores[2]); }, 0,
         "data\\HallFame.Dat: Mar's champion's score -4000 is impossible, loaded as 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty data directory, a fresh visit and no captured notes, so
        // nothing left by the case before can count.
        fake::FreshVisit();
        gSysopNotes.clear();
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        StartRemote("Ann");
        AddPlayers({{"Ann", 1500}});
        WriteFile(kStats, UsedStats());
        WriteFile(kFame, UsedFame());
        WriteFile(kHigh, golden::NewHighScores());
        Bytes damaged = FileBytes(c.path);
        PutBytes(damaged, c.at, c.stored);
        WriteFile(c.path, damaged);
        // whole is the damaged file with only the one field set to its default, which is exactly
        // what the load must write back.
        Bytes whole = damaged;
        PutBytes(whole, c.at, c.loaded);

        LoadAll();
        // memory reads the field as held after the load, which must equal the loaded default or
        // the kept value.
        EXPECT_EQ(c.memory(), c.expected);
        // Written back at once with the field's new value, every other byte as it was.
        EXPECT_EQ(FileBytes(c.path), whole);
        std::vector<std::string> expected;
        if (c.told) expected.push_back(c.told);
        EXPECT_EQ(LoggedNotes(), expected);
        // Standard error gets the same note with "Pipstack: " in front, while the visit log's line
        // has no prefix.
        if (c.told) expected[0] = "Pipstack: " + expected[0];
        EXPECT_EQ(StderrLines(), expected);
        // None of these loads starts a new month, and Ann is found rather than added a second
        // time.
        EXPECT_FALSE(RolloverFlag);
        EXPECT_EQ(RecordsInFile(), 1);

        // The next start finds nothing to tell.
        ResetStoreState();
        StoreState = {}; // a new visit
        LoadAll();
        EXPECT_EQ(LoggedNotes().size(), c.told ? 1u : 0u);
        EXPECT_FALSE(LockThere());
    }
}

TEST_F(NoticeTest, DamagedFilesAreToldWithWhatWasDone) {
    struct Case {
        const char* what;
        const char* path;
        Bytes content;
        const char* told;
    };
    // The table's scores start at 310, after ten 31-byte names. Giving the fourth entry 50 while
    // the third holds 0 breaks the descending order.
    Bytes falling = golden::NewHighScores();
    PutBytes(falling, 310 + 6 * 3, Real(50)); // the fourth above the third
    // Two kinds of damage are told apart: a size other than one record, given with both byte
    // counts, and a record of the right size holding what the game never writes. Each note also
    // tells what was done instead.
    const Case cases[] = {
        {"empty statistics", kStats, {},
         "data\\Stats.Dat is damaged (0 bytes, a record has 1263); the new-installation settings "
         "are used and written at the next change"},
        {"garbled hall of fame", kFame, Bytes(548, 0xEE),
         "data\\HallFame.Dat is damaged (it holds what no record of the game holds); made anew "
         "for Dec, without the champions it held"},
        {"high scores out of order", kHigh, falling,
         "data\\HighScor.Dat is damaged (it holds what no record of the game holds); built again "
         "from the player file"},
        {"half the high scores", kHigh, Bytes(235, 0),
         "data\\HighScor.Dat is damaged (235 bytes, a record has 470); built again from the "
         "player file"},
        {"statistics that cannot be read", kStats, {},
         "data\\Stats.Dat cannot be read (File access denied); the new-installation settings "
         "are used"},
        {"a hall of fame that cannot be read", kFame, {},
         "data\\HallFame.Dat cannot be read (File access denied); Dec is taken as the month in "
         "progress for this visit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FreshVisit();
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        StartRemote("Ann");
        AddPlayers({{"Ann", 1500}});
        WriteFile(kStats, UsedStats());
        WriteFile(kFame, UsedFame());
        WriteFile(kHigh, golden::NewHighScores());
        WriteFile(c.path, c.content);
        // For the unreadable cases the file is replaced by a directory of the same name, which the
        // store reports as File access denied.
        if (std::string(c.what).find("cannot be read") != std::string::npos) {
            std::filesystem::remove(c.path);
            std::filesystem::create_directory(c.path);
        }
        LoadAll();
        // Each kind of damage gives exactly one note in the visit log.
        EXPECT_EQ(LoggedNotes(), std::vector<std::string>{c.told});
        // Whatever file is damaged, the caller's record is found, not added again.
        EXPECT_EQ(RecordsInFile(), 1) << "no player lost";
    }
}

class MonthNoticeTest : public NoticeTest {
  protected:
    // April 2nd; the hall of fame names month; Cat calls.
    void Installation(const char* month, const char* bobLastPlayed) {
        // The clock reads 2026-04-02 9:00 and Cat calls. Bob's name carries an escape sequence,
        // and his last visit is the date the case passes.
        clock.SetNow(2026, 4, 2, 9, 0, 0);
        StartRemote("Cat");
        AddPlayers({{"Ann", 1500, "03/30/26"},
                    {"Bo\x1b[2Jb", 5000, bobLastPlayed},
                    {"Cat", 4000, "03/29/26"}});
        Bytes fame = golden::NewHallOfFame(month);
        WriteFile(kFame, fame);
    }
};

TEST_F(MonthNoticeTest, ANewMonthIsToldWithItsChampionAndThePlayersCleared) {
    Installation("Mar", "03/31/26");
    LoadAll();
    // March ended and April began. Bo, whose 5000 is the highest of the three, becomes March's
    // champion, all three players are cleared, and one record is in the file afterward.
    EXPECT_TRUE(RolloverFlag);
    EXPECT_EQ(RecordsInFile(), 1);
    // The name's escape cannot act on the sysop's terminal.
    const std::string told = "data\\HallFame.Dat: the month Mar ended, Apr begins: champion "
                             "Bo\\x1B[2Jb with 5000 points; 3 players cleared from "
                             "data\\PIPSTACK.Dat";
    EXPECT_EQ(LoggedNotes(), std::vector<std::string>{told});
    EXPECT_EQ(StderrLines(), std::vector<std::string>{"Pipstack: " + told});
    // No raw escape byte reaches standard error; the name is shown with \x1B in its place.
    EXPECT_EQ(gSysopNotes.find('\x1b'), std::string::npos);
}

TEST_F(MonthNoticeTest, AnImpossibleBalanceNeverMakesTheChampionAndIsTold) {
    Installation("Mar", "03/31/26");
    // Forged's 1e13 would outrank Bo's 5000, and Sunk's -5 is below zero. Both are impossible
    // balances, told in one note naming the first, record 3 (counting from 0: Ann, Bo, Cat,
    // Forged, Sunk). Both are ranked as 1000, so Bo stays champion.
    AddPlayers({{"Forged", 1e13, "03/30/26"}, {"Sunk", -5, "03/30/26"}});
    LoadAll();
    EXPECT_TRUE(RolloverFlag);
    EXPECT_EQ(HallOfFame.ChampNames[2].Str(), "Bo\x1b[2Jb");
    EXPECT_EQ(double(HallOfFame.ChampScores[2]), 5000);
    const std::vector<std::string> told = {
        "data\\PIPSTACK.Dat: 2 records hold an impossible balance (the first is record 3); "
        "ranked as 1000 in the high scores",
        "data\\HallFame.Dat: the month Mar ended, Apr begins: champion Bo\\x1B[2Jb with 5000 "
        "points; 5 players cleared from data\\PIPSTACK.Dat"};
    EXPECT_EQ(LoggedNotes(), told);
}

TEST_F(MonthNoticeTest, AMonthLaterThanTheClockDeletesNothing) {
    struct Case {
        const char* what;
        const char* month;      // in the hall of fame
        const char* lastPlayed; // Bob's last visit
        bool refused;
    };
    // The month is refused only when a player's last visit is later than today, 04/02/26. A visit
    // dated today still lets the month turn, and an older month such as January turns straight to
    // April.
    const Case cases[] = {
        {"the clock was set back a month", "May", "05/03/26", true},
        {"the clock was set back a day", "Mar", "04/03/26", true},
        // A node that started on the last evening of March gave its
        // caller today's date before the month was turned: still a new
        // month.
        {"a visit today", "Mar", "04/02/26", false},
        {"visits of an older month", "Jan", "01/31/26", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FreshVisit();
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Installation(c.month, c.lastPlayed);
        // These copies are taken before the load so a refused month can be checked to have changed
        // neither file.
        const Bytes players = FileBytes(kPlayers), fame = FileBytes(kFame);
        LoadAll();
        EXPECT_EQ(RolloverFlag, !c.refused);
        ASSERT_EQ(LoggedNotes().size(), 1u);
        if (!c.refused) {
            // For a month that turned, the single note must begin with the ended month and Apr.
            EXPECT_EQ(LoggedNotes()[0].find(std::string("data\\HallFame.Dat: the month ") +
                                            c.month + " ended, Apr begins"),
                      0u);
            continue;
        }
        EXPECT_EQ(FileBytes(kPlayers), players);
        EXPECT_EQ(FileBytes(kFame), fame);
        // The refusal note names the month the hall of fame holds, Bob's later visit and today's
        // date.
        EXPECT_EQ(LoggedNotes()[0], std::string("data\\HallFame.Dat names ") + c.month +
                                        " as the month in progress, but data\\PIPSTACK.Dat "
                                        "holds a visit on " +
                                        c.lastPlayed +
                                        ", after today (04/02/26); no new month started and "
                                        "nothing deleted: is the clock right?");
    }
}

TEST_F(NoticeTest, AVisitLogThatCannotBeWrittenIsToldOnceAndEndsNothing) {
    StartRemote("Ann");
    // A directory in the log's place makes every write to it fail.
    std::filesystem::create_directory("data/Visits.Log"); // not a file
    // WriteVisitLog with code 0 tells the failure once on standard error, returns -1 and leaves no
    // lock.
    EXPECT_EQ(RunUntilEnd([] { WriteVisitLog(0, {Session.Node, Session.UserName}); }), -1);
    EXPECT_EQ(StderrLines(),
              std::vector<std::string>{"Pipstack: the visit's line was not added to "
                                       "data\\Visits.Log: File access denied (write "
                                       "data\\Visits.Log)"});
    EXPECT_FALSE(LockThere());

    // A note the log cannot take still reaches standard error.
    gSysopNotes.clear();
    // Once the log has failed, a sysop notice is still printed, with the log's failure added in
    // parentheses.
    SysopNotice("data\\Stats.Dat: something");
    EXPECT_EQ(StderrLines(), std::vector<std::string>{
                                 "Pipstack: data\\Stats.Dat: something (not in data\\Visits.Log: "
                                 "File access denied (write data\\Visits.Log))"});

    // After a run-time error the sysop was shown, the log's failure (the
    // same full disk) is not told again.
    gSysopNotes.clear();
    // RunTimeError ends its run with its code, 101. The visit-log write that follows with the same
    // code returns -1, and nothing reaches the capture from either call.
    EXPECT_EQ(RunUntilEnd([] { RunTimeError(101, "write", "data\\Stats.Dat"); }), 101);
    EXPECT_EQ(RunUntilEnd([] { WriteVisitLog(101, {Session.Node, Session.UserName}); }), -1);
    EXPECT_EQ(gSysopNotes, "");
}

TEST(ShownTextTest, ControlBytesAreShownAsEscapes) {
    // Bytes below 0x20 and the byte 0x7F become \x escapes with two upper-case hex digits, while
    // bytes from 0x80 up are kept as they are.
    EXPECT_EQ(ShownText("Ann\x1b[2J\r\n\x7f\t"), "Ann\\x1B[2J\\x0D\\x0A\\x7F\\x09");
    EXPECT_EQ(ShownText("J\x81rgen \xfe"), "J\x81rgen \xfe") << "code page 437 stays for the output";
}

} // namespace

// A record whose number field names another place (a hand-mended file)
// is still the caller's at its own place: the impossible balance stays
// corrected through the new day's merge, and every write lands there, with
// the right number, never on the record the field names.
TEST_F(NoticeTest, ARecordNumberedForAnotherPlaceIsCorrectedAndWrittenAtItsOwn) {
    StartRemote("Ann");
    // Bob is record 0 and Ann record 1. Ann's number field is then set to 0 and her balance to
    // 1.5e38, and Bob's bytes are kept aside to check that they are never touched.
    AddPlayers({{"Bob", 700, "01/01/20"}, {"Ann", 1500, "01/01/20"}});
    WriteFile(kStats, UsedStats());
    WriteFile(kFame, UsedFame());
    WriteFile(kHigh, golden::NewHighScores());
    Bytes damaged = FileBytes(kPlayers);
    PutBytes(damaged, PlayerRecordSize + 0, Int16(0));    // Ann's number field says 0
    PutBytes(damaged, PlayerRecordSize + 33, Real(1.5e38)); // and her balance is impossible
    WriteFile(kPlayers, damaged);
    const Bytes bob(damaged.begin(), damaged.begin() + PlayerRecordSize);

    LoadAll();
    ASSERT_EQ(RunUntilEnd([] { DailyPlayerCheck(StoreState); }), -1);
    // After the new day's check the balance is still the corrected 1000, and RecordNo is 1, her
    // place in the file, not the 0 her field held.
    EXPECT_EQ(double(Player.TotalScore), 1000);
    EXPECT_EQ(Player.RecordNo, 1);
    Player.TotalScore = 1250;
    // The write of 1250 lands at record 1 and stores number 1, and the file stays two records
    // long.
    ASSERT_EQ(RunUntilEnd([] { WritePlayer(StoreState); }), -1);

    const Bytes now = FileBytes(kPlayers);
    ASSERT_EQ(now.size(), 2u * PlayerRecordSize);
    EXPECT_EQ(Bytes(now.begin(), now.begin() + PlayerRecordSize), bob);
    PlayerRecord ann;
    DecodePlayer(now.data() + PlayerRecordSize, ann);
    EXPECT_EQ(ann.PlayerName.Str(), "Ann");
    EXPECT_EQ(ann.RecordNo, 1);
    EXPECT_EQ(double(ann.TotalScore), 1250);
    // Only the one note appears, naming the record by its place, 1.
    EXPECT_EQ(StderrLines(),
              std::vector<std::string>{"Pipstack: data\\PIPSTACK.Dat: record 1 (Ann): balance "
                                       "1.5e+38 is impossible, loaded as 1000"});
}

// A statistics file the load could not take (a record and more) is still
// merged when the new day pays the daily winner: what it holds beyond what
// the game produces comes in corrected, and is written so.
TEST_F(NoticeTest, AStatisticsFileMergedAtTheNewDayBringsNoImpossibleValueBack) {
    StartRemote("Ann");
    AddPlayers({{"Ann", 1500}});
    StatsRecord s;
    StatsDefaults(s);
    s.TurnsPerDay = 15104;
    s.Jackpot = 1.7e38;
    s.TodayHighName = "Ann";
    s.TodayHighDate = "12/12/26";
    // The file is a full statistics record plus ten bytes, a length the load cannot take. It holds
    // 15104 turns per day and a jackpot of 1.7e38, both outside what the game produces, with Ann
    // as today's high on 12/12/26.
    Bytes file(StatsRecordSize + 10, 0);
    EncodeStats(s, file.data());
    WriteFile(kStats, file);
    WriteFile(kFame, UsedFame());
    WriteFile(kHigh, golden::NewHighScores());

    ASSERT_EQ(RunUntilEnd([] {
                  LoadStats(StoreState);
                  FindOrAddPlayer(fake::CallerVisit());
                  // Paying the daily winner merges that file. Ann gets the 5000 bonus (1500 to
                  // 6500), turns per day and jackpot arrive as 50 and 10000, and the file is
                  // written back at exactly one record with the high date moved to 12/13/26.
                  PayDailyWinner(StoreState);
              }),
              -1);
    EXPECT_EQ(double(Player.TotalScore), 6500); // the winner's bonus, paid
    EXPECT_EQ(Stats.TurnsPerDay, 50);
    EXPECT_EQ(double(Stats.Jackpot), 10000);
    const Bytes now = FileBytes(kStats);
    ASSERT_EQ(now.size(), std::size_t{StatsRecordSize});
    DecodeStats(now.data(), s);
    EXPECT_EQ(s.TurnsPerDay, 50);
    EXPECT_EQ(double(s.Jackpot), 10000);
    EXPECT_EQ(s.TodayHighDate.Str(), "12/13/26");
}
