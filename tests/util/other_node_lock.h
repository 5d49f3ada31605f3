// Another node holding the node lock: an open-file-description lock on the
// lock file, which conflicts with this process's own record lock as
// another process's lock would. Let go when it goes out of scope.
#pragma once
#include <cstdint>
#include <fcntl.h>
#include <sys/wait.h>
#include <optional>
#include <unistd.h>

namespace locktest {

// Does any process, this one included, hold the node lock? Asked from a
// child process: this process's own locks never conflict with its own
// queries, and closing a descriptor of the file here would drop them.
inline bool NodeLockHeld() {
    pid_t child = ::fork();
    if (child == 0) {
        int fd = ::open("data/busy.$$$", O_RDONLY | O_CLOEXEC);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        _exit(fd >= 0 && ::fcntl(fd, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK ? 1 : 0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 1;
}

class OtherNodeLock {
  public:
    OtherNodeLock() { Take(); }
    ~OtherNodeLock() { Release(); }
    OtherNodeLock(const OtherNodeLock&) = delete;
    OtherNodeLock& operator=(const OtherNodeLock&) = delete;
    bool Held() const { return held_; }
    void Take() {
        Release();
        fd_ = ::open("data/busy.$$$", O_RDWR | O_CREAT | O_CLOEXEC, 0660);
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    // The other node ends its write: the lock goes, the file stays.
    void Release() {
        if (fd_ < 0) return;
        ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

  private:
    int fd_ = -1;
    bool held_ = false;
};

// The other node lets go of its lock when the fake clock reaches `at`
// (a node holds the lock as long as it lives: a waiter waits it out).
template <class Clock> void ReleaseWhen(Clock& clock, OtherNodeLock& other, uint64_t at) {
    clock.Sources.push_back([&clock, &other, at, done = false]() mutable -> std::optional<uint64_t> {
        if (done) return std::nullopt;
        if (clock.Millis() < at) return at;
        other.Release();
        done = true;
        return std::nullopt;
    });
}

} // namespace locktest
