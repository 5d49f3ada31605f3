// pipstack-sysop check [--repair] on damaged door directories: each fault
// is found (file and record), the repair mends what it says it mends and
// keeps a copy of each file it changes, and a clean directory passes.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "store/rules.h"
#include "sysop/sysop_fixture.h"
#include "util/journal.h"

namespace {

namespace fs = std::filesystem;
using storetest::Bytes;
using storetest::FileBytes;
using storetest::FileLength;
using storetest::WriteFile;
using sysoptest::SysopRun;

// A temporary file's name as a writer of this machine that has died
// left it: <base>.<host>-<pid>-<16 hex digits>.tmp.
std::string DeadWritersTemporary(const std::string& base) {
    // A child that exits at once and is reaped leaves a process id from this machine that no
    // longer runs, which a dead writer's temporary name can carry.
    pid_t child = ::fork();
    if (child == 0) _exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The buffer is zeroed and gethostname is given one byte less, so the name stays terminated
    // even when it is cut.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string tag;
    for (const char* p = host; *p != '\0' && tag.size() < 32; ++p)
        tag += std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' ? *p : '_';
    return base + "." + (tag.empty() ? "host" : tag) + "-" + std::to_string(child) +
           "-0123456789abcdef.tmp";
}

// The using declaration makes StoreTest's AddPlayers public, so the Damage lambdas, which get a
// CheckTest&, can call it.
class CheckTest : public sysoptest::SysopTest {
  public:
    using storetest::StoreTest::AddPlayers;
    // Three players, the statistics, the month's table of those players
    // and the hall of fame, as the door leaves them.
    void MakeCleanDirectory() {
        // Starts from an empty data/, so every Damages entry begins from the same directory.
        fs::remove_all("data");
        fs::create_directory("data");
        AddPlayers({{"Alice", 2500}, {"Bob", 1500}, {"Carol", 800}});
        StatsRecord s;
        StatsDefaults(s);
        s.Jackpot = 12345;
        PutStats(s);
        HighScoreTable t;
        HighScoreDefaults(t);
        // The table lists the three players in balance order, the same order the player file
        // gives. A table that disagrees with the balances is reported as a note, as a later test
        // shows.
        t.HighNames[0] = "Alice";
        t.HighScores[0] = 2500;
        t.HighNames[1] = "Bob";
        t.HighScores[1] = 1500;
        t.HighNames[2] = "Carol";
        t.HighScores[2] = 800;
        PutTable(t);
        HallOfFameRecord h;
        HallOfFameDefaults(h);
        h.CurrentMonth = "Dec";
        // Index 10 is November, since index 1 is reported as Feb below. The champion lets a repair
        // be seen to keep earlier months.
        h.ChampNames[10] = "Dana";
        h.ChampScores[10] = 9000;
        PutFame(h);
    }

    // A single-record file written from its record, or read into one.
    template <class R, int Size>
    static void PutRecord(const char* path, void (*encode)(const R&, uint8_t*), const R& r) {
        Bytes b(Size);
        encode(r, b.data());
        WriteFile(path, b);
    }
    template <class R, int Size>
    static R GetRecord(const char* path, void (*decode)(const uint8_t*, R&)) {
        R r;
        Bytes b = FileBytes(path);
        // A file shorter or longer than one record is padded or cut to Size before decoding.
        b.resize(Size);
        decode(b.data(), r);
        return r;
    }
    void PutStats(const StatsRecord& s) {
        PutRecord<StatsRecord, StatsRecordSize>(kStats, EncodeStats, s);
    }
    StatsRecord GetStats() { return GetRecord<StatsRecord, StatsRecordSize>(kStats, DecodeStats); }
    void PutTable(const HighScoreTable& t) {
        PutRecord<HighScoreTable, HighScoreTableSize>(kHigh, EncodeHighScores, t);
    }
    HighScoreTable GetTable() {
        return GetRecord<HighScoreTable, HighScoreTableSize>(kHigh, DecodeHighScores);
    }
    void PutFame(const HallOfFameRecord& h) {
        PutRecord<HallOfFameRecord, HallOfFameRecordSize>(kFame, EncodeHallOfFame, h);
    }
    HallOfFameRecord GetFame() {
        return GetRecord<HallOfFameRecord, HallOfFameRecordSize>(kFame, DecodeHallOfFame);
    }
    // Changes player record index in place.
    void ChangePlayer(int index, const std::function<void(PlayerRecord&)>& change) {
        // Decodes only the record at index * PlayerRecordSize, changes it and encodes it back,
        // leaving every other byte of the file as it was.
        Bytes file = FileBytes(kPlayers);
        PlayerRecord p;
        DecodePlayer(file.data() + index * PlayerRecordSize, p);
        change(p);
        EncodePlayer(p, file.data() + index * PlayerRecordSize);
        WriteFile(kPlayers, file);
    }
    void Resize(const char* path, std::size_t n) {
        Bytes b = FileBytes(path);
        b.resize(n, 0);
        WriteFile(path, b);
    }

    // Every regular file of data/ with its bytes.
    std::map<std::string, Bytes> DataFiles() {
        std::map<std::string, Bytes> files;
        // Links are skipped even when they point at a regular file, so a data file replaced by a
        // link is not read through.
        for (const auto& e : fs::directory_iterator("data"))
            if (e.is_regular_file() && !e.is_symlink())
                files[e.path().filename().string()] = FileBytes(e.path().string());
        return files;
    }

    // The copies of the repair (<file>.bak-<stamp>...): each one equal to
    // its file before the repair, and one for every file the repair
    // changed or removed.
    void ExpectCopies(const std::map<std::string, Bytes>& before) {
        std::map<std::string, Bytes> after = DataFiles();
        std::map<std::string, bool> copied;
        for (const auto& [name, bytes] : after) {
            auto bak = name.find(".bak-");
            if (bak == std::string::npos) continue;
            // A copy's original is the part of its name before ".bak-".
            std::string of = name.substr(0, bak);
            ASSERT_TRUE(before.count(of)) << name << " is a copy of no file";
            EXPECT_EQ(bytes, before.at(of)) << name << " differs from " << of << " as it was";
            copied[of] = true;
        }
        for (const auto& [name, bytes] : before) {
            // A file counts as changed when the repair removed it or its bytes differ.
            // copied[name] is false for any file that has no copy.
            bool changed = !after.count(name) || after.at(name) != bytes;
            EXPECT_EQ(changed, copied[name])
                << name << (changed ? " changed without a copy" : " copied though unchanged");
        }
    }
};

// One damaged directory: how it is damaged, the check's line for it (the
// file, the record, what is wrong) and whether the repair mends it.
struct Damage {
    const char* Name;
    std::function<void(CheckTest&)> Make;
    std::string Line;
    bool Mended;
};

const std::vector<Damage>& Damages() {
    // Each Line is looked for as a substring of the output, both in the check and in the repair,
    // which adds its verdict after it.
    static const std::vector<Damage> table = {
        {"player file cut short", [](CheckTest& t) { t.Resize("data/PIPSTACK.Dat", 370); },
         "data/PIPSTACK.Dat: 370 bytes is no whole number of 160-byte records: the last 50 bytes",
         true},
        {"statistics cut short", [](CheckTest& t) { t.Resize("data/Stats.Dat", 1000); },
         "data/Stats.Dat: 1000 bytes, a record has 1263", true},
        {"hall of fame too long", [](CheckTest& t) { t.Resize("data/HallFame.Dat", 600); },
         "data/HallFame.Dat: 600 bytes, a record has 548: the 52 bytes after it", true},
        {"record number out of sequence",
         [](CheckTest& t) { t.ChangePlayer(1, [](PlayerRecord& p) { p.RecordNo = 7; }); },
         "data/PIPSTACK.Dat record 1 (Bob): RecordNo is 7, not its position 1", true},
        {"duplicate name",
         [](CheckTest& t) { t.ChangePlayer(2, [](PlayerRecord& p) { p.PlayerName = "ALICE"; }); },
         "data/PIPSTACK.Dat record 2 (ALICE): the name is record 0's too", false},
        {"impossible player numbers",
         [](CheckTest& t) {
             t.ChangePlayer(1, [](PlayerRecord& p) {
                 p.TotalScore = -5;
                 p.TurnsAllowedToday = 900;
             });
         },
         "data/PIPSTACK.Dat record 1 (Bob): balance -5 is impossible, loaded as 1000; turns "
         "allowed today 900 is impossible, loaded as 0",
         true},
        {"impossible jackpot",
         [](CheckTest& t) {
             StatsRecord s = t.GetStats();
             s.Jackpot = -100;
             t.PutStats(s);
         },
         "data/Stats.Dat: jackpot -100 is impossible, loaded as 10000", true},
        {"impossible champion's score",
         [](CheckTest& t) {
             HallOfFameRecord h = t.GetFame();
             h.ChampScores[1] = -1;
             t.PutFame(h);
         },
         "data/HallFame.Dat: Feb's champion's score -1 is impossible, loaded as 0", true},
        {"damaged statistics",
         [](CheckTest&) {
             Bytes b = FileBytes("data/Stats.Dat");
             // Puts a 7 into the BellsOn field. The check reports the file as holding a value no
             // statistics record holds.
             b[StatsField::BellsOn] = 7;
             WriteFile("data/Stats.Dat", b);
         },
         "data/Stats.Dat: holds what no statistics record holds", true},
        {"score table naming someone not in the player file",
         [](CheckTest& t) {
             HighScoreTable h = t.GetTable();
             h.HighNames[2] = "Zed";
             t.PutTable(h);
         },
         "data/HighScor.Dat place 3: names Zed, who is not in the player file", true},
        {"score table naming a player twice",
         [](CheckTest& t) {
             HighScoreTable h = t.GetTable();
             h.HighNames[1] = "Alice";
             t.PutTable(h);
         },
         "data/HighScor.Dat place 2: names Alice a second time", true},
        {"damaged score table",
         [](CheckTest& t) {
             HighScoreTable h = t.GetTable();
             // Place 4 now holds 5000, more than any of the three places above it (2500, 1500,
             // 800).
             h.HighScores[3] = 5000;
             t.PutTable(h);
         },
         "data/HighScor.Dat: holds what no score table holds", true},
        {"month in progress no month",
         [](CheckTest& t) {
             HallOfFameRecord h = t.GetFame();
             h.CurrentMonth = "Xyz";
             t.PutFame(h);
         },
         "data/HallFame.Dat: the month in progress \"Xyz\" is no month name", true},
        {"last visit no date",
         [](CheckTest& t) {
             // "13/45/26" has no month 13 and no day 45.
             t.ChangePlayer(1, [](PlayerRecord& p) { p.LastPlayed = "13/45/26"; });
         },
         "data/PIPSTACK.Dat record 1 (Bob): the last visit \"13/45/26\" is neither a date nor "
         "Never",
         true},
        {"last visit after today",
         [](CheckTest& t) {
             // After the fake clock's today, 12/13/26. The repair leaves this in place.
             t.ChangePlayer(1, [](PlayerRecord& p) { p.LastPlayed = "01/05/27"; });
         },
         "data/PIPSTACK.Dat record 1 (Bob): the last visit 01/05/27 is after today (12/13/26)",
         false},
        {"name beyond its capacity",
         [](CheckTest& t) {
             t.ChangePlayer(0, [](PlayerRecord& p) {
                 p.PlayerName = "Carl Fredricksen of Paradise Falls";
                 // The field keeps 30 characters, as the name in the expected line shows. The
                 // length byte is then set to 34, beyond them.
                 p.PlayerName.Bytes[0] = 34;
             });
         },
         "data/PIPSTACK.Dat record 0 (Carl Fredricksen of Paradise F): the name's length byte is "
         "34",
         true},
        {"temporary file left by an earlier door",
         [](CheckTest& t) {
             t.Resize("data/Stats.Dat.4242.tmp", 20);
             fs::last_write_time("data/Stats.Dat.4242.tmp",
                                 fs::file_time_type::clock::now() - std::chrono::minutes(5));
         },
         "data/Stats.Dat.4242.tmp: a temporary file whose writer is gone", true},
        {"temporary file of a node that died",
         [](CheckTest& t) {
             // The host and process id in the name vary, so only the end of the line is matched.
             t.Resize(("data/" + DeadWritersTemporary("HighScor.Dat")).c_str(), 470);
         },
         ".tmp: a temporary file whose writer is gone", true},
        {"journal left behind", [](CheckTest& t) { t.Resize("data/Journal.$$$", 10); },
         "data/Journal.$$$: a change of the data files that a node left half done", true},
        {"lock file a link",
         [](CheckTest&) {
             fs::remove("data/busy.$$$");
             // The link's target need not exist; the check reports the link itself.
             fs::create_symlink("../elsewhere", "data/busy.$$$");
         },
         "data/busy.$$$: is a symbolic link", true},
        {"more players than record numbers",
         [](CheckTest& t) {
             std::vector<storetest::Seed> more;
             // Adds 32766 players to the three already there, making 32769 records. The last one,
             // at index 32768, is past what a record number can name.
             for (int i = 3; i <= 32768; ++i)
                 more.push_back({"P" + std::to_string(i)});
             t.AddPlayers(more);
         },
         "data/PIPSTACK.Dat record 32768: 32769 records, more than a record number can name",
         false},
        {"player file a link",
         [](CheckTest&) {
             fs::rename("data/PIPSTACK.Dat", "players");
             fs::create_symlink("../players", "data/PIPSTACK.Dat");
         },
         "data/PIPSTACK.Dat: is a symbolic link, which no node writes through", false},
        {"score table a directory",
         [](CheckTest&) {
             fs::remove("data/HighScor.Dat");
             fs::create_directory("data/HighScor.Dat");
         },
         "data/HighScor.Dat: is a directory", false},
    };
    return table;
}

// The repair writes nothing to a clean directory, and keeps no copies either, since a copy would
// be a new file in DataFiles.
TEST_F(CheckTest, CleanDirectoryHasNoFaultsAndRepairChangesNothing) {
    MakeCleanDirectory();
    SysopRun check = Sysop({"check"});
    EXPECT_EQ(check.Code, SysopOk) << check.Out;
    EXPECT_EQ(check.Out, "no faults in data/\n");
    const auto before = DataFiles();
    SysopRun repair = Sysop({"check", "--repair"});
    EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
    EXPECT_EQ(DataFiles(), before);
}

TEST_F(CheckTest, ADirectoryTheStoreWroteHasNoFaults) {
    fs::remove_all("data");
    fs::create_directory("data");
    // "ann able" differs from "Ann Able" only in case. The check afterwards finds no duplicate
    // name.
    for (const char* name : {"Ann Able", "Bob Baker", "ann able"}) {
        StoreVisit v;
        v.Caller.Name = name;
        LoadStats(v);
        FindOrAddPlayer(v);
        LoadHighScores(v);
        LoadHallOfFame(v);
        DailyPlayerCheck(v);
        ASSERT_TRUE(TakeStake(v, 100));
        WriteSettlement(v, [&v] {
            v.Player.TotalScore = double(v.Player.TotalScore) + 250;
            v.Player.TodayScore = double(v.Player.TodayScore) + 250;
            v.Stats.Jackpot = double(v.Stats.Jackpot) + 100;
        });
        RecordTodayHigh(v);
    }
    // The balances moved since the table was made at the first load.
    SysopRun check = Sysop({"check"});
    EXPECT_EQ(check.Code, SysopOk) << check.Out;
    // The one note is the score table, which no longer matches the balances. RebuildHighScores,
    // run with an empty visit, brings it up to date, and the next check prints no note.
    EXPECT_NE(check.Out.find("no faults in data/ (1 note)\n"), std::string::npos) << check.Out;
    StoreVisit listing;
    RebuildHighScores(listing);
    EXPECT_EQ(Sysop({"check"}).Out, "no faults in data/\n");
}

TEST_F(CheckTest, EachDamageIsFoundAndRepairMendsWhatItSays) {
    for (const Damage& d : Damages()) {
        SCOPED_TRACE(d.Name);
        MakeCleanDirectory();
        d.Make(*this);

        SysopRun check = Sysop({"check"});
        EXPECT_EQ(check.Code, SysopFailed);
        EXPECT_NE(check.Out.find(d.Line), std::string::npos) << check.Out;
        EXPECT_NE(check.Out.find(" in data/: "), std::string::npos) << check.Out;
        // The check changes nothing.
        const auto before = DataFiles();
        // Running the check a second time gives the same output and leaves every file as it was,
        // so the check alone writes nothing.
        EXPECT_EQ(Sysop({"check"}).Out, check.Out);
        EXPECT_EQ(DataFiles(), before);

        SysopRun repair = Sysop({"check", "--repair"});
        std::size_t at = repair.Out.find(d.Line);
        ASSERT_NE(at, std::string::npos) << repair.Out;
        // The verdict is the line that starts at the damage's text. ": mended" is 8 characters
        // long and ": not mended" is 12.
        std::string verdict = repair.Out.substr(at, repair.Out.find('\n', at) - at);
        if (d.Mended) {
            EXPECT_EQ(verdict.substr(verdict.size() - 8), ": mended") << verdict;
            EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
            EXPECT_NE(repair.Out.find("after the repair: no faults in data/\n"), std::string::npos)
                << repair.Out;
            SysopRun again = Sysop({"check"});
            EXPECT_EQ(again.Code, SysopOk) << again.Out;
            EXPECT_EQ(again.Out, "no faults in data/\n");
        } else {
            EXPECT_EQ(verdict.substr(verdict.size() - 12), ": not mended") << verdict;
            EXPECT_EQ(repair.Code, SysopFailed) << repair.Out;
            EXPECT_NE(Sysop({"check"}).Out.find(d.Line), std::string::npos);
        }
        // before was taken after the damage, so every copy must equal the damaged file it came
        // from.
        ExpectCopies(before);
    }
}

TEST_F(CheckTest, ATableThatLagsBehindTheBalancesIsANoteTheRepairBuildsAgain) {
    MakeCleanDirectory();
    // Carol's 3000 now tops Alice's 2500, so place 1 of the table lags behind. This is a note, not
    // a fault, and the exit code stays SysopOk.
    ChangePlayer(2, [](PlayerRecord& p) { p.TotalScore = 3000; });
    SysopRun check = Sysop({"check"});
    EXPECT_EQ(check.Code, SysopOk) << check.Out;
    EXPECT_EQ(check.Out, "note: data/HighScor.Dat place 1: lags behind the player file: it holds "
                         "Alice with 2,500 points where the player file gives Carol with 3,000 "
                         "(the next listing of the high scores builds it again); --repair builds "
                         "it again now\n"
                         "no faults in data/ (1 note)\n");
    SysopRun repair = Sysop({"check", "--repair"});
    EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
    EXPECT_EQ(GetTable().HighNames[0].Str(), "Carol");
    EXPECT_EQ(Sysop({"check"}).Out, "no faults in data/\n");
}

TEST_F(CheckTest, RepairKeepsTheChampionsOfAHallOfFameWithoutAMonth) {
    MakeCleanDirectory();
    HallOfFameRecord h = GetFame();
    h.CurrentMonth = "Q";
    PutFame(h);
    // "Q" is no month name. The repair gives back "Dec" and keeps November's champion.
    EXPECT_EQ(Sysop({"check", "--repair"}).Code, SysopOk);
    HallOfFameRecord mended = GetFame();
    EXPECT_EQ(mended.CurrentMonth.Str(), "Dec");
    EXPECT_EQ(mended.ChampNames[10].Str(), "Dana");
    EXPECT_EQ(double(mended.ChampScores[10]), 9000);
}

TEST_F(CheckTest, RepairWritesTheValuesTheNodesLoadWith) {
    MakeCleanDirectory();
    ChangePlayer(1, [](PlayerRecord& p) {
        p.RecordNo = 9;
        p.TotalScore = -5;
        p.LastPlayed = "xx";
    });
    // Seven stray bytes follow the three records, on top of record 1's three faults.
    Resize(kPlayers, 3 * PlayerRecordSize + 7);
    EXPECT_EQ(Sysop({"check", "--repair"}).Code, SysopOk);
    EXPECT_EQ(FileLength(kPlayers), 3u * PlayerRecordSize);
    PlayerRecord bob = RecordAt(1);
    EXPECT_EQ(bob.RecordNo, 1);
    EXPECT_EQ(double(bob.TotalScore), 1000);
    EXPECT_EQ(bob.LastPlayed.Str(), "Never");
    EXPECT_EQ(bob.PlayerName.Str(), "Bob");
    // The table is built again with Bob's balance as mended.
    HighScoreTable t = GetTable();
    EXPECT_EQ(t.HighNames[1].Str(), "Bob");
    EXPECT_EQ(double(t.HighScores[1]), 1000);
    EXPECT_EQ(t.HighNames[2].Str(), "Carol");
}

TEST_F(CheckTest, AStakeOfANodeThatDiedGoesBackToThePlayer) {
    MakeCleanDirectory();
    // The stake text is a header, the record number 1, the name Bob, the stake 250 and the month,
    // followed by a line with its checksum as 8 hex digits. The 12-byte buffer holds those digits,
    // the newline and the terminating null.
    std::string text = "PIPSTACK STAKE 1\n1\nBob\n250\nDec\n";
    char sum[12];
    std::snprintf(sum, sizeof sum, "%08x\n", CheckSum(text));
    text += sum;
    const std::string name = "data/" + DeadWritersTemporary("Stake.$$$");
    WriteFile(name, Bytes(text.begin(), text.end()));

    SysopRun check = Sysop({"check"});
    EXPECT_EQ(check.Code, SysopFailed);
    EXPECT_NE(check.Out.find(name + ": the stake of a game whose node ended"), std::string::npos)
        << check.Out;
    SysopRun repair = Sysop({"check", "--repair"});
    EXPECT_NE(repair.Out.find(name + ": the stake"), std::string::npos);
    EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
    EXPECT_FALSE(fs::exists(name));
    // The stake goes back to Bob: 1500 + 250 = 1750, and the stake file is removed.
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1750);
    // The month's table follows the balance given back.
    EXPECT_EQ(GetTable().HighNames[1].Str(), "Bob");
    EXPECT_EQ(double(GetTable().HighScores[1]), 1750);
}

TEST_F(CheckTest, CheckAndRepairWaitForANodeThatHoldsTheLock) {
    MakeCleanDirectory();
    ChangePlayer(1, [](PlayerRecord& p) { p.RecordNo = 4; });
    locktest::OtherNodeLock other;
    ASSERT_TRUE(other.Held());
    // The other node gives up the lock at 3000 ms on the fake clock. The check waits until then,
    // which the clock shows, rather than failing.
    locktest::ReleaseWhen(clock, other, 3000);
    EXPECT_EQ(Sysop({"check"}).Code, SysopFailed);
    EXPECT_GE(clock.Millis(), 3000u);
    other.Take();
    ASSERT_TRUE(other.Held());
    // The lock is taken again, this time until 9000 ms, and the repair waits for it the same way.
    locktest::ReleaseWhen(clock, other, 9000);
    SysopRun repair = Sysop({"check", "--repair"});
    EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
    EXPECT_GE(clock.Millis(), 9000u);
    EXPECT_EQ(RecordAt(1).RecordNo, 1);
}

TEST_F(CheckTest, AnEarlierCopyIsNeverOverwritten) {
    MakeCleanDirectory();
    ChangePlayer(2, [](PlayerRecord& p) { p.RecordNo = 0; });
    const Bytes damaged = FileBytes(kPlayers);
    // This name carries the fixed clock's stamp (2026-12-13 12:00:00), so the repair's copy gets
    // "-2" added instead of replacing the file.
    WriteFile("data/PIPSTACK.Dat.bak-20261213-120000", Bytes{'o', 'l', 'd'});
    SysopRun repair = Sysop({"check", "--repair"});
    EXPECT_EQ(repair.Code, SysopOk) << repair.Out;
    EXPECT_NE(repair.Out.find("copy kept: data/PIPSTACK.Dat.bak-20261213-120000-2\n"),
              std::string::npos)
        << repair.Out;
    EXPECT_EQ(FileBytes("data/PIPSTACK.Dat.bak-20261213-120000"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(FileBytes("data/PIPSTACK.Dat.bak-20261213-120000-2"), damaged);
}

TEST_F(CheckTest, ADirectoryWithoutDataIsRefused) {
    fs::remove_all("data");
    SysopRun r = Sysop({"check"});
    EXPECT_EQ(r.Code, SysopFailed);
    EXPECT_NE(r.Err.find("no data/ directory"), std::string::npos) << r.Err;
    // An option check does not know ends with SysopUsage, not SysopFailed.
    EXPECT_EQ(Sysop({"check", "--fix"}).Code, SysopUsage);
}

} // namespace
