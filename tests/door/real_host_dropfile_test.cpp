// Drop files as today's hosts write them (tests/fixtures/real-hosts: one
// directory per host and session, each file as the host writes it, line
// ends and all). Every file is read from a copy of its directory: the
// caller's name, level, minutes and ANSI as the host meant them, and a
// caller line the door can use, local where the session was local.
#include <cctype>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "door/dropfile.h"
#include "door/line_open.h"
#include "door/session.h"
#include "support/fakes.h"

namespace {

struct HostFile {
    const char* Dir;     // under tests/fixtures/real-hosts
    const char* BbsType; // configuration line 1
    const char* File;    // for the test's name only
    std::string Name;
    int Level;
    int Minutes;
    bool Ansi;
    bool Local; // the caller is at the keyboard (no line is opened)
};

// The caller is "Test Caller", alias "Tester", level 50, about 45
// minutes, ANSI. Some formats carry only the alias, DORINFO upper-cased
// and split in first and last name.
const HostFile Files[] = {
    {"door32-sample", "DOOR32", "DOOR32", "Test Caller", 255, 58, true, true},

    {"synchronet-local", "GAP", "DOOR", "Tester", 50, 45, true, true},
    {"synchronet-local", "RBBS", "DORINFO1", "TESTER", 50, 45, true, true}, // COM0 at 38400
    {"synchronet-local", "WC", "CALLINFO", "Tester", 50, 45, true, true},
    // SFDOORS.DAT and CHAIN.TXT give a port and a rate for a local session too.
    {"synchronet-local", "SF", "SFDOORS", "Tester", 50, 45, true, false},
    {"synchronet-local", "WWIV", "CHAIN", "TEST CALLER", 50, 45, true, false},
    {"synchronet-local", "TRIBBS", "TRIBBS", "Tester", 50, 45, true, true},
    {"synchronet-local", "DOOR32", "DOOR32", "Test Caller", 50, 45, true, true},

    {"synchronet-remote", "GAP", "DOOR", "Tester", 50, 45, true, false},
    {"synchronet-remote", "RBBS", "DORINFO1", "TESTER", 50, 45, true, false},
    // Rate code 6 is none of the five known: the rate stays 0, a local caller.
    {"synchronet-remote", "WC", "CALLINFO", "Tester", 50, 45, true, true},
    {"synchronet-remote", "SF", "SFDOORS", "Tester", 50, 45, true, false},
    {"synchronet-remote", "WWIV", "CHAIN", "TEST CALLER", 50, 45, true, false},
    {"synchronet-remote", "TRIBBS", "TRIBBS", "Tester", 50, 45, true, false},
    // A standard-I/O door: comm type 0; the line is set with PIPSTACK_LINE.
    {"synchronet-remote", "DOOR32", "DOOR32", "Test Caller", 50, 45, true, true},

    {"synchronet-remote-socket", "GAP", "DOOR", "Tester", 50, 45, true, false},
    {"synchronet-remote-socket", "RBBS", "DORINFO1", "TESTER", 50, 45, true, false},
    {"synchronet-remote-socket", "WC", "CALLINFO", "Tester", 50, 45, true, true},
    {"synchronet-remote-socket", "SF", "SFDOORS", "Tester", 50, 45, true, false},
    {"synchronet-remote-socket", "WWIV", "CHAIN", "TEST CALLER", 50, 45, true, false},
    {"synchronet-remote-socket", "TRIBBS", "TRIBBS", "Tester", 50, 45, true, false},
    {"synchronet-remote-socket", "DOOR32", "DOOR32", "Test Caller", 50, 45, true, false},

    // DORINFO2.DEF alone: the file of node 2 is read.
    {"synchronet-node2", "RBBS", "DORINFO2", "TESTER", 50, 45, true, false},

    // WWIV 5 writes lower-case names; CHAIN.TXT has 2760.00 seconds (46
    // minutes) and, for a local caller, "KB" as the rate; DOOR32.SYS has
    // 2700 seconds on its minutes line.
    {"wwiv5-local", "WC", "CALLINFO", "Test Caller", 50, 45, true, true},
    {"wwiv5-local", "WWIV", "CHAIN", "Test Caller", 50, 46, true, true},
    {"wwiv5-local", "GAP", "DOOR", "Test Caller", 50, 45, true, true},
    {"wwiv5-local", "DOOR32", "DOOR32", "Test Caller", 50, 45, true, true},
    {"wwiv5-local", "RBBS", "DORINFO1", "TESTER", 50, 45, true, true},

    // CALLINFO.BBS line 29 is "1", too short for a port digit: port 0.
    {"wwiv5-remote", "WC", "CALLINFO", "Test Caller", 50, 45, true, true},
    {"wwiv5-remote", "WWIV", "CHAIN", "Test Caller", 50, 46, true, false},
    {"wwiv5-remote", "GAP", "DOOR", "Test Caller", 50, 45, true, false},
    // WWIV runs every door on the caller's terminal: comm type 0.
    {"wwiv5-remote", "DOOR32", "DOOR32", "Test Caller", 50, 45, true, true},
    {"wwiv5-remote", "RBBS", "DORINFO1", "TESTER", 50, 45, true, false},
};

void PrintTo(const HostFile& f, std::ostream* os) {
    *os << f.Dir << "/" << f.File;
}

class RealHostDropFileTest : public fake::DoorTest,
                             public ::testing::WithParamInterface<HostFile> {};

TEST_P(RealHostDropFileTest, ReadAsTheHostMeantIt) {
    const HostFile& f = GetParam();
    std::filesystem::copy(std::string(PIPSTACK_SOURCE_DIR) + "/tests/fixtures/real-hosts/" + f.Dir,
                          dir + "/drop");
    Session.DropPath = "drop\\";
    ASSERT_EQ(RunUntilEnd([&f] { EXPECT_TRUE(ReadDropFileOfType(f.BbsType)); }), -1)
        << "refused: " << Row(1);
    EXPECT_EQ(Session.UserName, f.Name);
    EXPECT_EQ(Session.SecurityLevel, f.Level);
    EXPECT_EQ(Session.MinutesLeft, f.Minutes);
    EXPECT_EQ(Session.AnsiEnabled, f.Ansi);
    LineChoice line = ChooseCallerLine(Session, "");
    EXPECT_NE(line.Kind, LineKind::Unusable) << line.Why;
    EXPECT_EQ(line.Kind == LineKind::Local, f.Local);
    EXPECT_EQ(Session.BaudRate == 0, f.Local);
}

INSTANTIATE_TEST_SUITE_P(Hosts, RealHostDropFileTest, ::testing::ValuesIn(Files),
                         [](const auto& info) {
                             std::string name = std::string(info.param.Dir) + "_" + info.param.File;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

} // namespace
