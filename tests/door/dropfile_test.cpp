// The drop-file readers, read in process from files written into the
// test's own directory: one sample per format, changed line by line.
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/dropfile.h"
#include "door/dropfile_fixtures.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/console.h"
#include "support/fakes.h"

namespace {

using dropfixture::Edit;

// The session fields one drop case must leave behind. CommType and CommHandle default to -1, and
// only the DOOR32 cases set them, so reading any other format must leave both session fields at
// -1.
struct Expected {
    std::string Name;
    int Security;
    int Minutes;
    int32_t Rate;
    int Port;
    bool Ansi;
    int CommType = -1;
    int CommHandle = -1;
};

// One parameterised case. Cases below fills it by position, so the members keep this order: label,
// type, file name, edits, expected fields, then the three optional settings.
struct DropCase {
    const char* Label;
    const char* BbsType;
    const char* FileName; // as written into the drop directory
    std::vector<Edit> Edits;
    Expected Want;
    // Passed on to TextDropFile. For example, 10 cuts door.sys right after its name line, so every
    // field after the name stays as a session starts: level 0, minutes 0, no ANSI.
    int KeepLines = 0;    // the file ends after this many lines (0: whole)
    bool LfOnly = false;  // LF line ends instead of CR LF
    // Only these cases go through DoorStartUp and the status line; every other case calls the
    // reader directly.
    bool StartUp = false; // start the door on it and look at the status line
};

// Maps a BBS type to its sample under tests/fixtures/drop. Any type not listed, DOOR32 included,
// falls through to door32.sys. PCB falls through too, but WriteDropFile never calls this for PCB.
std::string SampleOf(const std::string& bbsType) {
    if (bbsType == "GAP") return "door.sys";
    if (bbsType == "RBBS") return "dorinfo1.def";
    if (bbsType == "WC") return "callinfo.bbs";
    if (bbsType == "SF") return "sfdoors.dat";
    if (bbsType == "WWIV") return "chain.txt";
    if (bbsType == "TRIBBS") return "tribbs.sys";
    return "door32.sys";
}

// Writes the file under c.FileName exactly as cased, which is what the upper-case and mixed-case
// file name cases rely on.
void WriteDropFile(const std::string& dir, const DropCase& c) {
    std::filesystem::create_directories(dir);
    std::string path = dir + "/" + c.FileName;
    // PCB is binary: its edits are byte offsets into the 128-byte record, not line numbers.
    if (std::string(c.BbsType) == "PCB") {
        dropfixture::WriteFile(path, dropfixture::PcboardRecord(c.Edits));
        // The caller's level is read from USERS, not from the record. Offset 23 holds the record
        // number, counted from 1, so 1, 2 and 3 give the levels 10, 20 and 200.
        dropfixture::WriteFile(dir + "/USERS", dropfixture::UsersFile());
    } else {
        dropfixture::WriteFile(
            path, dropfixture::TextDropFile(SampleOf(c.BbsType), c.Edits, c.KeepLines, c.LfOnly));
    }
}

const Expected DoorSys{"Zelda Quill", 110, 47, 19200, 2, true};
const Expected DoorSysLocal{"Zelda Quill", 110, 47, 0, 0, true};
const Expected Dorinfo{"ZELDA QUILL", 30, 25, 9600, 1, true};
const Expected Callinfo{"Zelda Quill", 20, 33, 9600, 1, true};
const Expected Sfdoors{"Zelda Quill", 45, 50, 14400, 2, true};
const Expected Chain{"Zelda Quill", 55, 45, 38400, 3, true};
const Expected Tribbs{"Zelda Quill", 65, 40, 57600, 4, true};
const Expected Door32{"Zelda Quill", 75, 90, 38400, 0, true, 2, 5};
// Level 20 is the second USERS record, since PcboardRecord stores record number 2. The 300 minutes
// come from offset 109 and port 1 from the "1" at offset 125.
const Expected Pcboard{"ZELDA QUILL", 20, 300, 19200, 1, true};

// Takes the base by value, so the shared constants above stay unchanged. The lambdas below set two
// fields with the comma operator, and both assignments take effect.
template <typename F> Expected With(Expected e, F change) {
    change(e);
    return e;
}

const DropCase Cases[] = {
    // DOOR.SYS
    {"DoorSysRemote", "GAP", "door.sys", {}, DoorSys},
    {"DoorSysLocalStartsDoor", "GAP", "door.sys", {{1, "COM0:"}}, DoorSysLocal, 0, false, true},
    {"DoorSysCom0SkipsWordInLine2", "GAP", "door.sys", {{1, "COM0:"}, {2, "LOCAL"}}, DoorSysLocal},
    {"DoorSysShortPortLineIsLocal", "GAP", "door.sys", {{1, "COM"}, {2, "LOCAL"}}, DoorSysLocal},
    {"DoorSysNgIsNoAnsi",
     "GAP",
     "door.sys",
     {{20, "NG"}},
     With(DoorSys, [](Expected& e) { e.Ansi = false; })},
    {"DoorSysLowerGrIsNoAnsi",
     "GAP",
     "door.sys",
     {{20, "gr"}},
     With(DoorSys, [](Expected& e) { e.Ansi = false; })},
    {"DoorSysGrBlankIsNoAnsi",
     "GAP",
     "door.sys",
     {{20, "GR "}},
     With(DoorSys, [](Expected& e) { e.Ansi = false; })},
    {"DoorSysEndsAfterName", "GAP", "door.sys", {}, {"Zelda Quill", 0, 0, 19200, 2, false}, 10},
    {"DoorSysCtrlZEndsFile",
     "GAP",
     "door.sys",
     {{11, "\x1a"}, {15, "ABC"}},
     {"Zelda Quill", 0, 0, 19200, 2, false}},
    {"DoorSysLevelKeepsLow16Bits",
     "GAP",
     "door.sys",
     {{15, "70000"}},
     With(DoorSys, [](Expected& e) { e.Security = 4464; })},
    {"DoorSysLfOnly", "GAP", "door.sys", {}, DoorSys, 0, true},
    {"DoorSysUpperCaseName", "GAP", "DOOR.SYS", {}, DoorSys},
    {"DoorSysMixedCaseName", "GAP", "Door.Sys", {}, DoorSys},
    // DORINFO1.DEF
    {"DorinfoRemote", "RBBS", "dorinfo1.def", {}, Dorinfo},
    {"DorinfoLocalStartsDoor",
     "RBBS",
     "dorinfo1.def",
     {{4, "COM0"}, {5, "0 BAUD,N,8,1"}},
     With(Dorinfo, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"DorinfoEmptyLastName",
     "RBBS",
     "dorinfo1.def",
     {{7, "JOHN"}, {8, ""}},
     With(Dorinfo, [](Expected& e) { e.Name = "JOHN"; })},
    {"DorinfoGraphicsZero",
     "RBBS",
     "dorinfo1.def",
     {{10, "0"}},
     With(Dorinfo, [](Expected& e) { e.Ansi = false; })},
    {"DorinfoGraphicsOneBlank",
     "RBBS",
     "dorinfo1.def",
     {{10, "1 "}},
     With(Dorinfo, [](Expected& e) { e.Ansi = false; })},
    {"DorinfoLfOnlyUpperCase", "RBBS", "DORINFO1.DEF", {}, Dorinfo, 0, true},
    {"DorinfoGraphicsTwoIsAnsi", "RBBS", "dorinfo1.def", {{10, "2"}}, Dorinfo},
    {"DorinfoCom0WithRateIsLocal",
     "RBBS",
     "dorinfo1.def",
     {{4, "COM0"}},
     With(Dorinfo, [](Expected& e) { e.Rate = 0, e.Port = 0; })},
    {"DorinfoOfNode2", "RBBS", "DORINFO2.DEF", {}, Dorinfo},
    {"DorinfoOfNode12LowerCase", "RBBS", "dorinfo12.def", {}, Dorinfo},
    // CALLINFO.BBS
    {"CallinfoCode3", "WC", "callinfo.bbs", {}, Callinfo},
    {"CallinfoLocalStartsDoor",
     "WC",
     "callinfo.bbs",
     {{2, "5"}, {29, "COM0"}},
     With(Callinfo, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"CallinfoCode0",
     "WC",
     "callinfo.bbs",
     {{2, "0"}},
     With(Callinfo, [](Expected& e) { e.Rate = 2400; })},
    {"CallinfoCode1",
     "WC",
     "callinfo.bbs",
     {{2, "1"}},
     With(Callinfo, [](Expected& e) { e.Rate = 300; })},
    {"CallinfoCode2",
     "WC",
     "callinfo.bbs",
     {{2, "2"}},
     With(Callinfo, [](Expected& e) { e.Rate = 1200; })},
    {"CallinfoCode4LeadingBlanks",
     "WC",
     "callinfo.bbs",
     {{2, "  4"}},
     With(Callinfo, [](Expected& e) { e.Rate = 19200; })},
    {"CallinfoCode4TrailingBlankIsCode0",
     "WC",
     "callinfo.bbs",
     {{2, "4 "}},
     With(Callinfo, [](Expected& e) { e.Rate = 2400; })},
    {"CallinfoCode7LeavesRate",
     "WC",
     "callinfo.bbs",
     {{2, "7"}},
     With(Callinfo, [](Expected& e) { e.Rate = 0; })},
    {"CallinfoWordIsCode0",
     "WC",
     "callinfo.bbs",
     {{2, "FAST"}},
     With(Callinfo, [](Expected& e) { e.Rate = 2400; })},
    {"CallinfoMixedCaseColor",
     "WC",
     "callinfo.bbs",
     {{6, "Color"}},
     With(Callinfo, [](Expected& e) { e.Ansi = false; })},
    {"CallinfoLfOnlyMixedCase", "WC", "CallInfo.Bbs", {}, Callinfo, 0, true},
    {"CallinfoCom0WithRateIsLocal",
     "WC",
     "callinfo.bbs",
     {{29, "COM0"}},
     With(Callinfo, [](Expected& e) { e.Rate = 0, e.Port = 0; })},
    // SFDOORS.DAT
    {"SfdoorsRemote", "SF", "sfdoors.dat", {}, Sfdoors},
    {"SfdoorsLocalStartsDoor",
     "SF",
     "sfdoors.dat",
     {{5, "0"}, {6, "0"}},
     With(Sfdoors, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"SfdoorsLowerTrueIsNoAnsi",
     "SF",
     "sfdoors.dat",
     {{10, "true"}},
     With(Sfdoors, [](Expected& e) { e.Ansi = false; })},
    {"SfdoorsEndsAfterName", "SF", "SFDOORS.DAT", {}, {"Zelda Quill", 0, 0, 0, 0, false}, 2},
    // CHAIN.TXT
    {"ChainRemote", "WWIV", "CHAIN.TXT", {}, Chain},
    {"ChainLocalStartsDoor",
     "WWIV",
     "chain.txt",
     {{20, "0"}, {21, "0"}},
     With(Chain, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"Chain3599SecondsIs59Minutes",
     "WWIV",
     "CHAIN.TXT",
     {{16, "3599"}},
     With(Chain, [](Expected& e) { e.Minutes = 59; })},
    {"Chain86400SecondsIs1440Minutes",
     "WWIV",
     "CHAIN.TXT",
     {{16, "86400"}},
     With(Chain, [](Expected& e) { e.Minutes = 1440; })},
    {"ChainSecondsWithFraction",
     "WWIV",
     "CHAIN.TXT",
     {{16, "    2760.00"}},
     With(Chain, [](Expected& e) { e.Minutes = 46; })},
    {"ChainSecondsWithPointOnly",
     "WWIV",
     "CHAIN.TXT",
     {{16, "3599."}},
     With(Chain, [](Expected& e) { e.Minutes = 59; })},
    {"ChainKbIsLocal",
     "WWIV",
     "CHAIN.TXT",
     {{20, "KB"}},
     With(Chain, [](Expected& e) { e.Rate = 0; })},
    {"ChainPort0WithRateIsLocal",
     "WWIV",
     "CHAIN.TXT",
     {{21, "0"}},
     With(Chain, [](Expected& e) { e.Rate = 0, e.Port = 0; })},
    {"ChainAnsiZero",
     "WWIV",
     "CHAIN.TXT",
     {{14, "0"}},
     With(Chain, [](Expected& e) { e.Ansi = false; })},
    // TRIBBS.SYS
    {"TribbsRemote", "TRIBBS", "TRIBBS.SYS", {}, Tribbs},
    {"TribbsLocalStartsDoor",
     "TRIBBS",
     "tribbs.sys",
     {{12, "0"}, {13, "0"}},
     With(Tribbs, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"TribbsLowerYIsNoAnsi",
     "TRIBBS",
     "tribbs.sys",
     {{6, "y"}},
     With(Tribbs, [](Expected& e) { e.Ansi = false; })},
    // DOOR32.SYS
    {"Door32Telnet", "DOOR32", "door32.sys", {}, Door32},
    {"Door32TelnetRate",
     "DOOR32",
     "door32.sys",
     {{3, "115200"}},
     With(Door32, [](Expected& e) { e.Rate = 115200; })},
    {"Door32SerialNoRate",
     "DOOR32",
     "door32.sys",
     {{1, "1"}, {2, "1"}, {3, "0"}},
     With(Door32, [](Expected& e) { e.CommType = 1, e.CommHandle = 1; })},
    {"Door32SerialRate",
     "DOOR32",
     "door32.sys",
     {{1, "1"}, {2, "1"}, {3, "19200"}},
     With(Door32, [](Expected& e) { e.Rate = 19200, e.CommType = 1, e.CommHandle = 1; })},
    {"Door32LocalStartsDoor",
     "DOOR32",
     "door32.sys",
     {{1, "0"}, {2, "0"}, {3, "0"}},
     With(Door32, [](Expected& e) { e.Rate = 0, e.CommType = 0, e.CommHandle = 0; }),
     0,
     false,
     true},
    {"Door32LocalIgnoresRate",
     "DOOR32",
     "door32.sys",
     {{1, "0"}},
     With(Door32, [](Expected& e) { e.Rate = 0, e.CommType = 0; })},
    {"Door32AliasWhenNoRealName",
     "DOOR32",
     "door32.sys",
     {{6, ""}},
     With(Door32, [](Expected& e) { e.Name = "ZED"; })},
    {"Door32SecondsAbove1440",
     "DOOR32",
     "door32.sys",
     {{9, "5400"}},
     With(Door32, [](Expected& e) { e.Minutes = 90; })},
    {"Door32Exactly1440Minutes",
     "DOOR32",
     "door32.sys",
     {{9, "1440"}},
     With(Door32, [](Expected& e) { e.Minutes = 1440; })},
    {"Door32Ascii",
     "DOOR32",
     "door32.sys",
     {{10, "0"}},
     With(Door32, [](Expected& e) { e.Ansi = false; })},
    {"Door32Avatar", "DOOR32", "door32.sys", {{10, "2"}}, Door32},
    {"Door32WordAnsi", "DOOR32", "door32.sys", {{10, "ANSI"}}, Door32},
    {"Door32WordAvatar", "DOOR32", "door32.sys", {{10, "Avatar"}}, Door32},
    {"Door32WordRip", "DOOR32", "door32.sys", {{10, "rip"}}, Door32},
    {"Door32WordAscii",
     "DOOR32",
     "door32.sys",
     {{10, "ascii"}},
     With(Door32, [](Expected& e) { e.Ansi = false; })},
    {"Door32WwivWritesSeconds",
     "DOOR32",
     "door32.sys",
     {{4, "WWIV 5.9.0.3912"}, {9, "1200"}},
     With(Door32, [](Expected& e) { e.Minutes = 20; })},
    {"Door32WwivOnlyAtTheStart",
     "DOOR32",
     "door32.sys",
     {{4, "Not WWIV"}, {9, "1200"}},
     With(Door32, [](Expected& e) { e.Minutes = 1200; })},
    {"Door32LfOnlyUpperCase", "DOOR32", "DOOR32.SYS", {}, Door32, 0, true},
    // PCBOARD.SYS and USERS (edits are byte offsets in the record)
    {"PcboardRemote", "PCB", "pcboard.sys", {}, Pcboard},
    {"PcboardLocalStartsDoor",
     "PCB",
     "PCBOARD.SYS",
     {{18, "LOCAL"}, {125, "0"}},
     With(Pcboard, [](Expected& e) { e.Rate = 0, e.Port = 0; }),
     0,
     false,
     true},
    {"PcboardFirstUser",
     "PCB",
     "pcboard.sys",
     {{23, dropfixture::Word16(1)}},
     With(Pcboard, [](Expected& e) { e.Security = 10; })},
    {"PcboardLevelIsUnsigned",
     "PCB",
     "pcboard.sys",
     {{23, dropfixture::Word16(3)}},
     With(Pcboard, [](Expected& e) { e.Security = 200; })},
    {"PcboardSpeedWithBlanks",
     "PCB",
     "pcboard.sys",
     {{18, " 2400"}},
     With(Pcboard, [](Expected& e) { e.Rate = 2400; })},
    {"PcboardPort0WithRateIsLocal",
     "PCB",
     "pcboard.sys",
     {{125, "0"}},
     With(Pcboard, [](Expected& e) { e.Rate = 0, e.Port = 0; })},
    // Blanks around a name (a tab is a blank too) are no part of it, in
    // every format: the same caller is the same player.
    {"DoorSysNameBlanks", "GAP", "door.sys", {{10, "  Zelda Quill \t"}}, DoorSys},
    {"DorinfoNameBlanks",
     "RBBS",
     "dorinfo1.def",
     {{7, " ZELDA "}, {8, "QUILL  "}},
     With(Dorinfo, [](Expected& e) { e.Name = "ZELDA  QUILL"; })},
    {"DorinfoOnlyFirstNameBlanks",
     "RBBS",
     "dorinfo1.def",
     {{7, "\tZELDA"}, {8, " "}},
     With(Dorinfo, [](Expected& e) { e.Name = "ZELDA"; })},
    {"CallinfoNameBlanks", "WC", "callinfo.bbs", {{1, " Zelda Quill "}}, Callinfo},
    {"SfdoorsNameBlanks", "SF", "sfdoors.dat", {{2, "Zelda Quill   "}}, Sfdoors},
    {"ChainNameBlanks", "WWIV", "CHAIN.TXT", {{3, "   Zelda Quill"}}, Chain},
    {"TribbsNameBlanks", "TRIBBS", "tribbs.sys", {{2, "\tZelda Quill "}}, Tribbs},
    {"Door32NameBlanks", "DOOR32", "door32.sys", {{6, " Zelda Quill "}}, Door32},
    {"Door32AliasBlanks",
     "DOOR32",
     "door32.sys",
     {{6, ""}, {7, " ZED "}},
     With(Door32, [](Expected& e) { e.Name = "ZED"; })},
    {"PcboardNameBlanks", "PCB", "pcboard.sys", {{84, "  ZELDA QUILL            "}}, Pcboard},
    {"PcboardNoGraphics",
     "PCB",
     "pcboard.sys",
     {{11, "N"}},
     With(Pcboard, [](Expected& e) { e.Ansi = false; })},
};

// Google Test prints a failing parameter through this. Printing only the label avoids a byte dump
// of the struct.
void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.Label;
}

// Parameterised over Cases, one test per drop case.
class DropFileTest : public fake::DoorTest, public ::testing::WithParamInterface<DropCase> {};

// Both paths end by checking every session field the drop file can set against Want.
TEST_P(DropFileTest, FillsTheSession) {
    const DropCase& c = GetParam();
    WriteDropFile(dir + "/drop", c);
    if (c.StartUp) {
        std::string cfg = std::string(c.BbsType) + "\r\ndrop\r\n";
        dropfixture::WriteFile("pipstack.cfg", cfg);
        // The sysop says the console is theirs, so the status line shows.
        platform::Environment env;
        env.SysopConsole = "1";
        // -1 means the call returned without the door ending, as a start-up that reaches the game
        // does here.
        int end = RunUntilEnd([&env] { DoorStartUp({"pipstack.cfg"}, env); });
        ASSERT_EQ(end, -1);
        // The caller's name and level from the file on the status line.
        EXPECT_EQ(Text(2, 24, static_cast<int>(c.Want.Name.size())), c.Want.Name);
        // The trailing blank makes the comparison fail if the level has more digits than expected,
        // e.g. 200 where 20 is wanted.
        std::string level = "Security Level: " + std::to_string(c.Want.Security) + " ";
        EXPECT_EQ(Text(2, 25, static_cast<int>(level.size())), level);
        // Every StartUp case leaves rate 0, so the rate field shows "(LOCAL)" and no number.
        EXPECT_NE(Row(25).find("(LOCAL)"), std::string::npos);
    } else {
        // Only the reader runs here, with no configuration: the drop directory is given relative,
        // with a trailing backslash.
        Session.DropPath = "drop\\";
        // The EXPECT_TRUE inside checks the reader's result, and -1 checks that reading did not
        // end the door.
        ASSERT_EQ(RunUntilEnd([&c] { EXPECT_TRUE(ReadDropFileOfType(c.BbsType)); }), -1);
    }
    EXPECT_EQ(Session.UserName, c.Want.Name);
    EXPECT_EQ(Session.SecurityLevel, c.Want.Security);
    EXPECT_EQ(Session.MinutesLeft, c.Want.Minutes);
    EXPECT_EQ(Session.BaudRate, c.Want.Rate);
    EXPECT_EQ(Session.ComPort, c.Want.Port);
    EXPECT_EQ(Session.AnsiEnabled, c.Want.Ansi);
    EXPECT_EQ(Session.CommType, c.Want.CommType);
    EXPECT_EQ(Session.CommHandle, c.Want.CommHandle);
}

// Each test is named after its label. Google Test wants those names unique and made of letters,
// digits and underscores only, which the labels keep.
INSTANTIATE_TEST_SUITE_P(Formats, DropFileTest, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Label); });

class DropFileTypeTest : public fake::DoorTest {};

// A valid door.sys is present, so a false result comes from the type alone. Only exact upper-case
// spellings count: a trailing blank, lower case, an unknown word or an empty string are all
// refused. The unchanged empty name shows the file was not read.
TEST_F(DropFileTypeTest, UnknownTypesAreRefusedWithoutReading) {
    std::filesystem::create_directories("drop");
    dropfixture::WriteFile("drop/door.sys", dropfixture::TextDropFile("door.sys", {}));
    Session.DropPath = "drop\\";
    for (const char* type : {"GAP ", "gap", "DOOR", "", "WILDCAT"}) {
        EXPECT_FALSE(ReadDropFileOfType(type)) << "'" << type << "'";
        EXPECT_EQ(Session.UserName, "") << type;
    }
}

// Where names differ by case, both files exist, and the lower-case spelling is read. Where they do
// not, the second write replaces the first. Either way "Lower Case" is the name expected.
TEST_F(DropFileTypeTest, SpelledNameIsPreferredOverOtherCases) {
    std::filesystem::create_directories("drop");
    dropfixture::WriteFile("drop/DOOR.SYS",
                           dropfixture::TextDropFile("door.sys", {{10, "Upper Case"}}));
    dropfixture::WriteFile("drop/door.sys",
                           dropfixture::TextDropFile("door.sys", {{10, "Lower Case"}}));
    Session.DropPath = "drop\\";
    EXPECT_TRUE(ReadDropFileOfType("GAP"));
    EXPECT_EQ(Session.UserName, "Lower Case");
}

} // namespace
