// The real program over damaged data files, after a node killed in the
// middle of a rewrite, and on a full disk.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/mount.h>
#include <thread>

#include "store/store_fixture.h"
#include "support/process.h"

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
        unsetenv("PIPSTACK_TEST_KILL_IN_REWRITE");
        unsetenv("PIPSTACK_TEST_KILL_AT");
        if (mounted_) ::umount2("data", MNT_DETACH);
        StoreTest::TearDown();
    }
    void WriteText(const std::string& name, const std::string& text) {
        WriteFile(name, Bytes(text.begin(), text.end()));
    }

    // An installation in use: three players, a sysop level no caller
    // reaches, this month's hall of fame.
    void Installation() {
        AddPlayers({{"Ann", 1500}, {"Bob", 3000}, {"Cat", 700}});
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
    Installation();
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
    setenv("PIPSTACK_TEST_KILL_IN_REWRITE", "HighScor", 1);
    fake::ProcessResult killed = Visit(" H"); // the high-score listing rewrites the table
    unsetenv("PIPSTACK_TEST_KILL_IN_REWRITE");
    ASSERT_EQ(killed.Signal, SIGKILL) << killed.Output;
    EXPECT_EQ(FileBytes(kHigh), table) << "the old table, whole";
    {
        // The new table is written before the lock is taken for the rename.
        locktest::OtherNodeLock free;
        EXPECT_TRUE(free.Held()) << "killed without the lock";
    }
    EXPECT_FALSE(NoTemporaries()) << "killed half way through the new table";
    // Left a while ago (a temporary file this fresh may be another node's
    // write in progress).
    for (const auto& e : std::filesystem::directory_iterator("data"))
        if (e.path().extension() == ".tmp")
            std::filesystem::last_write_time(
                e.path(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));

    fake::ProcessResult next = Visit(" HQ  QQ");
    EXPECT_EQ(next.ExitCode, 0);
    EXPECT_NE(next.Output.find("Quit to BBS"), std::string::npos);
    ExpectPlayersKept(4);
    EXPECT_EQ(FileLength(kHigh), 470u);
    EXPECT_FALSE(LockThere());
    EXPECT_TRUE(NoTemporaries());
}

TEST_F(FaultProcessTest, AFullDiskEndsWithADiskWriteErrorAndDamagesNothing) {
    std::filesystem::remove_all("data");
    std::filesystem::create_directory("data");
    if (::mount("tmpfs", "data", "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    mounted_ = true;
    Installation();
    {
        // Whatever room is left goes to another file.
        Bytes block(4096, 0);
        std::FILE* f = std::fopen("data/filler", "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() &&
               std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
    const Bytes players = FileBytes(kPlayers), stats = FileBytes(kStats), fame = FileBytes(kFame),
                high = FileBytes(kHigh);

    // At the sysop's console, where the error is shown.
    unsetenv("PIPSTACK_LINE");
    fake::ProcessResult r =
        fake::RunPipstack({"door.cfg", "/L"}, dir, "Jane Caller\n", 0, 20000, true);
    EXPECT_EQ(r.ExitCode, 101);
    EXPECT_NE(r.Output.find("Runtime error 101: Disk write error"), std::string::npos) << r.Output;
    EXPECT_FALSE(LockThere());
    EXPECT_TRUE(NoTemporaries());
    EXPECT_EQ(FileBytes(kPlayers), players);
    EXPECT_EQ(FileBytes(kStats), stats);
    EXPECT_EQ(FileBytes(kFame), fame);
    EXPECT_EQ(FileBytes(kHigh), high);
}

double JackpotOf(const Bytes& stats) {
    StatsRecord s;
    DecodeStats(stats.data(), s);
    return s.Jackpot;
}

// The program killed (kill -9, through its test hook) at each write of a
// settlement: a forfeited bet of 100 changes the jackpot and the caller's
// record together; after the next start both changed or neither.
TEST_F(FaultProcessTest, AKillAtAnyWriteOfASettlementLeavesTheJackpotAndThePlayerAgreeing) {
    for (int at = 1; at <= 6; ++at) {
        SCOPED_TRACE(at);
        fake::ProcessResult killed;
        for (int attempt = 0; attempt < 6; ++attempt) {
            std::filesystem::remove_all("data");
            std::filesystem::create_directory("data");
            Installation();
            setenv("PIPSTACK_TEST_KILL_AT", ("settle:" + std::to_string(at)).c_str(), 1);
            // Past the title, Play, a bet of 100, then quit the game.
            killed = Visit(" P 100\rQY");
            unsetenv("PIPSTACK_TEST_KILL_AT");
            // A hand dealt at 21 settles before the bet (killed before the
            // bet was asked for, or the game dealt again): tried again.
            if (killed.Output.find("Enter bet") != std::string::npos &&
                killed.Output.find("J A C K P O T") == std::string::npos &&
                killed.Output.find("Computer Has BlackJack") == std::string::npos)
                break;
        }
        ASSERT_EQ(killed.Signal, SIGKILL) << killed.Output.substr(killed.Output.size() - 300);

        fake::ProcessResult next = Visit(" QQQ");
        EXPECT_EQ(next.ExitCode, 0);
        EXPECT_FALSE(std::filesystem::exists("data/Journal.$$$"));
        ASSERT_EQ(RecordsInFile(), 4);
        PlayerRecord jane = RecordAt(3);
        ASSERT_EQ(jane.PlayerName.Str(), "Jane Caller");
        const double jackpot = JackpotOf(FileBytes(kStats));
        const bool landed = at >= 4;
        EXPECT_EQ(jackpot, 10000 + (landed ? 100 : 0));
        EXPECT_EQ(jane.TurnsUsedToday, landed ? 1 : 0);
        EXPECT_EQ(double(jane.TotalScore), 900) << "the stake, taken when the bet was accepted";
    }
}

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
        setenv("PIPSTACK_TEST_KILL_AT", ("rollover:" + std::to_string(at)).c_str(), 1);
        fake::ProcessResult killed = Visit(" QQQ");
        unsetenv("PIPSTACK_TEST_KILL_AT");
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
        EXPECT_EQ(FileBytes(kHigh), golden::NewHighScores());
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
