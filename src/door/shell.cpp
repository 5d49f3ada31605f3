// The sysop's shell (Alt-D): the caller is told to wait, the sysop gets
// the terminal and a command shell, and afterwards the working directory
// and both screens come back as they were. The caller's line stays open
// meanwhile; what the caller types is read afterwards.
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "door/chat.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace {
constexpr const char* kShellPrompt = "Type EXIT to return to the door.....\r\n";

// The whole local screen as it was when the shell was asked for (kept
// apart from chat's copy so the shell can be run from within a chat).
std::array<uint8_t, platform::ScreenBytes> gShellScreen{};

// COMSPEC names the shell, else SHELL, else /bin/sh. The value is the
// path of the program itself; it is not handed to a shell to interpret.
std::string ShellProgram() {
    for (const char* variable : {"COMSPEC", "SHELL"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/bin/sh";
}

// The local terminal, when there is one, and the process group in the
// foreground there (-1 when unknown).
struct TerminalOwner {
    int Fd = -1;
    pid_t Group = -1;
};

TerminalOwner CurrentTerminalOwner() {
    auto& kb = platform::TheKeyboard();
    TerminalOwner owner;
    if (kb.Present() && kb.Fd() >= 0 && ::isatty(kb.Fd())) {
        owner.Fd = kb.Fd();
        owner.Group = ::tcgetpgrp(owner.Fd);
    }
    return owner;
}

// A shell with job control moves the terminal to its own process group;
// one that ends without handing it back would leave the door unable to
// read the keyboard.
void GiveTerminalBackTo(const TerminalOwner& owner) {
    if (owner.Fd < 0 || owner.Group < 0 || ::tcgetpgrp(owner.Fd) == owner.Group) return;
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGTTOU, &ignore, &old);
    ::tcsetpgrp(owner.Fd, owner.Group);
    ::sigaction(SIGTTOU, &old, nullptr);
}

// Runs the program with an empty argument list and waits for it to end.
// A program that cannot be started is not reported.
void RunAndWait(const std::string& program) {
    std::string name = program.substr(program.rfind('/') + 1);
    char* argv[] = {name.data(), nullptr};

    // While the shell runs, Ctrl-C and Ctrl-\ at the terminal are meant for
    // it, not for the door.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
}

// Hands the local terminal to the shell in its normal mode, runs the
// shell and takes the terminal again.
void RunCommandShell() {
    platform::FlushView();
    platform::ScreenView* view = platform::TheView();
    auto& kb = platform::TheKeyboard();
    TerminalOwner owner = CurrentTerminalOwner();
    if (view != nullptr) view->Restore();
    kb.Suspend();
    // The local screen is out of sight while the shell has the terminal,
    // so the sysop is told on the terminal itself how to come back.
    if (view != nullptr) platform::EchoConsole(kShellPrompt);

    RunAndWait(ShellProgram());

    GiveTerminalBackTo(owner);
    kb.Resume();
    if (view != nullptr) view->Reclaim();
}
} // namespace

void DropToDos() {
    auto& scr = platform::TheScreen();
    ScreenPlace place = RememberScreenPlace();
    platform::SaveScreenArea(1, 1, 80, 25, gShellScreen.data());

    DoorSetColor(14, 0);
    DoorPrintLn("");
    DoorPrintLn("Your sysop has dropped to DOS.....");

    std::string directory = platform::CurrentDirectory();

    SetCurrentAttr(7);
    scr.ClearWindow(7);
    LocalWrite(kShellPrompt);

    RunCommandShell();

    int error = platform::ChangeDirectory(directory);
    if (error != 0) RunTimeError(error, "chdir", directory);

    platform::RestoreScreenArea(1, 1, 80, 25, gShellScreen.data());
    scr.GotoXY(place.Column, place.Row);
    DoorSetColor(place.Foreground, place.Background);
    RestoreScreens(place, gShellScreen.data());
}
