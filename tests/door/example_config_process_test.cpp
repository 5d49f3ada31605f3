// The sample configurations the package installs (examples/*.cfg), each in
// the form it shows: one configuration for every node, the node's drop
// file named as parameter 3, the notes after line 5 unread. Each starts
// the real program for a caller whose node number comes from the drop
// file, as the configuration says.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "door/dropfile_fixtures.h"
#include "support/fakes.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

class ExampleConfigProcessTest : public fake::DoorTest {};

TEST_F(ExampleConfigProcessTest, EachSampleServesEveryNodeFromTheDropFileNamed) {
    using dropfixture::Edit;
    const struct {
        const char* Config;
        const char* DropFile;
        std::string Content;
        const char* Node; // in the visit log: the drop file's, else "-"
    } cases[] = {
        {"gap.cfg", "DOOR.SYS", dropfixture::TextDropFile("door.sys", {{4, "7"}}), "7"},
        {"door32.cfg", "DOOR32.SYS", dropfixture::TextDropFile("door32.sys", {{11, "7"}}), "7"},
        {"sf.cfg", "SFDOORS.DAT", dropfixture::TextDropFile("sfdoors.dat", {{24, "7"}}), "7"},
        {"tribbs.cfg", "TRIBBS.SYS", dropfixture::TextDropFile("tribbs.sys", {{11, "7"}}), "7"},
        {"wc.cfg", "CALLINFO.BBS", dropfixture::TextDropFile("callinfo.bbs", {{35, "7"}}), "7"},
        {"rbbs.cfg", "DORINFO7.DEF", dropfixture::TextDropFile("dorinfo1.def", {}), "-"},
        {"wwiv.cfg", "CHAIN.TXT", dropfixture::TextDropFile("chain.txt", {}), "-"},
        {"pcb.cfg", "PCBOARD.SYS", dropfixture::PcboardRecord({}), "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Config);
        std::string run = dir + "/" + c.Config + ".run";
        fs::create_directories(run + "/node7");
        fs::copy_file(std::string(PIPSTACK_SOURCE_DIR) + "/examples/" + c.Config,
                      run + "/" + c.Config);
        dropfixture::WriteFile(run + "/node7/" + c.DropFile, c.Content);
        if (std::string(c.Config) == "pcb.cfg")
            dropfixture::WriteFile(run + "/node7/USERS", dropfixture::UsersFile());
        // The caller on standard input and output: the door waits at the
        // title until the BBS stops it.
        ::setenv("PIPSTACK_LINE", "stdio", 1);
        fake::ProcessResult r = fake::RunPipstack(
            {c.Config, "0", run + "/node7/" + c.DropFile}, run, "", 1000, 10000, true, true);
        ::unsetenv("PIPSTACK_LINE");
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_EQ(r.Errors, "");
        std::ifstream log(run + "/data/Visits.Log");
        std::stringstream lines;
        lines << log.rdbuf();
        std::string line = lines.str();
        // date and time, node, name, how the visit ended
        auto node = line.find('\t');
        ASSERT_NE(node, std::string::npos) << line;
        EXPECT_EQ(line.substr(node + 1, line.find('\t', node + 1) - node - 1), c.Node) << line;
        std::string upper = line;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_NE(upper.find("\tZELDA QUILL\t"), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
    }
}

} // namespace
