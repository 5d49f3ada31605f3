// What the door's waits for a key share: the key wait with its limits
// (DoorReadKey) and chat, which waits for either side.
#pragma once
#include <cstdint>

// Seconds since a time of day (seconds of the day), across midnight.
int32_t SecondsSince(int32_t then);
// A key is waiting on the local keyboard (never blocks).
bool LocalKeyWaiting();
// Ends the program when a termination signal asked for it.
void EndOnStopRequest();
// Blocks until a key or a byte from the caller may be there, or ms
// milliseconds have passed; the local screen is brought up to date first.
void WaitForInput(int ms);
