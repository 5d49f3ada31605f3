// The drop-file failures through the real program: each message on the
// console (standard output, as UTF-8 after two BELs) and exit code 0.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "door/dropfile_fixtures.h"
#include "support/fakes.h"
#include "support/process.h"

namespace {

using dropfixture::Edit;

using Prepare = std::function<void(const std::string& drop)>;

Prepare Nothing() {
    return [](const std::string&) {};
}
// An entry of that name that cannot be opened as a file.
Prepare DirectoryNamed(std::string name) {
    return
        [name](const std::string& drop) { std::filesystem::create_directory(drop + "/" + name); };
}
Prepare TextFile(std::string sample, std::string name, std::vector<Edit> edits) {
    return [=](const std::string& drop) {
        dropfixture::WriteFile(drop + "/" + name, dropfixture::TextDropFile(sample, edits));
    };
}
// PCBOARD.SYS of the given length, and USERS with the given number of
// records (-1: no USERS; -2: a directory named USERS).
Prepare Pcboard(std::vector<Edit> edits, int users, std::size_t length = 128) {
    return [=](const std::string& drop) {
        dropfixture::WriteFile(drop + "/PCBOARD.SYS",
                               dropfixture::PcboardRecord(edits).substr(0, length));
        if (users == -2) std::filesystem::create_directory(drop + "/USERS");
        if (users >= 0) dropfixture::WriteFile(drop + "/USERS", dropfixture::UsersFile(users));
    };
}

struct FailureCase {
    const char* Label;
    const char* BbsType;
    Prepare Setup;
    std::string Message;
};

const std::string Dir = "NODES\\NODE1\\";

const std::vector<FailureCase>& Cases() {
    static const std::vector<FailureCase> cases = {
        {"DoorSysNotFound", "GAP", Nothing(), "■ ERROR: " + Dir + "DOOR.SYS not found!"},
        {"DoorSysCannotOpen", "GAP", DirectoryNamed("DOOR.SYS"),
         "■ ERROR opening file:  " + Dir + "DOOR.SYS!"},
        {"DoorSysReadFailed", "GAP", TextFile("door.sys", "door.sys", {{15, "ABC"}}),
         "■ ERROR: Could not read from file: " + Dir + "DOOR.SYS"},

        {"DorinfoNotFound", "RBBS", Nothing(), "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},
        {"DorinfoCannotOpen", "RBBS", DirectoryNamed("dorinfo1.def"),
         "■ ERROR opening file:  " + Dir + "DORINFO1.DEF!"},
        {"DorinfoReadFailed", "RBBS", TextFile("dorinfo1.def", "DORINFO1.DEF", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "DORINFO1.DEF"},
        {"DorinfoOfNode2ReadFailed", "RBBS",
         TextFile("dorinfo1.def", "dorinfo2.def", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "DORINFO2.DEF"},
        {"DorinfoOfTwoNodesNotFound", "RBBS",
         [](const std::string& drop) {
             TextFile("dorinfo1.def", "DORINFO2.DEF", {})(drop);
             TextFile("dorinfo1.def", "DORINFO3.DEF", {})(drop);
         },
         "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},
        {"DorinfoOfNoNodeNotFound", "RBBS", TextFile("dorinfo1.def", "DORINFOX.DEF", {}),
         "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},

        {"CallinfoNotFound", "WC", Nothing(), "■ ERROR: " + Dir + "CALLINFO.BBS not found!"},
        {"CallinfoCannotOpen", "WC", DirectoryNamed("CALLINFO.BBS"),
         "■ ERROR opening file:  " + Dir + "CALLINFO.BBS!"},
        {"CallinfoReadFailed", "WC", TextFile("callinfo.bbs", "callinfo.bbs", {{4, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "CALLINFO.BBS!"},

        {"SfdoorsNotFound", "SF", Nothing(), "■ ERROR: " + Dir + "SFDOORS.DAT not found!"},
        {"SfdoorsCannotOpen", "SF", DirectoryNamed("sfdoors.dat"),
         "■ ERROR opening file:  " + Dir + "SFDOORS.DAT!"},
        {"SfdoorsReadFailed", "SF", TextFile("sfdoors.dat", "sfdoors.dat", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "SFDOORS.DAT!"},

        {"ChainNotFound", "WWIV", Nothing(), "■ ERROR: " + Dir + "CHAIN.TXT not found!"},
        {"ChainCannotOpen", "WWIV", DirectoryNamed("chain.txt"),
         "■ ERROR opening file:  " + Dir + "CHAIN.TXT!"},
        {"ChainSecondsWithDecimalComma", "WWIV",
         TextFile("chain.txt", "CHAIN.TXT", {{16, "3599,00"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT!"},
        {"ChainSecondsWithLettersInFraction", "WWIV",
         TextFile("chain.txt", "CHAIN.TXT", {{16, "3599.0x"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT!"},
        {"ChainRateWord", "WWIV", TextFile("chain.txt", "CHAIN.TXT", {{20, "LOCAL"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT!"},

        {"TribbsNotFound", "TRIBBS", Nothing(), "■ ERROR: " + Dir + "TRIBBS.SYS not found!"},
        {"TribbsCannotOpen", "TRIBBS", DirectoryNamed("TRIBBS.SYS"),
         "■ ERROR opening file:  " + Dir + "TRIBBS.SYS!"},
        {"TribbsReadFailed", "TRIBBS", TextFile("tribbs.sys", "TRIBBS.SYS", {{4, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "TRIBBS.SYS!"},

        {"Door32NotFound", "DOOR32", Nothing(), "■ ERROR: " + Dir + "DOOR32.SYS not found!"},
        {"Door32CannotOpen", "DOOR32", DirectoryNamed("door32.sys"),
         "■ ERROR opening file:  " + Dir + "DOOR32.SYS!"},
        {"Door32ReadFailed", "DOOR32", TextFile("door32.sys", "door32.sys", {{8, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "DOOR32.SYS!"},
        {"Door32OtherEmulationWord", "DOOR32",
         TextFile("door32.sys", "door32.sys", {{10, "VT100"}}),
         "■ ERROR reading from file: " + Dir + "DOOR32.SYS!"},

        {"PcboardNotFound", "PCB", Nothing(), "■ ERROR: " + Dir + "PCBOARD.SYS not found!"},
        {"PcboardCannotOpen", "PCB",
         [](const std::string& drop) {
             DirectoryNamed("PCBOARD.SYS")(drop);
             dropfixture::WriteFile(drop + "/USERS", dropfixture::UsersFile());
         },
         "■ ERROR opening file:  " + Dir + "PCBOARD.SYS!"},
        {"PcboardShortRecord", "PCB", Pcboard({}, 3, 127),
         "■ ERROR reading from file: " + Dir + "PCBOARD.SYS!"},
        {"UsersNotFound", "PCB", Pcboard({}, -1), "■ ERROR: " + Dir + "USERS not found!"},
        {"UsersCannotOpen", "PCB", Pcboard({}, -2), "■ ERROR opening file:  " + Dir + "USERS!"},
        {"UsersRecordZero", "PCB", Pcboard({{23, dropfixture::Word16(0)}}, 3),
         "■ ERROR reading from file: " + Dir + "USERS!"},
        {"UsersRecordPastTheEnd", "PCB", Pcboard({{23, dropfixture::Word16(4)}}, 3),
         "■ ERROR reading from file: " + Dir + "USERS!"},
    };
    return cases;
}

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Label;
}

class DropFileProcessTest : public fake::DoorTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DropFileProcessTest, MessageAndExitCodeZero) {
    const FailureCase& c = GetParam();
    std::filesystem::create_directories(dir + "/Nodes/Node1");
    c.Setup(dir + "/Nodes/Node1");
    dropfixture::WriteFile(dir + "/pipstack.cfg",
                           std::string(c.BbsType) + "\r\nNodes\\Node1\r\n\r\n\r\n0\r\n");
    fake::ProcessResult r = fake::RunPipstack({"pipstack.cfg"}, dir);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output, "\a\a" + c.Message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Failures, DropFileProcessTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Label); });

// Files that hosts write and the door once refused, each started through
// the real program: no message, and the caller's record made under the
// name read. The door runs until it is told to stop.
TEST_F(DropFileProcessTest, HostFilesStartTheDoor) {
    const struct {
        const char* Dir;
        const char* BbsType;
        const char* Line; // PIPSTACK_LINE, or nullptr
        std::string Name;
    } cases[] = {
        {"wwiv5-local", "WWIV", nullptr, "Test Caller"},  // 2760.00 seconds, rate KB
        {"synchronet-local", "RBBS", nullptr, "TESTER "}, // COM0 at 38400
        {"wwiv5-local", "WC", nullptr, "Test Caller"},    // port 0, rate code 3
        {"synchronet-node2", "RBBS", "stdio", "TESTER "}, // DORINFO2.DEF
    };
    for (const auto& c : cases) {
        std::string run = dir + "/" + c.Dir + "-" + c.BbsType;
        std::filesystem::create_directories(run);
        std::filesystem::copy(std::string(PIPSTACK_SOURCE_DIR) + "/tests/fixtures/real-hosts/" +
                                  c.Dir,
                              run + "/drop");
        dropfixture::WriteFile(run + "/pipstack.cfg",
                               std::string(c.BbsType) + "\r\ndrop\r\n\r\n\r\n0\r\n");
        if (c.Line)
            ::setenv("PIPSTACK_LINE", c.Line, 1);
        else
            ::unsetenv("PIPSTACK_LINE");
        fake::ProcessResult r = fake::RunPipstack({"pipstack.cfg"}, run, "", 1000, 10000, true);
        ::unsetenv("PIPSTACK_LINE");
        EXPECT_EQ(r.ExitCode, 0) << c.Dir << " " << c.BbsType;
        EXPECT_EQ(r.Output.find("ERROR"), std::string::npos) << r.Output;
        std::ifstream players(run + "/data/PIPSTACK.Dat", std::ios::binary);
        std::string record((std::istreambuf_iterator<char>(players)), {});
        ASSERT_GE(record.size(), 3 + c.Name.size()) << c.Dir << " " << c.BbsType;
        EXPECT_EQ(record.substr(2, 1 + c.Name.size()),
                  std::string(1, static_cast<char>(c.Name.size())) + c.Name);
    }
}

} // namespace
