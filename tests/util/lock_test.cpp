#include <gtest/gtest.h>

#include "door/input.h"
#include "door/session.h"
#include "platform/files.h"
#include "support/fakes.h"
#include "util/lock.h"
#include "util/other_node_lock.h"

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char* kLock = "data/busy.$$$";

using OtherNode = locktest::OtherNodeLock;

class LockTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        ASSERT_EQ(platform::MakeDirectory("data"), 0);
    }
    // Does a node hold the lock?
    bool LockThere() { return locktest::NodeLockHeld(); }
};

TEST_F(LockTest, FreeLockIsTakenAtOnceWithItsLineAndTheFileStays) {
    StartRemote();
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    EXPECT_EQ(std::filesystem::file_size(kLock), 16u); // "BUSY BUSY BUSY" CR LF
    EXPECT_TRUE(LockThere());
    EXPECT_EQ(clock.DelayedMs, 0u);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
    EXPECT_FALSE(LockThere());
    // Made once, it stays: a node creating it while another removes it
    // fails on a network file system.
    struct stat first {
    }, later{};
    ASSERT_EQ(::stat(kLock, &first), 0);
    LockForWrite("");
    ReleaseLock();
    ASSERT_EQ(::stat(kLock, &later), 0);
    EXPECT_EQ(later.st_ino, first.st_ino);
}

TEST_F(LockTest, ALockFileLeftByADeadNodeCostsNoWait) {
    // A node that dies holding the lock: the kernel lets go of it, the
    // file stays.
    pid_t child = ::fork();
    if (child == 0) _exit(TakeLock() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(std::filesystem::exists(kLock));
    ASSERT_FALSE(LockThere());

    StartRemote();
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    EXPECT_EQ(clock.DelayedMs, 0u);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
    EXPECT_FALSE(LockThere());
}

using locktest::ReleaseWhen;

std::vector<std::string> SysopLines;
void KeepSysopLine(std::string_view text) {
    SysopLines.emplace_back(text);
}

TEST_F(LockTest, ALiveHoldersLockIsWaitedForAsLongAsItIsHeldAndALongWaitIsToldOnce) {
    StartRemote();
    SysopLines.clear();
    InstallLongWaitHook(KeepSysopLine);
    OtherNode other;
    ASSERT_TRUE(other.Held());
    EXPECT_FALSE(TakeLock()); // exclusion is real
    ReleaseWhen(clock, other, 75000);
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    InstallLongWaitHook(nullptr);
    EXPECT_GE(clock.Millis(), 75000u) << "never taken over while its holder lives";
    EXPECT_TRUE(LockThere());
    const std::string notice = "\x1b[0;1;33;40mWaiting to access data\\Stats.Dat";
    auto at = line.output.find(notice);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(line.output.find(notice, at + 1), std::string::npos); // once
    ASSERT_EQ(SysopLines.size(), 1u) << "one line for the sysop, after 30 s";
    EXPECT_NE(SysopLines[0].find("waiting 30 s for the node lock data/busy.$$$ to write "
                                 "data\\Stats.Dat"),
              std::string::npos)
        << SysopLines[0];
    ReleaseLock();
    EXPECT_FALSE(LockThere());

    // A later write with the lock free neither waits nor speaks.
    uint64_t now = clock.Millis();
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    EXPECT_EQ(clock.Millis(), now);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
}

TEST_F(LockTest, PlayerFileWriterWaitsSilently) {
    StartRemote();
    OtherNode other;
    ReleaseWhen(clock, other, 1000);
    line.output.clear();
    LockForWrite("");
    EXPECT_GE(clock.Millis(), 1000u);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
}

// While it waits for the lock the door still watches the caller's line
// and the local keyboard.
TEST_F(LockTest, AHangUpDuringTheWaitEndsTheVisit) {
    StartRemote();
    OtherNode other;
    clock.Sources.push_back([this]() -> std::optional<uint64_t> {
        if (clock.Millis() < 2000) return 2000;
        line.carrier = false;
        return std::nullopt;
    });
    int code = RunUntilEnd([] { LockForWrite("data\\Stats.Dat"); });
    EXPECT_EQ(code, 0);
    EXPECT_GE(clock.Millis(), 2000u);
    EXPECT_LT(clock.Millis(), 3000u);
    EXPECT_NE(line.output.find("Loss of Carrier Detected!"), std::string::npos);
    EXPECT_TRUE(other.Held());
}

TEST_F(LockTest, AKeyTypedDuringTheWaitIsTheNextKeyRead) {
    StartLocal();
    OtherNode other;
    ReleaseWhen(clock, other, 500);
    keys.Type("k", 100);
    LockForWrite("");
    ReleaseLock();
    EXPECT_GE(clock.Millis(), 500u);
    EXPECT_EQ(DoorReadKey(), 'k');
}

TEST_F(LockTest, ScopesShareOneLockAndEveryWayOutReleasesIt) {
    {
        NodeLock outer;
        {
            NodeLock inner;
            EXPECT_TRUE(LockThere());
        }
        EXPECT_TRUE(LockThere()); // still the outer scope's
    }
    EXPECT_FALSE(LockThere());

    // A fatal error inside the scope ends the program without a lock file.
    int code = RunUntilEnd([] {
        NodeLock hold;
        RunTimeError(101, "write", "data\\HighScor.Dat");
    });
    EXPECT_EQ(code, 101);
    EXPECT_FALSE(LockThere());
    EXPECT_TRUE(TakeLock()); // and free for the next writer
    ReleaseLock();
}

// A test that ends inside a locked scope leaves the lock to the next one
// only until the reset between tests: then it is let go, file and all,
// and the next scope takes it anew instead of sharing it.
TEST_F(LockTest, ResetLetsAHeldLockGo) {
    std::optional<NodeLock> left;
    left.emplace();
    ASSERT_TRUE(HoldingNodeLock());
    ResetUtilState();
    EXPECT_FALSE(HoldingNodeLock());
    EXPECT_FALSE(LockThere());
    {
        OtherNode other; // the lock is free for another node now
        EXPECT_TRUE(other.Held());
    }
    {
        NodeLock fresh;
        EXPECT_TRUE(LockThere());
    }
    EXPECT_FALSE(LockThere());
    left.reset(); // its scope ended after the reset: nothing left to let go
    EXPECT_FALSE(LockThere());
}

TEST_F(LockTest, ALockFileThatIsThereIsUsedAsItIs) {
    ASSERT_EQ(platform::WriteWhole(kLock, "BUSY", 4), 0);
    {
        NodeLock mine;
        EXPECT_TRUE(LockThere());
    }
    std::string content;
    ASSERT_EQ(platform::ReadWhole(kLock, content), 0);
    EXPECT_EQ(content, "BUSY");
}

TEST_F(LockTest, UncreatableLockIsFatal) {
    std::filesystem::remove("data");
    int code = RunUntilEnd([] { TakeLock(); });
    EXPECT_EQ(code, 3); // path not found
}

} // namespace
