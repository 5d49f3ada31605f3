// The sysop's visit log: one line per visit, appended under the data lock.
#include <filesystem>
#include <fstream>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "door/session.h"
#include "door/visit_log.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "store/records.h"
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

// A visit's line keeps the first four fields where they were and adds the
// logon, the length, the games, the points and why it failed.
TEST(VisitLogLineTest, AVisitsLineAddsItsFactsAfterTheFourFields) {
    platform::DateTime t{2026, 12, 3, 9, 5, 7, 0};
    struct Case {
        VisitFacts Facts;
        const char* How;
        const char* Why;
        const char* Tail; // after "2026-12-03 09:05:07\t3\tAnn One\t"
    };
    const Case cases[] = {
        {{false, 754, 3, 250.4}, "quit", "", "quit\tbbs\t754\t3\t+250\t-\n"},
        {{true, 61, 1, -100}, "carrier", "", "carrier\tlocal\t61\t1\t-100\t-\n"},
        {{false, 0, 0, 0}, "start-up", "configuration file door.cfg: File not found",
         "start-up\tbbs\t0\t0\t0\tconfiguration file door.cfg: File not found\n"},
        {{false, 12, 0, 0}, "error 101", "Disk write error (write data\\Stats.Dat)\tx\r\n",
         "error 101\tbbs\t12\t0\t0\tDisk write error (write data\\Stats.Dat) x  \n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisitLogLine(t, 3, "Ann One", c.How, c.Facts, c.Why),
                  std::string("2026-12-03 09:05:07\t3\tAnn One\t") + c.Tail)
            << c.How;
}

class VisitLogWriteTest : public fake::DoorTest {};

// Why a start-up failed and why a fatal file error ended the visit go in
// the last field; the door's start-up notes it.
TEST_F(VisitLogWriteTest, TheReasonOfAStartUpFailureOrAFileErrorIsLogged) {
    std::filesystem::create_directory("data");
    EXPECT_EQ(RunDoorInProcess({"missing.cfg"}), 0);
    std::string log = ReadLog();
    EXPECT_NE(log.find("\tstart-up\tbbs\t0\t0\t0\tconfiguration file missing.cfg: File not found\n"),
              std::string::npos)
        << log;
    std::ofstream("door.cfg", std::ios::binary) << "NOSUCH\r\n.\r\n\r\n\r\n0\r\n";
    EXPECT_EQ(RunDoorInProcess({"door.cfg"}), 0);
    log = ReadLog();
    EXPECT_NE(log.find("\tstart-up\tbbs\t0\t0\t0\tError in configuration--invalid BBS type 'NOSUCH'!\n"),
              std::string::npos)
        << log;
}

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
    EXPECT_EQ(ReadLog(), "2026-12-13 12:00:00\t2\tAnn One\tquit\tbbs\t0\t0\t0\t-\n"
                         "2026-12-13 12:00:00\t2\tAnn One\tcarrier\tbbs\t0\t0\t0\t-\n");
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

// A visit that plays: the games dealt and the points won or lost, as the
// player file has them, are in its line.
TEST_F(VisitLogWriteTest, AVisitsGamesAndPointsAreLogged) {
    std::ofstream("door.cfg", std::ios::binary) << "GAP\r\n.\r\n\r\n\r\n0\r\n";
    std::ofstream("DOOR.SYS", std::ios::binary) << fake::DoorSysText("COM0:", "0", "1");
    // Past the title, Play, a bet of 100, then Enter (roll) and die 1 to
    // 6 until the keys run out; the inactivity limit then ends the visit.
    std::string moves = " P100\r";
    for (int i = 0; i < 40; ++i)
        moves += "\r" + std::to_string(i % 6 + 1) + "N";
    keys.Type(moves);
    EXPECT_EQ(RunDoorInProcess({"door.cfg"}), 0);
    std::ifstream players("data/PIPSTACK.Dat", std::ios::binary);
    uint8_t rec[PlayerRecordSize];
    ASSERT_TRUE(players.read(reinterpret_cast<char*>(rec), sizeof rec));
    PlayerRecord p;
    DecodePlayer(rec, p);
    long long points = std::llround(static_cast<double>(p.TotalScore) - 1000);
    ASSERT_NE(points, 0) << "no game was settled";
    std::string log = ReadLog();
    std::istringstream fields(log.substr(0, log.find('\n')));
    std::vector<std::string> f;
    for (std::string field; std::getline(fields, field, '\t');)
        f.push_back(field);
    ASSERT_EQ(f.size(), 9u) << log;
    EXPECT_EQ(f[2], "Jane Caller");
    EXPECT_EQ(f[4], "bbs");
    EXPECT_GE(std::stoi(f[5]), 180) << "the inactivity limit is three minutes";
    EXPECT_GE(std::stoi(f[6]), 1);
    EXPECT_EQ(f[7], (points > 0 ? "+" : "") + std::to_string(points));
    EXPECT_EQ(f[8], "-");
}

} // namespace
