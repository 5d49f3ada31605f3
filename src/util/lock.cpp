#include "util/lock.h"

#include <string>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "util/helpers.h"

const char* const LockFileName = "data/busy.$$$";

namespace {
constexpr char kLockText[] = "BUSY BUSY BUSY\r\n";
}

bool TestLock() {
    return FileExists(LockFileName);
}

bool TakeLock() {
    int rc = platform::CreateExclusive(LockFileName, kLockText, sizeof kLockText - 1);
    if (rc == platform::DosFileExists) return false;
    if (rc != 0) RunTimeError(rc, "create", LockFileName);
    return true;
}

void ReleaseLock() {
    DeleteIfExists(LockFileName);
}

void LockForWrite(std::string_view noticeName, bool wait) {
    for (;;) {
        if (TestLock()) {
            if (!noticeName.empty()) {
                NewLine();
                DoorSetColor(14, 0);
                DoorPrintLn("Waiting to access " + std::string(noticeName));
            }
            if (wait) platform::TheClock().Delay(5000);
            ReleaseLock();
        }
        // A lock that another node took between the test and here counts
        // as held: wait for it again.
        if (TakeLock()) return;
    }
}
