// The environment variables the program reads, all read once at start
// (ReadEnvironment, called from main) into a plain record that is handed
// to whoever needs a value. No other code reads the environment.
#pragma once
#include <string>

namespace platform {

// A variable that is not set reads as empty, as one set to "" does.
struct Environment {
    // The door's settings (see README).
    std::string Line;         // PIPSTACK_LINE: the caller's line
    std::string Drop;         // PIPSTACK_DROP: the drop file or directory
    std::string Charset;      // PIPSTACK_CHARSET: the caller's character set
    std::string SysopConsole; // PIPSTACK_SYSOP_CONSOLE: "1" claims the console
    std::string Comspec;      // COMSPEC: the sysop's shell
    std::string Shell;        // SHELL: the sysop's shell when COMSPEC is not set
    // The test hooks (see README).
    std::string Trace;             // PIPSTACK_TRACE: the node lock's trace file
    std::string TestSeed;          // PIPSTACK_TEST_SEED
    std::string TestDelayScale;    // PIPSTACK_TEST_DELAY_SCALE
    std::string TestDate;          // PIPSTACK_TEST_DATE
    std::string ScreenDump;        // PIPSTACK_SCREEN_DUMP
    std::string TestKillAt;        // PIPSTACK_TEST_KILL_AT
    std::string TestKillInRewrite; // PIPSTACK_TEST_KILL_IN_REWRITE
};

// This process's environment, as the record above.
Environment ReadEnvironment();

// The test hooks the lower layers act on in the middle of their work,
// where no caller could hand them down: the trace file and the two kill
// points. The Linux host installs them from the environment
// (InstallLinuxPlatform); until then, and in the unit tests, all are
// empty (off). They live in one object of this file, process-wide as the
// installed clock is.
struct TestHooks {
    std::string Trace;
    std::string KillAt;
    std::string KillInRewrite;
};
const TestHooks& InstalledTestHooks();
void InstallTestHooks(TestHooks hooks);

// Whether the trace is on, and appending text to its file (nothing when
// off or when the file cannot be opened).
bool TraceOn();
void AppendTrace(const std::string& text);

} // namespace platform
