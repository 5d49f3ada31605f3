#include "platform/sysop_terminal.h"

#include <csignal>
#include <unistd.h>

#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

namespace {
// The view leaves the terminal (for a while, or for good with its last
// picture) and is detached; the keyboard puts the modes it found back and
// is detached.
void Detach(void (ScreenView::*leave)()) {
    if (ScreenView* view = TheView()) {
        (view->*leave)();
        SetView(nullptr);
    }
    TheKeyboard().Suspend();
    SetKeyboard(nullptr);
}
} // namespace

bool SysopTerminal::Lend() {
    FlushView();
    ScreenView* view = TheView();
    Keyboard& kb = TheKeyboard();
    fd_ = group_ = -1;
    if (kb.Present() && kb.Fd() >= 0 && ::isatty(kb.Fd())) {
        fd_ = kb.Fd();
        group_ = ::tcgetpgrp(fd_);
    }
    if (view != nullptr) view->Restore();
    kb.Suspend();
    return view != nullptr;
}

void SysopTerminal::TakeBack() {
    if (fd_ >= 0 && group_ >= 0 && ::tcgetpgrp(fd_) != group_) {
        // Moving the foreground from a background group stops the mover
        // unless SIGTTOU is ignored.
        struct sigaction ignore {
        }, old{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGTTOU, &ignore, &old);
        ::tcsetpgrp(fd_, group_);
        ::sigaction(SIGTTOU, &old, nullptr);
    }
    TheKeyboard().Resume();
    if (ScreenView* view = TheView()) view->Reclaim();
}

void SysopTerminal::GiveToCaller() {
    Detach(&ScreenView::Restore);
    ConsoleToSysopLog();
}

void SysopTerminal::Release() {
    Detach(&ScreenView::Finish);
}

} // namespace platform
