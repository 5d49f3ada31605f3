#include "util/lock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/door.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "util/helpers.h"

const char* const LockFileName = "data/busy.$$$";

namespace {
constexpr char kLockText[] = "BUSY BUSY BUSY\r\n";
// A writer waits this long for a held lock, then takes it over.
constexpr uint32_t kLongestWaitMs = 5000;
// A wait shorter than this is not worth a line on the caller's screen.
constexpr uint32_t kNoticeAfterMs = 100;
// Longest pause between two attempts.
constexpr uint32_t kLongestStepMs = 8;

// The lock file's handle holds an open descriptor while the lock is held,
// so it is not a member of UtilState: ResetUtilState lets it go.
platform::RecordLockFile TheLock(LockFileName);

// The utilities' program-wide state.
struct UtilGlobals {
    int Depth = 0; // nested NodeLock scopes of this node
    std::chrono::steady_clock::time_point TakenAt;
    std::string PendingTrace; // lines traced while the lock is held
};
UtilGlobals UtilState;

void TakeOrFail(platform::RecordLockFile::Result r) {
    if (r == platform::RecordLockFile::Result::Failed)
        RunTimeError(TheLock.Error(), "create", LockFileName);
}

void AppendTrace(const std::string& text) {
    static const char* path = std::getenv("PIPSTACK_TRACE");
    if (path == nullptr || *path == '\0' || text.empty()) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}
} // namespace

void TraceLine(std::string_view line) {
    static const bool on = std::getenv("PIPSTACK_TRACE") != nullptr;
    if (!on) return;
    UtilState.PendingTrace.append(line);
    UtilState.PendingTrace += '\n';
    // Written once the lock is let go, so tracing does not hold it longer.
    if (TheLock.Held()) return;
    AppendTrace(UtilState.PendingTrace);
    UtilState.PendingTrace.clear();
}

bool TestLock() {
    return TheLock.HeldElsewhere();
}

bool TakeLock() {
    auto r = TheLock.TryLock(kLockText, sizeof kLockText - 1);
    TakeOrFail(r);
    return r == platform::RecordLockFile::Result::Taken;
}

void ReleaseLock() {
    TheLock.Unlock();
    UtilState.Depth = 0;
}

void LockForWrite(std::string_view noticeName) {
    auto started = std::chrono::steady_clock::now();
    uint32_t waited = 0;
    bool noticed = false;
    for (uint32_t step = 1; !TakeLock(); step = std::min(step * 2, kLongestStepMs)) {
        if (waited >= kNoticeAfterMs && !noticed && !noticeName.empty()) {
            noticed = true;
            NewLine();
            DoorSetColor(14, 0);
            DoorPrintLn("Waiting to access " + std::string(noticeName));
        }
        if (waited >= kLongestWaitMs) {
            // The holder has not let go in all that time (a hung node):
            // go on as if it were gone.
            TakeOrFail(TheLock.TakeOver(kLockText, sizeof kLockText - 1));
            break;
        }
        platform::TheClock().Delay(step);
        waited += step;
    }
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now() - started)
                  .count();
    TraceLine("lockwait " + std::to_string(us));
    UtilState.TakenAt = std::chrono::steady_clock::now();
}

bool HoldingNodeLock() {
    return UtilState.Depth > 0 && TheLock.Held();
}

NodeLock::NodeLock(std::string_view noticeName) {
    if (UtilState.Depth == 0 || !TheLock.Held()) {
        UtilState.Depth = 0;
        LockForWrite(noticeName);
    }
    ++UtilState.Depth;
}

NodeLock::~NodeLock() {
    if (UtilState.Depth > 0 && --UtilState.Depth == 0) {
        TheLock.Unlock();
        try {
            TraceLine("lockheld " +
                      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                                         std::chrono::steady_clock::now() - UtilState.TakenAt)
                                         .count()));
        } catch (...) {
            // Only the test trace is lost.
        }
    }
}

void ResetUtilState() {
    TheLock.Unlock();
    UtilState = {};
}
