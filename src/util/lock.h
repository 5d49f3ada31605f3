// The node lock that guards writes of the shared data files: an exclusive
// record lock on data/busy.$$$, which the kernel drops when its holder
// dies. The lock file is made once and stays: whether it is there tells
// nothing, whether a node holds its record lock does.
#pragma once
#include <string_view>

extern const char* const LockFileName; // "data/busy.$$$"

// One attempt to take the lock without waiting: false when another node
// holds it; any other failure is fatal.
bool TakeLock();
// Lets the lock go (the file stays).
void ReleaseLock();

// At start, under the node lock (waited for as for any write): a change
// that a node which died left half done is finished, then the temporary
// files in data/ whose writers are gone are removed. Done in this order,
// so that no temporary file a journal still names is taken away.
// returnStakes runs in between (under the lock), before the stake records
// of nodes that died are removed as temporary files.
void FinishLeftovers(void (*returnStakes)() = nullptr);

// The writer's protocol around one write of a shared file: while another
// node holds the lock, wait for it as long as that node lives (a held
// record lock means its holder is alive; the kernel drops a dead one's).
// Once the wait has lasted a moment, show the "Waiting to access
// <notice>" line when a notice name is given. While waiting, the caller's
// line and the sysop's keys are watched (DoorBusyWait): a hang-up ends
// the visit. A wait of 30 seconds is told to the sysop once, through the
// long-wait hook. Returns holding the lock, after finishing a change a
// node that died left half done (FinishJournal), unless leftovers says
// to leave it to the caller.
enum class Leftovers { Finish, Leave };
void LockForWrite(std::string_view noticeName, Leftovers leftovers = Leftovers::Finish);

// Tells the sysop of a long wait for the lock (a line for the visit log
// and standard error). Installed at start-up; not installed: nothing.
using LongWaitHook = void (*)(std::string_view text);
void InstallLongWaitHook(LongWaitHook hook);

// Holds the node lock for a scope; a scope inside another one of the same
// node shares the outer lock. The destructor never throws and releases
// the lock on every way out of the scope, an ending program included.
class NodeLock {
  public:
    explicit NodeLock(std::string_view noticeName = "");
    // The lock taken with a journal a node left behind still in place
    // (the maintenance program looks at it first; a scope inside this one
    // shares the lock and does not finish it either).
    explicit NodeLock(Leftovers leftovers);
    ~NodeLock();
    NodeLock(const NodeLock&) = delete;
    NodeLock& operator=(const NodeLock&) = delete;
};

// Does this node hold the lock (inside a NodeLock scope)?
bool HoldingNodeLock();

// Test trace: when PIPSTACK_TRACE names a file, one line per event is
// appended to it (lock waits, jackpot changes, the game's decisions);
// otherwise nothing.
void TraceLine(std::string_view line);

// Back to the state at program start: the lock let go, no scopes, no
// pending trace.
void ResetUtilState();
