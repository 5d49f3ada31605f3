// Whole visits driven in-process with scripted keys and the fake clock.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dice/game.h"
#include "door/prompt.h"
#include "door/session.h"
#include "flow/flow.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "screens/screens.h"
#include "store/store.h"
#include "support/fakes.h"
#include "util/dates.h"
#include "util/other_node_lock.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A word written by a menu reaches the caller followed by a line end.
std::string Echo(const std::string& word) {
    return word + "\x1b[0;37;40m\r\n";
}

class VisitTest : public fake::DoorTest {
  protected:
    // Runs the program and expects it to come back with exit code 0.
    void Visit() {
        int rc = -1;
        EXPECT_EQ(RunUntilEnd([&] { rc = RunProgram(TestVisit); }), -1) << "the program ended early";
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(keys.Pending(), 0u) << "keys left unread";
    }

    // Positions of the words in the order they reached the caller; -1
    // for a word that never came.
    std::vector<long> Order(const std::vector<std::string>& texts) const {
        std::vector<long> at;
        std::size_t from = 0;
        for (const auto& t : texts) {
            std::size_t p = line.output.find(t, from);
            at.push_back(p == std::string::npos ? -1 : static_cast<long>(p));
            if (p != std::string::npos) from = p + t.size();
        }
        return at;
    }

    ::testing::AssertionResult InOrder(const std::vector<std::string>& texts) const {
        auto at = Order(texts);
        for (std::size_t i = 0; i < at.size(); ++i)
            if (at[i] < 0)
                return ::testing::AssertionFailure() << "\"" << texts[i] << "\" not sent in order";
        return ::testing::AssertionSuccess();
    }

    // A caller already in the player file with today's record as given.
    void PrepareCaller(const std::string& name, double total, int turnsUsed, int minutes) {
        fs::create_directory("data");
        LoadStats(StoreState);
        Session.UserName = name;
        FindOrAddPlayer(fake::CallerVisit());
        Player.TotalScore = total;
        Player.TurnsUsedToday = static_cast<int16_t>(turnsUsed);
        Player.TurnsAllowedToday = 50;
        Player.MinutesLeftToday = static_cast<int16_t>(minutes);
        Player.LastPlayed = TodayDate();
        WritePlayer(StoreState);
        ResetStoreState();
        StoreState = {}; // a new visit
    }
};

TEST_F(VisitTest, QuitLeadsThroughTheClosingMenuAndLeavesTheFiles) {
    StartRemote("Ann Example");
    keys.Type(" QQ");
    Visit();
    EXPECT_EQ(Session.DoorTitle, "Pipstack  v1.0");
    EXPECT_TRUE(InOrder({"Quit Pipstack", Echo("Quit"), "Quit to BBS", Echo("Quit"),
                         "Writing Bulletins...", "Compiled "}));
    EXPECT_EQ(fs::file_size("data/PIPSTACK.Dat"), 160u);
    EXPECT_EQ(fs::file_size("data/Stats.Dat"), 1263u);
    EXPECT_EQ(fs::file_size("data/HighScor.Dat"), 470u);
    EXPECT_EQ(fs::file_size("data/HallFame.Dat"), 548u);
    EXPECT_EQ(ReadFile("PST_TOP.ANS"), TopBulletinText(HighScores));
    EXPECT_FALSE(locktest::NodeLockHeld());

    // The same caller in other letters finds the same record.
    fake::FreshVisit();
    StartRemote("ANN EXAMPLE");
    keys.Type(" QQ");
    Visit();
    EXPECT_EQ(fs::file_size("data/PIPSTACK.Dat"), 160u);
    EXPECT_EQ(Player.PlayerName.Str(), "Ann Example");
}

struct SysopCase {
    int16_t level; // the caller's; the sysop level is 32000 on a new installation
    const char* keys;
    bool entry;
};

TEST_F(VisitTest, SysopEntryFromTheSysopLevelOnAndKeysOutsideTheSetIgnored) {
    const SysopCase cases[] = {
        {32000, " xz5\x1bSQQQ", true},
        {31999, " xz5\x1bSQQ", false},
    };
    for (const auto& c : cases) {
        fake::FreshVisit();
        line.output.clear();
        StartRemote("Level Caller");
        Session.SecurityLevel = c.level;
        keys.Type(c.keys);
        Visit();
        EXPECT_EQ(SysopAccess, c.entry) << c.level;
        EXPECT_EQ(line.output.find("Sysop Menu") != std::string::npos, c.entry) << c.level;
        EXPECT_EQ(line.output.find(Echo("Sysop")) != std::string::npos, c.entry) << c.level;
        if (c.entry) {
            EXPECT_TRUE(InOrder({Echo("Sysop"), "Quit to Main", Echo("Quit")}));
        }
        // Only keys of the set were taken: no other word was written.
        for (const char* word : {"Play", "Your Info", "HighScores", "Instrucs.", "Redraw"})
            EXPECT_EQ(line.output.find(Echo(word)), std::string::npos) << word;
    }
}

TEST_F(VisitTest, EveryMainMenuEntry) {
    StartRemote("Menu Caller");
    // Title; Your Info; HighScores (two listings); Instructions (two
    // pages); Redraw; Quit; Closing menu: Your Info, HighScores, Menu, Quit.
    keys.Type(" Y H  I  ?Q"
              "y h  ?q");
    Visit();
    EXPECT_TRUE(InOrder({Echo("Your Info"),
                         "Y O U R   I N F O",
                         Echo("HighScores"),
                         "H I G H   S C O R E S",
                         "M o n t h l y   C h a m p s",
                         Echo("Instrucs."),
                         "Pipstack Help",
                         "Enjoy, and good luck!",
                         Echo("Redraw"),
                         "Quit Pipstack",
                         Echo("Quit"),
                         "Quit to BBS",
                         Echo("Your Info"),
                         "Y O U R   I N F O",
                         Echo("HighScores"),
                         "H I G H   S C O R E S",
                         "M o n t h l y   C h a m p s",
                         Echo("Menu"),
                         "Quit to BBS",
                         Echo("Quit"),
                         "Compiled "}));
    // Every menu word is followed by a quarter-second wait before acting.
    EXPECT_GE(clock.DelayedMs, 9u * 250u);
}

// The sysop lowers the turns per day to 0, then plays: today's high is
// shown and the game stops before the first game.
TEST_F(VisitTest, PlayShowsTodaysHighThenTheGames) {
    // One game played today; the sysop then allows one a day.
    PrepareCaller("Sysop Caller", 1000, 1, 30);
    StartRemote("Sysop Caller");
    Session.SecurityLevel = 32000;
    keys.Type(" ST1\rQP  Q");
    Visit();
    EXPECT_TRUE(InOrder({Echo("Turns"), Echo("Quit"), Echo("Play"), "Today's High : No-One - 0",
                         "You've played all of", "Quit to BBS"}));
    EXPECT_EQ(Stats.TurnsPerDay, 1);
    EXPECT_FALSE(MayPlay);
    // Today's high went to the caller who left (TodayScore 0 reaches 0).
    EXPECT_EQ(Stats.TodayHighName.Str(), "Sysop Caller");
}

TEST_F(VisitTest, ACallerWhoMayNotPlayGetsTheNoticesAndTheClosingMenuOnly) {
    PrepareCaller("Spent Caller", 0, 50, 0);
    StartRemote("Spent Caller");
    keys.Type("    Q"); // title, three notices, closing menu
    Visit();
    EXPECT_TRUE(InOrder({"You're out of time", "You've played all of", "You're out of points,",
                         "Quit to BBS", "Writing Bulletins...", "Compiled "}));
    EXPECT_EQ(line.output.find("Quit Pipstack"), std::string::npos);
    // Today's high stays as it was although 0 reaches it.
    EXPECT_EQ(Stats.TodayHighName.Str(), "No-One");
    EXPECT_TRUE(fs::exists("PST_TOP.ANS"));
}

TEST_F(VisitTest, TheMinutesLeftCarryOverToTheNextVisitOfTheDay) {
    StartLocal("Timed Caller");
    // A new caller has 30 minutes; thirteen of them pass at the main menu
    // in redraws that keep the inactivity limit away.
    keys.Type(" ");
    for (int i = 1; i <= 5; ++i)
        keys.Type("?", static_cast<uint64_t>(i) * 156000);
    keys.Type("QQ");
    Visit();
    EXPECT_EQ(Player.MinutesLeftToday, 17);

    fake::FreshVisit();
    StartLocal("Timed Caller");
    keys.Type(" QQ");
    Session.MinutesLeft = 60; // what the BBS grants
    Visit();
    EXPECT_EQ(Session.MinutesLeft, 17);
}

TEST_F(VisitTest, WithoutAnsiTheCallerIsTurnedAwayAndNothingIsWritten) {
    StartRemote("Plain Caller");
    Session.AnsiEnabled = false;
    keys.Type("x");
    Visit();
    ASSERT_FALSE(line.output.empty());
    EXPECT_EQ(line.output[0], '\f');
    EXPECT_EQ(line.output.find('\x1b'), std::string::npos);
    EXPECT_TRUE(
        InOrder({"\r\n\r\n\r\n" + std::string(17, ' ') +
                     "I'm sorry, you MUST have Ansi to play Pipstack.\r\n",
                 std::string(14, ' ') + "If possible, change your setup in the BBS to Ansi and\r\n",
                 std::string(32, ' ') + "re-enter the door\r\n",
                 "\r\n\r\n" + std::string(33, ' ') + "[\xfe] PAUSE [\xfe]",
                 std::string(13, ' ') + "\r\n", "Compiled : 03/01/95"}));
    EXPECT_TRUE(fs::is_directory("data"));
    EXPECT_TRUE(fs::is_empty("data"));
    EXPECT_FALSE(fs::exists("PST_TOP.ANS"));
}

TEST_F(VisitTest, ALeftoverLockIsRemovedBeforeTheDataFilesAreTouched) {
    fs::create_directory("data");
    std::ofstream("data/busy.$$$") << "BUSY BUSY BUSY\r\n";
    StartRemote("Early Caller");
    keys.Type(" QQ");
    Visit();
    EXPECT_EQ(line.output.find("Waiting to access"), std::string::npos);
    EXPECT_LT(clock.DelayedMs, 5000u);
}

TEST_F(VisitTest, ClosingScreen) {
    StartLocal();
    ResetScreen();
    ClosingScreen();
    const std::string rule(54, '\xc4');
    EXPECT_EQ(Text(1, 3, 54), rule);
    EXPECT_EQ(Attr(1, 3), 0x08);
    EXPECT_EQ(Text(1, 4, 14), "Pipstack v1.0 ");
    EXPECT_EQ(Attr(1, 4), 0x03);
    EXPECT_EQ(Attr(10, 4), 0x0B);
    EXPECT_EQ(Attr(15, 4), 0x03);
    EXPECT_EQ(Text(1, 5, 19), "Compiled : 03/01/95");
    EXPECT_EQ(Attr(1, 5), 0x03);
    EXPECT_EQ(Attr(10, 5), 0x0F);
    EXPECT_EQ(Attr(12, 5), 0x0B);
    EXPECT_EQ(Text(1, 6, 54), rule);
    EXPECT_EQ(platform::TheScreen().WhereY(), 9);
}

} // namespace

namespace {

// A balance and a jackpot near the top of the data files' number range
// (only a damaged file holds such values; winning the jackpot would go
// beyond the range): they load as a new installation's 1,000 and 10,000,
// and the dealt 21 pays 10,000.
TEST_F(VisitTest, PointsBeyondWhatTheGameCountsLoadAsNewValuesAndThePlayGoesOn) {
    const double nearTop = 1.7e38;
    PrepareCaller("Rich Caller", nearTop, 0, 30);
    LoadStats(StoreState);
    Stats.Jackpot = nearTop;
    WriteStats(StoreState);
    ResetStoreState();
    StoreState = {}; // a new visit
    StartRemote("Rich Caller");
    // The first mover's draw, then the dealt hands: 12 for the computer,
    // 21 for the caller; then hands that end nothing at once.
    std::vector<int> script = {7, 8, 9, 10, 42};
    for (int die : {1, 1, 2, 2, 3, 3, 1, 2, 3, 4, 5, 6})
        for (int i = 1; i <= 5; ++i)
            script.push_back(i < 5 ? (die + i - 1) % 6 + 1 : die);
    std::size_t next = 0;
    SetRandomSource([&](int) { return next < script.size() ? script[next++] - 1 : next++ % 4; });
    keys.Type(" P ");
    int code = RunUntilEnd([] { RunProgram(TestVisit); });
    EXPECT_EQ(code, 0) << "no run-time error";
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(Row(row).find("Runtime error"), std::string::npos) << Row(row);
    ResetStoreState();
    StoreState = {}; // a new visit
    LoadStats(StoreState);
    EXPECT_EQ(double(Stats.Jackpot), 10000);
    Session.UserName = "Rich Caller";
    FindOrAddPlayer(fake::CallerVisit());
    EXPECT_EQ(double(Player.TotalScore), 11000) << Rows(1, 25);
    EXPECT_FALSE(locktest::NodeLockHeld());
}

} // namespace

namespace {

// The bulletin shows the month's scores as the visit leaves them, though
// the caller never opened the high scores: a new caller's 1,000 points
// are in it at a normal end and at an early one (the sysop's F9), where
// the table is built again after the visit.
TEST_F(VisitTest, TheBulletinIsCurrentAtEveryEnd) {
    struct Case {
        const char* what;
        std::function<void(fake::ScriptedKeyboard&)> keys;
    };
    const Case cases[] = {
        {"quit", [](fake::ScriptedKeyboard& k) { k.Type(" QQ"); }},
        {"F9 at the main menu",
         [](fake::ScriptedKeyboard& k) {
             k.Type(" ");
             k.Extended(platform::KeyF9, 1000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("data");
        fs::remove("PST_TOP.ANS");
        std::ofstream("door.cfg", std::ios::binary) << "GAP\r\n.\r\n\r\n\r\n0\r\n";
        std::ofstream("DOOR.SYS", std::ios::binary) << fake::DoorSysText("COM0:", "0", "1");
        c.keys(keys);
        EXPECT_EQ(RunDoorInProcess({"door.cfg"}), 0);
        std::string bulletin = ReadFile("PST_TOP.ANS");
        std::size_t first = bulletin.find("Jane Caller");
        EXPECT_NE(first, std::string::npos) << "not in the bulletin";
        EXPECT_LT(first, bulletin.find("No-One"));
        EXPECT_NE(bulletin.find("1,000"), std::string::npos);
        EXPECT_NE(ReadFile("data/HighScor.Dat").find("Jane Caller"), std::string::npos);
    }
}

} // namespace
