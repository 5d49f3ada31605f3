// The door's directory checked before anything is asked or shown: a door
// that may not make or write data/, a file in it or the bulletin says so
// once, on the sysop's side, naming the directory, each place, the user
// and what to change, and ends with access denied (5).
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/fakes.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// Run as root, the door is started as nobody (root may write anything);
// otherwise as the test's own user, with permissions taken away.
constexpr uid_t kNobody = 65534;

uid_t DoorUid() {
    return ::geteuid() == 0 ? kNobody : ::geteuid();
}

void BecomeDoorUser() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        _exit(99);
}

std::string UserText() {
    const passwd* pw = ::getpwuid(DoorUid());
    std::string uid = "(uid " + std::to_string(DoorUid()) + ")";
    return pw != nullptr ? std::string("user ") + pw->pw_name + " " + uid : "user uid " + std::to_string(DoorUid());
}

class DoorDirectoryProcessTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        std::ofstream(dir + "/door.cfg", std::ios::binary) << "GAP\r\n.\r\n\r\n\r\n0\r\n";
        std::ofstream(dir + "/DOOR.SYS", std::ios::binary) << fake::DoorSysText("COM0:", "0", "1");
        ::chmod((dir + "/door.cfg").c_str(), 0644);
        ::chmod((dir + "/DOOR.SYS").c_str(), 0644);
    }
    void TearDown() override {
        ::chmod(dir.c_str(), 0700);
        DoorTest::TearDown();
    }
    fake::ProcessResult Run(const std::vector<std::string>& args, const std::string& input,
                            bool separateErrors = false) {
        return fake::RunPipstackForked(BecomeDoorUser, args, dir, input, 10000, false,
                                       separateErrors);
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

TEST_F(DoorDirectoryProcessTest, ARefusedPlaceIsToldOnceBeforeTheNameIsAsked) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> damage; // on the door's directory
        std::vector<std::string> refused;               // relative to it
    };
    const Case cases[] = {
        {"a directory the door may not write, no data/ yet",
         [](const std::string& d) { ::chmod(d.c_str(), 0555); }, {""}},
        {"data/ and a file in it the door's user may not write",
         [](const std::string& d) {
             fs::create_directory(d + "/data");
             std::ofstream(d + "/data/Stats.Dat") << "x";
             ::chmod((d + "/data").c_str(), 0555);
             ::chmod((d + "/data/Stats.Dat").c_str(), 0444);
             ::chmod(d.c_str(), 0777);
         },
         {"/data", "/data/Stats.Dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::chmod(dir.c_str(), 0755);
        fs::remove_all(dir + "/data");
        c.damage(dir);
        auto r = Run({"door.cfg", "/L"}, "Sam Sysop\n");
        EXPECT_EQ(r.ExitCode, 5) << r.Output;
        EXPECT_EQ(r.Output.find("Please enter your name"), std::string::npos) << r.Output;
        EXPECT_EQ(Count(r.Output, "ERROR"), 1) << r.Output;
        EXPECT_EQ(r.Output.find("Runtime error"), std::string::npos) << r.Output;
        EXPECT_NE(r.Output.find("may not write its files in " + dir + "\n"), std::string::npos)
            << r.Output;
        EXPECT_NE(r.Output.find(UserText()), std::string::npos) << r.Output;
        for (const std::string& place : c.refused)
            EXPECT_NE(r.Output.find("    " + dir + place + ": Permission denied"),
                      std::string::npos)
                << place << "\n"
                << r.Output;
        EXPECT_NE(r.Output.find("chmod -R g+rwX " + dir), std::string::npos) << r.Output;
        // Nothing was made: no data/ where there was none, no bulletin.
        EXPECT_FALSE(fs::exists(dir + "/PST_TOP.ANS"));
        if (c.refused.front().empty()) {
            EXPECT_FALSE(fs::exists(dir + "/data"));
        }
    }
}

// With the caller on standard output the message is the sysop's: on
// standard error, nothing on the caller's line.
TEST_F(DoorDirectoryProcessTest, WithTheCallerOnStandardOutputTheMessageGoesToStandardError) {
    ::chmod(dir.c_str(), 0555);
    ::setenv("PIPSTACK_LINE", "stdio", 1);
    auto r = Run({"door.cfg"}, "", true);
    ::unsetenv("PIPSTACK_LINE");
    EXPECT_EQ(r.ExitCode, 5);
    EXPECT_EQ(r.Output, "");
    EXPECT_EQ(Count(r.Errors, "may not write its files in " + dir), 1) << r.Errors;
    EXPECT_NE(r.Errors.find(UserText()), std::string::npos) << r.Errors;
}

// A directory the door may write is not in the way: the visit goes on.
TEST_F(DoorDirectoryProcessTest, AWritableDirectoryPasses) {
    ::chmod(dir.c_str(), 0777);
    auto r = fake::RunPipstackForked(BecomeDoorUser, {"door.cfg", "/L"}, dir, "Sam Sysop\n");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find("Please enter your name: Sam Sysop"), std::string::npos) << r.Output;
    EXPECT_TRUE(fs::is_directory(dir + "/data"));
}

} // namespace
