// The real program writes nothing outside data/ (and the bulletin beside
// it): a symbolic link where it writes is refused with an error naming the
// file, temporary files go under names nobody can foretell, nothing it
// makes is writable by others, and the bulletin is replaced whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "store/store_fixture.h"
#include "support/file_faults.h"
#include "support/process.h"

namespace {

using namespace storetest;
namespace fs = std::filesystem;

class OutsideDataProcessTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // A remote caller over standard input and output.
        std::string door = "COM1:\r\n38400\r\n";
        for (int line = 3; line <= 20; ++line)
            door += std::string(line == 10   ? "Jane Caller"
                                : line == 19 ? "30"
                                : line == 20 ? "GR"
                                             : "1") +
                    "\r\n";
        WriteText("DOOR.SYS", door);
        WriteText("door.cfg", "GAP\r\n.\r\n\r\n\r\n0\r\n");
        setenv("PIPSTACK_LINE", "stdio", 1);
        fs::create_directory("outside");
    }
    void TearDown() override {
        unsetenv("PIPSTACK_LINE");
        StoreTest::TearDown();
    }
    static void WriteText(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
    }
    static std::string ReadText(const std::string& name) {
        const Bytes b = FileBytes(name);
        return std::string(b.begin(), b.end());
    }
    // Three players and this installation's score files.
    void Installation() {
        AddPlayers({{"Ann", 1500}, {"Bob", 3000}, {"Cat", 700}});
        WriteFile(kStats, golden::NewStats("Jan"));
        WriteFile(kFame, golden::NewHallOfFame("Jan"));
        WriteFile(kHigh, golden::NewHighScores());
    }
    // Past the title, the high-score listing (which rebuilds the table),
    // then out through both menus. The sysop's messages come on standard
    // error, apart.
    fake::ProcessResult Visit(const std::string& keys = " HQ  QQ") {
        return fake::RunPipstack({"door.cfg"}, dir, keys, 0, 20000, true, true);
    }
    static std::string Tail(const std::string& text) {
        return text.substr(text.size() > 600 ? text.size() - 600 : 0);
    }
    // Temporary files in a directory, by name.
    static std::vector<std::string> Temporaries(const std::string& in) {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(in))
            if (e.path().extension() == ".tmp" && !fs::is_symlink(e.symlink_status()))
                found.push_back(e.path().filename().string());
        return found;
    }
};

TEST_F(OutsideDataProcessTest, ALinkWhereTheDoorWritesIsRefusedWithAnErrorNamingTheFile) {
    struct Case {
        const char* at;     // where the link is put
        bool dangling;      // to a file that does not exist
        std::string target; // what the outside file holds (when it exists)
        int exitCode;
        bool firstStart = false; // no data files yet: each is made before the lock is taken
    };
    const Bytes stats = golden::NewStats("Jan");
    const std::string halfStats(stats.begin(), stats.begin() + 600); // damaged: made whole
    const Case cases[] = {
        {"data/busy.$$$", false, "outside\n", 5},
        {"data/busy.$$$", true, "", 5},
        {"data/busy.$$$", true, "", 5, true},
        {"data/PIPSTACK.Dat", false, "", 5}, // the file's copy: the caller is added
        {"data/PIPSTACK.Dat", true, "", 5},
        {"data/Stats.Dat", false, halfStats, 5},
        {"data/Stats.Dat", true, "", 5},
        {"data/HighScor.Dat", false, "", 5}, // the file's copy: the listing rebuilds it
        {"data/HallFame.Dat", true, "", 5},
        {"data/Visits.Log", false, "an old line\n", 0}, // the visit is not failed for its log
        {"data/Visits.Log", true, "", 0},
        {"PST_TOP.ANS", false, "an old bulletin", 5},
        {"PST_TOP.ANS", true, "", 5},
    };
    for (const Case& c : cases) {
        const std::string name = fs::path(c.at).filename().string();
        SCOPED_TRACE(std::string(c.at) + (c.dangling ? " (dangling)" : "") +
                     (c.firstStart ? ", first start" : ""));
        fs::remove_all("data");
        fs::remove_all("outside");
        fs::remove("PST_TOP.ANS");
        fs::create_directory("data");
        fs::create_directory("outside");
        if (!c.firstStart) Installation();
        const std::string outside = dir + "/outside/" + name;
        std::string content = c.target;
        if (!c.dangling && content.empty()) content = ReadText(c.at);
        ASSERT_TRUE(c.dangling || !content.empty());
        fs::remove(c.at);
        if (!c.dangling) WriteText(outside, content);
        fs::create_symlink(outside, c.at);

        fake::ProcessResult r = Visit();
        EXPECT_EQ(r.ExitCode, c.exitCode) << Tail(r.Output) << r.Errors;
        if (c.exitCode != 0) {
            auto at = r.Errors.find("Runtime error 5: File access denied (");
            ASSERT_NE(at, std::string::npos) << r.Errors;
            auto end = r.Errors.find(": a symbolic link, which the door does not write through)");
            ASSERT_NE(end, std::string::npos) << r.Errors;
            EXPECT_NE(r.Errors.substr(at, end - at).find(name), std::string::npos) << r.Errors;
        }
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.at))) << "the link is left as it was";
        if (c.dangling)
            EXPECT_FALSE(fs::exists(fs::symlink_status(outside))) << "nothing made outside";
        else
            EXPECT_EQ(ReadText(outside), content) << "the outside file is untouched";
        EXPECT_EQ(Temporaries("data"), std::vector<std::string>{});
        EXPECT_EQ(Temporaries("."), std::vector<std::string>{});
        EXPECT_FALSE(LockThere());
    }
}

// A writer that names its temporary files by its process id writes
// through links planted for the next process ids.
TEST_F(OutsideDataProcessTest, NoLinkPlantedUnderATemporaryNameIsWrittenThrough) {
    long lastPid = 0;
    std::ifstream("/proc/sys/kernel/ns_last_pid") >> lastPid;
    if (lastPid <= 0) GTEST_SKIP() << "no /proc/sys/kernel/ns_last_pid";
    const char* files[] = {"data/Stats.Dat", "data/PIPSTACK.Dat", "data/HighScor.Dat",
                           "data/HallFame.Dat", "PST_TOP.ANS"};
    for (const char* f : files) {
        const std::string outside = "outside/" + fs::path(f).filename().string();
        WriteText(outside, "outside");
        for (long pid = lastPid + 1; pid <= lastPid + 400; ++pid)
            fs::create_symlink(dir + "/" + outside,
                               std::string(f) + "." + std::to_string(pid) + ".tmp");
    }
    // A first start: every file is made through a temporary file.
    fake::ProcessResult r = Visit();
    EXPECT_EQ(r.ExitCode, 0) << Tail(r.Output) << r.Errors;
    EXPECT_EQ(FileLength(kStats), 1263u);
    EXPECT_EQ(FileLength(kPlayers), 160u);
    for (const char* f : files)
        EXPECT_EQ(ReadText("outside/" + fs::path(f).filename().string()), "outside") << f;
}

TEST_F(OutsideDataProcessTest, NothingTheDoorMakesOrWritesIsWritableByOthersWhateverTheUmask) {
    // A first start under umask 000: the directory, the data files, the
    // lock file, the log and the bulletin.
    fs::remove_all("data");
    mode_t old = ::umask(0);
    fake::ProcessResult r = Visit();
    ::umask(old);
    ASSERT_EQ(r.ExitCode, 0) << Tail(r.Output) << r.Errors;
    std::vector<std::string> made = {"data", "PST_TOP.ANS"};
    for (const auto& e : fs::directory_iterator("data"))
        made.push_back(e.path().string());
    for (const char* f : {kPlayers, kStats, kHigh, kFame, kLock, "data/Visits.Log"})
        EXPECT_NE(std::find(made.begin(), made.end(), f), made.end()) << f;
    for (const std::string& path : made) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << "not writable by others";
        EXPECT_NE(st.st_mode & S_IWGRP, 0u) << "the group's nodes share it";
    }

    // An installation an earlier version made under umask 000: what the
    // door writes loses the write permission of others.
    fs::permissions("data", fs::perms::all);
    for (const char* f : {kPlayers, kStats, kHigh, "data/Visits.Log"})
        fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read |
                               fs::perms::others_write);
    WriteFile(kHigh, golden::NewHighScores()); // the listing rebuilds it
    ASSERT_EQ(Visit().ExitCode, 0);
    for (const char* path : {"data", kPlayers, kHigh, "data/Visits.Log"}) {
        SCOPED_TRACE(path);
        struct stat st {};
        ASSERT_EQ(::lstat(path, &st), 0);
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u);
        EXPECT_NE(st.st_mode & S_IWGRP, 0u);
    }
}

TEST_F(OutsideDataProcessTest, TheBulletinIsReplacedWholeAndAKilledWritersFileIsClearedAtOnce) {
    Installation();
    WriteText("PST_TOP.ANS", "the old bulletin");
    // Temporary files of others in the door's directory are not the
    // door's to remove.
    WriteText("notes.123.tmp", "a sysop's file");
    WriteText("PST_TOP.ANS.bak", "a sysop's copy");

    // Killed half way through writing the new bulletin.
    fake::ProcessResult killed =
        fake::RunPipstackForked([] { platform::SetFileWrites(new fake::KilledInWrite("PST_TOP")); },
                                {"door.cfg"}, dir, " HQ  QQ", 20000, true, true);
    ASSERT_EQ(killed.Signal, SIGKILL) << Tail(killed.Output);
    EXPECT_EQ(ReadText("PST_TOP.ANS"), "the old bulletin") << "never cut short in place";
    EXPECT_EQ(Temporaries(".").size(), 2u) << "the killed writer's, and the sysop's";

    // The next start clears the killed writer's file at once, whatever
    // its age, and puts a whole bulletin in place at its end.
    fake::ProcessResult next = Visit();
    EXPECT_EQ(next.ExitCode, 0);
    EXPECT_EQ(Temporaries("."), std::vector<std::string>{"notes.123.tmp"});
    EXPECT_EQ(ReadText("PST_TOP.ANS.bak"), "a sysop's copy");
    const std::string bulletin = ReadText("PST_TOP.ANS");
    EXPECT_GT(bulletin.size(), 1000u);
    EXPECT_EQ(bulletin.substr(0, 2), "\x1b[");
}

} // namespace
