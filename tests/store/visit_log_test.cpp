// The sysop's visit log: one line per visit, appended under the data lock.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "door/session.h"
#include "door/visit_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "store/visit_log.h"
#include "support/fakes.h"
#include "util/lock.h"
#include "util/other_node_lock.h"

namespace {

std::string ReadLog() {
    std::ifstream f("data/Visits.Log", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(VisitLogLineTest, FieldsAreTabSeparatedAndTheNameCannotActOnATerminal) {
    platform::DateTime t{2026, 12, 3, 9, 5, 7, 0};
    struct Case {
        int Node;
        const char* Name;
        const char* How;
        const char* Line;
    };
    const Case cases[] = {
        {3, "Ann One", "carrier", "2026-12-03 09:05:07\t3\tAnn One\tcarrier\n"},
        {-1, "Ann One", "quit", "2026-12-03 09:05:07\t-\tAnn One\tquit\n"},
        {0, "Ann\tOne\x1b[2J\n", "F9", "2026-12-03 09:05:07\t-\tAnn One [2J \tF9\n"},
        {12, "J\x81rgen \xfe", "error 101",
         "2026-12-03 09:05:07\t12\tJ\xc3\xbcrgen \xe2\x96\xa0\terror 101\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisitLogLine(t, c.Node, c.Name, c.How), c.Line) << c.Name;
}

class VisitLogWriteTest : public fake::DoorTest {};

TEST_F(VisitLogWriteTest, LinesAreAppendedUnderTheDataLockAndOnlyWhereTheDataDirectoryIs) {
    StartLocal("Ann One");
    WriteVisitLog(0, {Session.Node, Session.UserName});
    EXPECT_FALSE(std::filesystem::exists("data")) << "a start-up failure makes nothing";

    std::filesystem::create_directory("data");
    Session.Node = 2;
    WriteVisitLog(0, {Session.Node, Session.UserName});
    // Another node holds the lock: the log waits for it as the data files do.
    locktest::OtherNodeLock other;
    ASSERT_TRUE(other.Held());
    NoteVisitEnd("carrier");
    uint64_t before = platform::TheClock().Millis();
    locktest::ReleaseWhen(clock, other, before + 6000);
    WriteVisitLog(0, {Session.Node, Session.UserName});
    EXPECT_GE(platform::TheClock().Millis() - before, 6000u);
    EXPECT_EQ(ReadLog(), "2026-12-13 12:00:00\t2\tAnn One\tquit\n"
                         "2026-12-13 12:00:00\t2\tAnn One\tcarrier\n");
    EXPECT_FALSE(locktest::NodeLockHeld()) << "the lock is released";
}

std::string SysopLog;
void KeepSysopLog(std::string_view text) {
    SysopLog += text;
}

// A wait of half a minute for another node's lock is told to the sysop:
// one line in the visit log and on the sysop's log, without the lock.
TEST_F(VisitLogWriteTest, ALongWaitForTheLockGetsOneLineInTheLogAndOnStandardError) {
    StartRemote("Ann One");
    Session.Node = 4;
    std::filesystem::create_directory("data");
    SysopLog.clear();
    platform::SetSysopLog(KeepSysopLog);
    locktest::OtherNodeLock other;
    locktest::ReleaseWhen(clock, other, 95000);
    LockForWrite("data\\Stats.Dat");
    ReleaseLock();
    platform::SetSysopLog(nullptr);
    const std::string line = "2026-12-13 12:00:30\t4\tAnn One\twaiting 30 s for the node lock "
                             "data/busy.$$$ to write data\\Stats.Dat: another node holds it\n";
    EXPECT_EQ(ReadLog(), line);
    EXPECT_EQ(SysopLog, line);
}

} // namespace
