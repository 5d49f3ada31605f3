#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/eintr.h"

namespace platform {

void RunProgramAndWait(const std::string& program) {
    // With no '/' in program, rfind gives npos and npos + 1 wraps to 0, so the whole string is the
    // name; "/bin/sh" gives "sh".
    std::string name = program.substr(program.rfind('/') + 1);
    char* argv[] = {name.data(), nullptr};

    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &oldInt);
    ::sigaction(SIGQUIT, &ignore, &oldQuit);

    pid_t pid = ::fork();
    // The child puts SIGINT, SIGQUIT and SIGPIPE back to their defaults and unblocks every signal
    // before execv; exit status 127 means execv failed.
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
        RetryOnEintr([&] { return ::waitpid(pid, &status, 0); });
    }

    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGQUIT, &oldQuit, nullptr);
}

void KillThisProcess() {
    ::raise(SIGKILL);
    _exit(137);
}

} // namespace platform
