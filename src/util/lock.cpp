#include "util/lock.h"

#include <string>

#include "door/input.h"
#include "door/output.h"
#include "door/prompt.h"
#include "door/session.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "util/helpers.h"
#include "util/journal.h"
#include "util/state.h"

const char* const LockFileName = "data/busy.$$$";

UtilProcess TheUtil;

namespace {
constexpr char kLockText[] = "BUSY BUSY BUSY\r\n";
// A wait shorter than this is not worth a line on the caller's screen.
constexpr uint64_t kNoticeAfterMs = 100;
// A wait this long is told to the sysop.
constexpr uint64_t kReportAfterMs = 30000;
// Longest pause between two attempts.
constexpr uint32_t kLongestStepMs = 8;

void TakeOrFail(platform::RecordLockFile::Result r) {
    if (r == platform::RecordLockFile::Result::Failed)
        RunTimeError(TheUtil.Lock.Error(), "create", LockFileName);
}
} // namespace

void TraceLine(std::string_view line) {
    if (!platform::TraceOn()) return;
    TheUtil.Held.PendingTrace.append(line);
    TheUtil.Held.PendingTrace += '\n';
    // Written once the lock is let go, so tracing does not hold it longer.
    if (TheUtil.Lock.Held()) return;
    platform::AppendTrace(TheUtil.Held.PendingTrace);
    TheUtil.Held.PendingTrace.clear();
}

bool TakeLock() {
    auto r = TheUtil.Lock.TryLock(kLockText, sizeof kLockText - 1);
    TakeOrFail(r);
    return r == platform::RecordLockFile::Result::Taken;
}

void ReleaseLock() {
    TheUtil.Lock.Unlock();
    TheUtil.Held.Depth = 0;
}

void FinishLeftovers(void (*returnStakes)()) {
    // Nothing left behind (the usual case, and a new installation): the
    // lock is not taken.
    if (!platform::PathExists(JournalName) && !platform::HasTemporaries(DataDirectory)) return;
    NodeLock lock; // its wait finishes a journal left behind
    if (returnStakes != nullptr) returnStakes();
    platform::RemoveLeftoverTemporaries(DataDirectory);
}

void InstallLongWaitHook(LongWaitHook hook) {
    TheUtil.LongWait = hook;
}

void LockForWrite(std::string_view noticeName, Leftovers leftovers) {
    const uint64_t started = platform::MonotonicMicros();
    auto& clock = platform::TheClock();
    const uint64_t since = clock.Millis();
    bool noticed = false, reported = false;
    for (uint32_t step = 1; !TakeLock(); step = std::min(step * 2, kLongestStepMs)) {
        uint64_t waited = clock.Millis() - since;
        if (waited >= kNoticeAfterMs && !noticed && !noticeName.empty()) {
            noticed = true;
            NewLine();
            DoorSetColor(14, 0);
            DoorPrintLn("Waiting to access " + std::string(noticeName));
        }
        if (waited >= kReportAfterMs && !reported) {
            reported = true;
            if (TheUtil.LongWait != nullptr)
                TheUtil.LongWait("waiting " + std::to_string(waited / 1000) +
                                " s for the node lock " + LockFileName +
                                (noticeName.empty() ? std::string()
                                                    : " to write " + std::string(noticeName)) +
                                ": another node holds it");
        }
        // The holder is alive as long as its lock is held: wait on,
        // watching the caller and the sysop's keys meanwhile.
        DoorBusyWait(step);
    }
    TheUtil.Held.TakenAt = platform::MonotonicMicros();
    TraceLine("lockwait " + std::to_string(TheUtil.Held.TakenAt - started));
    // A change that a node which died left half done is finished first.
    if (leftovers == Leftovers::Finish) FinishJournal();
}

bool HoldingNodeLock() {
    return TheUtil.Held.Depth > 0 && TheUtil.Lock.Held();
}

namespace {
// A NodeLock scope begins: the lock taken unless an outer scope holds it.
void EnterLockScope(std::string_view noticeName, Leftovers leftovers) {
    if (TheUtil.Held.Depth == 0 || !TheUtil.Lock.Held()) {
        TheUtil.Held.Depth = 0;
        LockForWrite(noticeName, leftovers);
    }
    ++TheUtil.Held.Depth;
}
} // namespace

NodeLock::NodeLock(std::string_view noticeName) {
    EnterLockScope(noticeName, Leftovers::Finish);
}

NodeLock::NodeLock(Leftovers leftovers) {
    EnterLockScope("", leftovers);
}

NodeLock::~NodeLock() {
    if (TheUtil.Held.Depth > 0 && --TheUtil.Held.Depth == 0) {
        TheUtil.Lock.Unlock();
        try {
            uint64_t held = platform::MonotonicMicros() - TheUtil.Held.TakenAt;
            TraceLine("lockheld " + std::to_string(held));
        } catch (...) {
            // Only the test trace is lost.
        }
    }
}

void ResetUtilState() {
    TheUtil.Lock.Unlock();
    TheUtil.Held = {};
}
