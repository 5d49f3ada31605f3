#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "door/dropfile.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/textfile.h"
#include "flow/flow.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

class StartUpTest : public fake::DoorTest {
  protected:
    void WriteConfig(const std::string& text) {
        std::ofstream("door.cfg", std::ios::binary) << text;
    }
    std::string Screen() const { return Rows(1, 25); }
};

TEST_F(StartUpTest, LocalLogonReadsTheConfigurationAndPreparesTheScreen) {
    WriteConfig("GAP\r\nC:\\BBS\r\n");
    keys.Type("\rJane Caller\r");
    DoorStartUp({"door.cfg", "/l"}, {});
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
    DoorStartUp({"door.cfg", "/L"}, {});
    EXPECT_EQ(Session.LockedRate, 19200);
}

// The configuration file's numbers (the locked rate) are read this way.
TEST(TextReaderNumberTest, ANumberThatDoesNotFit32BitsSignedIsAFailedRead) {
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
        TextReader r{std::string(c.Text)};
        EXPECT_EQ(r.ReadNumber(v), c.Read) << c.Text;
        if (c.Read) {
            EXPECT_EQ(v, c.Value) << c.Text;
        }
    }
}

// A number that fails names the line its text stood on, whatever the line
// ends (CR LF, LF, a lone CR) and however many empty lines came before it.
TEST(TextReaderNumberTest, AFailedNumberTellsItsLineAndText) {
    const struct {
        const char* Text;
        int Line;
        const char* Run;
    } cases[] = {{"1\r\n\r\nX", 3, "X"},        {"1\n\nX y", 3, "X"},
                 {"1\r\rX", 3, "X"},             {"1\r\n\r\n\n  \tX", 4, "X"},
                 {"1\n\r\nX", 3, "X"},           {"1\r\n\r\r\n\x1bX\r\n", 4, "\x1bX"}};
    for (const auto& c : cases) {
        TextReader r{std::string(c.Text)};
        int32_t v = 0;
        ASSERT_TRUE(r.ReadNumber(v)) << c.Text;
        EXPECT_FALSE(r.ReadNumber(v)) << c.Text;
        EXPECT_EQ(r.LastRunLine(), c.Line) << c.Text;
        EXPECT_EQ(r.LastRun(), c.Run) << c.Text;
    }
}

TEST_F(StartUpTest, IrqParameterIsCheckedAfterTheDropFile) {
    WriteConfig("GAP\r\n.\r\n");
    std::string doorSys = "COM0:\r\n0\r\n\r\n1\r\n";
    for (int i = 5; i <= 9; ++i)
        doorSys += "\r\n";
    doorSys += "Jane Caller\r\n\r\n\r\n\r\n\r\n20\r\n\r\n\r\n\r\n45\r\nGR\r\n";
    std::ofstream("DOOR.SYS", std::ios::binary) << doorSys;

    DoorStartUp({"door.cfg", "5"}, {});
    EXPECT_EQ(Session.UserName, "Jane Caller");
    EXPECT_EQ(Session.SecurityLevel, 20);
    EXPECT_EQ(Session.DropPath, ".\\");

    for (const char* irq : {"16", "-1"}) {
        ResetProgramState();
        EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", irq}, {}); }), 0) << irq;
        EXPECT_EQ(Session.UserName, "Jane Caller") << "the drop file was read first";
        EXPECT_EQ(Text(1, 1, 34), "\xfe ERROR: Invalid Nonstandard IRQ! ");
    }
    ResetProgramState();
    DoorStartUp({"door.cfg", "x"}, {}); // a letter counts as 0: accepted
    EXPECT_EQ(Session.UserName, "Jane Caller");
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
    DoorStartUp({"door.cfg"}, {});
    EXPECT_EQ(Session.UserName, clean);

    ResetProgramState();
    keys.Type(name + "\r");
    DoorStartUp({"door.cfg", "/L"}, {});
    EXPECT_EQ(Session.UserName, clean);
    EXPECT_EQ(Text(2, 24, 17), clean);
}

} // namespace

namespace {
std::string DoorSysFor(const std::string& name, int node) {
    std::string s = "COM0:\r\n0\r\n\r\n" + std::to_string(node) + "\r\n";
    for (int i = 5; i <= 9; ++i)
        s += "\r\n";
    return s + name + "\r\n\r\n\r\n\r\n\r\n20\r\n\r\n\r\n\r\n45\r\nGR\r\n";
}
} // namespace

TEST_F(StartUpTest, OneConfigurationServesNodesWhoseDropFileIsNamedOnTheCommandLine) {
    // Line 2 names a directory that does not exist: parameter 3 (or
    // PIPSTACK_DROP) replaces it.
    WriteConfig("GAP\r\nC:\\NOWHERE\r\n");
    std::filesystem::create_directories("node1");
    std::filesystem::create_directories("node2");
    std::ofstream("node1/door.sys", std::ios::binary) << DoorSysFor("Ann One", 1);
    std::ofstream("node2/DOOR.SYS", std::ios::binary) << DoorSysFor("Bob Two", 2);

    DoorStartUp({"door.cfg", "0", "node1"}, {});
    EXPECT_EQ(Session.UserName, "Ann One");
    EXPECT_EQ(Session.Node, 1);
    EXPECT_EQ(Session.DropPath, "node1\\");

    ResetProgramState();
    platform::Environment env;
    env.Drop = "node2/";
    DoorStartUp({"door.cfg"}, env);
    EXPECT_EQ(Session.UserName, "Bob Two");
    EXPECT_EQ(Session.Node, 2);

    // A file is read whatever its name; the parameter wins over the
    // environment.
    std::ofstream("node1/visit.drop", std::ios::binary) << DoorSysFor("Cy Three", 3);
    ResetProgramState();
    DoorStartUp({"door.cfg", "0", "node1/visit.drop"}, env);
    EXPECT_EQ(Session.UserName, "Cy Three");

    // A named file that is missing is reported under the path looked for.
    ResetProgramState();
    EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", "0", "node2/gone.sys"}, {}); }), 0);
    EXPECT_NE(Screen().find("ERROR: node2/gone.sys not found!"), std::string::npos) << Screen();

    // A control byte in the path is shown, not sent to the console.
    ResetProgramState();
    EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", "0", "node2/\x1b[2Jgone.sys"}, {}); }),
              0);
    EXPECT_NE(Screen().find("ERROR: node2/^[[2Jgone.sys not found!"), std::string::npos)
        << Screen();
}

TEST_F(StartUpTest, AnEmptyBbsTypeIsTakenFromTheDropFileName) {
    WriteConfig("\r\n\r\n");
    std::filesystem::create_directories("n7");
    std::ofstream("n7/Door.Sys", std::ios::binary) << DoorSysFor("Dee Four", 7);
    DoorStartUp({"door.cfg", "0", "n7/Door.Sys"}, {});
    EXPECT_EQ(Session.UserName, "Dee Four");

    // A name of no known drop file leaves the type empty: invalid.
    ResetProgramState();
    std::ofstream("n7/other.txt", std::ios::binary) << DoorSysFor("Dee Four", 7);
    EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", "0", "n7/other.txt"}, {}); }), 0);
    EXPECT_NE(Screen().find("invalid BBS type ''!"), std::string::npos) << Screen();
}

// The drop file named for the visit is that file, whatever the letter
// case of its name; when it is missing the door says so and does not read
// the drop file of another node that happens to be the only one there.
TEST_F(StartUpTest, ANamedDropFileIsFoundInAnyCaseAndNeverStandsInForAnother) {
    WriteConfig("\r\nC:\\NOWHERE\r\n");
    std::filesystem::create_directories("n5");
    std::ofstream("n5/DOOR.SYS", std::ios::binary) << DoorSysFor("Fay Five", 5);
    std::ofstream("n5/DORINFO5.DEF", std::ios::binary)
        << "BBS\r\nSYSOP\r\nX\r\nCOM1\r\n9600 BAUD,N,8,1\r\n0\r\nGUS\r\nSIX\r\nX\r\n1\r\n10\r\n30\r\n";

    DoorStartUp({"door.cfg", "0", "N5/door.sys"}, {});
    EXPECT_EQ(Session.UserName, "Fay Five");
    EXPECT_EQ(Session.Node, 5);

    ResetProgramState();
    EXPECT_EQ(RunUntilEnd([&] { DoorStartUp({"door.cfg", "0", "n5/DORINFO3.DEF"}, {}); }), 0);
    EXPECT_NE(Screen().find("ERROR: n5/DORINFO3.DEF not found!"), std::string::npos) << Screen();
    EXPECT_NE(Session.UserName, "GUS SIX");

    // Without a named file the only DORINFOn.DEF is still the fallback.
    ResetProgramState();
    platform::Environment env;
    env.Drop = "n5";
    WriteConfig("RBBS\r\nC:\\NOWHERE\r\n");
    DoorStartUp({"door.cfg"}, env);
    EXPECT_EQ(Session.UserName, "GUS SIX");
}

// PIPSTACK_SYSOP_CONSOLE is 1, 0 or unset; a value meant as a claim but
// spelt otherwise is a start-up error, not a silent "no".
TEST_F(StartUpTest, TheSysopConsoleSettingIsOneZeroOrNothing) {
    WriteConfig("GAP\r\n.\r\n");
    std::ofstream("DOOR.SYS", std::ios::binary) << DoorSysFor("Hal Local", 1);
    const struct {
        const char* Value;
        int End; // -1: the start-up went on
        bool Sysops;
    } kCases[] = {{"", -1, false}, {"0", -1, false}, {"1", -1, true}, {"yes", 0, false},
                  {"true", 0, false}, {" 1", 0, false}};
    for (const auto& c : kCases) {
        ResetProgramState();
        platform::Environment env;
        env.SysopConsole = c.Value;
        EXPECT_EQ(RunUntilEnd([&env] { DoorStartUp({"door.cfg"}, env); }), c.End) << c.Value;
        EXPECT_EQ(Session.SysopConsole, c.Sysops) << c.Value;
        const std::string message =
            "\xfe ERROR: Invalid PIPSTACK_SYSOP_CONSOLE setting '" + std::string(c.Value) + "'!";
        EXPECT_EQ(Screen().find(message) != std::string::npos, c.End == 0) << Screen();
    }
}

TEST(DropFileNameTest, NamesGiveTheirBbsType) {
    const std::pair<const char*, const char*> cases[] = {
        {"DOOR.SYS", "GAP"},       {"door32.sys", "DOOR32"}, {"DORINFO1.DEF", "RBBS"},
        {"dorinfo12.def", "RBBS"}, {"DORINFO.DEF", ""},      {"DORINFOX.DEF", ""},
        {"chain.txt", "WWIV"},     {"CallInfo.Bbs", "WC"},   {"SFDOORS.DAT", "SF"},
        {"TRIBBS.SYS", "TRIBBS"},  {"PCBOARD.SYS", "PCB"},   {"USERS", ""},
        {"DOOR.SYS ", ""}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(BbsTypeOfDropFile(name), type) << name;
}
