/*
 * Keeps the installed clock, the fixed test seed and the stop flag in the shared PlatformState, so
 * every setter and reader sees one value. TheClock and TickCount dereference the installed clock,
 * so SetClock must run before either.
 */
#include "platform/clock.h"

#include <chrono>

#include "platform/console.h"
#include "platform/state.h"

namespace platform {

std::optional<uint32_t> FixedSeed() {
    return PlatformState.Installed.FixedSeed;
}
void SetFixedSeed(std::optional<uint32_t> seed) {
    PlatformState.Installed.FixedSeed = seed;
}

Clock& TheClock() {
    return *PlatformState.Installed.InstalledClock;
}
void SetClock(Clock* clock) {
    PlatformState.Installed.InstalledClock = clock;
}

DateTime ToDateTime(const std::tm& tm, int hundredth) {
    DateTime d;
    // tm_year counts from 1900 and tm_mon from 0.
    d.Year = tm.tm_year + 1900;
    d.Month = tm.tm_mon + 1;
    d.Day = tm.tm_mday;
    d.Hour = tm.tm_hour;
    d.Minute = tm.tm_min;
    d.Second = tm.tm_sec;
    d.Hundredth = hundredth;
    return d;
}

uint64_t MonotonicMicros() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint16_t TickCount() {
    // 18.2 ticks a second is 182 per 10000 ms: 1000 ms gives 18. The cast keeps the low 16 bits,
    // so the count wraps at 65536.
    return static_cast<uint16_t>(PlatformState.Installed.InstalledClock->Millis() * 182 / 10000);
}

bool StopRequested() {
    return PlatformState.Stop != 0;
}
void RequestStop() {
    PlatformState.Stop = 1;
}
void ClearStop() {
    PlatformState.Stop = 0;
}

} // namespace platform
