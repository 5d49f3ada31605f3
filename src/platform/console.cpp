#include "platform/console.h"

namespace platform {

namespace {
ConsoleEcho gEcho = nullptr;
}

void SetConsoleEcho(ConsoleEcho echo) {
    gEcho = echo;
}
void EchoConsole(std::string_view cp437) {
    if (gEcho) gEcho(cp437);
}

} // namespace platform
