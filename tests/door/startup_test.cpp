#include <fstream>

#include <gtest/gtest.h>

#include "door/door.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

class StartUpTest : public fake::DoorTest {
  protected:
    void WriteConfig(const std::string& text) {
        std::ofstream("door.cfg", std::ios::binary) << text;
    }
};

TEST_F(StartUpTest, LocalLogonReadsTheConfigurationAndPreparesTheScreen) {
    WriteConfig("GAP\r\nC:\\BBS\r\n");
    keys.Type("\rJane Caller\r");
    DoorStartUp({"door.cfg", "/l"});
    EXPECT_EQ(Session.UserName, "Jane Caller");
    EXPECT_TRUE(Session.LocalLogon);
    EXPECT_EQ(Session.LockedRate, 0);
    EXPECT_EQ(Session.BaudRate, 0);
    EXPECT_EQ(Session.MinutesLeft, 60);
    EXPECT_EQ(Session.StartHour, 12);
    // The local screen is cleared, the window is rows 1 to 23 and the
    // status line is up.
    EXPECT_EQ(Row(1), std::string(80, ' '));
    EXPECT_EQ(platform::TheScreen().WindowBottom(), 23);
    EXPECT_EQ(Text(2, 24, 11), "Jane Caller");
    EXPECT_EQ(Text(52, 25, 7), "(LOCAL)");
}

TEST_F(StartUpTest, LockedRateIsTheFirstWordOfLineFive) {
    WriteConfig("GAP\nC:\\BBS\\\nfree\nfree\n  19200 baud locked\n");
    keys.Type("X\r");
    DoorStartUp({"door.cfg", "/L"});
    EXPECT_EQ(Session.LockedRate, 19200);
}

} // namespace
