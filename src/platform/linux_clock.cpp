#include "platform/linux_clock.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/time.h>
#include <vector>

#include "platform/console.h"
#include "platform/screen.h"

namespace platform {

void SystemClock::StartReplay(double scale, long long start) {
    replay_ = true;
    scale_ = scale;
    start_ = start;
    startIsUtc_ = true;
}

void SystemClock::StartReplay(double scale) {
    replay_ = true;
    scale_ = scale;
    start_ = static_cast<long long>(::time(nullptr));
    startIsUtc_ = false;
}

int SystemClock::RealMs(int ms) const {
    if (ms < 0) return ms;
    return static_cast<int>(static_cast<double>(ms) * scale_);
}

DateTime SystemClock::Now() {
    if (replay_) {
        time_t t = static_cast<time_t>(start_ + static_cast<long long>(elapsedMs_ / 1000));
        struct tm tm;
        if (startIsUtc_)
            gmtime_r(&t, &tm);
        else
            localtime_r(&t, &tm);
        return ToDateTime(tm, static_cast<int>(elapsedMs_ % 1000 / 10));
    }
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm tm;
    localtime_r(&ts.tv_sec, &tm);
    return ToDateTime(tm, static_cast<int>(ts.tv_nsec / 10000000));
}

uint64_t SystemClock::Millis() {
    if (replay_) return 1000000 + elapsedMs_;
    return MonotonicMillis();
}

uint64_t MonotonicMillis() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void SystemClock::Delay(uint32_t ms) {
    // What was drawn before a pause is to be seen during it.
    FlushView();
    // The door is being ended: the way to its next key wait, where it
    // stops, takes no more pauses (a game's animation would otherwise
    // keep it running for half a minute after the BBS asked it to end).
    if (StopRequested()) return;
    if (replay_) {
        elapsedMs_ += ms;
        ms = static_cast<uint32_t>(RealMs(static_cast<int>(ms)));
    }
    struct timespec req {
        static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L
    };
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
        if (StopRequested()) return;
    }
}

int PollUnlessStopped(pollfd* fds, nfds_t n, int ms) {
    sigset_t stops, old;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    sigaddset(&stops, SIGINT);
    ::sigprocmask(SIG_BLOCK, &stops, &old);
    int r = 0;
    if (!StopRequested()) {
        struct timespec ts {
            ms / 1000, (ms % 1000) * 1000000L
        };
        r = ::ppoll(fds, n, ms < 0 ? nullptr : &ts, &old);
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    return r;
}

void SystemClock::WaitReadable(std::span<const int> fds, int ms) {
    pollfd p[4];
    nfds_t n = 0;
    for (int fd : fds)
        if (fd >= 0 && n < 4) p[n++] = pollfd{fd, POLLIN, 0};
    if (!replay_) {
        PollUnlessStopped(p, n, ms); // a signal simply ends the wait early
        return;
    }
    if (PollUnlessStopped(p, n, RealMs(ms)) == 0 && ms > 0 && !StopRequested())
        elapsedMs_ += static_cast<uint64_t>(ms);
}

} // namespace platform
