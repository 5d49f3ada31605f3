// Whole visits over fuzzed data files and keys, in-process with the fake
// clock, the scripted local keyboard and the fake caller's line of the
// tests. Every visit ends through the door's own ends (the program comes
// back with 0, or a limit, the sysop or a run-time error ends it), the
// exit procedure then runs, and neither the lock nor a half-done rewrite
// stays behind.
//
// The input: month, day, hour and minute of the visit; a byte of flags
// (bits 0 to 3: the data files there, bit 4: no ANSI, bit 5: the sysop's
// security level, else the next byte is it, bit 6: a UTF-8 terminal); the
// minutes left (byte - 5); the caller's name (a length byte first; none:
// "Fuzz Caller"); the statistics, high-score, hall-of-fame and player
// files (two length bytes first, low byte first); then the keys: a byte 0
// puts the next byte on the sysop's keyboard as an extended key (F10 chat,
// Alt-D the shell, Home the status line's help, F6/F7 the minutes), a byte
// 3 puts the next byte there as a plain key (the sysop's side of a chat),
// a byte 1 lets the next byte's worth of seconds pass before the keys
// after it, a byte 2 hangs the caller up there (nothing after it comes),
// every other byte is the caller's on the line. The console is the
// sysop's; the shell the sysop drops to is /bin/true, set as the door's
// shell setting. Every script ends with a carrier loss, ten minutes after
// its last key unless it hung up before: no wait of the door outlasts it
// (output held at the caller's XOFF, a chat, a prompt).
#include <cstdlib>
#include <filesystem>
#include <string>

#include "door/com.h"
#include "door/input.h"
#include "door/session.h"
#include "door/settings.h"
#include "door/startup.h"
#include "door/state.h"
#include "flow/flow.h"
#include "fuzz_support.h"
#include "store/records.h"
#include "store/store.h"
#include "util/lock.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiles[] = {"data/Stats.Dat", "data/HighScor.Dat", "data/HallFame.Dat",
                                  "data/PIPSTACK.Dat"};

// The screen and the session as start-up leaves them for a remote caller
// on the fake line.
void StartRemote(fuzz::FakePlatform& fakes, int32_t rate) {
    fake::ConnectRemote(fakes.line, rate);
    DoorPrepareScreen();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FreshScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);

    const int month = 1 + in.Byte() % 12, day = 1 + in.Byte() % 28;
    const int hour = in.Byte() % 24, minute = in.Byte() % 60;
    fakes.clock.SetNow(2026, month, day, hour, minute);
    const uint8_t flags = in.Byte();
    Session.AnsiEnabled = (flags & 0x10) == 0;
    Session.SecurityLevel = flags & 0x20 ? 32000 : in.Byte();
    Session.MinutesLeft = static_cast<int16_t>(in.Byte() - 5);
    Session.UserName = in.Field8();
    if (Session.UserName.empty()) Session.UserName = "Fuzz Caller";
    Session.SysopConsole = true;
    // The sysop's drop to DOS runs a program that ends at once.
    platform::Environment env;
    env.Comspec = "/bin/true";
    DoorState.ShellProgram = ShellProgramOf(env);
    StartRemote(fakes, 38400);
    if (flags & 0x40) ComSetCharset(CallerCharset::Utf8);

    fs::create_directory("data");
    for (int i = 0; i < 4; ++i) {
        std::string content = in.Field16();
        if (flags & (1 << i)) fuzz::WriteFile(kFiles[i], content);
    }

    fuzz::PlayScript(fakes, in.Rest(), true);

    int code = -1;
    try {
        code = RunProgram(TestVisit);
        FUZZ_CHECK(code == 0, "the program came back with " + std::to_string(code));
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
        FUZZ_CHECK(code >= 0, "ended with " + std::to_string(code));
    }
    DoorExit();
    // As the program's end does: a game the visit ended in the middle of
    // is neither won nor lost, and its stake goes back.
    try {
        ReturnStake(StoreState);
    } catch (const ProgramEnd& end) {
        FUZZ_CHECK(end.ExitCode >= 0, "giving the stake back ended with " +
                                          std::to_string(end.ExitCode));
    }
    fuzz::CheckNothingLeftBehind();
    return 0;
}
