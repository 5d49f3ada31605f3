// Temporary files of whole-file rewrites: who may remove them, and what a
// rewrite makes.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/shared_files.h"
#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;

class SharedFilesTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        fs::create_directory("data");
    }
    static void Put(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static bool HeldByAnyone(const std::string& path) {
        pid_t child = ::fork();
        if (child == 0) {
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct flock fl {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? 1 : 0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 1;
    }
};

// A writer in another process: its temporary file stays while it lives,
// and goes at the next clearing once it has died, however fresh.
TEST_F(SharedFilesTest, ATemporaryFileGoesAsSoonAsItsWriterIsGoneAndNotBefore) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t writer = ::fork();
    if (writer == 0) {
        std::string temp;
        int rc = platform::WriteTemporary("data/Stats.Dat", "new", 3, temp);
        temp += '\n';
        if (rc != 0 || ::write(pipeFds[1], temp.data(), temp.size()) < 0) _exit(1);
        ::pause(); // until killed
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string temp;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
        temp += c;
    ::close(pipeFds[0]);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.rfind("data/Stats.Dat.", 0), 0u) << temp;

    // Other names beside it: a file of an earlier version, which held no
    // lock (fresh, and two minutes old), and files that are no temporary
    // file of the door.
    // A dead writer's file named for another machine (whose locks may not
    // reach this one): fresh, and two minutes old.
    const std::string suffix = temp.substr(temp.rfind('-', temp.size() - 22));
    fs::copy_file(temp, "data/PIPSTACK.Dat.elsewhere" + suffix);
    fs::copy_file(temp, "data/Stats.Dat.elsewhere" + suffix);
    fs::last_write_time("data/Stats.Dat.elsewhere" + suffix,
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    // One with a free lock whose writer's process id runs (the share
    // mounted twice on this machine, two mounts sharing no locks).
    const std::string host = temp.substr(15, temp.rfind('-', temp.size() - 22) - 15);
    const std::string running =
        "data/HallFame.Dat." + host + "-" + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    Put(running, "a live writer's, on another mount");
    Put("data/HighScor.Dat.4242.tmp", "fresh, an earlier version's");
    Put("data/HallFame.Dat.4243.tmp", "old, an earlier version's");
    fs::last_write_time("data/HallFame.Dat.4243.tmp",
                        fs::file_time_type::clock::now() - std::chrono::minutes(2));
    for (const char* other : {"data/notes.tmp", "data/Stats.Dat.bak", "data/Stats.Dat.x-1-2.tmp"})
        Put(other, "the sysop's");

    platform::RemoveLeftoverTemporaries("data");
    EXPECT_TRUE(fs::exists(temp)) << "its writer lives";
    EXPECT_TRUE(fs::exists("data/HighScor.Dat.4242.tmp"));
    EXPECT_FALSE(fs::exists("data/HallFame.Dat.4243.tmp"));

    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    platform::RemoveLeftoverTemporaries("data");
    EXPECT_FALSE(fs::exists(temp)) << "its writer is gone";
    for (std::string other : {"data/notes.tmp", "data/Stats.Dat.bak", "data/Stats.Dat.x-1-2.tmp",
                              "data/HighScor.Dat.4242.tmp"})
        EXPECT_TRUE(fs::exists(other)) << other;
    EXPECT_TRUE(fs::exists("data/PIPSTACK.Dat.elsewhere" + suffix));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_FALSE(fs::exists("data/Stats.Dat.elsewhere" + suffix));
}

TEST_F(SharedFilesTest, ClearingForOneFileTouchesOnlyItsTemporaryFiles) {
    pid_t writer = ::fork();
    if (writer == 0) {
        std::string t;
        platform::WriteTemporary("PST_TOP.ANS", "x", 1, t);
        platform::WriteTemporary("OTHER.ANS", "x", 1, t);
        _exit(0); // dies with both written
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    int bulletin = 0, others = 0;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() == ".tmp")
            ++(e.path().filename().string().rfind("PST_TOP.ANS.", 0) == 0 ? bulletin : others);
    ASSERT_EQ(bulletin, 1);
    ASSERT_EQ(others, 1);
    platform::RemoveLeftoverTemporaries(".", "pst_top.ans"); // found in any letter case
    bulletin = others = 0;
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() == ".tmp")
            ++(e.path().filename().string().rfind("PST_TOP.ANS.", 0) == 0 ? bulletin : others);
    EXPECT_EQ(bulletin, 0);
    EXPECT_EQ(others, 1);
}

TEST_F(SharedFilesTest, AWriteThatIsNotPutInPlaceLeavesNothingAndAPutOneHoldsNoLock) {
    std::string a, b, c;
    ASSERT_EQ(platform::WriteTemporary("data/Stats.Dat", "1", 1, a), 0);
    ASSERT_EQ(platform::WriteTemporary("data/Stats.Dat", "2", 1, b), 0);
    EXPECT_NE(a, b) << "each write its own name";
    EXPECT_TRUE(HeldByAnyone(a));
    ASSERT_EQ(platform::RemoveFile(b), 0); // a write given up
    // The program ends with the other one still pending (a lock it never
    // took): it goes.
    platform::RemovePendingTemporaries();
    EXPECT_FALSE(fs::exists(a));

    ASSERT_EQ(platform::WriteTemporary("data/Stats.Dat", "3", 1, c), 0);
    ASSERT_EQ(platform::RenameOver(c, "data/Stats.Dat"), 0);
    EXPECT_FALSE(HeldByAnyone("data/Stats.Dat"));
    EXPECT_EQ(std::distance(fs::directory_iterator("data"), fs::directory_iterator{}), 1);
}

TEST_F(SharedFilesTest, ARewriteRefusesALinkAndKeepsTheModeLessOthersWrite) {
    Put("outside", "outside");
    fs::create_symlink(dir + "/outside", "data/Stats.Dat");
    std::string temp;
    EXPECT_EQ(platform::WriteTemporary("data/Stats.Dat", "new", 3, temp),
              platform::DosAccessDenied);
    EXPECT_EQ(platform::ReplaceWhole("data/Stats.Dat", "new", 3), platform::DosAccessDenied);
    EXPECT_EQ(std::distance(fs::directory_iterator("data"), fs::directory_iterator{}), 1);
    std::ifstream in("outside");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "outside");

    // The sysop's mode stays, but for others' write.
    Put("data/HighScor.Dat", "old");
    ::chmod("data/HighScor.Dat", 0664 | S_IWOTH);
    ASSERT_EQ(platform::ReplaceWhole("data/HighScor.Dat", "new", 3), 0);
    struct stat st {};
    ASSERT_EQ(::stat("data/HighScor.Dat", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

} // namespace
