// The node lock file that guards writes of the shared data files.
#pragma once
#include <string_view>

extern const char* const LockFileName; // "data/busy.$$$"

bool TestLock();
// Takes the lock atomically (the file is created only when absent).
// Returns false when another node's lock is there; any other failure is
// fatal.
bool TakeLock();
void ReleaseLock();

// The writer's protocol around one write of a shared file: while the lock
// is held by someone else, show the "Waiting to access <notice>" line when
// a notice name is given, wait 5 seconds when wait is set, and remove the
// lock; then take it. Returns holding the lock.
void LockForWrite(std::string_view noticeName, bool wait = true);
