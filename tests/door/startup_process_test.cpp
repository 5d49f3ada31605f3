#include <fstream>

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

TEST_F(StartUpProcessTest, FailureMessagesEndWithExitCodeZero) {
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
        auto r = fake::RunPipstack(c.args, dir);
        EXPECT_EQ(r.ExitCode, 0) << c.message;
        EXPECT_EQ(r.Output, "\a\a" + c.message + "\n");
    }
}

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

} // namespace
