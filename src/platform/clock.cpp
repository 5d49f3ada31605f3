#include "platform/clock.h"

#include <atomic>

#include "platform/console.h"

namespace platform {

namespace {
Clock* gClock = nullptr;
std::atomic<int> gStop{0};
} // namespace

Clock& TheClock() {
    return *gClock;
}
void SetClock(Clock* clock) {
    gClock = clock;
}

uint16_t TickCount() {
    return static_cast<uint16_t>(gClock->Millis() * 182 / 10000);
}

bool StopRequested() {
    return gStop.load() != 0;
}
void RequestStop() {
    gStop.store(1);
}
void ClearStop() {
    gStop.store(0);
}

} // namespace platform
