#include "platform/console.h"

namespace platform {

namespace {
ConsoleEcho gEcho = nullptr;
ConsoleEcho gLog = nullptr;
ConsoleEcho gNote = nullptr;
} // namespace

void SetConsoleEcho(ConsoleEcho echo) {
    gEcho = echo;
}
void EchoConsole(std::string_view cp437) {
    if (gEcho) gEcho(cp437);
}

void SetSysopLog(ConsoleEcho log) {
    gLog = log;
}
void WriteSysopLog(std::string_view cp437) {
    if (gLog) gLog(cp437);
}
void ConsoleToSysopLog() {
    gEcho = gLog;
}

void SetSysopNote(ConsoleEcho note) {
    gNote = note;
}
void SysopNote(std::string_view cp437) {
    // Console text already goes to the sysop's log: standard output is
    // the caller's.
    ConsoleEcho to = gEcho != nullptr && gEcho == gLog ? gLog : gNote;
    if (to) to(cp437);
}

} // namespace platform
