#include "platform/linux.h"

#include <csignal>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/linux_clock.h"
#include "platform/screen.h"

namespace platform {

namespace {
SystemClock gClock;

void WriteAllFd(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t w = ::write(fd, s.data() + done, s.size() - done);
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

// Console text on standard output when no view shows the screen: glyphs
// as UTF-8, BEL kept, CR dropped, LF as the line end.
void EchoToStdout(std::string_view cp437) {
    std::string out;
    for (char ch : cp437) {
        auto b = static_cast<uint8_t>(ch);
        if (b == 13) continue;
        if (b == 10 || b == 7) out += ch;
        else AppendUtf8(out, Cp437Glyph(b));
    }
    WriteAllFd(1, out);
}

// Plain input from standard input when it is not a terminal.
class StreamKeyboard : public Keyboard {
  public:
    bool Present() override { return false; }
    int Fd() override { return -1; }
    bool KeyPressed() override { return false; }
    uint8_t ReadKey() override { return 0; }
    bool ReadLine(std::string& line, std::size_t max) override {
        line.clear();
        char c;
        for (;;) {
            ssize_t r = ::read(0, &c, 1);
            if (r <= 0) return !line.empty();
            if (c == '\n') break;
            if (c == '\r') continue;
            if (line.size() < max) line += c;
        }
        EchoConsole(line + "\r\n");
        return true;
    }
};
StreamKeyboard gStreamKeyboard;

void OnSignal(int) { RequestStop(); }
} // namespace

void InstallLinuxPlatform() {
    SetClock(&gClock);
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    SetKeyboard(&gStreamKeyboard);
    SetConsoleEcho(EchoToStdout);
}

void RestoreLinuxPlatform() {}

} // namespace platform
