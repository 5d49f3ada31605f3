/*
 * Starts a child on an 80 x 25 pseudo-terminal with forkpty and drives it from the master side.
 * Run and StartPipstack fork the child, and ReadSome appends whatever the child writes to output_.
 * WaitFor, WaitUntil and Finish loop over ReadSome against a steady-clock deadline. Reap stores
 * the exit status once in status_, and reaped_ keeps waitpid from being called again for it.
 */
#include "pty_child.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ptytest {

namespace {
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

PtyChild::~PtyChild() {
    if (pid_ > 0 && !reaped_) {
        // SIGKILL is followed by a blocking reap, so an unfinished child never outlives the test,
        // either running or unreaped.
        kill(pid_, SIGKILL);
        Reap(true);
    }
    if (master_ >= 0) close(master_);
}

bool PtyChild::Run(const std::function<void()>& fn) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        fn();
        // _exit keeps the forked copy of the test process from running its atexit handlers or
        // flushing its stdio buffers.
        _exit(99);
    }
    return true;
}

bool PtyChild::StartPipstack(const std::vector<std::string>& args, const std::string& dir) {
    return Run([&] {
        // Distinct exit codes let Finish's result tell the failed step apart: 98 when the
        // directory cannot be entered, 97 when execv returns.
        if (chdir(dir.c_str()) != 0) _exit(98);
        setenv("TERM", "xterm", 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PIPSTACK_BINARY));
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PIPSTACK_BINARY, argv.data());
        _exit(97);
    });
}

bool PtyChild::ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false; // EIO: the child's side is closed
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
}

bool PtyChild::WaitFor(const std::string& text, int timeoutMs, std::size_t from) {
    return WaitUntil([&] { return output_.find(text, from) != std::string::npos; }, timeoutMs);
}

bool PtyChild::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        if (done()) return true;
        int64_t left = end - NowMs();
        if (left <= 0) return false;
        // ReadSome failing with time still left means the master hit end of file or an error. The
        // child is then checked without waiting, and the 10 ms sleep keeps the loop from spinning
        // while it has not yet exited.
        if (!ReadSome(static_cast<int>(left)) && NowMs() < end) {
            // The child's side closed: nothing more will come.
            if (Reap(false)) return done();
            usleep(10000);
        }
    }
}

void PtyChild::Type(const std::string& bytes) {
    ssize_t w = write(master_, bytes.data(), bytes.size());
    (void)w;
}

bool PtyChild::Reap(bool wait) {
    if (!reaped_ && waitpid(pid_, &status_, wait ? 0 : WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

int PtyChild::Finish(int timeoutMs) {
    int64_t end = NowMs() + timeoutMs;
    for (;;) {
        // Output is drained before each reap check, so a child blocked on a full terminal buffer
        // can go on and exit.
        while (master_ >= 0 && ReadSome(50)) {
        }
        if (Reap(false)) break;
        if (NowMs() > end) {
            kill(pid_, SIGKILL);
            Reap(true);
            return -1;
        }
        usleep(5000);
    }
    while (master_ >= 0 && ReadSome(50)) {
    }
    if (WIFEXITED(status_)) return WEXITSTATUS(status_);
    // A child killed by a signal gives 128 plus the signal number, as shells report it, so SIGKILL
    // reads as 137.
    if (WIFSIGNALED(status_)) return 128 + WTERMSIG(status_);
    return -1;
}

struct termios PtyChild::Modes() const {
    struct termios t {};
    tcgetattr(master_, &t); // the master reports the terminal's modes
    return t;
}

void PtyChild::CloseTerminal() {
    close(master_);
    master_ = -1;
}

} // namespace ptytest
