#include "platform/file_writes.h"

#include <cstdio>
#include <unistd.h>

namespace platform {

namespace {
SystemFileWrites gSystem;
FileWrites* gWrites = &gSystem;
} // namespace

ssize_t SystemFileWrites::Write(int fd, const void* buf, std::size_t n, int64_t offset) {
    return offset < 0 ? ::write(fd, buf, n) : ::pwrite(fd, buf, n, static_cast<off_t>(offset));
}
int SystemFileWrites::Flush(int fd) {
    return ::fsync(fd);
}
int SystemFileWrites::Rename(const char* from, const char* to) {
    return std::rename(from, to);
}

FileWrites& TheFileWrites() {
    return *gWrites;
}
void SetFileWrites(FileWrites* writes) {
    gWrites = writes != nullptr ? writes : &gSystem;
}

} // namespace platform
