#include "platform/console.h"

namespace platform {

namespace {
ConsoleEcho gEcho = nullptr;
ConsoleEcho gLog = nullptr;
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

} // namespace platform
