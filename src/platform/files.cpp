#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/eintr.h"
#include "platform/file_writes.h"
#include "platform/shared_files.h"

namespace platform {

namespace {
// Modes of what the door makes, before the umask: never writable by
// others, readable and writable by the group.
constexpr mode_t kFileMode = 0660;
constexpr mode_t kDirectoryMode = 0770;

// A file that others may write loses that permission when the door
// writes it (nothing happens when the door may not change its mode).
void DropWriteForOthers(int fd) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & S_IWOTH) != 0)
        (void)::fchmod(fd, st.st_mode & 07777 & ~S_IWOTH);
}

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Close() {
        int rc = ::close(fd);
        fd = -1;
        return rc;
    }
};
} // namespace

int DosErrorFromErrno(int err) {
    switch (err) {
    case 0: return 0;
    case ENOENT: return DosFileNotFound;
    case ENOTDIR: return DosPathNotFound;
    case EMFILE:
    case ENFILE: return DosTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP: return DosAccessDenied; // a symbolic link where a file is written
    case EBADF: return DosBadHandle;
    case EEXIST: return DosFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosWriteError;
    default: return DosReadError;
    }
}

std::string HostPath(const std::string& name);

namespace {
// ENOENT means "path not found" when the directory part is missing.
int PathError(const std::string& name, int err) {
    if (err == ENOENT) {
        std::string host = HostPath(name);
        auto slash = host.rfind('/');
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            if (::stat(host.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                return DosPathNotFound;
        }
    }
    return DosErrorFromErrno(err);
}
} // namespace

namespace {
char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameAnyCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

bool EntryExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of the directory whose name is name in any letter case; of
// several, the first in byte order, so every node picks the same one.
// Empty when there is none.
std::string FindAnyCase(const std::string& dir, const std::string& name) {
    std::string found;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return found;
    while (const dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (SameAnyCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    ::closedir(d);
    return found;
}

// Each part of the path that does not exist under its own spelling takes
// the spelling of an entry that differs only in letter case, as DOS finds
// its files. From the first part that has no such entry on, the path
// keeps the spelling given, so new files get the door's names.
std::string ResolveAnyCase(const std::string& path) {
    std::string out;
    std::size_t pos = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
        pos = 1;
    }
    while (pos < path.size()) {
        std::size_t end = std::min(path.find('/', pos), path.size());
        std::string part = path.substr(pos, end - pos);
        if (!part.empty() && part != "." && part != ".." && !EntryExists(out + part)) {
            std::string match = FindAnyCase(out, part);
            if (match.empty()) return out + path.substr(pos);
            part = match;
        }
        out += part;
        if (end < path.size()) out += '/';
        pos = end + 1;
    }
    return out;
}
} // namespace

std::string HostPath(const std::string& name) {
    std::string p = name;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || EntryExists(p)) return p;
    return ResolveAnyCase(p);
}

bool PathExists(const std::string& name) {
    if (name.empty()) return false;
    struct stat st;
    return ::stat(HostPath(name).c_str(), &st) == 0;
}

bool HostEntryExists(const std::string& hostPath, Links links) {
    std::error_code ec;
    if (links == Links::Follow) return std::filesystem::exists(hostPath, ec);
    return std::filesystem::exists(std::filesystem::symlink_status(hostPath, ec));
}

std::vector<std::string> HostDirectoryEntries(const std::string& hostDir) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(hostDir, ec), end;
    for (; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

bool IsSymbolicLink(const std::string& name) {
    struct stat st;
    return !name.empty() && ::lstat(HostPath(name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void RemoveWriteForOthers(const std::string& name) {
    std::string host = HostPath(name);
    struct stat st;
    if (::lstat(host.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && (st.st_mode & S_IWOTH) != 0)
        (void)::chmod(host.c_str(), st.st_mode & 07777 & ~S_IWOTH);
}

bool IsDirectory(const std::string& name) {
    struct stat st;
    return !name.empty() && ::stat(HostPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int MakeDirectory(const std::string& name) {
    if (::mkdir(HostPath(name).c_str(), kDirectoryMode) == 0) return 0;
    // DOS refuses a directory over any existing entry as access denied;
    // "file exists" is only ever the answer of a create-new.
    if (errno == EEXIST) return DosAccessDenied;
    return PathError(name, errno);
}

int RemoveFile(const std::string& name) {
    std::string host = HostPath(name);
    int rc = ::unlink(host.c_str()) == 0 ? 0 : PathError(name, errno);
    ForgetTemporary(host);
    return rc;
}

int FileSize(const std::string& name, uint64_t& size) {
    struct stat st;
    if (::stat(HostPath(name).c_str(), &st) != 0) return DosErrorFromErrno(errno);
    size = static_cast<uint64_t>(st.st_size);
    return 0;
}

bool CanOpenForReading(const std::string& name) {
    if (name.empty()) return false;
    Fd f(::open(HostPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return false;
    struct stat st;
    return ::fstat(f.fd, &st) == 0 && !S_ISDIR(st.st_mode);
}

namespace {
// Reads up to n bytes at offset from an open file.
int PreadAll(int fd, uint64_t offset, void* buf, std::size_t n, std::size_t& got) {
    got = 0;
    auto* p = static_cast<char*>(buf);
    while (got < n) {
        ssize_t r = RetryOnEintr(
            [&] { return ::pread(fd, p + got, n - got, static_cast<off_t>(offset + got)); });
        if (r < 0) return errno == EISDIR ? DosAccessDenied : DosReadError;
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}
} // namespace

OpenedFile::OpenedFile(const std::string& name)
    : fd_(::open(HostPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) {
        error_ = PathError(name, errno);
        return;
    }
    struct stat st;
    if (::fstat(fd_, &st) == 0) {
        regular_ = S_ISREG(st.st_mode);
        directory_ = S_ISDIR(st.st_mode);
        size_ = static_cast<uint64_t>(st.st_size);
    }
}

int OpenedFile::ReadAll(std::size_t most, std::string& out) {
    out.clear();
    if (fd_ < 0) return error_;
    if (!regular_ || size_ > most) return DosReadError;
    // One byte more than the size at the open tells a file that grew;
    // then up to one byte more than allowed tells one that is too large.
    // The buffer is the file's size, not the most allowed.
    std::string buf(static_cast<std::size_t>(size_) + 1, '\0');
    std::size_t got = 0;
    int rc = PreadAll(fd_, 0, buf.data(), buf.size(), got);
    if (rc != 0) return rc;
    if (got == buf.size()) {
        buf.resize(most + 1);
        std::size_t more = 0;
        rc = PreadAll(fd_, got, buf.data() + got, buf.size() - got, more);
        if (rc != 0) return rc;
        got += more;
    }
    if (got > most) return DosReadError;
    buf.resize(got);
    out = std::move(buf);
    return 0;
}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

int OpenedFile::ReadExact(uint64_t offset, void* buf, std::size_t n) {
    if (fd_ < 0) return error_;
    std::size_t got = 0;
    int rc = PreadAll(fd_, offset, buf, n, got);
    if (rc != 0) return rc;
    return got == n ? 0 : DosReadError;
}

int ReadSome(const std::string& name, uint64_t offset, void* buf, std::size_t n, std::size_t& got) {
    got = 0;
    Fd f(::open(HostPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return PathError(name, errno);
    int rc = PreadAll(f.fd, offset, buf, n, got);
    if (rc != 0) return rc;
    if (f.Close() != 0) return DosReadError;
    return 0;
}

int ReadExact(const std::string& name, uint64_t offset, void* buf, std::size_t n) {
    std::size_t got = 0;
    int rc = ReadSome(name, offset, buf, n, got);
    if (rc != 0) return rc;
    return got == n ? 0 : DosReadError;
}

int WriteAllAt(int fd, uint64_t offset, const void* buf, std::size_t n) {
    auto* p = static_cast<const char*>(buf);
    std::size_t done = 0;
    while (done < n) {
        ssize_t w = RetryOnEintr([&] {
            return TheFileWrites().Write(fd, p + done, n - done,
                                         static_cast<int64_t>(offset + done));
        });
        if (w < 0) return errno == EBADF ? DosBadHandle : DosWriteError;
        if (w == 0) return DosWriteError;
        done += static_cast<std::size_t>(w);
    }
    return 0;
}

namespace {
// Opens the file for writing with the open flags given besides O_WRONLY,
// writes the n bytes at the offset and closes it again.
int WriteOpened(const std::string& name, int flags, uint64_t offset, const void* buf,
                std::size_t n) {
    Fd f(::open(HostPath(name).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | flags, kFileMode));
    if (f.fd < 0) return PathError(name, errno);
    DropWriteForOthers(f.fd);
    int rc = WriteAllAt(f.fd, offset, buf, n);
    if (rc != 0) return rc;
    return f.Close() == 0 ? 0 : DosWriteError;
}
} // namespace

int WriteAt(const std::string& name, uint64_t offset, const void* buf, std::size_t n) {
    return WriteOpened(name, 0, offset, buf, n);
}

int WriteWhole(const std::string& name, const void* buf, std::size_t n) {
    return WriteOpened(name, O_CREAT | O_TRUNC, 0, buf, n);
}

int WriteNew(const std::string& name, const void* buf, std::size_t n) {
    return WriteOpened(name, O_CREAT | O_EXCL, 0, buf, n);
}

int WritePrivateNew(const std::string& name, const void* buf, std::size_t n) {
    Fd f(::open(HostPath(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                0600));
    if (f.fd < 0) return PathError(name, errno);
    if (::fchmod(f.fd, 0600) != 0) return DosAccessDenied;
    int rc = WriteAllAt(f.fd, 0, buf, n);
    if (rc != 0) return rc;
    return f.Close() == 0 ? 0 : DosWriteError;
}

int MoveFile(const std::string& from, const std::string& to) {
    const std::string source = HostPath(from), target = HostPath(to);
    // link() never replaces what is at the target; the source goes once
    // the target is there.
    if (::link(source.c_str(), target.c_str()) == 0) {
        ::unlink(source.c_str());
        return 0;
    }
    if (errno != EXDEV && errno != EPERM) return DosErrorFromErrno(errno);
    std::string bytes;
    if (int rc = ReadWhole(from, bytes); rc != 0) return rc;
    if (int rc = WriteNew(to, bytes.data(), bytes.size()); rc != 0) return rc;
    return ::unlink(source.c_str()) == 0 ? 0 : DosErrorFromErrno(errno);
}

int AppendTo(const std::string& name, const void* buf, std::size_t n) {
    Fd f(::open(HostPath(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC,
                kFileMode));
    if (f.fd < 0) return PathError(name, errno);
    DropWriteForOthers(f.fd);
    // One write, so lines of several writers never interleave.
    ssize_t w = RetryOnEintr([&] { return TheFileWrites().Write(f.fd, buf, n, -1); });
    if (w != static_cast<ssize_t>(n)) return DosWriteError;
    return f.Close() == 0 ? 0 : DosWriteError;
}

int ReadWhole(const std::string& name, std::string& out) {
    out.clear();
    Fd f(::open(HostPath(name).c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return PathError(name, errno);
    char buf[4096];
    for (;;) {
        ssize_t r = RetryOnEintr([&] { return ::read(f.fd, buf, sizeof buf); });
        if (r < 0) return errno == EISDIR ? DosAccessDenied : DosReadError;
        if (r == 0) break;
        out.append(buf, static_cast<std::size_t>(r));
    }
    return 0;
}

std::string CurrentDirectory() {
    char buf[PATH_MAX];
    if (::getcwd(buf, sizeof buf) == nullptr) return {};
    return buf;
}

int ChangeDirectory(const std::string& dir) {
    if (::chdir(HostPath(dir).c_str()) == 0) return 0;
    return errno == ENOENT ? DosPathNotFound : DosErrorFromErrno(errno);
}

bool SameFile(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string TerminalName(int fd) {
    const char* name = ::isatty(fd) ? ::ttyname(fd) : nullptr;
    return name ? name : "";
}

bool IsTerminalOn(const std::string& path, int fd) {
    struct stat device {
    }, onFd{};
    if (::stat(path.c_str(), &device) != 0 || ::fstat(fd, &onFd) != 0) return false;
    return S_ISCHR(device.st_mode) && S_ISCHR(onFd.st_mode) && device.st_rdev == onFd.st_rdev;
}

} // namespace platform
