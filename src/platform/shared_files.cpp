#include "platform/shared_files.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace platform {

namespace {

// Tries an exclusive lock of the whole file without waiting: 1 taken,
// 0 held by another, -1 error.
int TryWriteLock(int fd) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    for (;;) {
        if (::fcntl(fd, F_SETLK, &fl) == 0) return 1;
        if (errno == EINTR) continue;
        if (errno == EACCES || errno == EAGAIN) return 0;
        return -1;
    }
}

} // namespace

bool RecordLockFile::StillAtName() const {
    struct stat held, named;
    if (::fstat(fd_, &held) != 0) return false;
    if (::stat(HostPath(name_).c_str(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

RecordLockFile::Result RecordLockFile::TryLock(const void* content, std::size_t n) {
    Unlock();
    error_ = 0;
    // The holder removes the file before it lets go, so a lock won on a
    // file that is no longer at the name is worth nothing: look again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(HostPath(name_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error_ = DosErrorFromErrno(errno);
            if (errno == ENOENT) error_ = DosPathNotFound;
            return Result::Failed;
        }
        int got = TryWriteLock(fd);
        if (got <= 0) {
            int err = errno;
            ::close(fd);
            if (got == 0) return Result::Busy;
            error_ = DosErrorFromErrno(err);
            return Result::Failed;
        }
        fd_ = fd;
        if (!StillAtName()) {
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        int rc = WriteAllAt(fd_, 0, content, n);
        if (rc == 0 && ::ftruncate(fd_, static_cast<off_t>(n)) != 0) rc = DosWriteError;
        if (rc != 0) {
            Unlock();
            error_ = rc;
            return Result::Failed;
        }
        return Result::Taken;
    }
    return Result::Busy;
}

void RecordLockFile::Unlock() {
    if (fd_ < 0) return;
    // Removed while still locked, so nobody takes a lock on a file that
    // is about to go.
    if (StillAtName()) ::unlink(HostPath(name_).c_str());
    ::close(fd_); // drops the lock
    fd_ = -1;
}

int WriteTemporary(const std::string& name, const void* buf, std::size_t n, std::string& temp) {
    temp = HostPath(name) + "." + std::to_string(::getpid()) + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) return DosPathNotFound;
        return DosErrorFromErrno(err);
    }
    // Test hook: a node killed in the middle of this rewrite.
    if (const char* crash = std::getenv("PIPSTACK_TEST_KILL_IN_REWRITE");
        crash != nullptr && *crash != '\0' && name.find(crash) != std::string::npos) {
        WriteAllAt(fd, 0, buf, n / 2);
        ::raise(SIGKILL);
    }
    int rc = WriteAllAt(fd, 0, buf, n);
    if (rc == 0 && ::fsync(fd) != 0) rc = DosWriteError;
    if (::close(fd) != 0 && rc == 0) rc = DosWriteError;
    if (rc != 0) ::unlink(temp.c_str());
    return rc;
}

int RenameOver(const std::string& temp, const std::string& name) {
    if (::rename(temp.c_str(), HostPath(name).c_str()) == 0) return 0;
    int rc = DosErrorFromErrno(errno);
    ::unlink(temp.c_str());
    return rc;
}

int ReplaceWhole(const std::string& name, const void* buf, std::size_t n) {
    std::string temp;
    int rc = WriteTemporary(name, buf, n, temp);
    return rc != 0 ? rc : RenameOver(temp, name);
}

void RemoveLeftoverTemporaries(const std::string& directory) {
    std::string host = HostPath(directory);
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr) return;
    while (struct dirent* e = ::readdir(dir)) {
        // <name>.<process id>.tmp
        std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".tmp") != 0) continue;
        std::string stem = name.substr(0, name.size() - 4);
        auto dot = stem.rfind('.');
        if (dot == std::string::npos || dot + 1 == stem.size()) continue;
        if (stem.find_first_not_of("0123456789", dot + 1) != std::string::npos) continue;
        // A minute old at least: a node may be filling one in just now,
        // before it takes the lock to put it in place.
        struct stat st;
        std::string path = host + "/" + name;
        if (::stat(path.c_str(), &st) == 0 && st.st_mtime + 60 <= ::time(nullptr))
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

int AppendAt(const std::string& name, uint64_t size, const void* buf, std::size_t n) {
    int fd = ::open(HostPath(name).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    int rc = WriteAllAt(fd, size, buf, n);
    if (rc != 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // Nothing more can be done: the error below is fatal anyway.
    }
    if (::close(fd) != 0 && rc == 0) rc = DosWriteError;
    return rc;
}

} // namespace platform
