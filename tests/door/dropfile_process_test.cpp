// Files that hosts write, through the real program, which runs until it
// is told to stop.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "door/dropfile_fixtures.h"
#include "support/fakes.h"
#include "support/process.h"

namespace {

class DropFileProcessTest : public fake::DoorTest {};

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
        {"wwiv5-local", "WWIV", nullptr, "Test Caller"}, // 2760.00 seconds, rate KB
        {"synchronet-local", "RBBS", nullptr, "TESTER"}, // COM0 at 38400
        {"wwiv5-local", "WC", nullptr, "Test Caller"},   // port 0, rate code 3
        {"synchronet-node2", "RBBS", "stdio", "TESTER"}, // DORINFO2.DEF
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
