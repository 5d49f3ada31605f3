// The node lock that guards writes of the shared data files: an exclusive
// record lock on data/busy.$$$, which the kernel drops when its holder
// dies. The lock file is made once and stays: whether it is there tells
// nothing, whether a node holds its record lock does.
#pragma once
#include <string_view>

extern const char* const LockFileName; // "data/busy.$$$"

// Does another node hold the lock at this moment?
bool TestLock();
// One attempt to take the lock without waiting: false when another node
// holds it; any other failure is fatal.
bool TakeLock();
// Lets the lock go (the file stays).
void ReleaseLock();

// The writer's protocol around one write of a shared file: while another
// node holds the lock, wait for it; once the wait has lasted a moment,
// show the "Waiting to access <notice>" line when a notice name is given.
// After 5 seconds the lock is taken over. Returns holding the lock.
void LockForWrite(std::string_view noticeName);

// Holds the node lock for a scope; a scope inside another one of the same
// node shares the outer lock. The destructor never throws and releases
// the lock on every way out of the scope, an ending program included.
class NodeLock {
  public:
    explicit NodeLock(std::string_view noticeName = "");
    ~NodeLock();
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;
};

// Does this node hold the lock (inside a NodeLock scope)?
bool HoldingNodeLock();

// Test trace: when PIPSTACK_TRACE names a file, one line per event is
// appended to it (lock waits, jackpot changes); otherwise nothing.
void TraceLine(std::string_view line);

// Back to the state at program start: the lock let go, no scopes, no
// pending trace.
void ResetUtilState();
