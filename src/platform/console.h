// Plain local console output (start-up messages) and the stop request
// that a termination signal leaves for the key wait.
#pragma once
#include <string_view>

namespace platform {

// Where console text goes besides the local screen: standard output as
// UTF-8 when no view shows the screen. Null: nowhere else.
using ConsoleEcho = void (*)(std::string_view cp437);
void SetConsoleEcho(ConsoleEcho echo);
void EchoConsole(std::string_view cp437);

// The sysop's log for when standard output is the caller's: standard
// error, unless that is the caller's line as well. Installed by the
// platform; ConsoleToSysopLog sends console text there from then on.
void SetSysopLog(ConsoleEcho log);
void ConsoleToSysopLog();
// One line for the sysop's log alone (nothing on the screens).
void WriteSysopLog(std::string_view cp437);

// A line for the sysop about the data (a damaged file, a new month):
// standard error, never the caller's line. Where standard output is the
// caller's, it goes to the sysop's log above; otherwise to the note
// writer the platform installs (nowhere when none is).
void SetSysopNote(ConsoleEcho note);
void SysopNote(std::string_view cp437);

// Set from a signal handler (SIGTERM, SIGHUP, SIGINT); the key wait ends
// the program when it sees it.
bool StopRequested();
void RequestStop();
void ClearStop();

} // namespace platform
