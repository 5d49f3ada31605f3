#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/process.h"

namespace {

const std::string kMark = "\xe2\x96\xa0"; // the marker glyph as UTF-8

class StartUpProcessTest : public fake::DoorTest {
  protected:
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
};

TEST_F(StartUpProcessTest, LocalLogonAsksUntilANameIsGivenAndEndsOnSigterm) {
    WriteFile("door.cfg", "GAP\r\nC:\\BBS\r\n\r\n\r\n19200 baud\r\n");
    auto r = fake::RunPipstack({"door.cfg", "/l"}, dir, "\nJane Caller\n", 800, 10000, true);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output.find(kMark + " Local Logon\n" + kMark + " Please enter your name: \n" +
                            kMark + " Please enter your name: Jane Caller\n"),
              0u)
        << r.Output;
    EXPECT_EQ(r.Output.find("locked"), std::string::npos); // never in a local logon
}

// Backspace and DEL (the Backspace of most terminals) take back a character
// of the name, also when the name comes through a pipe.
TEST_F(StartUpProcessTest, LocalLogonNameTakesBackspaceAndDel) {
    WriteFile("door.cfg", "GAP\r\nC:\\BBS\r\n\r\n\r\n0\r\n");
    auto r = fake::RunPipstack({"door.cfg", "/L"}, dir,
                               "Jane Cx\x7f"
                               "allex\br\n",
                               800, 10000, true);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output.find(kMark + " Please enter your name: Jane Caller\n"),
              (kMark + " Local Logon\n").size())
        << r.Output;
}

// The largest number that fits the 32-bit value it is read into is taken
// as it is (the numbers beyond it: StartUpFailureTest).
TEST_F(StartUpProcessTest, TheLargestRateThatFitsIsLocked) {
    WriteFile("door.cfg", "GAP\r\n.\r\n\r\n\r\n2147483647\r\n");
    WriteFile("DOOR.SYS", fake::DoorSysText("COM0:", "0"));
    auto r = fake::RunPipstack({"door.cfg"}, dir, "", 800, 10000, true);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Output, kMark + " Serial port locked at: 2147483647\n");
}

TEST_F(StartUpProcessTest, LockedRateIsAnnouncedToTheSysopOnly) {
    WriteFile("door.cfg", "GAP\r\n.\r\n\r\n\r\n19200\r\n");
    WriteFile("DOOR.SYS", fake::DoorSysText("COM0:", "0"));
    auto local = fake::RunPipstack({"door.cfg"}, dir, "", 800, 10000, true);
    EXPECT_EQ(local.ExitCode, 0);
    EXPECT_EQ(local.Output, kMark + " Serial port locked at: 19200\n");

    // On standard input and output the console is the caller's screen.
    WriteFile("DOOR.SYS", fake::DoorSysText("COM1:", "38400"));
    setenv("PIPSTACK_LINE", "stdio", 1);
    auto stdio = fake::RunPipstack({"door.cfg"}, dir, "", 800, 10000, true);
    unsetenv("PIPSTACK_LINE");
    EXPECT_EQ(stdio.ExitCode, 0);
    EXPECT_NE(stdio.Output.find("\x1b["), std::string::npos) << "the caller got the door's screens";
    EXPECT_EQ(stdio.Output.find("locked"), std::string::npos);
}

// With the caller on standard input and output, whatever is meant for the
// sysop goes to standard error (the host's log), never to the caller.
TEST_F(StartUpProcessTest, OnStandardOutputSysopMessagesGoToStandardError) {
    WriteFile("gap.cfg", "GAP\r\nnodrop\r\n\r\n\r\n0\r\n");
    WriteFile("door32.cfg", "DOOR32\r\n.\r\n\r\n\r\n0\r\n");
    // Comm type 2 on handle 0, which is no socket: standard input and output.
    WriteFile("DOOR32.SYS",
              "2\r\n0\r\n38400\r\nHost\r\n1\r\nJane Caller\r\nJane\r\n10\r\n30\r\n1\r\n1\r\n");
    struct Case {
        const char* setting;
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {"stdio", {}, kMark + " ERROR: Config file name not specified on command line!"},
        {"stdio", {"missing.cfg"}, kMark + " ERROR: Unable to open file 'missing.cfg'!"},
        {"stdio", {"gap.cfg"}, kMark + " ERROR: nodrop/DOOR.SYS not found!"},
        {nullptr, {"door32.cfg", "16"}, kMark + " ERROR: Invalid Nonstandard IRQ!"},
        // A caller's connection on standard output (inetd): the same.
        {"fd:1", {"missing.cfg"}, kMark + " ERROR: Unable to open file 'missing.cfg'!"},
    };
    for (const auto& c : cases) {
        if (c.setting) setenv("PIPSTACK_LINE", c.setting, 1);
        auto r = fake::RunPipstack(c.args, dir, "", 0, 10000, false, true);
        unsetenv("PIPSTACK_LINE");
        EXPECT_EQ(r.ExitCode, 0) << c.message;
        EXPECT_EQ(r.Output, "") << c.message;
        EXPECT_EQ(r.Errors, c.message + "\n");
    }
    // Standard error on the caller's own pipe as well: nothing is written.
    setenv("PIPSTACK_LINE", "stdio", 1);
    auto shared = fake::RunPipstack({"missing.cfg"}, dir);
    unsetenv("PIPSTACK_LINE");
    EXPECT_EQ(shared.ExitCode, 0);
    EXPECT_EQ(shared.Output, "");
}

// A fatal file error on standard output: named in the host's log, with
// its DOS error number as the exit code.
TEST_F(StartUpProcessTest, OnStandardOutputARuntimeErrorGoesToStandardError) {
    WriteFile("door.cfg", "GAP\r\n.\r\n\r\n\r\n0\r\n");
    WriteFile("DOOR.SYS", fake::DoorSysText("COM1:", "38400"));
    WriteFile("data", "a file where the data directory belongs");
    setenv("PIPSTACK_LINE", "stdio", 1);
    auto r = fake::RunPipstack({"door.cfg"}, dir, "", 0, 10000, true, true);
    unsetenv("PIPSTACK_LINE");
    ASSERT_EQ(r.Errors.rfind("\nRuntime error ", 0), 0u) << r.Errors;
    int code = std::atoi(r.Errors.c_str() + 15);
    EXPECT_NE(code, 0);
    EXPECT_EQ(r.ExitCode, code);
    EXPECT_EQ(r.Output.find("Runtime error"), std::string::npos);
}

} // namespace

namespace {

// --help and --version answer on standard output and end with 0; the door
// starts nothing: no file is made or read in its directory, not even the
// configuration file a first argument would otherwise name.
TEST_F(StartUpProcessTest, HelpAndVersionAnswerAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> expected; // what the answer holds
    };
    const Case cases[] = {
        {{"--help"}, {"Usage: pipstack CONFIG [IRQ] [DROP]", "pipstack CONFIG /L", "--version",
                      "PIPSTACK_LINE", "PIPSTACK_DROP", "PIPSTACK_CHARSET",
                      "PIPSTACK_SYSOP_CONSOLE", "COMSPEC", "man 6 pipstack"}},
        {{"-h", "door.cfg"}, {"Usage: pipstack"}},
        {{"--version"}, {"pipstack (Pipstack) v1.0\n"}},
    };
    for (const Case& c : cases) {
        auto r = fake::RunPipstack(c.args, dir, "", 0, 10000, false, true);
        EXPECT_EQ(r.ExitCode, 0) << c.args[0];
        EXPECT_EQ(r.Errors, "") << c.args[0];
        for (const std::string& e : c.expected)
            EXPECT_NE(r.Output.find(e), std::string::npos) << c.args[0] << ": " << e << "\n"
                                                            << r.Output;
        EXPECT_TRUE(std::filesystem::is_empty(dir)) << c.args[0];
    }
    // The version is one line, the usage ends with a line end too.
    EXPECT_EQ(fake::RunPipstack({"--version"}, dir).Output, "pipstack (Pipstack) v1.0\n");
}

} // namespace

namespace {

// A local logon whose standard input is a pipe reads the sysop's keys from
// it; when it ends, the visit ends as on a hangup (not at the inactivity
// limit, minutes later): exit 0, "signal" in the visit log.
TEST_F(StartUpProcessTest, LocalLogonOnAPipeEndsWhenTheInputEnds) {
    WriteFile("door.cfg", "GAP\r\n.\r\n\r\n\r\n0\r\n");
    // The name alone; then the name, a key past the title and Q at the
    // main menu (the closing menu then waits when the input ends).
    for (const std::string input : {"Sam Sysop\n", "Sam Sysop\n Q"}) {
        std::filesystem::remove_all(dir + "/data");
        auto r = fake::RunPipstack({"door.cfg", "/L"}, dir, input, 0, 8000);
        EXPECT_EQ(r.Signal, 0) << input;
        EXPECT_EQ(r.ExitCode, 0) << input;
        std::ifstream log(dir + "/data/Visits.Log");
        std::string line;
        std::getline(log, line);
        EXPECT_NE(line.find("\tSam Sysop\tsignal\tlocal\t"), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 6), "\t0\t0\t-") << line;
    }
    // The keys were the sysop's: Q at the main menu led to the closing
    // menu, which the local screen shows at the end.
    ::setenv("PIPSTACK_SCREEN_DUMP", "screen.dump", 1);
    fake::RunPipstack({"door.cfg", "/L"}, dir, "Sam Sysop\n Q", 0, 8000);
    ::unsetenv("PIPSTACK_SCREEN_DUMP");
    std::ifstream dump(dir + "/screen.dump", std::ios::binary);
    std::string screen((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
    EXPECT_NE(screen.find("Quit to BBS"), std::string::npos) << screen;
}

} // namespace
