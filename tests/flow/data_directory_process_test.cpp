// The data directory through the real program: an installation copied from
// DOS (upper-case names) is used as it is (a plain file in the way of the
// directory: data_directory_test.cpp).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

class DataDirectoryProcessTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        // A local caller from DOOR.SYS (COM0): the door loads the data
        // files and waits at the title screen until the BBS stops it.
        std::ofstream(dir + "/door.cfg", std::ios::binary) << "GAP\r\n.\r\n\r\n\r\n0\r\n";
        std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << fake::DoorSysText("COM0:", "0", "1");
    }
    fake::ProcessResult Visit() {
        return fake::RunPipstack({"door.cfg"}, dir, "", 2000, 10000, true);
    }
    std::set<std::string> Entries(const std::string& sub) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir + "/" + sub))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(DataDirectoryProcessTest, FilesUnderDosNamesAreFoundAndNewOnesGetTodaysNames) {
    // A first visit makes the files; they are then renamed as DOS lists
    // them, the directory included.
    ASSERT_EQ(Visit().ExitCode, 0);
    ASSERT_EQ(Entries("data"),
              (std::set<std::string>{"HallFame.Dat", "HighScor.Dat", "PIPSTACK.Dat", "Stats.Dat",
                                     "Visits.Log", "busy.$$$"}));
    fs::rename(dir + "/data", dir + "/DATA");
    for (std::string name : {"HallFame.Dat", "HighScor.Dat", "PIPSTACK.Dat", "Stats.Dat"}) {
        std::string upper = name;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        fs::rename(dir + "/DATA/" + name, dir + "/DATA/" + upper);
    }
    auto players = fs::file_size(dir + "/DATA/PIPSTACK.DAT");
    ASSERT_GT(players, 0u);

    // The caller is found in the old player file, not added again, and
    // no file is made beside the old ones.
    ASSERT_EQ(Visit().ExitCode, 0);
    EXPECT_FALSE(fs::exists(dir + "/data"));
    EXPECT_EQ(Entries("DATA"),
              (std::set<std::string>{"HALLFAME.DAT", "HIGHSCOR.DAT", "PIPSTACK.DAT", "STATS.DAT",
                                     "Visits.Log", "busy.$$$"}));
    EXPECT_EQ(fs::file_size(dir + "/DATA/PIPSTACK.DAT"), players);

    // A file that is missing is made under today's name, in the old
    // directory.
    fs::remove(dir + "/DATA/HIGHSCOR.DAT");
    ASSERT_EQ(Visit().ExitCode, 0);
    EXPECT_EQ(Entries("DATA"),
              (std::set<std::string>{"HALLFAME.DAT", "HighScor.Dat", "PIPSTACK.DAT", "STATS.DAT",
                                     "Visits.Log", "busy.$$$"}));
    // Each visit added its line to the one visit log (the BBS stopped the
    // door: "signal").
    std::ifstream log(dir + "/DATA/Visits.Log");
    std::string line;
    int lines = 0;
    while (std::getline(log, line)) {
        ++lines;
        EXPECT_NE(line.find("\t1\tJane Caller\tsignal"), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 3);
}

} // namespace
