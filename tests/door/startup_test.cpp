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

TEST(FreeNumberTest, ANumberThatDoesNotFit32BitsSignedIsAFailedRead) {
    struct Case {
        const char* Text;
        bool Read;
        int32_t Value;
    };
    const Case cases[] = {{"2147483647", true, 2147483647},  {"-2147483648", true, INT32_MIN},
                          {" 19200 baud", true, 19200},      {"", true, 0},
                          {"2147483648", false, 0},          {"4294967295", false, 0},
                          {"-2147483649", false, 0},         {"+4294967296", false, 0},
                          {"99999999999999999999", false, 0}};
    for (const auto& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(ReadFreeNumber(c.Text, v), c.Read) << c.Text;
        if (c.Read) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}

TEST_F(StartUpTest, IrqParameterIsCheckedAfterTheDropFile) {
    WriteConfig("GAP\r\n.\r\n");
    std::string doorSys = "COM0:\r\n0\r\n\r\n1\r\n";
    for (int i = 5; i <= 9; ++i)
        doorSys += "\r\n";
    doorSys += "Jane Caller\r\n\r\n\r\n\r\n\r\n20\r\n\r\n\r\n\r\n45\r\nGR\r\n";
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys;

    DoorStartUp({"door.cfg", "5"});
    EXPECT_EQ(Session.NonstandardIrq, 5);
    EXPECT_EQ(Session.UserName, "Jane Caller");
    EXPECT_EQ(Session.SecurityLevel, 20);
    EXPECT_EQ(Session.DropPath, ".\\");

    for (const char* irq : {"16", "-1"}) {
        ResetDoorState();
        EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", irq}); }), 0) << irq;
        EXPECT_EQ(Session.UserName, "Jane Caller") << "the drop file was read first";
        EXPECT_EQ(Text(1, 1, 34), "\xfe ERROR: Invalid Nonstandard IRQ! ");
    }
    ResetDoorState();
    DoorStartUp({"door.cfg", "x"}); // a letter counts as 0
    EXPECT_EQ(Session.NonstandardIrq, 0);
}

// A name is shown to other callers and the sysop: its control bytes
// (here a terminal title sequence, ESC ] 0 ; ... BEL) become blanks,
// from a drop file and from the local logon alike.
TEST_F(StartUpTest, ControlBytesInANameBecomeBlanks) {
    const std::string name = "Eve\x1b]0;pwned\x07 \x7f\x1f!";
    const std::string clean = "Eve ]0;pwned    !";
    WriteConfig("DOOR32\r\n.\r\n");
    std::ofstream("DOOR32.SYS", std::ios::binary)
        << "0\r\n0\r\n0\r\nHost\r\n1\r\n" + name + "\r\nEve\r\n10\r\n30\r\n1\r\n1\r\n";
    DoorStartUp({"door.cfg"});
    EXPECT_EQ(Session.UserName, clean);

    ResetDoorState();
    keys.Type(name + "\r");
    DoorStartUp({"door.cfg", "/L"});
    EXPECT_EQ(Session.UserName, clean);
    EXPECT_EQ(Text(2, 24, 17), clean);
}

} // namespace
