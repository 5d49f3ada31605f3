// Runs the real pipstack binary as a child process for tests of what it
// prints and how it ends.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace fake {

struct ProcessResult {
    int ExitCode = -1;  // exit status, or -1 when it did not exit normally
    int Signal = 0;     // the signal that killed it, if any
    std::string Output; // standard output and standard error together
    std::string Errors; // standard error, when asked for apart
};

// Starts PIPSTACK_BINARY with args in directory dir, feeds stdinText and
// closes standard input (unless keepStdinOpen), sends SIGTERM after
// termAfterMs (0: never) and kills it after timeoutMs. With
// separateErrors, standard error is collected apart in Errors and Output
// holds standard output alone.
ProcessResult RunPipstack(const std::vector<std::string>& args, const std::string& dir,
                          const std::string& stdinText = "", int termAfterMs = 0,
                          int timeoutMs = 10000, bool keepStdinOpen = false,
                          bool separateErrors = false);

// Runs PIPSTACK_SYSOP_BINARY, the maintenance program, with args in dir
// (SIGTERM after termAfterMs unless 0); its standard output in Output,
// its standard error in Errors.
ProcessResult RunPipstackSysop(const std::vector<std::string>& args, const std::string& dir,
                               int termAfterMs = 0, int timeoutMs = 10000);

// As RunPipstack, but the program runs in a forked child of this process:
// fresh state, then prepare() (a test's faulty file writes, a journal
// fault hook), then RunDoor on the Linux platform as main runs it. Faults
// are injected so with no hook in the program itself.
ProcessResult RunPipstackForked(const std::function<void()>& prepare,
                                const std::vector<std::string>& args, const std::string& dir,
                                const std::string& stdinText = "", int timeoutMs = 10000,
                                bool keepStdinOpen = false, bool separateErrors = false);

} // namespace fake
