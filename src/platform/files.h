// File access for the door and the game. Names may use "\" as the
// directory separator, as the door's own texts spell them; it is turned
// into "/" here. As on DOS, a name finds its file whatever the letter case
// of the name on disk (an installation copied from DOS has upper-case
// names); the name's own spelling wins where it exists, and a new file
// gets the spelling given. Failures come back as DOS error numbers (0 = success):
// 2 file not found, 3 path not found, 4 too many open files, 5 access
// denied, 6 bad handle, 80 file exists, 100 disk read error (short read),
// 101 disk write error (short write or full disk).
//
// Every file the door writes is opened so that a symbolic link in its
// place is refused (access denied), never written through: data/ stays
// the only place the door writes to. Files and directories the door makes
// are never writable by others whatever the umask (at most 0660 and 0770,
// so the nodes of a BBS that run as several users of one group share
// them), and a file it writes loses a write permission for others it had.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyFiles = 4;
constexpr int DosAccessDenied = 5;
constexpr int DosBadHandle = 6;
constexpr int DosFileExists = 80;
constexpr int DosReadError = 100;
constexpr int DosWriteError = 101;

int DosErrorFromErrno(int err);
// The host file system's path for a name: "/" separators, and each part
// spelled as the entry that exists in any letter case.
std::string HostPath(const std::string& name);
// Writes all n bytes at the offset of an open descriptor (0 or the DOS
// error).
int WriteAllAt(int fd, uint64_t offset, const void* buf, std::size_t n);

bool PathExists(const std::string& name);
// For a path already spelled as the host's (no DOS name turned into it):
// is there an entry, the link's target or the link itself; and the names
// of a directory's entries (none when it cannot be read).
enum class Links { Follow, AsThemselves };
bool HostEntryExists(const std::string& hostPath, Links links);
std::vector<std::string> HostDirectoryEntries(const std::string& hostDir);
// Is there a symbolic link at the name (dangling or not)?
bool IsSymbolicLink(const std::string& name);
// Takes away the write permission for others from an existing file or
// directory (when the door may change its mode). Never fails.
void RemoveWriteForOthers(const std::string& name);
bool IsDirectory(const std::string& name);
int MakeDirectory(const std::string& name);
// Removes the file; a temporary file of WriteTemporary (shared_files.h)
// is let go with it.
int RemoveFile(const std::string& name);
// Size in bytes.
int FileSize(const std::string& name, uint64_t& size);
// Can the file be opened for reading?
bool CanOpenForReading(const std::string& name);
// A file held open for reading, for reading one file in many pieces. The
// open never waits (a FIFO without a writer opens at once), and what was
// opened is known before anything is read, so a reader can refuse a device
// or a pipe that would never end or never answer.
class OpenedFile {
  public:
    explicit OpenedFile(const std::string& name);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    // 0 when the file is open, else the DOS error of the open.
    int OpenError() const { return error_; }
    // What was opened: a regular file, a directory (or neither: a device,
    // a FIFO, a socket).
    bool IsRegular() const { return regular_; }
    bool IsDirectory() const { return directory_; }
    // The file's size when it was opened.
    uint64_t Size() const { return size_; }
    // Reads exactly n bytes at offset; fewer bytes is DosReadError.
    int ReadExact(uint64_t offset, void* buf, std::size_t n);
    // The whole of a regular file that holds at most most bytes; anything
    // else (more bytes, also when the file grows while it is read, or no
    // regular file) is DosReadError, found without reading past most.
    int ReadAll(std::size_t most, std::string& out);

  private:
    int fd_ = -1;
    int error_ = 0;
    bool regular_ = false;
    bool directory_ = false;
    uint64_t size_ = 0; // at the open
};

// Reads exactly n bytes at offset; fewer bytes is DosReadError.
int ReadExact(const std::string& name, uint64_t offset, void* buf, std::size_t n);
// Reads up to n bytes at offset; got tells how many.
int ReadSome(const std::string& name, uint64_t offset, void* buf, std::size_t n, std::size_t& got);
// Writes n bytes at offset of an existing file.
int WriteAt(const std::string& name, uint64_t offset, const void* buf, std::size_t n);
// Creates (or truncates) the file with the given content.
int WriteWhole(const std::string& name, const void* buf, std::size_t n);
// Makes a new file with the given content; a file already at the name is
// left alone (DosFileExists).
int WriteNew(const std::string& name, const void* buf, std::size_t n);
// Makes a new file that only its owner may read or write (mode 0600, a
// secret key); a file already at the name is left alone (DosFileExists).
int WritePrivateNew(const std::string& name, const void* buf, std::size_t n);
// Moves a file to a name where nothing is yet (DosFileExists otherwise),
// also to another file system (copied, then removed).
int MoveFile(const std::string& from, const std::string& to);
// Appends the bytes at the end of the file (made when missing).
int AppendTo(const std::string& name, const void* buf, std::size_t n);
// Whole content of a file.
int ReadWhole(const std::string& name, std::string& out);
// Current directory and changing it.
std::string CurrentDirectory();
int ChangeDirectory(const std::string& dir);

// Open descriptors and devices.
// Both descriptors are open on the same file (device and inode).
bool SameFile(int a, int b);
// The name of the terminal open on fd; empty when fd is no terminal.
std::string TerminalName(int fd);
// The device at path is the terminal open on fd (the same character
// device, whatever the name).
bool IsTerminalOn(const std::string& path, int fd);

} // namespace platform
