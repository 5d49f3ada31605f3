// Test doubles for the platform: a fake clock that moves only when the
// door waits, a scripted keyboard, a fake caller's line; and a fixture
// that runs each test in a fresh temporary directory with every piece of
// program state reset.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow/flow.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/keyboard.h"
#include "platform/line.h"

// The visit the tests and fuzzers play, made afresh by
// InstallFakePlatform, and the names the tests read its parts by.
extern Visit TestVisit;
inline StoreVisit& StoreState = TestVisit.Store;
inline PlayerRecord& Player = TestVisit.Store.Player;
inline int32_t& PlayerCount = TestVisit.Store.PlayerCount;
inline StatsRecord& Stats = TestVisit.Store.Stats;
inline HighScoreTable& HighScores = TestVisit.Store.HighScores;
inline HallOfFameRecord& HallOfFame = TestVisit.Store.HallOfFame;
inline bool& RolloverFlag = TestVisit.Store.RolloverFlag;
inline bool& MayPlay = TestVisit.Store.MayPlay;
inline bool& SysopAccess = TestVisit.Store.SysopAccess;
inline GameState& Game = TestVisit.Game;

namespace fake {

// A DOOR.SYS of twenty lines for Jane Caller (30 minutes, ANSI) on the
// given port and rate, with the given security level.
inline std::string DoorSysText(const std::string& port, const std::string& rate,
                               const std::string& security = "10") {
    std::string text = port + "\r\n" + rate + "\r\n";
    for (int line = 3; line <= 20; ++line)
        text += std::string(line == 10   ? "Jane Caller"
                            : line == 15 ? security
                            : line == 19 ? "30"
                            : line == 20 ? "GR"
                                         : "1") +
                "\r\n";
    return text;
}

class FakeClock : public platform::Clock {
  public:
    // Wall clock at Millis() == 0.
    void SetNow(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    platform::DateTime Now() override;
    uint64_t Millis() override { return ms_; }
    void Delay(uint32_t ms) override;
    void WaitReadable(std::span<const int> fds, int ms) override;
    void Advance(uint64_t ms);
    // Called first in every Delay and WaitReadable: what another node
    // does while this one waits.
    std::function<void()> OnWait;
    // Time of the next scripted event, if any (keyboard, line).
    std::vector<std::function<std::optional<uint64_t>()>> Sources;
    // Total of all Delay calls (ms).
    uint64_t DelayedMs = 0;
    // Number of WaitReadable calls: each is one sleep and one wake-up.
    int Waits = 0;
    // Inside WaitReadable: whether the wait watches the descriptor (one
    // below 0 stands for any wait, as a fake's -1 does).
    bool Watches(int fd) const;

  private:
    int64_t base_ = 0; // seconds since the epoch, as UTC fields of local time
    uint64_t ms_ = 0;
    std::span<const int> watched_;
};

struct TimedByte {
    uint64_t At;
    uint8_t Byte;
};

class ScriptedKeyboard : public platform::Keyboard {
  public:
    explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {}
    bool present = true;
    // -1: every wait wakes for a key, whatever it watches; else a
    // descriptor of the keyboard's own (never read), and only a wait that
    // watches it wakes for a key, as on the real terminal.
    int fd = -1;
    bool Present() override { return present; }
    int Fd() override { return fd; }
    bool KeyPressed() override;
    uint8_t ReadKey() override;
    bool ReadLine(std::string& line, std::size_t max) override;
    // Keys typed now (or after a delay from now).
    void Type(const std::string& keys, uint64_t afterMs = 0);
    void Extended(uint8_t code, uint64_t afterMs = 0);
    std::optional<uint64_t> NextAt() const;
    std::size_t Pending() const { return keys_.size(); }

  private:
    FakeClock& clock_;
    std::deque<TimedByte> keys_;
};

class FakeLine : public platform::LineDevice {
  public:
    explicit FakeLine(FakeClock& clock) : clock_(clock) {}
    int Read(uint8_t* buf, std::size_t max) override;
    int Write(const uint8_t* buf, std::size_t n) override;
    bool Carrier() override;
    int CarrierWatchMs() override { return carrierWatchMs; }
    bool ClearToSend() override { return cts; }
    int Fd() override { return -1; }
    void Close() override { closed = true; }
    void SetRate(int32_t rate) override { this->rate = rate; }
    // Bytes the caller types now (or later).
    void Send(const std::string& bytes, uint64_t afterMs = 0);
    std::optional<uint64_t> NextAt() const;

    bool carrier = true;
    // The caller hangs up at this time (Millis): carrier drops, and a wait
    // on the line wakes then, as a poll on a hung-up descriptor does.
    std::optional<uint64_t> hangUpAt;
    // -1: a hang-up wakes a wait; else carrier has to be looked at this
    // often (a serial port's carrier-detect line).
    int carrierWatchMs = -1;
    bool cts = true;
    bool closed = false;
    int32_t rate = 0;
    int writes = 0;     // number of Write calls
    std::string output; // everything the door sent

  private:
    FakeClock& clock_;
    std::deque<TimedByte> in_;
};

// Installs the fakes as the platform, with no view and no console echo;
// the clock at 2026-12-13 12:00:00 and every subsystem's state reset
// (each test, each fuzz input).
void InstallFakePlatform(FakeClock& clock, ScriptedKeyboard& keys, FakeLine& line);
// The visit's store part with the caller as the door's session names
// them, as the visit fills it before the first load.
StoreVisit& CallerVisit();
// The program as it starts again: every layer's program-wide object reset
// (ResetProgramState) and TestVisit made afresh.
void FreshVisit();
// Makes the caller remote on the fake line at the rate given (COM1).
void ConnectRemote(FakeLine& line, int32_t rate);

// Runs each test in its own temporary directory with fresh state, a fake
// clock at 2026-12-13 12:00:00, a scripted keyboard and a fake line
// (attached to the driver only when a test makes the caller remote).
class DoorTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A local caller named name; screen prepared as start-up leaves it.
    void StartLocal(const std::string& name = "Test Caller");
    // A remote caller on the fake line at the rate given.
    void StartRemote(const std::string& name = "Test Caller", int32_t rate = 38400);
    // Runs fn; returns the exit code when the program ended inside, or -1
    // when fn returned normally.
    int RunUntilEnd(const std::function<void()>& fn);

    // Runs the program from its command line as main does (RunDoor) on
    // the fakes, from fresh state as a new program starts; returns its
    // exit code. What this run writes as console text (standard output,
    // on Linux) is collected in console as the sysop's terminal would get
    // it: UTF-8, carriage returns dropped.
    int RunDoorInProcess(const std::vector<std::string>& args,
                         const platform::Environment& env = {});
    std::string console;

    // Local screen readers (1-based).
    std::string Row(int row) const;                    // 80 characters
    std::string Rows(int first, int last) const;       // each row and "\n"
    std::string Text(int col, int row, int len) const; // part of a row
    uint8_t Attr(int col, int row) const;

    FakeClock clock;
    ScriptedKeyboard keys{clock};
    FakeLine line{clock};
    std::string dir;
    std::string oldDir;
};

} // namespace fake
