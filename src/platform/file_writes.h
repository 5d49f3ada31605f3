// What every write of a file goes through: bytes written to an open file,
// the flush to the disk and a rename. The system's calls, unless a test
// installs others, as the clock is installed: a full disk, or a node
// killed at a given write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace platform {

class FileWrites {
  public:
    virtual ~FileWrites() = default;
    // n bytes at the offset of an open file (pwrite), or at its end when
    // the offset is negative (write, on a file opened to append): the
    // count written, or -1 with errno set.
    virtual ssize_t Write(int fd, const void* buf, std::size_t n, int64_t offset) = 0;
    // The file's data to the disk (fsync): 0, or -1 with errno set.
    virtual int Flush(int fd) = 0;
    // One name of a directory given to the file at another (rename): 0,
    // or -1 with errno set.
    virtual int Rename(const char* from, const char* to) = 0;
};

// The system's calls.
class SystemFileWrites : public FileWrites {
  public:
    ssize_t Write(int fd, const void* buf, std::size_t n, int64_t offset) override;
    int Flush(int fd) override;
    int Rename(const char* from, const char* to) override;
};

FileWrites& TheFileWrites();
// Null: the system's calls again.
void SetFileWrites(FileWrites* writes);

} // namespace platform
