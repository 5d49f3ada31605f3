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

    // Test settings (PIPSTACK_TEST_DELAY_SCALE, PIPSTACK_TEST_DATE). Either
    // puts the clock in its replay mode: the door's time runs by its own
    // delays and timed waits (a wait that ends by its time adds the whole
    // of it, one that input ends adds nothing), while the real sleeps and
    // waits take scale times as long. A visit whose input is all there
    // from the start then sees the same times however fast it runs. The
    // wall clock starts at start, a date and time of day counted in
    // seconds since 1970 as if in UTC (so the time zone changes nothing),
    // else at the real time.
    void StartReplay(double scale, long long start);
    void StartReplay(double scale);

  private:
    bool replay_ = false;
    double scale_ = 1;
    long long start_ = 0;   // the wall clock's start, seconds since 1970
    bool startIsUtc_ = false;
    uint64_t elapsedMs_ = 0; // the door's time since the start
    int RealMs(int ms) const;
};

} // namespace platform
