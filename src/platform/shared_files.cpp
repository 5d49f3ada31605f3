#include "platform/shared_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/eintr.h"
#include "platform/file_writes.h"
#include "platform/files.h"
#include "platform/state.h"

namespace platform {

namespace {

// Modes of what is made here, before the umask: never writable by others.
constexpr mode_t kFileMode = 0660;

// Tries a record lock of the whole file without waiting (F_WRLCK needs a
// descriptor open for writing, F_RDLCK one open for reading): 1 taken,
// 0 held by another, -1 error (errno tells).
int TryRecordLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (RetryOnEintr([&] { return ::fcntl(fd, F_SETLK, &fl); }) == 0) return 1;
    if (errno == EACCES || errno == EAGAIN) return 0;
    return -1;
}

// Is the open file the entry at path, not removed or replaced meanwhile?
// held receives the open file's status.
bool AtName(int fd, const std::string& path, struct stat& held) {
    struct stat named;
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool DirectoryOfExists(const std::string& path) {
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void PauseMs(long ms) {
    struct timespec ts {
        ms / 1000, (ms % 1000) * 1000000
    };
    RetryOnEintr([&] { return ::nanosleep(&ts, &ts); });
}

// How often opening the lock file is tried while the file system says the
// file or its handle vanished although the directory is there.
constexpr int kOpenTries = 50;

} // namespace

RecordLockFile::Result RecordLockFile::TryLock(const void* content, std::size_t n) {
    Unlock();
    error_ = 0;
    const std::string path = HostPath(name_);
    int vanished = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            int err = errno;
            // A network file system answers so while another client
            // changes the directory (or an earlier version of the door
            // removes the file): the directory is there, so try again.
            if ((err == ESTALE || (err == ENOENT && DirectoryOfExists(path))) &&
                ++vanished < kOpenTries) {
                PauseMs(std::min(vanished, 20));
                continue;
            }
            error_ = err == ENOENT ? DosPathNotFound : DosErrorFromErrno(err);
            return Result::Failed;
        }
        int got = TryRecordLock(fd, F_WRLCK);
        if (got <= 0) {
            int err = errno;
            ::close(fd);
            if (got == 0) return Result::Busy;
            error_ = DosErrorFromErrno(err);
            return Result::Failed;
        }
        // A lock won on a file that is no longer at the name (removed by
        // hand or by an earlier version of the door) is worth nothing.
        struct stat held;
        if (!AtName(fd, path, held)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        if (held.st_size == 0) {
            // A new file: its content is for a person who looks at it; the
            // lock does not depend on it, so a full disk is no failure here.
            if (WriteAllAt(fd_, 0, content, n) != 0) {
                int emptied = ::ftruncate(fd_, 0); // a failure changes nothing here either
                (void)emptied;
            }
        }
        if ((held.st_mode & S_IWOTH) != 0) (void)::fchmod(fd_, held.st_mode & 07777 & ~S_IWOTH);
        return Result::Taken;
    }
    return Result::Busy;
}

void RecordLockFile::Unlock() {
    if (fd_ < 0) return;
    ::close(fd_); // drops the lock
    fd_ = -1;
}

// ---- Temporary files ----

// PendingFiles (state.h): the temporaries this process is writing.
bool PendingFiles::Has(const std::string& path) const {
    return std::any_of(files_.begin(), files_.end(),
                       [&](const Entry& e) { return e.Path == path; });
}
void PendingFiles::Release(const std::string& path) {
    auto it =
        std::find_if(files_.begin(), files_.end(), [&](const Entry& e) { return e.Path == path; });
    if (it == files_.end()) return;
    ::close(it->Fd);
    files_.erase(it);
}
void PendingFiles::Remove(const std::string& path) {
    ::unlink(path.c_str());
    Release(path);
}
void PendingFiles::Rename(const std::string& from, const std::string& to) {
    for (Entry& e : files_)
        if (e.Path == from) e.Path = to;
}
void PendingFiles::ReleaseAll() {
    for (const Entry& e : files_)
        ::close(e.Fd);
    files_.clear();
}
void PendingFiles::RemoveAll() {
    for (const Entry& e : files_) {
        ::unlink(e.Path.c_str());
        ::close(e.Fd);
    }
    files_.clear();
}

namespace {

// This machine's name as it may stand in a file name.
std::string HostTag() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "host";
    std::string tag;
    for (const char* p = host; *p != '\0' && tag.size() < 32; ++p)
        tag += std::isalnum(static_cast<unsigned char>(*p)) || *p == '-' ? *p : '_';
    return tag;
}

// 64 bits nobody can foretell, as 16 hexadecimal digits.
std::string RandomHex() {
    uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        // Only before the kernel's generator is ready: the clock, which
        // the O_EXCL create makes safe anyway.
        struct timespec ts {};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        v = (static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
             (static_cast<uint64_t>(::getpid()) << 48)) *
            0x9E3779B97F4A7C15ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

bool IsLink(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

enum class TempKind { None, Locked, Unlocked };

// <name>.<host>-<process id>-<16 hex digits>.tmp is a temporary file whose
// writer holds a lock on it (host and pid receive the writer's host and
// process id); <name>.<process id>.tmp one of an earlier version of the
// door, which held none.
TempKind KindOfTemporary(const std::string& entry, std::string& host, long& pid) {
    const std::string ext = ".tmp";
    if (entry.size() <= ext.size() ||
        entry.compare(entry.size() - ext.size(), ext.size(), ext) != 0)
        return TempKind::None;
    const std::string stem = entry.substr(0, entry.size() - ext.size());
    auto digitsFrom = [&](std::size_t from, std::size_t to) {
        return to > from && stem.find_first_not_of("0123456789", from) >= to;
    };
    if (stem.size() > 17 && stem[stem.size() - 17] == '-' &&
        stem.find_first_not_of("0123456789abcdef", stem.size() - 16) == std::string::npos) {
        std::size_t end = stem.size() - 17;
        std::size_t dash = stem.rfind('-', end - 1);
        std::size_t dot = stem.rfind('.', end - 1);
        if (dash != std::string::npos && digitsFrom(dash + 1, end) && dot != std::string::npos &&
            dot < dash && dot > 0) {
            host = stem.substr(dot + 1, dash - dot - 1);
            pid = std::strtol(stem.c_str() + dash + 1, nullptr, 10);
            return TempKind::Locked;
        }
    }
    std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0 && digitsFrom(dot + 1, stem.size()))
        return TempKind::Unlocked;
    return TempKind::None;
}

bool ProcessRuns(long pid) {
    return pid > 0 && pid <= INT32_MAX &&
           (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

bool StartsWithAnyCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

} // namespace

int WriteTemporary(const std::string& name, const void* buf, std::size_t n, std::string& temp) {
    const std::string target = HostPath(name);
    temp.clear();
    struct stat old;
    bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) return DosAccessDenied; // refused before any write
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 20; ++attempt) {
        std::string candidate = target + "." + HostTag() + "-" + std::to_string(::getpid()) + "-" +
                                RandomHex() + ".tmp";
        int f = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       kFileMode);
        if (f < 0) {
            if (errno == EEXIST) continue; // something is there already: another name
            int err = errno;
            return err == ENOENT ? DosPathNotFound : DosErrorFromErrno(err);
        }
        // Busy: a start-up found the file before its lock was taken and is
        // removing it. Without record locks (a file system that has none)
        // the file is written all the same; start-ups then leave it alone.
        struct stat made;
        if (TryRecordLock(f, F_WRLCK) == 0 || !AtName(f, candidate, made)) {
            ::close(f);
            continue;
        }
        fd = f;
        temp = candidate;
    }
    if (fd < 0) return DosFileExists;
    PlatformState.Pending.Add(temp, fd);
    if (exists) (void)::fchmod(fd, old.st_mode & 0777 & ~S_IWOTH);
    int rc = WriteAllAt(fd, 0, buf, n);
    if (rc == 0 && TheFileWrites().Flush(fd) != 0) rc = DosWriteError;
    if (rc != 0) PlatformState.Pending.Remove(temp);
    return rc;
}

int RenameOver(const std::string& temp, const std::string& name) {
    const std::string target = HostPath(name);
    int rc = 0;
    // A link put at the name meanwhile would only be replaced, never
    // written through; it is refused all the same, as every write is.
    if (IsLink(target))
        rc = DosAccessDenied;
    else if (TheFileWrites().Rename(temp.c_str(), target.c_str()) != 0)
        rc = DosErrorFromErrno(errno);
    if (rc != 0) ::unlink(temp.c_str());
    PlatformState.Pending.Release(temp);
    return rc;
}

int ReplaceWhole(const std::string& name, const void* buf, std::size_t n) {
    std::string temp;
    int rc = WriteTemporary(name, buf, n, temp);
    return rc != 0 ? rc : RenameOver(temp, name);
}

void ForgetTemporary(const std::string& temp) {
    PlatformState.Pending.Release(temp);
}

void RemovePendingTemporaries() {
    PlatformState.Pending.RemoveAll();
}

void AbandonPendingTemporaries() {
    PlatformState.Pending.ReleaseAll();
}

int MoveTemporary(const std::string& temp, const std::string& newTemp) {
    if (IsLink(newTemp)) return DosAccessDenied;
    if (TheFileWrites().Rename(temp.c_str(), newTemp.c_str()) != 0) return DosErrorFromErrno(errno);
    PlatformState.Pending.Rename(temp, newTemp);
    return 0;
}

// The names in a directory (its host path in host); none when it cannot
// be read.
static std::vector<std::string> EntriesOf(const std::string& directory, std::string& host) {
    host = HostPath(directory);
    if (host.empty()) host = ".";
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(host.c_str())) {
        while (const dirent* e = ::readdir(dir))
            names.emplace_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

std::vector<std::string> TemporariesOfDeadWriters(const std::string& directory,
                                                  const std::string& ofFile) {
    std::string host;
    const std::vector<std::string> names = EntriesOf(directory, host);
    std::vector<std::string> dead;
    const std::string thisHost = HostTag();
    for (const std::string& name : names) {
        if (!StartsWithAnyCase(name, ofFile + ".")) continue;
        std::string writerHost;
        long writerPid = 0;
        if (KindOfTemporary(name, writerHost, writerPid) != TempKind::Locked) continue;
        std::string path = host + "/" + name;
        if (PlatformState.Pending.Has(path) || writerHost != thisHost) continue;
        if (writerPid != ::getpid() && ProcessRuns(writerPid)) continue;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (TryRecordLock(fd, F_RDLCK) == 1 && AtName(fd, path, st)) dead.push_back(path);
        ::close(fd);
    }
    std::sort(dead.begin(), dead.end());
    return dead;
}

namespace {
// Calls gone(path) for each temporary file in the directory whose writer
// is gone (see RemoveLeftoverTemporaries), while a read lock on it shows
// that no writer holds it.
template <class Gone>
void ForEachLeftover(const std::string& directory, const std::string& ofFile, Gone gone) {
    std::string host;
    const std::vector<std::string> names = EntriesOf(directory, host);
    const std::string thisHost = HostTag();
    for (const std::string& name : names) {
        if (!ofFile.empty() && !StartsWithAnyCase(name, ofFile + ".")) continue;
        std::string writerHost;
        long writerPid = 0;
        TempKind kind = KindOfTemporary(name, writerHost, writerPid);
        if (kind == TempKind::None) continue;
        std::string path = host + "/" + name;
        if (PlatformState.Pending.Has(path)) continue; // this process's own write
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const bool minuteOld = st.st_mtime + 60 <= ::time(nullptr);
        if (kind == TempKind::Unlocked) {
            // Its writer may be filling it in just now.
            if (minuteOld) gone(path);
            continue;
        }
        // Another machine's lock reaches this one only on a share whose
        // locks do (NFS does, sshfs does not): its file waits a minute too.
        // So does one of a process of this machine that still runs (the
        // share mounted twice here, whose two mounts share no locks; or
        // its number taken by another process since).
        if (!minuteOld && (writerHost != thisHost || ProcessRuns(writerPid))) continue;
        // A read lock conflicts with the writer's lock, and needs only
        // the permission to read.
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (TryRecordLock(fd, F_RDLCK) == 1 && AtName(fd, path, st)) gone(path);
        ::close(fd);
    }
}
} // namespace

void RemoveLeftoverTemporaries(const std::string& directory, const std::string& ofFile) {
    ForEachLeftover(directory, ofFile, [](const std::string& path) { ::unlink(path.c_str()); });
}

std::vector<std::string> LeftoverTemporaries(const std::string& directory) {
    std::vector<std::string> gone;
    ForEachLeftover(directory, "", [&](const std::string& path) { gone.push_back(path); });
    std::sort(gone.begin(), gone.end());
    return gone;
}

bool HasTemporaries(const std::string& directory) {
    std::string host, writerHost;
    long writerPid = 0;
    for (const std::string& name : EntriesOf(directory, host))
        if (KindOfTemporary(name, writerHost, writerPid) != TempKind::None) return true;
    return false;
}

int AppendAt(const std::string& name, uint64_t size, const void* buf, std::size_t n) {
    int fd = ::open(HostPath(name).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return DosErrorFromErrno(errno);
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IWOTH) != 0)
        (void)::fchmod(fd, st.st_mode & 07777 & ~S_IWOTH);
    int rc = WriteAllAt(fd, size, buf, n);
    if (rc != 0 && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        // Nothing more can be done: the error below is fatal anyway.
    }
    if (::close(fd) != 0 && rc == 0) rc = DosWriteError;
    return rc;
}

} // namespace platform
