// The drop-file failures through the program's entry point: each message
// on the console (standard output, as UTF-8 after two BELs) and exit
// code 0.
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "door/dropfile_fixtures.h"
#include "support/fakes.h"

namespace {

using dropfixture::Edit;

using Prepare = std::function<void(const std::string& drop)>;

// A setup that leaves the node directory empty, so the drop file the door looks for is not there
// at all.
Prepare Nothing() {
    return [](const std::string&) {};
}
// An entry of that name that cannot be opened as a file.
Prepare DirectoryNamed(std::string name) {
    // Makes a subdirectory under the name the door looks for: the lookup finds an entry, but
    // opening it as a file fails, which gives the "ERROR opening file" messages.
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
    // The record is cut to length bytes, so the default 128 keeps it whole and 127 gives the
    // short-record case. Only -2 makes a USERS directory and only a count of 0 or more writes a
    // USERS file; -1 matches neither test and leaves USERS out.
    return [=](const std::string& drop) {
        dropfixture::WriteFile(drop + "/PCBOARD.SYS",
                               dropfixture::PcboardRecord(edits).substr(0, length));
        if (users == -2) std::filesystem::create_directory(drop + "/USERS");
        if (users >= 0) dropfixture::WriteFile(drop + "/USERS", dropfixture::UsersFile(users));
    };
}

// Label names the test instance, BbsType becomes the first line of pipstack.cfg, Setup fills the
// node directory, and Message is the console text expected between the two BELs and the final
// newline.
struct FailureCase {
    const char* Label;
    const char* BbsType;
    Prepare Setup;
    std::string Message;
};

// Messages name each file by the path the door looked for or opened.
const std::string Dir = "Nodes/Node1/";

// A FIFO of that name that no one writes to: opening it to read would wait
// for a writer.
Prepare FifoNamed(std::string name) {
    // A failed ASSERT here returns only from this lambda; the test then goes on and fails on the
    // message instead.
    return [name](const std::string& drop) {
        ASSERT_EQ(::mkfifo((drop + "/" + name).c_str(), 0600), 0);
    };
}
// A name that leads to a device that never ends.
Prepare LinkTo(std::string target, std::string name) {
    // The target is not checked; the cases point it at /dev/zero, which reads zero bytes without
    // end.
    return [=](const std::string& drop) {
        std::filesystem::create_symlink(target, drop + "/" + name);
    };
}
// A valid sample followed by blank lines up to the given size.
Prepare PaddedTo(std::string sample, std::string name, std::size_t size) {
    // resize pads with newlines to exactly size bytes; for 65 * 1024 that is 66,560 bytes, past
    // what the door takes as a drop file.
    return [=](const std::string& drop) {
        std::string text = dropfixture::TextDropFile(sample, {});
        text.resize(size, '\n');
        dropfixture::WriteFile(drop + "/" + name, text);
    };
}

// Built once on the first call and kept in a function-local static, so ValuesIn and the name
// generator below see the same vector. The GAP cases expect "Could not read from file" with no
// "!"; the other types expect "ERROR reading from file", and all of them except RBBS end the name
// with "!".
const std::vector<FailureCase>& Cases() {
    static const std::vector<FailureCase> cases = {
        {"DoorSysNotFound", "GAP", Nothing(), "■ ERROR: " + Dir + "DOOR.SYS not found!"},
        {"DoorSysCannotOpen", "GAP", DirectoryNamed("DOOR.SYS"),
         "■ ERROR opening file:  " + Dir + "DOOR.SYS!"},
        {"DoorSysReadFailed", "GAP", TextFile("door.sys", "door.sys", {{15, "ABC"}}),
         "■ ERROR: Could not read from file: " + Dir +
             "door.sys (line 15: \"ABC\" is not a number)"},
        {"DoorSysNumberOutOfRange", "GAP", TextFile("door.sys", "Door.Sys", {{19, "-2147483649"}}),
         "■ ERROR: Could not read from file: " + Dir +
             "Door.Sys (line 19: \"-2147483649\" is out of range)"},
        // Free format: the number is looked for past empty lines, and the line
        // named is where the text stands; control bytes are shown, not sent.
        {"DoorSysNumberAfterEmptyLines", "GAP",
         TextFile("door.sys", "door.sys", {{15, ""}, {16, "\x1b[2J7"}}),
         "■ ERROR: Could not read from file: " + Dir +
             "door.sys (line 16: \"^[[2J7\" is not a number)"},
        // Not a regular file, or larger than a drop file can be: refused at
        // once, without waiting for a writer or reading without end.
        {"DoorSysFifoWithoutWriter", "GAP", FifoNamed("door.sys"),
         "■ ERROR: Could not read from file: " + Dir + "door.sys"},
        {"DoorSysLinkToDevZero", "GAP", LinkTo("/dev/zero", "DOOR.SYS"),
         "■ ERROR: Could not read from file: " + Dir + "DOOR.SYS"},
        {"DoorSysOf65KB", "GAP", PaddedTo("door.sys", "door.sys", 65 * 1024),
         "■ ERROR: Could not read from file: " + Dir + "door.sys"},

        {"DorinfoNotFound", "RBBS", Nothing(), "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},
        {"DorinfoCannotOpen", "RBBS", DirectoryNamed("dorinfo1.def"),
         "■ ERROR opening file:  " + Dir + "dorinfo1.def!"},
        {"DorinfoReadFailed", "RBBS", TextFile("dorinfo1.def", "DORINFO1.DEF", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "DORINFO1.DEF (line 11: \"ABC\" is not a number)"},
        {"DorinfoOfNode2ReadFailed", "RBBS",
         TextFile("dorinfo1.def", "dorinfo2.def", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "dorinfo2.def (line 11: \"ABC\" is not a number)"},
        {"DorinfoOfTwoNodesNotFound", "RBBS",
         [](const std::string& drop) {
             // Only DORINFO2 and DORINFO3 exist: neither is taken in place of DORINFO1.DEF, and
             // the error names DORINFO1.DEF.
             TextFile("dorinfo1.def", "DORINFO2.DEF", {})(drop);
             TextFile("dorinfo1.def", "DORINFO3.DEF", {})(drop);
         },
         "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},
        {"DorinfoOfNoNodeNotFound", "RBBS", TextFile("dorinfo1.def", "DORINFOX.DEF", {}),
         "■ ERROR: " + Dir + "DORINFO1.DEF not found!"},
        {"DorinfoFifoWithoutWriter", "RBBS", FifoNamed("DORINFO1.DEF"),
         "■ ERROR reading from file: " + Dir + "DORINFO1.DEF"},

        {"CallinfoNotFound", "WC", Nothing(), "■ ERROR: " + Dir + "CALLINFO.BBS not found!"},
        {"CallinfoCannotOpen", "WC", DirectoryNamed("CALLINFO.BBS"),
         "■ ERROR opening file:  " + Dir + "CALLINFO.BBS!"},
        {"CallinfoReadFailed", "WC", TextFile("callinfo.bbs", "callinfo.bbs", {{4, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "callinfo.bbs! (line 4: \"ABC\" is not a number)"},

        {"SfdoorsNotFound", "SF", Nothing(), "■ ERROR: " + Dir + "SFDOORS.DAT not found!"},
        {"SfdoorsCannotOpen", "SF", DirectoryNamed("sfdoors.dat"),
         "■ ERROR opening file:  " + Dir + "sfdoors.dat!"},
        {"SfdoorsReadFailed", "SF", TextFile("sfdoors.dat", "sfdoors.dat", {{11, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "sfdoors.dat! (line 11: \"ABC\" is not a number)"},

        {"ChainNotFound", "WWIV", Nothing(), "■ ERROR: " + Dir + "CHAIN.TXT not found!"},
        {"ChainCannotOpen", "WWIV", DirectoryNamed("chain.txt"),
         "■ ERROR opening file:  " + Dir + "chain.txt!"},
        {"ChainSecondsWithDecimalComma", "WWIV",
         TextFile("chain.txt", "CHAIN.TXT", {{16, "3599,00"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT! (line 16: \"3599,00\" is not a number)"},
        {"ChainSecondsWithLettersInFraction", "WWIV",
         TextFile("chain.txt", "CHAIN.TXT", {{16, "3599.0x"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT! (line 16: \"3599.0x\" is not a number)"},
        {"ChainRateWord", "WWIV", TextFile("chain.txt", "CHAIN.TXT", {{20, "LOCAL"}}),
         "■ ERROR reading from file: " + Dir + "CHAIN.TXT! (line 20: \"LOCAL\" is not a number)"},
        {"ChainLinkToDevZero", "WWIV", LinkTo("/dev/zero", "chain.txt"),
         "■ ERROR reading from file: " + Dir + "chain.txt!"},

        {"TribbsNotFound", "TRIBBS", Nothing(), "■ ERROR: " + Dir + "TRIBBS.SYS not found!"},
        {"TribbsCannotOpen", "TRIBBS", DirectoryNamed("TRIBBS.SYS"),
         "■ ERROR opening file:  " + Dir + "TRIBBS.SYS!"},
        {"TribbsReadFailed", "TRIBBS", TextFile("tribbs.sys", "TRIBBS.SYS", {{4, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "TRIBBS.SYS! (line 4: \"ABC\" is not a number)"},

        {"Door32NotFound", "DOOR32", Nothing(), "■ ERROR: " + Dir + "DOOR32.SYS not found!"},
        {"Door32CannotOpen", "DOOR32", DirectoryNamed("door32.sys"),
         "■ ERROR opening file:  " + Dir + "door32.sys!"},
        {"Door32ReadFailed", "DOOR32", TextFile("door32.sys", "door32.sys", {{8, "ABC"}}),
         "■ ERROR reading from file: " + Dir + "door32.sys! (line 8: \"ABC\" is not a number)"},
        {"Door32OtherEmulationWord", "DOOR32",
         TextFile("door32.sys", "door32.sys", {{10, "VT100"}}),
         "■ ERROR reading from file: " + Dir + "door32.sys! (line 10: \"VT100\" is not a number)"},
        {"Door32Of65KB", "DOOR32", PaddedTo("door32.sys", "door32.sys", 65 * 1024),
         "■ ERROR reading from file: " + Dir + "door32.sys!"},

        {"PcboardNotFound", "PCB", Nothing(), "■ ERROR: " + Dir + "PCBOARD.SYS not found!"},
        {"PcboardCannotOpen", "PCB",
         [](const std::string& drop) {
             // A valid USERS file is written so that the failure can come only from PCBOARD.SYS.
             DirectoryNamed("PCBOARD.SYS")(drop);
             dropfixture::WriteFile(drop + "/USERS", dropfixture::UsersFile());
         },
         "■ ERROR opening file:  " + Dir + "PCBOARD.SYS!"},
        {"PcboardShortRecord", "PCB", Pcboard({}, 3, 127),
         "■ ERROR reading from file: " + Dir + "PCBOARD.SYS!"},
        {"PcboardFifoWithoutWriter", "PCB",
         [](const std::string& drop) {
             // As above, USERS is valid, so only the FIFO named PCBOARD.SYS can cause the read
             // error.
             FifoNamed("PCBOARD.SYS")(drop);
             dropfixture::WriteFile(drop + "/USERS", dropfixture::UsersFile());
         },
         "■ ERROR reading from file: " + Dir + "PCBOARD.SYS!"},
        {"UsersNotFound", "PCB", Pcboard({}, -1), "■ ERROR: " + Dir + "USERS not found!"},
        {"UsersCannotOpen", "PCB", Pcboard({}, -2), "■ ERROR opening file:  " + Dir + "USERS!"},
        {"UsersFifoWithoutWriter", "PCB",
         [](const std::string& drop) {
             // -1 writes PCBOARD.SYS without USERS, so the FIFO can take that name next without
             // clashing with a file.
             Pcboard({}, -1)(drop);
             FifoNamed("USERS")(drop);
         },
         "■ ERROR reading from file: " + Dir + "USERS!"},
        {"UsersRecordZero", "PCB", Pcboard({{23, dropfixture::Word16(0)}}, 3),
         "■ ERROR reading from file: " + Dir + "USERS!"},
        {"UsersRecordPastTheEnd", "PCB", Pcboard({{23, dropfixture::Word16(4)}}, 3),
         "■ ERROR reading from file: " + Dir + "USERS!"},
    };
    // The reference stays valid for the whole run, since it points at the static.
    return cases;
}

// GoogleTest prints a parameter through PrintTo in failure output; printing only the label avoids
// dumping the bytes of a struct that holds a std::function.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Label;
}

// DoorTest supplies dir, console and RunDoorInProcess as used below; the parameter is one
// FailureCase.
class DropFileFailureTest : public fake::DoorTest,
                            public ::testing::WithParamInterface<FailureCase> {};

// Each run builds a fresh node directory, lets the case fill it, points pipstack.cfg at it and
// checks both the exit code and the exact console text.
TEST_P(DropFileFailureTest, MessageAndExitCodeZero) {
    const FailureCase& c = GetParam();
    // create_directories makes Nodes and Nodes/Node1 in one call.
    std::filesystem::create_directories(dir + "/Nodes/Node1");
    c.Setup(dir + "/Nodes/Node1");
    // CRLF lines: the BBS type, the node path with a backslash, two empty lines, then 0. The
    // messages show that path as Nodes/Node1/, which is why Dir uses forward slashes.
    dropfixture::WriteFile(dir + "/pipstack.cfg",
                           std::string(c.BbsType) + "\r\nNodes\\Node1\r\n\r\n\r\n0\r\n");
    // Every failure still exits with code 0, so the exit code alone cannot tell a failed run from
    // a good one.
    EXPECT_EQ(RunDoorInProcess({"pipstack.cfg"}), 0);
    // The comparison is exact: two BELs, the message and one newline, with nothing else printed to
    // the console.
    EXPECT_EQ(console, "\a\a" + c.Message + "\n");
}

// Labels become the test names, so each must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Failures, DropFileFailureTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
