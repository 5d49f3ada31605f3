// Time sources of the door: the wall clock (date and time of day), a
// monotonic millisecond clock, delays and the blocking input wait.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>

namespace platform {

struct DateTime {
    int Year = 1995; // full year, e.g. 2026
    int Month = 1;   // 1..12
    int Day = 1;     // 1..31
    int Hour = 0, Minute = 0, Second = 0, Hundredth = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Local date and time of day.
    virtual DateTime Now() = 0;
    // Monotonic milliseconds since an arbitrary start.
    virtual uint64_t Millis() = 0;
    virtual void Delay(uint32_t ms) = 0;
    // Blocks until one of the descriptors is readable or ms have passed.
    // Negative descriptors are skipped. Never spins.
    virtual void WaitReadable(std::span<const int> fds, int ms) = 0;
};

// The fields of a broken-down time (localtime_r, gmtime_r) as a DateTime.
DateTime ToDateTime(const std::tm& tm, int hundredth);

// The clock in use; main installs the system clock, tests a fake one.
Clock& TheClock();
void SetClock(Clock* clock);

// The random seed a test fixes (PIPSTACK_TEST_SEED), taken in place of one
// from the clock; empty when none is set.
std::optional<uint32_t> FixedSeed();
void SetFixedSeed(std::optional<uint32_t> seed);

// Microseconds of the system's monotonic clock since an arbitrary start,
// whatever clock is installed: for measuring real waits (the test trace).
uint64_t MonotonicMicros();

// The PC timer tick count (about 18.2 ticks a second), a 16-bit word
// derived from the monotonic clock.
uint16_t TickCount();

} // namespace platform
