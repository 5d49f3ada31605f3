// Files that several nodes share: a record lock that the kernel drops
// when its holder dies, and the whole-file rewrite that readers see either
// before or after, never half done. Errors are DOS error numbers as in
// files.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// An exclusive POSIX record lock (fcntl) on a lock file, which exists
// while the lock is held. Locks of this kind work between machines that
// share a directory over NFS too. One holder per process: the door never
// opens the lock file elsewhere while it holds it.
class RecordLockFile {
  public:
    explicit RecordLockFile(std::string name) : name_(std::move(name)) {}
    ~RecordLockFile() { Unlock(); }
    RecordLockFile(const RecordLockFile&) = delete;
    RecordLockFile& operator=(const RecordLockFile&) = delete;

    enum class Result { Taken, Busy, Failed };
    // One attempt without waiting. Taken: this process holds the lock on
    // the file now at the name, which holds the content. Busy: another
    // holder has it. Failed: error() tells why.
    Result TryLock(const void* content, std::size_t n);
    // Removes the lock file (when it is still ours) and drops the lock.
    void Unlock();
    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }

  private:
    bool StillAtName() const;
    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// Replaces the whole file: the content goes into a temporary file in the
// same directory, is flushed to the disk and renamed over the old file.
// On failure the old file is left as it was and the temporary removed.
int ReplaceWhole(const std::string& name, const void* buf, std::size_t n);
// The two halves of ReplaceWhole: the content written and flushed into a
// temporary file (its name in temp), then renamed over the file. Each
// removes the temporary file when it fails.
int WriteTemporary(const std::string& name, const void* buf, std::size_t n, std::string& temp);
int RenameOver(const std::string& temp, const std::string& name);

// Removes the temporary files of ReplaceWhole that a node which died in
// the middle of a rewrite left in the directory (those a minute old or
// older). Call it holding the lock under which every rewrite is put in
// place.
void RemoveLeftoverTemporaries(const std::string& directory);

// Writes n bytes at the end of the file, which must be `size` bytes long;
// on a failure the file is cut back to that size, so no part of a record
// is left behind.
int AppendAt(const std::string& name, uint64_t size, const void* buf, std::size_t n);

} // namespace platform
