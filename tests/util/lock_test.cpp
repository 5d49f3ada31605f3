#include <gtest/gtest.h>

#include "door/door.h"
#include "platform/files.h"
#include "support/fakes.h"
#include "util/lock.h"

#include <filesystem>

namespace {

class LockTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        ASSERT_EQ(platform::MakeDirectory("data"), 0);
    }
};

TEST_F(LockTest, FreeLockIsTakenAtOnceWithItsLine) {
    StartRemote();
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    std::string content;
    ASSERT_EQ(platform::ReadWhole("data/busy.$$$", content), 0);
    EXPECT_EQ(content, "BUSY BUSY BUSY\r\n");
    EXPECT_EQ(clock.DelayedMs, 0u);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
    EXPECT_FALSE(TestLock());
}

TEST_F(LockTest, HeldLockWaitsShowsNoticeAndTakesOver) {
    StartRemote();
    ASSERT_EQ(platform::WriteWhole("data/busy.$$$", "other", 5), 0);
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    EXPECT_EQ(clock.DelayedMs, 5000u);
    EXPECT_NE(line.output.find("\x1b[0;1;33;40mWaiting to access data\\Stats.Dat"),
              std::string::npos);
    std::string content;
    ASSERT_EQ(platform::ReadWhole("data/busy.$$$", content), 0);
    EXPECT_EQ(content, "BUSY BUSY BUSY\r\n");
    ReleaseLock();

    // A later write with no lock present neither waits nor speaks.
    line.output.clear();
    LockForWrite("data\\Stats.Dat");
    EXPECT_EQ(clock.DelayedMs, 5000u);
    EXPECT_EQ(line.output, "");
}

TEST_F(LockTest, QuietAndSilentForms) {
    StartRemote();
    ASSERT_EQ(platform::WriteWhole("data/busy.$$$", "x", 1), 0);
    line.output.clear();
    LockForWrite("", true); // the player file: silent wait
    EXPECT_EQ(clock.DelayedMs, 5000u);
    EXPECT_EQ(line.output, "");
    ReleaseLock();
    ASSERT_EQ(platform::WriteWhole("data/busy.$$$", "x", 1), 0);
    LockForWrite("", false); // quiet high-score write: no wait
    EXPECT_EQ(clock.DelayedMs, 5000u);
    EXPECT_TRUE(TestLock());
}

TEST_F(LockTest, TakeIsAtomic) {
    EXPECT_TRUE(TakeLock());
    EXPECT_FALSE(TakeLock()); // a second node sees it held
}

TEST_F(LockTest, UncreatableLockIsFatal) {
    ASSERT_EQ(platform::RemoveFile("data"), platform::DosAccessDenied); // it is a directory
    std::filesystem::remove("data");
    int code = RunUntilEnd([] { TakeLock(); });
    EXPECT_EQ(code, 3); // path not found
}

} // namespace
