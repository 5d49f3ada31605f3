/*
 * Runs a program in a child process with pipes for its standard input, output and error, and
 * reports what it wrote and how it ended. Run holds the shared work: it forks, points the child's
 * descriptors at the pipes and changes directory before running a body, then in the parent feeds
 * the input, polls the pipes and reaps the child. RunBinary makes that body an execv of a path,
 * which RunPipstack and RunPipstackSysop fill in. RunPipstackForked instead runs RunDoor in the
 * forked copy of this test process, after resetting state and a test's own preparation.
 */
#include "support/process.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "door/session.h"
#include "flow/flow.h"
#include "platform/environment.h"
#include "platform/linux.h"

namespace fake {

namespace {

// Starts a child that runs body (which does not return) with the pipes as
// its standard input, output and error, in dir; then as RunPipstack.
ProcessResult Run(const std::function<void()>& body, const std::string& dir,
                  const std::string& stdinText, int termAfterMs, int timeoutMs, bool keepStdinOpen,
                  bool separateErrors) {
    // err holds -1 while errors are not collected apart, so the child's close loop and the poll
    // set pass over it.
    int in[2], out[2], err[2] = {-1, -1};
    ProcessResult result;
    // If a pipe cannot be made, the result stays at its defaults: ExitCode -1, Signal 0, no
    // output.
    if (pipe(in) != 0 || pipe(out) != 0 || (separateErrors && pipe(err) != 0)) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // Without separateErrors, standard error shares the output pipe, so Output holds both
        // streams in the order the child wrote them.
        dup2(separateErrors ? err[1] : out[1], 2);
        // The child closes every original pipe end above 2. If it kept in[1] open, its standard
        // input would never reach end of file.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            if (fd > 2) close(fd);
        if (chdir(dir.c_str()) != 0) _exit(127);
        body();
        // body is not meant to return; if it does, as when execv fails, the child exits with 127,
        // the same code a failed chdir gives.
        _exit(127);
    }
    close(in[0]);
    // The parent closes the output write end so that the reads after the child exits reach end of
    // file instead of blocking.
    close(out[1]);
    if (separateErrors) close(err[1]);
    if (!stdinText.empty()) {
        // The program may have ended before it reads a key (a start-up
        // that fails): the write fails then, without a SIGPIPE here.
        void (*old)(int) = std::signal(SIGPIPE, SIG_IGN);
        ssize_t w = write(in[1], stdinText.data(), stdinText.size());
        (void)w;
        std::signal(SIGPIPE, old);
    }
    // Closing the write end gives the child end of file once it has read stdinText.
    if (!keepStdinOpen) close(in[1]);
    auto start = std::chrono::steady_clock::now();
    bool termSent = false;
    int status = 0;
    for (;;) {
        int elapsed = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count());
        // SIGTERM is sent once, on the first pass at or after termAfterMs; 0 turns it off.
        if (termAfterMs > 0 && !termSent && elapsed >= termAfterMs) {
            kill(pid, SIGTERM);
            termSent = true;
        }
        // SIGKILL is sent again on every pass after the timeout until waitpid reaps the child.
        if (elapsed >= timeoutMs) kill(pid, SIGKILL);
        pollfd p[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        // The 20 ms poll bounds how late the SIGTERM and timeout checks can run.
        if (poll(p, separateErrors ? 2 : 1, 20) > 0) {
            char buf[4096];
            bool got = false;
            for (int i = 0; i < 2; ++i) {
                if (p[i].fd < 0 || !(p[i].revents & POLLIN)) continue;
                ssize_t r = read(p[i].fd, buf, sizeof buf);
                if (r > 0) {
                    (i == 0 ? result.Output : result.Errors)
                        .append(buf, static_cast<std::size_t>(r));
                    got = true;
                }
            }
            // While data keeps arriving, the loop reads again before looking for an exit, so the
            // pipes are drained as the child writes and the child does not stall on a full pipe.
            if (got) continue;
        }
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
    }
    char buf[4096];
    ssize_t r;
    // After the child is reaped, whatever is still buffered in the pipe is read until end of file.
    while ((r = read(out[0], buf, sizeof buf)) > 0)
        result.Output.append(buf, static_cast<std::size_t>(r));
    close(out[0]);
    if (separateErrors) {
        while ((r = read(err[0], buf, sizeof buf)) > 0)
            result.Errors.append(buf, static_cast<std::size_t>(r));
        close(err[0]);
    }
    // With keepStdinOpen, standard input stays open for the whole run, so the child sees no end of
    // file and must end by itself, by SIGTERM or by the timeout.
    if (keepStdinOpen) close(in[1]);
    // A child killed by a signal leaves ExitCode at -1 and sets Signal.
    if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
    return result;
}

} // namespace

namespace {
// bin is taken by value so that bin.data() gives the mutable char* that argv needs. args are
// copied for the same reason. argv[0] is the binary's path, and argv ends with a null pointer as
// execv requires.
ProcessResult RunBinary(std::string bin, const std::vector<std::string>& args,
                        const std::string& dir, const std::string& stdinText, int termAfterMs,
                        int timeoutMs, bool keepStdinOpen, bool separateErrors) {
    auto exec = [&args, &bin] {
        std::vector<char*> argv;
        argv.push_back(bin.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(bin.c_str(), argv.data());
    };
    return Run(exec, dir, stdinText, termAfterMs, timeoutMs, keepStdinOpen, separateErrors);
}
} // namespace

ProcessResult RunPipstack(const std::vector<std::string>& args, const std::string& dir,
                          const std::string& stdinText, int termAfterMs, int timeoutMs,
                          bool keepStdinOpen, bool separateErrors) {
    return RunBinary(PIPSTACK_BINARY, args, dir, stdinText, termAfterMs, timeoutMs, keepStdinOpen,
                     separateErrors);
}

// The maintenance program gets no input, its standard input is closed at once, and its standard
// error is collected apart.
ProcessResult RunPipstackSysop(const std::vector<std::string>& args, const std::string& dir,
                               int termAfterMs, int timeoutMs) {
    return RunBinary(PIPSTACK_SYSOP_BINARY, args, dir, "", termAfterMs, timeoutMs, false, true);
}

ProcessResult RunPipstackForked(const std::function<void()>& prepare,
                                const std::vector<std::string>& args, const std::string& dir,
                                const std::string& stdinText, int timeoutMs, bool keepStdinOpen,
                                bool separateErrors) {
    auto program = [&] {
        // As a new program starts, with what the test installs.
        ResetProgramState();
        prepare();
        // prepare runs before the environment is read and the Linux platform is installed, so what
        // it sets is in place when RunDoor starts.
        const platform::Environment env = platform::ReadEnvironment();
        platform::InstallLinuxPlatform(ConsoleWrite, env);
        int code = RunDoor(args, env);
        platform::RestoreLinuxPlatform();
        // _exit ends the child here, so it never returns into the test framework it was copied
        // from.
        _exit(code);
    };
    return Run(program, dir, stdinText, 0, timeoutMs, keepStdinOpen, separateErrors);
}

} // namespace fake
