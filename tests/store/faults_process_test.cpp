// The real program over damaged data files, after a node killed in the
// middle of a rewrite, and on a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

#include "store/store_fixture.h"
#include "support/file_faults.h"
#include "support/process.h"
#include "util/journal.h"

namespace {

using namespace storetest;

// The month as the program sees it (the real clock).
std::string ThisMonth() {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return kMonths[local.tm_mon];
}

// The node killed (SIGKILL) at point At of a journaled change of kind Tag.
std::string KillTag;
int KillAt = 0;
void KillAtPoint(std::string_view tag, int point) {
    if (tag == KillTag && point == KillAt) ::raise(SIGKILL);
}
std::function<void()> KillAtJournalPoint(const std::string& tag, int at) {
    return [tag, at] {
        KillTag = tag;
        KillAt = at;
        SetJournalFaultHook(KillAtPoint);
    };
}

class FaultProcessTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A remote caller with the highest level a drop file can give.
        std::string door = "COM1:\r\n38400\r\n";
        for (int line = 3; line <= 20; ++line)
            door += std::string(line == 10   ? "Jane Caller"
                                : line == 15 ? "32767"
                                : line == 19 ? "30"
                                : line == 20 ? "GR"
                                             : "1") +
                    "\r\n";
        WriteText("DOOR.SYS", door);
        WriteText("door.cfg", "GAP\r\n.\r\n\r\n\r\n0\r\n");
        setenv("PIPSTACK_LINE", "stdio", 1);
    }
    void TearDown() override {
        unsetenv("PIPSTACK_LINE");
        if (mounted_) ::umount2("data", MNT_DETACH);
        StoreTest::TearDown();
    }
    void WriteText(const std::string& name, const std::string& text) {
        WriteFile(name, Bytes(text.begin(), text.end()));
    }

    // An installation in use: three players, a sysop level no caller
    // reaches, this month's hall of fame.
    void Installation(const std::string& lastPlayed = "12/13/26") {
        AddPlayers(
            {{"Ann", 1500, lastPlayed}, {"Bob", 3000, lastPlayed}, {"Cat", 700, lastPlayed}});
        Bytes stats = golden::NewStats(ThisMonth());
        golden::PutBytes(stats, 769, {0x40, 0x9C, 0, 0}); // 40000
        WriteFile(kStats, stats);
        WriteFile(kFame, golden::NewHallOfFame(ThisMonth()));
        WriteFile(kHigh, golden::NewHighScores());
    }

    // A visit: past the title, S (the sysop menu, when offered, and out of
    // it again), then quit the main and the closing menu.
    fake::ProcessResult Visit(const std::string& keys = " SQQQ") {
        return fake::RunPipstack({"door.cfg"}, dir, keys, 0, 20000, true);
    }
    // The same visit with a fault injected into the program (in a forked
    // child that runs it in-process).
    fake::ProcessResult FaultyVisit(const std::function<void()>& fault, const std::string& keys,
                                    bool separateErrors = false) {
        return fake::RunPipstackForked(fault, {"door.cfg"}, dir, keys, 20000, true, separateErrors);
    }

    void ExpectPlayersKept(int records) {
        ASSERT_EQ(RecordsInFile(), records);
        EXPECT_EQ(FileLength(kPlayers), static_cast<std::size_t>(records) * PlayerRecordSize);
        const char* names[] = {"Ann", "Bob", "Cat"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RecordAt(i).PlayerName.Str(), names[i]);
        for (int i = 0; i < records; ++i)
            EXPECT_EQ(RecordAt(i).RecordNo, i);
    }

    bool NoTemporaries() {
        for (const auto& e : std::filesystem::directory_iterator("data"))
            if (e.path().extension() == ".tmp") return false;
        return true;
    }

    static std::size_t Count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos;
             at = text.find(what, at + 1))
            ++n;
        return n;
    }
    // The lines of text that begin with prefix.
    static std::vector<std::string> LinesFrom(const std::string& text, const std::string& prefix) {
        std::vector<std::string> lines;
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t end = text.find('\n', from);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(from, end - from);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
            from = end + 1;
        }
        return lines;
    }
    std::string Log() {
        Bytes b = FileBytes("data/Visits.Log");
        return std::string(b.begin(), b.end());
    }

    // The data files before a visit on a full disk, and what it must leave:
    // the visit ends with the disk write error (when no room at all was
    // left) or goes through; every file stays whole, no temporary file is
    // left (nor one written before a lock that then failed).
    struct Files {
        Bytes Players, Stats, Fame, High;
    };
    Files Snapshot() {
        return {FileBytes(kPlayers), FileBytes(kStats), FileBytes(kFame), FileBytes(kHigh)};
    }
    void ExpectFullDiskEnded(const fake::ProcessResult& r, bool noRoom, const Files& before) {
        if (noRoom) {
            EXPECT_EQ(r.ExitCode, 101);
            EXPECT_NE(r.Errors.find("Runtime error 101: Disk write error ("), std::string::npos)
                << r.Errors;
        } else {
            EXPECT_TRUE(r.ExitCode == 0 || r.ExitCode == 101) << r.ExitCode << r.Errors;
        }
        // One failure, one message: the visit log, which fails on the
        // same disk while the program ends, adds none.
        EXPECT_LE(Count(r.Errors, "Runtime error"), 1u) << r.Errors;
        EXPECT_FALSE(LockThere());
        EXPECT_TRUE(NoTemporaries());
        // The players as they were, the caller added whole at most.
        const Bytes now = FileBytes(kPlayers);
        const Bytes& players = before.Players;
        EXPECT_TRUE(now == players || (now.size() == players.size() + PlayerRecordSize &&
                                       std::equal(players.begin(), players.end(), now.begin())));
        // Each score file as it was, or whole.
        EXPECT_TRUE(FileBytes(kStats) == before.Stats || FileLength(kStats) == 1263u);
        EXPECT_TRUE(FileBytes(kFame) == before.Fame || FileLength(kFame) == 548u);
        EXPECT_TRUE(FileBytes(kHigh) == before.High || FileLength(kHigh) == 470u);
    }

    bool mounted_ = false;
};

TEST_F(FaultProcessTest, StartOverADamagedFileKeepsEveryPlayerAndGrantsNoSysopMenu) {
    Bytes garbled(StatsRecordSize);
    uint32_t seed = 99;
    for (auto& b : garbled)
        b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    struct Target {
        const char* path;
        std::size_t size;
    };
    const Target targets[] = {{kStats, 1263}, {kFame, 548}, {kHigh, 470}};
    const char* damages[] = {"empty", "half", "random bytes"};
    for (const Target& t : targets) {
        for (const char* damage : damages) {
            SCOPED_TRACE(std::string(t.path) + ", " + damage);
            std::filesystem::remove_all("data");
            std::filesystem::create_directory("data");
            Installation();
            Bytes whole = FileBytes(t.path);
            Bytes content = std::string(damage) == "empty" ? Bytes{}
                            : std::string(damage) == "half"
                                ? Bytes(whole.begin(), whole.begin() + t.size / 2)
                                : Bytes(garbled.begin(), garbled.begin() + t.size);
            WriteFile(t.path, content);

            fake::ProcessResult r = Visit();
            EXPECT_EQ(r.ExitCode, 0)
                << r.Output.substr(r.Output.size() > 400 ? r.Output.size() - 400 : 0);
            EXPECT_EQ(r.Output.find("Sysop Menu"), std::string::npos);
            EXPECT_NE(r.Output.find("Quit to BBS"), std::string::npos) << "the visit went through";
            EXPECT_EQ(r.Output.find("Monthly Rollover"), std::string::npos);
            ExpectPlayersKept(4); // and the caller added
            EXPECT_EQ(FileLength(t.path), t.size) << "made whole";
            EXPECT_FALSE(LockThere());
        }
    }
}

// The store tells of a new month through a hook the program's start-up
// installs; the real program shows it.
TEST_F(FaultProcessTest, ANewMonthShowsTheRolloverNoticeThroughTheStartUpsHook) {
    Installation("01/15/25"); // visits of a month long past
    WriteFile(kFame, golden::NewHallOfFame(ThisMonth() == "Dec" ? "Nov" : "Dec"));

    fake::ProcessResult r = Visit(" QQQ");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Output.find("Please Hold. Monthly Rollover..."), std::string::npos)
        << r.Output.substr(0, 600);
    EXPECT_NE(r.Output.find("Quit to BBS"), std::string::npos) << "the visit went through";
    EXPECT_FALSE(LockThere());
}

TEST_F(FaultProcessTest, ANodeKilledInTheHighScoreRewriteLeavesADirectoryTheNextStartUses) {
    Installation();
    const Bytes table = FileBytes(kHigh);
    // The high-score listing rewrites the table.
    fake::ProcessResult killed =
        FaultyVisit([] { platform::SetFileWrites(new fake::KilledInWrite("HighScor")); }, " H");
    ASSERT_EQ(killed.Signal, SIGKILL) << killed.Output;
    EXPECT_EQ(FileBytes(kHigh), table) << "the old table, whole";
    EXPECT_FALSE(LockThere()) << "the kernel let go of the killed node's lock";
    EXPECT_FALSE(NoTemporaries()) << "killed half way through the new table";

    // Its temporary file goes at the next start, however fresh: its
    // writer no longer holds it.
    fake::ProcessResult next = Visit(" HQ  QQ");
    EXPECT_EQ(next.ExitCode, 0);
    EXPECT_NE(next.Output.find("Quit to BBS"), std::string::npos);
    ExpectPlayersKept(4);
    EXPECT_EQ(FileLength(kHigh), 470u);
    EXPECT_FALSE(LockThere());
    EXPECT_TRUE(NoTemporaries());
}

// A full disk with no room at all, or a little, at a first start or in an
// installation in use: the visit ends with the disk write error or goes
// through; every file stays whole, and no temporary file is left (nor one
// written before a lock that then failed).
TEST_F(FaultProcessTest, AFullDiskEndsWithADiskWriteErrorAndDamagesNothing) {
    for (bool inUse : {true, false}) {
        for (long room : {0L, 4096L, 8192L, 16384L}) {
            SCOPED_TRACE(std::string(inUse ? "in use" : "first start") +
                         ", room left: " + std::to_string(room));
            if (mounted_) ::umount2("data", MNT_DETACH);
            mounted_ = false;
            std::filesystem::remove_all("data");
            std::filesystem::create_directory("data");
            if (::mount("tmpfs", "data", "tmpfs", 0, "size=64k") != 0)
                GTEST_SKIP() << "no tmpfs mount here";
            mounted_ = true;
            if (inUse) Installation();
            {
                // Whatever room is left goes to another file, then the
                // room asked for is given back.
                Bytes block(4096, 0);
                std::FILE* f = std::fopen("data/filler", "wb");
                ASSERT_NE(f, nullptr);
                while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
                       std::fflush(f) == 0) {
                }
                std::fclose(f);
                auto size = static_cast<long>(std::filesystem::file_size("data/filler"));
                std::filesystem::resize_file("data/filler",
                                             static_cast<uintmax_t>(std::max(0L, size - room)));
            }
            const Files before = Snapshot();

            // A remote caller (the sysop's messages on standard error)
            // opens the high-score listing, which rewrites the table.
            fake::ProcessResult r =
                fake::RunPipstack({"door.cfg"}, dir, " HQ  QQ", 0, 20000, true, true);
            ExpectFullDiskEnded(r, room == 0, before);
        }
    }
}

// The same with the full disk injected into the program's file writes:
// a write fails with ENOSPC once so many bytes more are written.
TEST_F(FaultProcessTest, AFullDiskOfTheFileWritesEndsWithADiskWriteErrorAndDamagesNothing) {
    for (bool inUse : {true, false}) {
        for (std::size_t room : {0u, 100u, 600u, 1500u, 4096u}) {
            SCOPED_TRACE(std::string(inUse ? "in use" : "first start") +
                         ", room left: " + std::to_string(room));
            std::filesystem::remove_all("data");
            std::filesystem::create_directory("data");
            if (inUse) Installation();
            const Files before = Snapshot();
            fake::ProcessResult r = FaultyVisit(
                [room] { platform::SetFileWrites(new fake::FullDisk(room)); }, " HQ  QQ", true);
            ExpectFullDiskEnded(r, room == 0, before);
        }
    }
}

// Impossible values and a new month through the real program: one line
// each on standard error and in the visit log, with a name from the file
// unable to act on the sysop's terminal; the visit goes on.
TEST_F(FaultProcessTest, ImpossibleValuesAndANewMonthAreToldOnStandardErrorAndInTheLog) {
    Installation("01/15/25");
    AddPlayers({{"Ri\x1b[2Jch", 9000, "01/15/25"}});
    Bytes stats = FileBytes(kStats);
    golden::PutBytes(stats, 1157, {0x8B, 0, 0, 0, 0x40, 0x9A}); // jackpot -1234
    golden::PutBytes(stats, 773, {0xFB, 0xFF});                 // turns per day -5
    WriteFile(kStats, stats);
    const std::string ended = ThisMonth() == "Dec" ? "Nov" : "Dec";
    WriteFile(kFame, golden::NewHallOfFame(ended));

    fake::ProcessResult r = fake::RunPipstack({"door.cfg"}, dir, " QQQ", 0, 20000, true, true);
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    EXPECT_NE(r.Output.find("Quit to BBS"), std::string::npos) << "the visit went through";
    const std::vector<std::string> told = {
        "data\\Stats.Dat: jackpot -1234 is impossible, loaded as 10000; turns per day -5 is "
        "impossible, loaded as 50",
        "data\\HallFame.Dat: the month " + ended + " ended, " + ThisMonth() +
            " begins: champion Ri\\x1B[2Jch with 9000 points; 5 players cleared from "
            "data\\PIPSTACK.Dat"};
    std::vector<std::string> onStderr, inLog;
    for (const auto& t : told) {
        onStderr.push_back("Pipstack: " + t);
        inLog.push_back("note: " + t);
    }
    EXPECT_EQ(LinesFrom(r.Errors, "Pipstack: "), onStderr) << r.Errors;
    EXPECT_EQ(r.Errors.find('\x1b'), std::string::npos);
    std::vector<std::string> logged;
    for (const auto& line : LinesFrom(Log(), ""))
        if (line.find("\tnote: ") != std::string::npos)
            logged.push_back(line.substr(line.find("\tnote: ") + 1));
    EXPECT_EQ(logged, inLog) << Log();
    EXPECT_NE(Log().find("\tJane Caller\tquit\tbbs\t"), std::string::npos) << Log();
    EXPECT_FALSE(LockThere());
}

TEST_F(FaultProcessTest, AVisitLogThatCannotBeWrittenIsToldAndTheVisitEndsAsUsual) {
    Installation();
    std::filesystem::create_directory("data/Visits.Log"); // no file can be appended
    fake::ProcessResult r = fake::RunPipstack({"door.cfg"}, dir, " QQQ", 0, 20000, true, true);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Output.find("Quit to BBS"), std::string::npos);
    EXPECT_EQ(LinesFrom(r.Errors, "Pipstack: "),
              std::vector<std::string>{"Pipstack: the visit's line was not added to "
                                       "data\\Visits.Log: File access denied (write "
                                       "data\\Visits.Log)"})
        << r.Errors;
    EXPECT_FALSE(LockThere());
}

double JackpotOf(const Bytes& stats) {
    StatsRecord s;
    DecodeStats(stats.data(), s);
    return s.Jackpot;
}

// The program killed (kill -9, from a journal fault hook) at each write of
// the bet's stake and of a settlement: a forfeited bet of 100 changes the
// jackpot and the caller's record together; after the next start both
// changed or neither, and a game killed before it was settled costs the
// caller nothing (the next start gives the stake back).
struct KillPoint {
    const char* Tag;
    int At;
    bool Landed; // the settlement landed
};
std::ostream& operator<<(std::ostream& out, const KillPoint& k) {
    return out << k.Tag << ":" << k.At;
}
class KillProcessTest : public FaultProcessTest, public testing::WithParamInterface<KillPoint> {};

TEST_P(KillProcessTest, AKillAtAnyWriteOfAStakeOrASettlementAccountsEachPointOnce) {
    const KillPoint& k = GetParam();
    fake::ProcessResult killed;
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Installation();
        // Past the title, Play, a bet of 100, then quit the game.
        killed = FaultyVisit(KillAtJournalPoint(k.Tag, k.At), " P 100\rQY");
        // A hand dealt at 21 settles before the bet (killed before the bet
        // was asked for, or the game dealt again): tried again.
        if (killed.Output.find("Enter bet") != std::string::npos &&
            killed.Output.find("J A C K P O T") == std::string::npos &&
            killed.Output.find("Computer Has BlackJack") == std::string::npos)
            break;
    }
    ASSERT_EQ(killed.Signal, SIGKILL) << killed.Output.substr(killed.Output.size() - 300);

    fake::ProcessResult next = Visit(" QQQ");
    EXPECT_EQ(next.ExitCode, 0);
    EXPECT_FALSE(std::filesystem::exists("data/Journal.$$$"));
    EXPECT_TRUE(NoTemporaries()) << "no stake's record left";
    ASSERT_EQ(RecordsInFile(), 4);
    PlayerRecord jane = RecordAt(3);
    ASSERT_EQ(jane.PlayerName.Str(), "Jane Caller");
    EXPECT_EQ(JackpotOf(FileBytes(kStats)), 10000 + (k.Landed ? 100 : 0));
    EXPECT_EQ(jane.TurnsUsedToday, k.Landed ? 1 : 0);
    EXPECT_EQ(double(jane.TotalScore), k.Landed ? 900 : 1000);
}

// stake: its journal's temporary file, the journal in place, the record,
// the stake's record named, the journal removed. settle: the statistics'
// temporary file, the journal's, the journal in place, the statistics
// renamed, the record, the stake's record removed, the journal removed
// (until the settlement landed the game was killed in its middle, after
// the stake was taken).
INSTANTIATE_TEST_SUITE_P(
    Points, KillProcessTest,
    testing::Values(KillPoint{"stake", 1, false}, KillPoint{"stake", 2, false},
                    KillPoint{"stake", 3, false}, KillPoint{"stake", 4, false},
                    KillPoint{"stake", 5, false}, KillPoint{"settle", 1, false},
                    KillPoint{"settle", 2, false}, KillPoint{"settle", 3, false},
                    KillPoint{"settle", 4, true}, KillPoint{"settle", 5, true},
                    KillPoint{"settle", 6, true}, KillPoint{"settle", 7, true}));

// Killed at each write of a monthly rollover: the next start finds the old
// month whole (and starts the new one itself) or the new one whole, never
// a new month with last month's players.
TEST_F(FaultProcessTest, AKillAtAnyWriteOfARolloverLeavesOneMonthWhole) {
    const std::string last = ThisMonth() == "Jan" ? "Dec" : "Jan";
    for (int at = 1; at <= 9; ++at) {
        SCOPED_TRACE(at);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Installation();
        WriteFile(kFame, golden::NewHallOfFame(last));
        fake::ProcessResult killed = FaultyVisit(KillAtJournalPoint("rollover", at), " QQQ");
        ASSERT_EQ(killed.Signal, SIGKILL);

        fake::ProcessResult next = Visit(" QQQ");
        EXPECT_EQ(next.ExitCode, 0);
        EXPECT_FALSE(std::filesystem::exists("data/Journal.$$$"));
        HallOfFameRecord fame;
        DecodeHallOfFame(FileBytes(kFame).data(), fame);
        EXPECT_EQ(fame.CurrentMonth.Str(), ThisMonth());
        int m = last == "Dec" ? 11 : 0;
        EXPECT_EQ(fame.ChampNames[m].Str(), "Bob");
        EXPECT_EQ(double(fame.ChampScores[m]), 3000);
        ASSERT_EQ(RecordsInFile(), 1) << "the new month's players only";
        EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Jane Caller");
        EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
        // The new month's table, built again at the visit's end: its one
        // player, then nobody.
        HighScoreTable high;
        DecodeHighScores(FileBytes(kHigh).data(), high);
        EXPECT_EQ(high.HighNames[0].Str(), "Jane Caller");
        EXPECT_EQ(double(high.HighScores[0]), 1000);
        for (int place = 1; place < 10; ++place) {
            EXPECT_EQ(high.HighNames[place].Str(), "No-One") << place;
            EXPECT_EQ(double(high.HighScores[place]), 0) << place;
        }
    }
}

// One caller on two nodes bets the whole balance at the same moment: one
// bet is accepted, the other is told the balance the file holds; the
// file never goes below 0 and the jackpot gains the lost bet once.
TEST_F(FaultProcessTest, TheWholeBalanceBetOnTwoNodesAtOnceIsAcceptedOnce) {
    for (int attempt = 0; attempt < 6; ++attempt) {
        SCOPED_TRACE(attempt);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        Installation();
        // Past the title, Play, the whole balance, then quit the game (a
        // forfeit) and the closing menu.
        fake::ProcessResult a, b;
        std::thread other([&] { a = Visit(" P 1000\rQYQ Q Q"); });
        b = Visit(" P 1000\rQYQ Q Q");
        other.join();
        const std::string both = a.Output + b.Output;
        // A hand dealt at 21 settles before the bet: played again.
        if (both.find("J A C K P O T") != std::string::npos ||
            both.find("Computer Has BlackJack") != std::string::npos)
            continue;
        for (const auto* r : {&a, &b})
            EXPECT_EQ(r->ExitCode, 0) << r->Output.substr(r->Output.size() - 400);
        std::size_t refused = 0;
        for (std::size_t at = both.find("Too much!"); at != std::string::npos;
             at = both.find("Too much!", at + 1))
            ++refused;
        EXPECT_EQ(refused, 1u) << "one of the two bets";
        EXPECT_NE(both.find("Maximum is \x1b[0;1;34;40m0"), std::string::npos)
            << "told the balance in the file";
        ASSERT_EQ(RecordsInFile(), 4);
        PlayerRecord jane = RecordAt(3);
        EXPECT_EQ(double(jane.TotalScore), 0);
        EXPECT_EQ(jane.TurnsUsedToday, 1);
        EXPECT_EQ(JackpotOf(FileBytes(kStats)), 11000);
        return;
    }
    FAIL() << "every attempt had a hand dealt at 21";
}

} // namespace
