// A child process on a pseudo-terminal of 80 x 25, as the sysop's
// terminal: what it writes is collected, keys are typed into it.
#pragma once
#include <functional>
#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

namespace ptytest {

class PtyChild {
  public:
    ~PtyChild();
    // Runs the pipstack binary with args in directory dir.
    bool StartPipstack(const std::vector<std::string>& args, const std::string& dir);
    // Runs fn in the child (which ends with exit code 99 if fn returns).
    bool Run(const std::function<void()>& fn);
    // Reads until done() holds (true) or timeoutMs have passed (false).
    bool WaitUntil(const std::function<bool()>& done, int timeoutMs);
    // Reads until text has appeared in the output after position from.
    bool WaitFor(const std::string& text, int timeoutMs, std::size_t from = 0);
    void Type(const std::string& bytes);
    // Reads everything until the child ends; its exit code, 128 + the
    // signal that killed it, or -1 when it had to be killed after
    // timeoutMs.
    int Finish(int timeoutMs);
    // The terminal's modes as the child left them.
    struct termios Modes() const;
    void CloseTerminal();

    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return output_; }

  private:
    bool ReadSome(int timeoutMs);
    // Collects the child's end when it has come (or waits for it).
    bool Reap(bool wait);
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
};

} // namespace ptytest
