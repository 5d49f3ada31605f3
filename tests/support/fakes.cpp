/*
 * Stands in for the platform in door tests with a clock that moves only when the door waits,
 * delays or reads a key not yet due, plus a keyboard and a serial line fed from timed byte queues.
 * WaitReadable jumps the clock to the earliest moment the limit or a source in Sources can wake
 * it, so no wait takes real time. InstallFakePlatform wires the fakes in; the fixture runs each
 * test in its own temporary directory and unhooks the clock and keyboard at the end. A thrown
 * ProgramEnd ends a run, and RunUntilEnd turns it into an exit code.
 */
#include "support/fakes.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <unistd.h>

#include "dice/game.h"
#include "door/com.h"
#include "door/session.h"
#include "door/startup.h"
#include "flow/flow.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/state.h"
#include "store/store.h"
#include "util/lock.h"
#include "values/cp437.h"

Visit TestVisit;

namespace fake {

// base_ is set so that base_ plus the elapsed seconds gives the wanted time: with ms_ at 5,000 the
// base is 5 seconds earlier. timegm reads the fields as UTC, so no time zone enters.
void FakeClock::SetNow(int year, int month, int day, int hour, int minute, int second) {
    struct tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    base_ = static_cast<int64_t>(timegm(&tm)) - static_cast<int64_t>(ms_ / 1000);
}

// The hundredths come from the milliseconds: ms_ of 12,345 gives 34.
platform::DateTime FakeClock::Now() {
    time_t t = static_cast<time_t>(base_ + static_cast<int64_t>(ms_ / 1000));
    struct tm tm;
    gmtime_r(&t, &tm);
    return platform::ToDateTime(tm, static_cast<int>((ms_ % 1000) / 10));
}

// OnWait runs before time moves, so a test can act at this point, such as releasing another node's
// lock.
void FakeClock::Delay(uint32_t ms) {
    if (OnWait) OnWait();
    DelayedMs += ms;
    ms_ += ms;
}

void FakeClock::Advance(uint64_t ms) {
    ms_ += ms;
}

bool FakeClock::Watches(int fd) const {
    return fd < 0 || std::find(watched_.begin(), watched_.end(), fd) != watched_.end();
}

// A negative ms means no limit of its own. watched_ holds the descriptors only while the sources
// are asked, so the keyboard's source can see whether its descriptor is watched.
void FakeClock::WaitReadable(std::span<const int> fds, int ms) {
    if (OnWait) OnWait();
    ++Waits;
    watched_ = fds;
    std::optional<uint64_t> until;
    if (ms >= 0) until = ms_ + static_cast<uint64_t>(ms);
    for (auto& source : Sources) {
        auto at = source();
        // A source can only bring the wake earlier, never before now: a byte already due wakes at
        // once. At ms_ 500 with ms 1,000 and a key due at 800, the clock goes to 800.
        if (at && (!until || *at < *until)) until = std::max(*at, ms_);
    }
    watched_ = {};
    // With no limit and nothing scripted, the wait could never end, so the test fails and the run
    // ends with -99.
    if (!until) {
        ADD_FAILURE() << "the door waits without a time limit and nothing is scripted to wake it";
        throw ProgramEnd{-99};
    }
    ms_ = *until;
}

bool ScriptedKeyboard::KeyPressed() {
    return !keys_.empty() && keys_.front().At <= clock_.Millis();
}

// A key not yet due moves the clock to its time, so reading acts as waiting for it.
uint8_t ScriptedKeyboard::ReadKey() {
    if (keys_.empty()) {
        ADD_FAILURE() << "the door read a local key but the script has none left";
        throw ProgramEnd{-99};
    }
    TimedByte k = keys_.front();
    keys_.pop_front();
    if (k.At > clock_.Millis()) clock_.Advance(k.At - clock_.Millis());
    return k.Byte;
}

// Enter ends the line and is not kept; keys past max are read but dropped. If the keys run out, it
// succeeds only when something was typed.
bool ScriptedKeyboard::ReadLine(std::string& line, std::size_t max) {
    line.clear();
    while (!keys_.empty()) {
        uint8_t k = ReadKey();
        if (k == 13) return true;
        if (line.size() < max) line += static_cast<char>(k);
    }
    return !line.empty();
}

// A new key is never due before the last queued one, so the queue stays in time order; all bytes
// of one call share one time.
void ScriptedKeyboard::Type(const std::string& keys, uint64_t afterMs) {
    uint64_t at = clock_.Millis() + afterMs;
    if (!keys_.empty()) at = std::max(at, keys_.back().At);
    for (char c : keys)
        keys_.push_back({at, static_cast<uint8_t>(c)});
}

void ScriptedKeyboard::Extended(uint8_t code, uint64_t afterMs) {
    Type(std::string(1, '\0') + static_cast<char>(code), afterMs);
}

// A keyboard that is not present never wakes a wait.
std::optional<uint64_t> ScriptedKeyboard::NextAt() const {
    if (keys_.empty() || !present) return std::nullopt;
    return keys_.front().At;
}

// Once the clock reaches hangUpAt the carrier is dropped and stays dropped.
bool FakeLine::Carrier() {
    if (hangUpAt && clock_.Millis() >= *hangUpAt) carrier = false;
    return carrier;
}

int FakeLine::Read(uint8_t* buf, std::size_t max) {
    Carrier();
    // -1 comes only once the carrier is gone and nothing is queued, so bytes sent before a hang-up
    // can still be read.
    if (!carrier && in_.empty()) return -1;
    std::size_t n = 0;
    while (n < max && !in_.empty() && in_.front().At <= clock_.Millis()) {
        buf[n++] = in_.front().Byte;
        in_.pop_front();
    }
    return static_cast<int>(n);
}

int FakeLine::Write(const uint8_t* buf, std::size_t n) {
    // Like a UART, the line takes bytes whether or not anyone listens.
    ++writes;
    output.append(reinterpret_cast<const char*>(buf), n);
    return static_cast<int>(n);
}

void FakeLine::Send(const std::string& bytes, uint64_t afterMs) {
    uint64_t at = clock_.Millis() + afterMs;
    if (!in_.empty()) at = std::max(at, in_.back().At);
    for (char c : bytes)
        in_.push_back({at, static_cast<uint8_t>(c)});
}

std::optional<uint64_t> FakeLine::NextAt() const {
    // A hang-up wakes a wait on the line unless the line says carrier has
    // to be looked at.
    std::optional<uint64_t> hangUp = carrierWatchMs < 0 ? hangUpAt : std::nullopt;
    if (in_.empty()) return hangUp;
    if (hangUp && *hangUp < in_.front().At) return hangUp;
    return in_.front().At;
}

void InstallFakePlatform(FakeClock& clock, ScriptedKeyboard& keys, FakeLine& line) {
    clock.SetNow(2026, 12, 13, 12, 0, 0);
    clock.Sources = {[&keys, &clock] {
                         return clock.Watches(keys.Fd()) ? keys.NextAt() : std::nullopt;
                     },
                     [&line] { return line.NextAt(); }};
    platform::SetClock(&clock);
    platform::SetKeyboard(&keys);
    platform::SetView(nullptr);
    platform::SetConsoleEcho(nullptr);
    FreshVisit();
    InstallHooks();
}

void FreshVisit() {
    ResetProgramState();
    TestVisit.Store = {};
    TestVisit.Game = {};
}

// Copies the session's caller into StoreState each call, so the store sees the current user name
// and logon.
StoreVisit& CallerVisit() {
    StoreState.Caller = {Session.UserName, Session.SecurityLevel, Session.LocalLogon};
    return StoreState;
}

void ConnectRemote(FakeLine& line, int32_t rate) {
    Session.BaudRate = rate;
    Session.ComPort = 1;
    ComAttachDevice(&line);
    ComOpen(1);
    ComSetRate(rate);
}

void DoorTest::SetUp() {
    oldDir = std::filesystem::current_path().string();
    // mkdtemp fills in the Xs; the working directory moves there, so a relative "data" lands
    // inside the test's own directory.
    char tmpl[] = "/tmp/pipstack-test-XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dir = made;
    std::filesystem::current_path(dir);
    InstallFakePlatform(clock, keys, line);
}

void DoorTest::TearDown() {
    // Nothing of this test is left to the next one in the same process:
    // not the visit's state (the local screen, the session, the records),
    // nor the fakes installed as the platform, which end with the fixture.
    ResetProgramState();
    platform::SetClock(nullptr);
    platform::SetKeyboard(nullptr);
    std::filesystem::current_path(oldDir);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void DoorTest::StartLocal(const std::string& name) {
    Session.UserName = name;
    Session.LocalLogon = true;
    Session.SysopConsole = true;
    DoorPrepareScreen();
}

void DoorTest::StartRemote(const std::string& name, int32_t rate) {
    Session.UserName = name;
    Session.SysopConsole = true;
    ConnectRemote(line, rate);
    DoorPrepareScreen();
}

namespace {
std::string* gConsole = nullptr;
// Carriage returns are dropped; bell, backspace and line feed are kept as bytes; each other byte
// becomes its CP437 glyph in UTF-8.
void CollectConsole(std::string_view cp437) {
    for (char ch : cp437) {
        auto b = static_cast<uint8_t>(ch);
        if (b == 13) continue;
        if (b == 7 || b == 8 || b == 10)
            *gConsole += ch;
        else
            AppendUtf8(*gConsole, Cp437Glyph(b));
    }
}
} // namespace

int DoorTest::RunDoorInProcess(const std::vector<std::string>& args,
                               const platform::Environment& env) {
    // Each run starts as a new program does.
    ResetProgramState();
    // The console holds the text of this run only.
    console.clear();
    gConsole = &console;
    platform::SetConsoleEcho(CollectConsole);
    int code = RunDoor(args, env);
    platform::SetConsoleEcho(nullptr);
    gConsole = nullptr;
    return code;
}

int DoorTest::RunUntilEnd(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProgramEnd& end) {
        return end.ExitCode;
    }
    // -1 tells that fn returned without ending the program.
    return -1;
}

std::string DoorTest::Row(int row) const {
    return Text(1, row, 80);
}

std::string DoorTest::Rows(int first, int last) const {
    std::string s;
    for (int r = first; r <= last; ++r)
        s += Row(r) + "\n";
    return s;
}

std::string DoorTest::Text(int col, int row, int len) const {
    std::string s;
    // Columns past 80 are cut, so a long len only reads to the row's end.
    for (int c = col; c < col + len && c <= 80; ++c)
        s += static_cast<char>(platform::TheScreen().CharAt(c, row));
    return s;
}

uint8_t DoorTest::Attr(int col, int row) const {
    return platform::TheScreen().AttrAt(col, row);
}

} // namespace fake
