// The maintenance program's settings, jackpot, exports and bulletin, and
// its command line: every bad argument is one line on standard error, a
// non-zero exit and no file changed.
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "screens/screens.h"
#include "store/rules.h"
#include "sysop/export.h"
#include "sysop/sysop_fixture.h"
#include "util/other_node_lock.h"

namespace {

using storetest::Bytes;
using storetest::FileBytes;
using sysoptest::SysopRun;
using sysoptest::SysopTest;

// The --sysop-level=-5 form passes a negative value in one argument. The jackpot 12345 and the
// high name "Ann Able" are not named on the command line, so they must come through the rewrite
// unchanged. The printout lists all four settings, not just the three that were given.
TEST_F(SysopTest, SettingsSetChangesOnlyWhatIsGiven) {
    StatsWithHigh("Ann Able", 300, 12345);
    SysopRun run =
        Sysop({"settings", "set", "--bells", "off", "--turns-per-day", "20", "--sysop-level=-5"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    StatsRecord s = StatsInFile();
    EXPECT_FALSE(s.BellsOn);
    EXPECT_EQ(s.TurnsPerDay, 20);
    EXPECT_EQ(s.SysopSecLevel, -5);
    EXPECT_EQ(double(s.Jackpot), 12345);
    EXPECT_EQ(s.TodayHighName, "Ann Able");
    EXPECT_EQ(run.Out, "Bells:          off\nSysop level:    -5\nTurns per day:  20\n"
                       "Jackpot:        12345\n");
    // A bare "settings" must print exactly what "settings set" printed after its write.
    EXPECT_EQ(Sysop({"settings"}).Out, run.Out);
}

// With no stats file, "show" prints the defaults (50 turns per day) and must not create the file
// just by reading it.
TEST_F(SysopTest, SettingsShownWithoutAFileWriteNothing) {
    SysopRun run = Sysop({"settings", "show"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_NE(run.Out.find("Turns per day:  50\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(kStats));
}

// A node's game feeds the jackpot while the sysop sets it: the node's
// write moves the jackpot by what its game changed, from the sysop's.
TEST_F(SysopTest, JackpotSetAndANodesGameBothLand) {
    // The node loads jackpot 10000 before the sysop sets it to 500.
    StatsWithHigh("No-One", 0, 10000);
    StoreVisit node;
    LoadStats(node);
    SysopRun run = Sysop({"jackpot", "set", "500"});
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(run.Out, "500\n");
    // The node's game adds 40 to its stale 10000. Its write applies only that difference to what
    // is now in the file: 500 + (10040 - 10000) = 540. It does not write back 10040.
    UpdateStats(node, [&] { node.Stats.Jackpot = double(node.Stats.Jackpot) + 40; });
    EXPECT_EQ(double(StatsInFile().Jackpot), 540);
    EXPECT_EQ(Sysop({"jackpot"}).Out, "540\n");
}

// The expected picture is built from a default table with the same two players entered in score
// order. The file must match TopBulletinText of that table byte for byte.
TEST_F(SysopTest, BulletinIsTheDoorsPictureOfTheTopTen) {
    AddPlayers({{"Ann Able", 2500}, {"Bo", 900}});
    ASSERT_EQ(Sysop({"bulletin"}).Code, SysopOk);
    HighScoreTable table;
    HighScoreDefaults(table);
    PlayerRecord p;
    p.PlayerName = "Ann Able";
    p.TotalScore = 2500;
    EnterHighScore(table, p);
    p.PlayerName = "Bo";
    p.TotalScore = 900;
    EnterHighScore(table, p);
    const std::string text = TopBulletinText(table);
    EXPECT_EQ(FileBytes("PST_TOP.ANS"), Bytes(text.begin(), text.end()));
}

TEST_F(SysopTest, ExportsEscapeEveryName) {
    // One name holds every HTML-special character. The other holds a high byte and a control byte.
    AddPlayers({{"<b>&\"'", 2500}, {"J\x81rgen\x07", 900}});
    StoreVisit v;
    HighScoreDefaults(v.HighScores);
    v.HighScores.HighNames[0] = "<b>&\"'";
    v.HighScores.HighNames[1] = "J\x81rgen\x07";
    StatsDefaults(v.Stats);
    HallOfFameDefaults(v.HallOfFame);
    const std::string html = ScoresHtml(v), json = ScoresJson(v);
    // In HTML, all five of < > & " ' become entities.
    EXPECT_NE(html.find("<td>&lt;b&gt;&amp;&quot;&#39;</td>"), std::string::npos);
    // Bytes 0x81 and 0x07 come out as ü and •, their code page 437 characters. They do not pass
    // through as raw bytes.
    EXPECT_NE(html.find("<td>J\u00fcrgen\u2022</td>"), std::string::npos);
    // JSON escapes only the double quote; < & ' stay literal.
    EXPECT_NE(json.find("\"name\": \"<b>&\\\"'\""), std::string::npos);
    // Neither output may carry any byte below 32 except newline, so the control byte never leaks
    // through.
    for (char c : html + json)
        EXPECT_FALSE(static_cast<unsigned char>(c) < 32 && c != '\n') << int(c);
    // The command writes the same page to a file whole.
    ASSERT_EQ(Sysop({"export", "html", "--output", "scores.html"}).Code, SysopOk);
    const Bytes page = FileBytes("scores.html");
    EXPECT_NE(std::string(page.begin(), page.end()).find("&lt;b&gt;&amp;"), std::string::npos);
}

// With data/ gone, every command tried below must fail the same way.
TEST_F(SysopTest, NoDataDirectoryIsOneErrorLine) {
    std::filesystem::remove_all("data");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"players"}, {"jackpot", "set", "5"}, {"export", "json"}}) {
        SysopRun run = Sysop(args);
        EXPECT_EQ(run.Code, SysopFailed);
        EXPECT_EQ(run.Err.rfind("pipstack-sysop: no data/ directory in ", 0), 0u) << run.Err;
        // The error is exactly one line.
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1);
    }
    // No failing command creates data/ as a side effect.
    EXPECT_FALSE(std::filesystem::exists("data"));
}

// A player file that cannot be read: the top ten kept in its file is not
// replaced by an empty one.
TEST_F(SysopTest, ScoresFromAPlayerFileThatCannotBeReadAreRefused) {
    // The player file's path is made a directory, so it exists but cannot be read as a file. The
    // high-score file holds three arbitrary bytes.
    std::filesystem::create_directory(kPlayers);
    const Bytes high = {1, 2, 3};
    storetest::WriteFile(kHigh, high);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", "html"}, {"bulletin"}}) {
        SysopRun run = Sysop(args);
        EXPECT_EQ(run.Code, SysopFailed);
        // Both export and bulletin refuse with this one line and print nothing on standard output.
        EXPECT_EQ(run.Err, "pipstack-sysop: cannot read data\\PIPSTACK.Dat, so no top ten is "
                           "built from it\n");
        EXPECT_EQ(run.Out, "");
    }
    // The kept top ten is left byte for byte, and no bulletin is written.
    EXPECT_EQ(FileBytes(kHigh), high);
    EXPECT_FALSE(std::filesystem::exists("PST_TOP.ANS"));
}

TEST_F(SysopTest, DirOptionNamesTheDoorDirectory) {
    std::filesystem::create_directories("door/data");
    // The player is added under the test's own data/. Since door/data stays empty, "0 players"
    // shows that --dir made the run read door/data instead.
    AddPlayers({{"Here", 100}});
    SysopRun run = Sysop({"--dir", "door", "players"});
    EXPECT_EQ(run.Code, SysopOk);
    EXPECT_NE(run.Out.find("0 players"), std::string::npos);
    // Returns to the fixture's directory, so "nowhere" is looked up from there.
    std::filesystem::current_path(dir);
    run = Sysop({"--dir", "nowhere", "players"});
    EXPECT_EQ(run.Code, SysopFailed);
    // A missing directory fails with its name in the line.
    EXPECT_EQ(run.Err, "pipstack-sysop: cannot use the door directory nowhere\n");
}

// Collects every note the sysop-note hook receives during a run.
std::string NotesTold;
void KeepNote(std::string_view text) {
    NotesTold += text;
}

// A wait of 30 seconds for another node's lock is told on standard error
// (the sysop's notes); the change lands when the lock is let go.
TEST_F(SysopTest, ALongWaitForTheLockIsTold) {
    // Writes a stats file that the jackpot run will rewrite under the lock.
    StatsWithHigh("No-One", 0);
    NotesTold.clear();
    // Routes the sysop's notes here instead of standard error.
    platform::SetSysopNote(KeepNote);
    locktest::OtherNodeLock other;
    ASSERT_TRUE(other.Held());
    // The other node's lock is released at 31000 ms on the test clock. That is past the 30-second
    // mark, so exactly one wait note is due before the write goes through.
    locktest::ReleaseWhen(clock, other, 31000);
    SysopRun run = Sysop({"jackpot", "set", "77"});
    // The hook is removed before any ASSERT, so a failing check cannot leave it installed for
    // later tests.
    platform::SetSysopNote(nullptr);
    ASSERT_EQ(run.Code, SysopOk) << run.Err;
    EXPECT_EQ(NotesTold, "pipstack-sysop: waiting 30 s for the node lock data/busy.$$$ to write "
                         "data\\Stats.Dat: another node holds it\n");
    EXPECT_EQ(double(StatsInFile().Jackpot), 77);
}

// One refused command line: its arguments, the exit code expected, and a piece of text the single
// error line must contain.
struct BadArgs {
    std::vector<std::string> Args;
    int Code;
    std::string Says; // part of the error line
};

// Real player and stats files exist, so each case could change something if it were not refused
// first.
TEST_F(SysopTest, BadArgumentsAreOneLineAndChangeNothing) {
    AddPlayers({{"Ann Able", 2500}, {"Bo", 900}});
    StatsWithHigh("Bo", 10);
    // 31 characters, one past the 30-character limit on a name.
    const std::string longName(31, 'x');
    // Escape and invalid UTF-8 bytes in an argument are echoed as U+FFFD, so no raw escape
    // sequence reaches the terminal. Numbers are checked for form (1e3, empty) and for range. The
    // range is the field's width (32768) or the game's own limit (501).
    const std::vector<BadArgs> cases = {
        {{"frobnicate"}, SysopUsage, "no command frobnicate"},
        {{"\x1b[2Jx\xc3"}, SysopUsage, "no command \ufffd[2Jx\ufffd"},
        {{"player", "set", "Bo", "--balance", "1\x1b"}, SysopUsage, "\"1\ufffd\" is not"},
        {{"player", "set", "Bo", "--j\u00fcrgen"}, SysopUsage, "unknown option --j\u00fcrgen"},
        {{"players", "--xml"}, SysopUsage, "unknown option --xml"},
        {{"players", "--json", "--csv"}, SysopUsage, "not both"},
        {{"players", "--json", "--json"}, SysopUsage, "--json is given twice"},
        {{"player"}, SysopUsage, "give show, set, rename or delete"},
        {{"player", "show"}, SysopUsage, "give one player's name"},
        {{"player", "show", "Nobody"}, SysopFailed, "no player Nobody in data\\PIPSTACK.Dat"},
        {{"player", "set", "Bo"}, SysopUsage, "give --balance"},
        {{"player", "set", "Bo", "--balance"}, SysopUsage, "--balance needs a value"},
        {{"player", "set", "Bo", "--balance", "-1"}, SysopUsage, "out of range"},
        {{"player", "set", "Bo", "--balance", "1099511627777"}, SysopUsage, "out of range"},
        {{"player", "set", "Bo", "--balance", "99999999999999999999"}, SysopUsage, "out of range"},
        {{"player", "set", "Bo", "--balance", "1e3"}, SysopUsage, "not a whole number"},
        {{"player", "set", "Bo", "--balance", ""}, SysopUsage, "not a whole number"},
        {{"player", "set", "Bo", "--turns-used", "32768"}, SysopUsage, "out of range"},
        {{"player", "set", "Bo", "--turns-allowed", "501"}, SysopUsage, "0 to 500"},
        {{"player", "set", "Nobody", "--balance", "5"}, SysopFailed, "no player Nobody"},
        {{"player", "rename", "Bo", longName}, SysopUsage, "longer than 30 characters"},
        {{"player", "rename", "Bo", "Tab\tName"}, SysopUsage, "control character"},
        {{"player", "rename", "Bo", "Esc\x1b[2J"}, SysopUsage, "control character"},
        {{"player", "rename", "Bo", "C1\u0085"}, SysopUsage, "control character"},
        {{"player", "rename", "Bo", "Check \u2713"}, SysopUsage, "code page 437 does not have"},
        {{"player", "rename", "Bo", "Smiley \u263a"}, SysopUsage, "code page 437 does not have"},
        {{"player", "rename", "Bo", "Bad\xff"}, SysopUsage, "not UTF-8"},
        {{"player", "rename", "Bo", " Bo"}, SysopUsage, "blank"},
        {{"player", "rename", "Bo", ""}, SysopUsage, "empty"},
        {{"player", "rename", "Bo"}, SysopUsage, "new name"},
        {{"player", "rename", "Bo", "ann able"}, SysopFailed, "another player is named"},
        {{"player", "delete", "Nobody"}, SysopFailed, "no player Nobody"},
        {{"player", "erase", "Bo"}, SysopUsage, "no subcommand erase"},
        {{"settings", "set"}, SysopUsage, "give --bells"},
        {{"settings", "set", "--bells", "yes"}, SysopUsage, "give on or off"},
        {{"settings", "set", "--sysop-level", "-10000"}, SysopUsage, "-9999 to 2147483647"},
        {{"settings", "set", "--sysop-level", "2147483648"}, SysopUsage, "out of range"},
        {{"settings", "set", "--turns-per-day", "0"}, SysopUsage, "1 to 500"},
        {{"settings", "set", "--turns-per-day", "501"}, SysopUsage, "1 to 500"},
        {{"settings", "reset"}, SysopUsage, "give show or set"},
        {{"jackpot", "set"}, SysopUsage, "new amount"},
        {{"jackpot", "set", "lots"}, SysopUsage, "not a whole number"},
        {{"export", "xml"}, SysopUsage, "give json or html"},
        {{"export", "json", "--output"}, SysopUsage, "--output needs a value"},
        {{"bulletin", "now"}, SysopUsage, "unexpected argument now"},
        {{"--dir"}, SysopUsage, "--dir needs a directory"},
    };
    // Snapshots both files so that, after all cases, any write at all can be detected.
    const Bytes players = FileBytes(kPlayers), stats = FileBytes(kStats);
    for (const BadArgs& c : cases) {
        std::string shown;
        for (const std::string& a : c.Args)
            shown += "[" + a + "]";
        SysopRun run = Sysop(c.Args);
        EXPECT_EQ(run.Code, c.Code) << shown;
        EXPECT_EQ(run.Out, "") << shown;
        // Every error starts with the program's name prefix.
        EXPECT_EQ(run.Err.rfind("pipstack-sysop: ", 0), 0u) << shown << run.Err;
        EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << shown << run.Err;
        EXPECT_NE(run.Err.find(c.Says), std::string::npos) << shown << run.Err;
        // No raw escape byte appears anywhere in the error line.
        EXPECT_EQ(run.Err.find('\x1b'), std::string::npos) << shown;
    }
    // After every case has run, both files are still byte for byte what they were, and no bulletin
    // exists.
    EXPECT_EQ(FileBytes(kPlayers), players);
    EXPECT_EQ(FileBytes(kStats), stats);
    EXPECT_FALSE(std::filesystem::exists("PST_TOP.ANS"));
}

} // namespace
