#include "platform/console.h"

#include "platform/state.h"

namespace platform {

namespace {
PlatformInstalled& In = PlatformState.Installed;
} // namespace

void SetConsoleEcho(ConsoleEcho echo) {
    In.Echo = echo;
}
void EchoConsole(std::string_view cp437) {
    if (In.Echo) In.Echo(cp437);
}

void SetSysopLog(ConsoleEcho log) {
    In.Log = log;
}
void WriteSysopLog(std::string_view cp437) {
    if (In.Log) In.Log(cp437);
}
void ConsoleToSysopLog() {
    In.Echo = In.Log;
}

void SetSysopNote(ConsoleEcho note) {
    In.Note = note;
}
void SysopNote(std::string_view cp437) {
    // Console text already goes to the sysop's log: standard output is
    // the caller's.
    ConsoleEcho to = In.Echo != nullptr && In.Echo == In.Log ? In.Log : In.Note;
    if (to) to(cp437);
}

} // namespace platform
