// The Linux host: the system clock, the sysop's terminal (view and
// keyboard), the console echo and the termination signals.
#pragma once

#include "platform/console.h"
#include "platform/environment.h"

namespace platform {

// Installs the clock, keyboard, view and console echo for this process.
// A terminal on standard input is put in raw mode at once; a terminal on
// standard output shows the local screen from the first flush on (until
// then console text is written to it as plain lines). SIGTERM, SIGHUP and
// SIGINT ask the door to end; a second one ends the program at once with
// the terminal given back. typedEcho shows what is typed at the local
// logon (the door's console output, which the door passes in). The test
// settings and hooks of env (a fixed seed, date and pauses, the screen
// dump, the trace, the kill points) are installed with it.
void InstallLinuxPlatform(ConsoleEcho typedEcho, const Environment& env);
// Installs what the maintenance program needs, which has no caller, no
// line and no local screen: the system clock (with the test settings and
// hooks of env), the sysop's notes on standard error, the termination
// signals (the first asks a wait for the node lock to end, a second ends
// the program at once), and the removal of temporary files left by a
// write cut short.
void InstallMaintenancePlatform(const Environment& env);
// Gives the terminal back as it was found, then writes the console text
// that came while the local screen was shown (idempotent; also run at
// exit).
void RestoreLinuxPlatform();

} // namespace platform
