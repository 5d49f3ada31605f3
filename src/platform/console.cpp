#include "platform/console.h"

#include "platform/state.h"

namespace platform {

void SetConsoleEcho(ConsoleEcho echo) {
    PlatformState.Installed.Echo = echo;
}
void EchoConsole(std::string_view cp437) {
    if (PlatformState.Installed.Echo) PlatformState.Installed.Echo(cp437);
}

void SetSysopLog(ConsoleEcho log) {
    PlatformState.Installed.Log = log;
}
void WriteSysopLog(std::string_view cp437) {
    if (PlatformState.Installed.Log) PlatformState.Installed.Log(cp437);
}
void ConsoleToSysopLog() {
    PlatformState.Installed.Echo = PlatformState.Installed.Log;
}

void SetSysopNote(ConsoleEcho note) {
    PlatformState.Installed.Note = note;
}
void SysopNote(std::string_view cp437) {
    // Console text already goes to the sysop's log: standard output is
    // the caller's.
    ConsoleEcho to = PlatformState.Installed.Echo != nullptr && PlatformState.Installed.Echo == PlatformState.Installed.Log ? PlatformState.Installed.Log : PlatformState.Installed.Note;
    if (to) to(cp437);
}

} // namespace platform
