// The maintenance program as the sysop runs it: the web page a validator
// accepts, the JSON a JSON reader parses, and a change made while another
// node holds the node lock.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/process.h"
#include "sysop/sysop_fixture.h"
#include "util/other_node_lock.h"

namespace {

using storetest::FileBytes;
using sysoptest::SysopTest;

std::string ReadText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class SysopProcess : public SysopTest {
  protected:
    void SetUp() override {
        SysopTest::SetUp();
        // Code page 437 names: 0x81 "ü", 0x1B ESC, and what HTML escapes.
        AddPlayers({{"J\x81rgen", 2500}, {"<i>Tom & \"Jerry\"</i>", 1800}, {"Esc\x1b[5m", 900}});
        StatsWithHigh("J\x81rgen", 640, 10000);
        HallOfFameRecord fame;
        HallOfFameDefaults(fame);
        fame.CurrentMonth = "Dec";
        fame.ChampNames[0] = "Old Champ";
        fame.ChampScores[0] = 7777;
        uint8_t b[HallOfFameRecordSize];
        EncodeHallOfFame(fame, b);
        storetest::WriteFile(kFame, storetest::Bytes(b, b + HallOfFameRecordSize));
    }
    // A program's exit code and what it printed, run by the shell in dir.
    std::pair<int, std::string> Shell(const std::string& command) {
        int rc = std::system(("cd '" + dir + "' && " + command + " >shell.out 2>&1").c_str());
        return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadText(dir + "/shell.out")};
    }
};

TEST_F(SysopProcess, HtmlExportIsValidForTidy) {
    if (Shell("command -v tidy").first != 0) GTEST_SKIP() << "tidy is not installed";
    fake::ProcessResult run =
        fake::RunPipstackSysop({"--dir", dir, "export", "html", "--output", "scores.html"}, "/");
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    const std::string page = ReadText(dir + "/scores.html");
    EXPECT_NE(page.find("<td>J\u00fcrgen</td>"), std::string::npos);
    EXPECT_NE(page.find("&lt;i&gt;Tom &amp; &quot;Jerry&quot;&lt;/i&gt;"), std::string::npos);
    EXPECT_NE(page.find("Esc\u2190[5m"), std::string::npos);
    auto [code, said] = Shell("tidy -e -q scores.html");
    EXPECT_EQ(code, 0) << said;
    EXPECT_EQ(said, "");
}

TEST_F(SysopProcess, JsonExportParsesWithTheExpectedValues) {
    fake::ProcessResult run = fake::RunPipstackSysop({"export", "json"}, dir);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    std::ofstream(dir + "/scores.json", std::ios::binary) << run.Output;
    std::ofstream(dir + "/check.py") << R"(import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
assert d["month"] == "Dec", d["month"]
top = d["top_ten"]
assert len(top) == 10
assert [t["place"] for t in top] == list(range(1, 11))
assert (top[0]["name"], top[0]["points"]) == ("J\u00fcrgen", 2500), top[0]
assert (top[1]["name"], top[1]["points"]) == ('<i>Tom & "Jerry"</i>', 1800), top[1]
assert (top[2]["name"], top[2]["points"]) == ("Esc\u2190[5m", 900), top[2]
assert (top[3]["name"], top[3]["points"]) == ("No-One", 0), top[3]
assert d["today_high"] == {"name": "J\u00fcrgen", "points": 640, "date": "12/13/26"}, d["today_high"]
fame = d["hall_of_fame"]
assert len(fame) == 12
assert fame[0] == {"month": "Jan", "name": "Old Champ", "points": 7777}, fame[0]
assert fame[11] == {"month": "Dec", "name": "No-one", "points": 0}, fame[11]
print("ok")
)";
    auto [code, said] = Shell("python3 check.py scores.json");
    EXPECT_EQ(code, 0) << said;
    EXPECT_EQ(said, "ok\n");
}

// Another node holds the lock and writes while the sysop's change waits:
// the change lands once the lock is let go, on the record as that node
// left it.
TEST_F(SysopProcess, AChangeWaitsForAnotherNodesLockAndKeepsItsWrite) {
    auto other = std::make_unique<locktest::OtherNodeLock>();
    ASSERT_TRUE(other->Held());
    std::thread node([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        // The other node's write: Jürgen used a turn, Tom won 100.
        PlayerRecord j = RecordAt(0), t = RecordAt(1);
        j.TurnsUsedToday = 1;
        t.TotalScore = 1900;
        storetest::Bytes file = FileBytes(kPlayers);
        EncodePlayer(j, file.data());
        EncodePlayer(t, file.data() + PlayerRecordSize);
        storetest::WriteFile(kPlayers, file);
        other.reset();
    });
    const auto start = std::chrono::steady_clock::now();
    fake::ProcessResult run =
        fake::RunPipstackSysop({"player", "set", "j\u00fcrgen", "--balance", "5000"}, dir);
    const auto waited = std::chrono::steady_clock::now() - start;
    node.join();
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_GE(waited, std::chrono::milliseconds(1500));
    EXPECT_EQ(double(RecordAt(0).TotalScore), 5000);
    EXPECT_EQ(RecordAt(0).TurnsUsedToday, 1);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1900);
    // Only the player as set: no line of the door's own about the wait.
    EXPECT_EQ(run.Output.rfind("Record:        0\n", 0), 0u) << run.Output;
    EXPECT_NE(run.Output.find("Balance:       5000\n"), std::string::npos);
    EXPECT_EQ(run.Errors, "");
}

// Stopped while it waits for the lock: one line, a failure, no change.
TEST_F(SysopProcess, AStopWhileWaitingChangesNothing) {
    locktest::OtherNodeLock other;
    ASSERT_TRUE(other.Held());
    const storetest::Bytes before = FileBytes(kPlayers);
    fake::ProcessResult run =
        fake::RunPipstackSysop({"player", "set", "j\u00fcrgen", "--balance", "5000"}, dir, 700);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Errors,
              "pipstack-sysop: player: stopped by a signal; nothing more was changed\n");
    EXPECT_EQ(FileBytes(kPlayers), before);
}

TEST_F(SysopProcess, VersionAndHelp) {
    fake::ProcessResult run = fake::RunPipstackSysop({"--version"}, dir);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output.rfind("pipstack-sysop (Pipstack) ", 0), 0u) << run.Output;
    run = fake::RunPipstackSysop({"--help"}, dir);
    EXPECT_EQ(run.ExitCode, 0);
    for (const char* command :
         {"players", "player show", "settings", "jackpot", "export", "bulletin"})
        EXPECT_NE(run.Output.find(std::string("  ") + command), std::string::npos) << command;
}

} // namespace
