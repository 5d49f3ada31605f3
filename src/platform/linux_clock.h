// The Linux clock: the wall clock, the monotonic clock, delays, and the
// blocking input wait that a termination signal always ends.
#pragma once
#include <poll.h>

#include "platform/clock.h"

namespace platform {

// poll() that a termination signal always ends: it returns 0 at once when
// a stop is requested, also when the signal came just before the wait
// (the signals are held back between the test and the wait).
int PollUnlessStopped(pollfd* fds, nfds_t n, int ms);

// The system's monotonic clock in milliseconds (what SystemClock::Millis
// gives; the terminal keyboard times escape sequences by it whatever clock
// is installed).
uint64_t MonotonicMillis();

class SystemClock : public Clock {
  public:
    DateTime Now() override;
    uint64_t Millis() override;
    void Delay(uint32_t ms) override;
    void WaitReadable(std::span<const int> fds, int ms) override;
};

} // namespace platform
