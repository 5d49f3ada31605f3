// A plain file in the way of the data directory ends the program, through
// its entry point, with access denied.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;

class DataDirectoryTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        // A local caller from DOOR.SYS (COM0).
        std::ofstream(dir + "/door.cfg", std::ios::binary) << "GAP\r\n.\r\n\r\n\r\n0\r\n";
        std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << fake::DoorSysText("COM0:", "0", "1");
    }
};

TEST_F(DataDirectoryTest, APlainFileNamedDataIsAccessDenied) {
    for (const char* name : {"data", "DATA"}) {
        SCOPED_TRACE(name);
        std::ofstream(dir + "/" + name) << "not a directory";
        EXPECT_EQ(RunDoorInProcess({"door.cfg"}), 5);
        EXPECT_NE(console.find("Runtime error 5"), std::string::npos) << console;
        fs::remove(dir + "/" + name);
    }
}

} // namespace
