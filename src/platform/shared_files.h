// Files that several nodes share: a record lock that the kernel drops
// when its holder dies, and the whole-file rewrite that readers see either
// before or after, never half done. Errors are DOS error numbers as in
// files.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// An exclusive POSIX record lock (fcntl) on a lock file. The file is made
// by the first node that needs it and never removed again: its presence
// tells nothing, the record lock does (the kernel drops it when its holder
// dies). Not removing it also spares a network file system the race of one
// node creating the file while another deletes it. Locks of this kind work
// between machines that share a directory over NFS too. One holder per
// process: the door never opens the lock file elsewhere while it holds it.
class RecordLockFile {
  public:
    explicit RecordLockFile(std::string name) : name_(std::move(name)) {}
    ~RecordLockFile() { Unlock(); }
    RecordLockFile(const RecordLockFile&) = delete;
    RecordLockFile& operator=(const RecordLockFile&) = delete;

    enum class Result { Taken, Busy, Failed };
    // One attempt without waiting. Taken: this process holds the lock on
    // the file now at the name (a new file gets the content). Busy:
    // another holder has it. Failed: error() tells why; a symbolic link
    // at the name is refused (access denied). Opening the file is tried
    // again while a network file system answers "no such file" or "stale
    // handle" for a directory that is there.
    Result TryLock(const void* content, std::size_t n);
    // Drops the lock; the file stays.
    void Unlock();
    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }

  private:
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// Replaces the whole file: the content goes into a temporary file in the
// same directory, is flushed to the disk and renamed over the old file.
// On failure the old file is left as it was and the temporary removed.
// A symbolic link at the name is refused (access denied) before anything
// is written.
int ReplaceWhole(const std::string& name, const void* buf, std::size_t n);
// The two halves of ReplaceWhole: the content written and flushed into a
// temporary file (its name in temp), then renamed over the file. Each
// removes the temporary file when it fails; RemoveFile(temp) drops one
// that is not wanted.
//
// A temporary file is named <name>.<host>-<process id>-<random>.tmp and
// made new (O_EXCL, no link followed), so nothing planted under a name
// the door will use receives the content. Until it is renamed or removed
// its writer holds a record lock on it, which tells every start-up that
// the writer lives; one this process still has when the program ends is
// removed (RemovePendingTemporaries). The new file takes the old file's
// permissions without write for others (0660 less the umask for a file
// that is new).
int WriteTemporary(const std::string& name, const void* buf, std::size_t n, std::string& temp);
int RenameOver(const std::string& temp, const std::string& name);

// Removes the temporary files in the directory whose writer is gone: one
// whose writer was a process of this machine that died (killed, a power
// cut of its node) as soon as its record lock is free, however fresh; one
// whose lock is free but whose writer's process id still runs here or
// that another machine wrote (its lock may not reach this one), and one of
// an earlier version of the door (which held no lock), once it is a
// minute old. With a name, only the temporary files of that file. Never
// fails.
void RemoveLeftoverTemporaries(const std::string& directory, const std::string& ofFile = "");
// The temporary files (their paths) that RemoveLeftoverTemporaries would
// remove from the directory now.
std::vector<std::string> LeftoverTemporaries(const std::string& directory);
// Is there any temporary file of a rewrite in the directory, whoever
// writes it?
bool HasTemporaries(const std::string& directory);
// Removes the temporary files this process has written and not yet
// renamed or removed (a write that ended with the program, for example
// when the lock could not be taken). Called at the program's end.
void RemovePendingTemporaries();
// Lets a temporary file of WriteTemporary go (it was removed).
void ForgetTemporary(const std::string& temp);
// Gives a temporary file another temporary file's name in the same
// directory; its writer keeps its lock on it (a start-up still sees the
// writer alive). A symbolic link at the new name is refused.
int MoveTemporary(const std::string& temp, const std::string& newTemp);
// The temporary files of ofFile in the directory (their paths) whose
// writer is surely gone: a process of this machine that no longer runs
// (or whose number this process has now) and whose lock is free. Those
// of another machine are not named: its lock may not reach this one.
std::vector<std::string> TemporariesOfDeadWriters(const std::string& directory,
                                                  const std::string& ofFile);
// Test hook: this process's temporary files stay where they are and their
// locks go, as when a node dies.
void AbandonPendingTemporaries();

// Writes n bytes at the end of the file, which must be `size` bytes long;
// on a failure the file is cut back to that size, so no part of a record
// is left behind.
int AppendAt(const std::string& name, uint64_t size, const void* buf, std::size_t n);

} // namespace platform
