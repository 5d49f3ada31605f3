// The visit's time: seconds of the day, what has passed since a moment,
// the minutes used and left.
#include "door/time_keeping.h"

#include <algorithm>

#include "door/session.h"
#include "platform/clock.h"

namespace {
// A wait for a moment of the time of day ends this much after the second
// it falls in begins, so that the clock read after it shows that second.
constexpr int kDueSlackMs = 50;
// The longest wait computed for a moment of the time of day; a later one
// is computed again on waking.
constexpr int32_t kLongestDueSeconds = 3600;

int32_t OfDay(const platform::DateTime& t) {
    return t.Hour * 3600 + t.Minute * 60 + t.Second;
}

int32_t Elapsed(int32_t then, int32_t now) {
    int32_t d = now - then;
    if (now < then) d += 86400;
    return d;
}
} // namespace

int32_t StartOfVisit() {
    return Session.StartHour * 3600 + Session.StartMinute * 60 + Session.StartSecond;
}

int32_t SecondsSince(int32_t then) {
    return Elapsed(then, SecondsOfDay());
}

int MsUntilSecondsSince(int32_t then, int32_t seconds) {
    platform::DateTime t = platform::TheClock().Now();
    int32_t left = seconds - Elapsed(then, OfDay(t));
    if (left <= 0) return 0;
    left = std::min(left, kLongestDueSeconds);
    return static_cast<int>(left * 1000 - t.Hundredth * 10 + kDueSlackMs);
}

int32_t SecondsOfDay() {
    return OfDay(platform::TheClock().Now());
}

int16_t TimeUsed() {
    return static_cast<int16_t>(SecondsSince(StartOfVisit()) / 60);
}

int16_t TimeLeft() {
    return static_cast<int16_t>(Session.MinutesLeft - TimeUsed());
}
