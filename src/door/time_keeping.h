// The visit's time: seconds of the day, what has passed since a moment,
// the minutes used and left.
#pragma once
#include <cstdint>

// Seconds of the day now (hundredths ignored).
int32_t SecondsOfDay();
// The second of the day the visit began.
int32_t StartOfVisit();
// Seconds since a time of day (seconds of the day), across midnight.
int32_t SecondsSince(int32_t then);
// Milliseconds until SecondsSince(then) reaches seconds (a little after
// that second of the day begins); 0 when it has.
int MsUntilSecondsSince(int32_t then, int32_t seconds);
int16_t TimeUsed();
int16_t TimeLeft();
