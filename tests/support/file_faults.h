// Faulty file writes a test installs (platform::SetFileWrites) in a
// program it runs in a forked child: a node killed in the middle of a
// write, a full disk.
#pragma once
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>

#include "platform/file_writes.h"

namespace fake {

// The path of an open file.
inline std::string PathOf(int fd) {
    char path[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// A node killed (SIGKILL) half way through the first write of a file whose
// path holds the name given.
class KilledInWrite : public platform::SystemFileWrites {
  public:
    explicit KilledInWrite(std::string name) : name_(std::move(name)) {}
    ssize_t Write(int fd, const void* buf, std::size_t n, int64_t offset) override {
        if (PathOf(fd).find(name_) != std::string::npos) {
            SystemFileWrites::Write(fd, buf, n / 2, offset);
            ::raise(SIGKILL);
        }
        return SystemFileWrites::Write(fd, buf, n, offset);
    }

  private:
    std::string name_;
};

// A disk with room for so many bytes more: a write beyond it writes what
// fits, the next fails with ENOSPC.
class FullDisk : public platform::SystemFileWrites {
  public:
    explicit FullDisk(std::size_t room) : room_(room) {}
    ssize_t Write(int fd, const void* buf, std::size_t n, int64_t offset) override {
        if (room_ == 0 && n > 0) {
            errno = ENOSPC;
            return -1;
        }
        ssize_t w = SystemFileWrites::Write(fd, buf, std::min(n, room_), offset);
        if (w > 0) room_ -= static_cast<std::size_t>(w);
        return w;
    }

  private:
    std::size_t room_;
};

} // namespace fake
