// The drop-file failures through the real program: each message on the
// console (standard output, as UTF-8 after two BELs) and exit code 0.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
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
        {"ChainSecondsWithDecimalPoint", "WWIV",
         TextFile("chain.txt", "CHAIN.TXT", {{16, "3599.000"}}),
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

} // namespace
