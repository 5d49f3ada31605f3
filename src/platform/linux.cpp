#include "platform/linux.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/eintr.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/linux_clock.h"
#include "platform/screen.h"
#include "platform/shared_files.h"
#include "platform/state.h"
#include "platform/sysop_terminal.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_view.h"
#include "values/cp437.h"

namespace platform {

namespace {
LinuxHost& Host = PlatformState.Linux;

constexpr std::size_t kLateConsoleMax = 4096;

void WriteAllFd(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t w = RetryOnEintr([&] { return ::write(fd, s.data() + done, s.size() - done); });
        if (w <= 0) return;
        done += static_cast<std::size_t>(w);
    }
}

// Whether console text keeps its bells.
enum class Bells { Keep, Drop };

// Console text as plain terminal output: glyphs as UTF-8; BEL (unless
// dropped), backspace and LF kept, CR dropped (the terminal ends the line
// itself).
std::string ConsoleText(std::string_view cp437, Bells bells) {
    std::string out;
    for (char ch : cp437) {
        auto b = static_cast<uint8_t>(ch);
        if (b == 13 || (b == 7 && bells == Bells::Drop)) continue;
        if (b == 10 || b == 7 || b == 8)
            out += ch;
        else
            AppendUtf8(out, Cp437Glyph(b));
    }
    return out;
}

void EchoToStdout(std::string_view cp437) {
    if (Host.View && Host.View->Shown()) {
        Host.LateConsole.append(cp437);
        if (Host.LateConsole.size() > kLateConsoleMax)
            Host.LateConsole.erase(0, Host.LateConsole.size() - kLateConsoleMax);
        return;
    }
    WriteAllFd(1, ConsoleText(cp437, Bells::Keep));
}

// Console text for the host's log when the caller is on standard input
// and output: standard error, as plain UTF-8 lines without bells. When
// standard error is the caller's terminal, pipe or socket as well (a host
// that hands all three over), it is left alone.
void EchoToStderr(std::string_view cp437) {
    if (SameFile(2, 1) || SameFile(2, 0)) return;
    WriteAllFd(2, ConsoleText(cp437, Bells::Drop));
}

// A note for the sysop on standard error. While the terminal shows the
// local screen and standard error is that terminal, it waits with the
// late console text for the terminal to be given back.
void NoteToStderr(std::string_view cp437) {
    if (Host.View && Host.View->Shown() && SameFile(2, 1)) {
        EchoToStdout(cp437);
        return;
    }
    WriteAllFd(2, ConsoleText(cp437, Bells::Drop));
}

// What is typed at the local logon goes where the prompt before it went.
void EchoTyped(std::string_view cp437) {
    if (Host.TypedEcho) Host.TypedEcho(cp437);
}

// A line from standard input when it is not a terminal.
bool ReadStreamLine(std::string& line, std::size_t max) {
    line.clear();
    char c;
    for (;;) {
        pollfd p{0, POLLIN, 0};
        if (PollUnlessStopped(&p, 1, -1) < 0 && errno == EINTR && !StopRequested()) continue;
        if (StopRequested()) return false;
        ssize_t r = ::read(0, &c, 1);
        if (r < 0 && errno == EINTR) continue; // the stop is looked at first
        if (r <= 0) return !line.empty();
        if (c == '\n') break;
        if (c == '\r') continue;
        if (c == '\b' || c == '\x7f') { // Backspace, or DEL as most terminals send it
            if (!line.empty()) line.pop_back();
            continue;
        }
        if (line.size() < max) line += c;
    }
    EchoTyped(line + "\r\n");
    return true;
}

// For end-to-end tests: when PIPSTACK_SCREEN_DUMP names a file, the
// local screen is written there whenever it changed and the door flushes
// it (before every wait): 25 lines of 80 code page 437 bytes, the
// characters, then 25 lines of 80 attributes as two hexadecimal digits
// each. Written aside and renamed, so a reader never sees half a screen.
void DumpScreen(const LocalScreen& screen) {
    if (screen.Generation() == Host.DumpedGeneration) return;
    Host.DumpedGeneration = screen.Generation();
    std::string text;
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int col = 1; col <= ScreenCols; ++col)
            text += static_cast<char>(screen.CharAt(col, row));
        text += '\n';
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int col = 1; col <= ScreenCols; ++col) {
            uint8_t attr = screen.AttrAt(col, row);
            text += kHex[attr >> 4];
            text += kHex[attr & 15];
        }
        text += '\n';
    }
    std::string aside = Host.DumpPath + ".new";
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteAllFd(fd, text);
    ::close(fd);
    ::rename(aside.c_str(), Host.DumpPath.c_str());
}

void RestoreFromSignal() {
    if (TerminalView* v = Host.View) v->RestoreFromSignal();
    if (TerminalKeyboard* k = Host.Keys) k->RestoreFromSignal();
}

// The first termination signal asks the door to end (its key wait sees
// it and ends through main); a second one ends the program at once.
void OnStopSignal(int sig) {
    if (StopRequested()) {
        RestoreFromSignal();
        _exit(128 + sig);
    }
    RequestStop();
}

void OnResize(int) {
    if (TerminalView* v = Host.View) v->RequestRedraw();
}

// A crash still leaves a usable terminal; the signal then takes its
// normal course (the handler is reset on entry).
void OnCrash(int sig) {
    RestoreFromSignal();
    ::raise(sig);
}

void Handle(int sig, void (*handler)(int), int flags = 0) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    sigemptyset(&sa.sa_mask);
    ::sigaction(sig, &sa, nullptr);
}

// The termination signals ask the program to stop (a second one ends it
// at once); a write to a closed pipe is an error, not the end.
void HandleStopSignals() {
    Handle(SIGTERM, OnStopSignal);
    Handle(SIGHUP, OnStopSignal);
    Handle(SIGINT, OnStopSignal);
    Handle(SIGPIPE, SIG_IGN);
}

bool HasDefaultAction(int sig) {
    struct sigaction old {};
    return ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL &&
           !(old.sa_flags & SA_SIGINFO);
}

// The test settings of a replayed visit (see README): a fixed random seed,
// the game's pauses shortened, a fixed date. A value that does not read
// as one is ignored.
void InstallTestSettings(const Environment& env) {
    if (const char* seed = env.TestSeed.c_str(); *seed) {
        char* end = nullptr;
        unsigned long v = std::strtoul(seed, &end, 10);
        if (*end == '\0') SetFixedSeed(static_cast<uint32_t>(v));
    }
    double scale = 1;
    bool replay = false;
    if (const char* text = env.TestDelayScale.c_str(); *text) {
        char* end = nullptr;
        double v = std::strtod(text, &end);
        if (*end == '\0' && v >= 0 && v <= 1) {
            scale = v;
            replay = true;
        }
    }
    if (const char* date = env.TestDate.c_str(); *date) {
        struct tm tm {};
        const char* end = ::strptime(date, "%Y-%m-%d %H:%M:%S", &tm);
        if (end && *end == '\0') {
            Host.System.StartReplay(scale, static_cast<long long>(::timegm(&tm)));
            return;
        }
    }
    if (replay) Host.System.StartReplay(scale);
}

void RestoreAtExit() {
    RestoreLinuxPlatform();
}
} // namespace

bool StreamKeyboard::ReadLine(std::string& line, std::size_t max) {
    if (!ReadStreamLine(line, max)) return false;
    watching_ = true;
    return true;
}

void StreamKeyboard::Take(bool wait) {
    while (!gone_) {
        pollfd p{0, POLLIN, 0};
        int r = PollUnlessStopped(&p, 1, wait ? -1 : 0);
        if (StopRequested()) return;
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return;
        char buf[256];
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            // The sysop's input has ended: as when the terminal hangs up.
            gone_ = true;
            RequestStop();
            return;
        }
        // A pipe hands over what was written at once: a sequence cut
        // short is not waited for.
        decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
        decoder_.Expire();
        if (!decoder_.Empty() || !wait) return;
    }
}

bool StreamKeyboard::KeyPressed() {
    if (watching_ && decoder_.Empty()) Take(false);
    return !decoder_.Empty();
}

uint8_t StreamKeyboard::ReadKey() {
    if (watching_ && decoder_.Empty()) Take(true);
    return decoder_.Empty() ? 0 : decoder_.Pop(); // 0: a stop or the end came
}

void InstallLinuxPlatform(ConsoleEcho typedEcho, const Environment& env) {
    Host.TypedEcho = typedEcho;
    InstallTestSettings(env);
    InstallTestHooks({env.Trace});
    SetClock(&Host.System);
    if (::isatty(1)) {
        Host.View = &Host.ViewStore.emplace(1);
        SetView(Host.View);
    }
    SetKeyboard(&Host.Stream);
    if (::isatty(0)) {
        TerminalKeyboard& kb = Host.KeyboardStore.emplace(0, EchoTyped);
        if (kb.Open()) {
            Host.Keys = &kb;
            SetKeyboard(&kb);
        }
    }
    SetConsoleEcho(EchoToStdout);
    SetSysopLog(EchoToStderr);
    SetSysopNote(NoteToStderr);
    if (!env.ScreenDump.empty()) {
        Host.DumpPath = env.ScreenDump;
        SetScreenWatcher(DumpScreen);
    }

    HandleStopSignals();
    if (Host.View) Handle(SIGWINCH, OnResize);
    // Handlers a sanitizer put in place are left to it.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
        if (HasDefaultAction(sig)) Handle(sig, OnCrash, SA_RESETHAND | SA_NODEFER);
    std::atexit(RestoreAtExit);
}

void InstallMaintenancePlatform(const Environment& env) {
    InstallTestSettings(env);
    InstallTestHooks({env.Trace});
    SetClock(&Host.System);
    SetSysopNote(NoteToStderr);
    HandleStopSignals();
    std::atexit(RestoreAtExit);
}

void RestoreLinuxPlatform() {
    if (Host.Restored) return;
    Host.Restored = true;
    // A write the program's end cut short (a lock it never took) leaves
    // no temporary file behind.
    RemovePendingTemporaries();
    if (!Host.DumpPath.empty()) DumpScreen(TheScreen()); // the last picture
    SysopTerminal::Release();
    if (!Host.LateConsole.empty()) {
        WriteAllFd(1, ConsoleText(Host.LateConsole, Bells::Drop));
        Host.LateConsole.clear();
    }
}

} // namespace platform
