/*
 * Sends file writes, flushes and renames to the system's calls, or to a FileWrites that a test
 * installs in the shared platform state.
 */
#include "platform/file_writes.h"

#include <cstdio>
#include <unistd.h>

#include "platform/state.h"

namespace platform {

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
    PlatformInstalled& in = PlatformState.Installed;
    // With none installed, the state's own system writer answers, so SetFileWrites(nullptr)
    // restores the system's calls.
    return in.Writes != nullptr ? *in.Writes : in.SystemWrites;
}
void SetFileWrites(FileWrites* writes) {
    PlatformState.Installed.Writes = writes;
}

} // namespace platform
