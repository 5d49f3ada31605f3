/*
 * Tests the sysop menu and the door information display. SysopMenuTest starts a remote visit in a
 * fresh data directory and loads the settings of a new installation. Each test types keys, runs
 * SysopMenu and then checks the settings twice: in memory, and as reread from data/Stats.Dat
 * through Stored. DoorInfoTest checks that ShowDoorInfo writes three lines to the local screen and
 * sends nothing to the caller.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "door/session.h"
#include "flow/flow.h"
#include "platform/screen.h"
#include "store/store.h"
#include "support/fakes.h"

namespace {

class SysopMenuTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        std::filesystem::create_directory("data");
        StartRemote("The Sysop");
        LoadStats(StoreState); // a new installation: level 32000, 50 turns, bells on
    }

    // The settings as data/Stats.Dat holds them.
    StatsRecord Stored() {
        // Saves the settings in memory, reloads them from the file and puts the saved copy back,
        // so the check leaves the state seen by later cases unchanged.
        StatsRecord mine = Stats;
        LoadStats(StoreState);
        StatsRecord stored = Stats;
        Stats = mine;
        return stored;
    }
};

struct NumberCase {
    const char* keys;
    int32_t level;
    int16_t turns;
};

TEST_F(SysopMenuTest, NumberEntry) {
    // For the level, an empty entry keeps 32000, while letters give 0 and "-5" is taken as it
    // stands; 123456 is cut to 12345, and 40000 ends at the maximum, 32000. For turns, 999 becomes
    // the maximum, 500; 0, -5, an empty entry and letters all leave 50.
    const NumberCase cases[] = {
        {"S40000\rQ", 32000, 50}, {"S2x\rQ", 2, 50},     {"S-5\rQ", -5, 50},
        {"S\rQ", 32000, 50},      {"Sabc\rQ", 0, 50},    {"T999\rQ", 32000, 500},
        {"T\rQ", 32000, 50},      {"T12\rQ", 32000, 12}, {"S123456\rQ", 12345, 50},
        {"T0\rQ", 32000, 50},     {"T-5\rQ", 32000, 50}, {"Tx\rQ", 32000, 50},
        {"T1\rQ", 32000, 1},
    };
    for (const auto& c : cases) {
        // Both values are reset for each case because SysopMenu saved the previous case's result.
        Stats.SysopSecLevel = 32000;
        Stats.TurnsPerDay = 50;
        keys.Type(c.keys);
        SysopMenu(StoreState);
        EXPECT_EQ(keys.Pending(), 0u) << c.keys;
        EXPECT_EQ(Stats.SysopSecLevel, c.level) << c.keys;
        EXPECT_EQ(Stats.TurnsPerDay, c.turns) << c.keys;
        StatsRecord stored = Stored();
        EXPECT_EQ(stored.SysopSecLevel, c.level) << c.keys;
        EXPECT_EQ(stored.TurnsPerDay, c.turns) << c.keys;
    }
}

TEST_F(SysopMenuTest, NumberPromptsOnRow20) {
    // Cleared so that find sees only this menu's output.
    line.output.clear();
    keys.Type("S7\rT3\rQ");
    SysopMenu(StoreState);
    const std::string blue = "\x1b[0;1;34;40m", cyan = "\x1b[0;36;40m", white = "\x1b[0;1;37;40m",
                      lightCyan = "\x1b[0;1;36;40m", lineEnd = "\x1b[0;37;40m\r\n";
    EXPECT_NE(line.output.find("SecLevel" + lineEnd), std::string::npos);
    // The prompt is drawn from row 20, column 1; it shows the current value and the maximum, and
    // it echoes the typed digit in light cyan before the grey line end.
    EXPECT_NE(line.output.find("\x1b[20;1H" + blue + std::string(28, ' ') +
                               "Current Seclevel is 32000" + lineEnd + blue + std::string(20, ' ') +
                               cyan + "Enter new SecLevel, max. is 32000 " + white + ": " +
                               lightCyan + "7" + lineEnd),
              std::string::npos);
    EXPECT_NE(line.output.find("Turns" + lineEnd), std::string::npos);
    EXPECT_NE(line.output.find("\x1b[20;1H" + blue + std::string(27, ' ') +
                               "Current Turns amount is 50" + lineEnd + blue +
                               std::string(20, ' ') + cyan +
                               "Enter new Turns amount, max. is 500 " + white + ": " + lightCyan +
                               "3" + lineEnd),
              std::string::npos);
}

TEST_F(SysopMenuTest, BellsWordNamesTheNewStateAndEveryKeyWritesTheStats) {
    ASSERT_TRUE(Stats.BellsOn);
    line.output.clear();
    // B toggles the bells and ? redraws, echoed as "Menu"; the lowercase "bq" below shows that
    // keys work in either case.
    keys.Type("B?Q");
    SysopMenu(StoreState);
    EXPECT_NE(line.output.find("Bells Off"), std::string::npos);
    EXPECT_NE(line.output.find("Menu\x1b[0;37;40m\r\n"), std::string::npos);
    EXPECT_FALSE(Stats.BellsOn);
    EXPECT_FALSE(Stored().BellsOn);

    line.output.clear();
    keys.Type("bq");
    SysopMenu(StoreState);
    EXPECT_NE(line.output.find("Bells On"), std::string::npos);
    EXPECT_TRUE(Stored().BellsOn);

    // Quit and redraw write the record too: a change made elsewhere in
    // memory reaches the file.
    Stats.Jackpot = 4321;
    keys.Type("Q");
    SysopMenu(StoreState);
    EXPECT_EQ(double(Stored().Jackpot), 4321.0);
}

class DoorInfoTest : public fake::DoorTest {};

struct InfoCase {
    bool local;
    int32_t locked;
    const char* port;
};

TEST_F(DoorInfoTest, ThreeLinesOnTheLocalScreenOnly) {
    // The locked rate shown is Session.LockedRate, 19200 for the remote case, not the connection's
    // 38400; the port is 0 for a local caller and 1 for a remote one.
    const InfoCase cases[] = {{true, 0, "0"}, {false, 19200, "1"}};
    for (const auto& c : cases) {
        fake::FreshVisit();
        if (c.local)
            StartLocal("Local");
        else
            StartRemote("Remote", 38400);
        Session.LockedRate = c.locked;
        PlayerCount = 3;
        platform::TheScreen().GotoXY(1, 1);
        line.output.clear();
        ShowDoorInfo(PlayerCount);
        EXPECT_EQ(Text(1, 1, 29), std::string("Comport                   : ") + c.port);
        // The width is 28 plus the number's digits, as 33 columns for 19200.
        EXPECT_EQ(Text(1, 2, 28 + static_cast<int>(std::to_string(c.locked).size())),
                  "Locked Port Rate          : " + std::to_string(c.locked));
        EXPECT_EQ(Text(1, 3, 29), "Total Players in DataBase : 3");
        EXPECT_EQ(Attr(1, 1), 0x07);
        // None of the text reaches the caller's line.
        EXPECT_EQ(line.output.find("Comport"), std::string::npos);
        EXPECT_EQ(line.output.find("Total"), std::string::npos);
    }
}

} // namespace
