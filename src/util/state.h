// The utilities' one process-wide object, TheUtil (lock.cpp): the lock
// file's handle (it holds an open descriptor while the lock is held, and
// there is one node lock per process), the installed long-wait and journal
// fault hooks, and this node's lock scopes. ResetUtilState lets the lock go
// and forgets the scopes; the hooks are wiring and stay. Only the
// utilities' own files include this header.
#pragma once
#include <cstdint>
#include <string>

#include "platform/shared_files.h"
#include "util/journal.h"
#include "util/lock.h"

struct UtilProcess {
    platform::RecordLockFile Lock{LockFileName};
    LongWaitHook LongWait = nullptr;
    // How a test injects a fault at a journal's step (SetJournalFaultHook).
    JournalFaultHook FaultHook = nullptr;
    struct Scopes {
        int Depth = 0;            // nested NodeLock scopes of this node
        uint64_t TakenAt = 0;     // platform::MonotonicMicros() when the lock was taken
        std::string PendingTrace; // lines traced while the lock is held
    } Held;
};

extern UtilProcess TheUtil;
