// Start-up failures through the program's entry point: each message on
// the console (standard output, as UTF-8 after two BELs) and exit code 0.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace {

const std::string kMark = "\xe2\x96\xa0"; // the marker glyph as UTF-8

class StartUpFailureTest : public fake::DoorTest {
  protected:
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
    }
};

TEST_F(StartUpFailureTest, FailureMessagesEndWithExitCodeZero) {
    WriteFile("letters.cfg", "GAP\r\nC:\\BBS\r\n\r\n\r\nfast\r\n");
    WriteFile("badtype.cfg", "GAP \r\nC:\\BBS\r\n");
    WriteFile("unknown.cfg", "maximus\r\n\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, kMark + " ERROR: Config file name not specified on command line!"},
        {{"missing.cfg"}, kMark + " ERROR: Unable to open file 'missing.cfg'!"},
        {{"letters.cfg"}, kMark + " Error in configuration file 'letters.cfg'!"},
        {{"letters.cfg", "/L"}, kMark + " Error in configuration file 'letters.cfg'!"},
        {{"badtype.cfg"}, kMark + " Error in configuration--invalid BBS type 'GAP '!"},
        {{"unknown.cfg"}, kMark + " Error in configuration--invalid BBS type 'MAXIMUS'!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunDoorInProcess(c.args), 0) << c.message;
        EXPECT_EQ(console, "\a\a" + c.message + "\n");
    }
}

// A number of the configuration or drop file that does not fit the 32-bit
// value it is read into is a failed read of that file, not a wrapped value.
TEST_F(StartUpFailureTest, NumbersBeyond32BitsAreFailedReads) {
    struct Case {
        std::string Rate, Port, DoorRate, Security, Message;
    };
    const std::string config = kMark + " Error in configuration file 'door.cfg'!";
    // The drop file's message names the line and what it held.
    auto doorSys = [](int line, const std::string& text) {
        return kMark + " ERROR: Could not read from file: ./DOOR.SYS (line " +
               std::to_string(line) + ": \"" + text + "\" is out of range)";
    };
    const Case cases[] = {
        {"4294967295", "COM0:", "0", "10", config},
        {"2147483648", "COM0:", "0", "10", config},
        {"-2147483649", "COM0:", "0", "10", config},
        {"0", "COM1:", "4294967295", "10", doorSys(2, "4294967295")},
        {"0", "COM0:", "0", "4294967295", doorSys(15, "4294967295")},
        {"0", "COM0:", "0", "2147483648", doorSys(15, "2147483648")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rate + " " + c.DoorRate + " " + c.Security);
        WriteFile("door.cfg", "GAP\r\n.\r\n\r\n\r\n" + c.Rate + "\r\n");
        std::string drop = fake::DoorSysText(c.Port, c.DoorRate);
        drop.replace(drop.find("\r\n10\r\n"), 6, "\r\n" + c.Security + "\r\n");
        WriteFile("DOOR.SYS", drop);
        EXPECT_EQ(RunDoorInProcess({"door.cfg"}), 0);
        EXPECT_EQ(console, "\a\a" + c.Message + "\n");
    }
}

} // namespace
