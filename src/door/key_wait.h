// What the door's waits for a key share: the key wait with its limits
// (DoorReadKey) and chat, which waits for either side.
#pragma once
#include <cstdint>

// A key is waiting on the local keyboard (never blocks).
bool LocalKeyWaiting();
// Ends the program when a termination signal asked for it.
void EndOnStopRequest();
// Ends the program as on any loss of the caller's carrier: the message on
// row 23 of both screens, exit code 0.
[[noreturn]] void CarrierLost();
// Ends the program as CarrierLost does when a remote caller's carrier is
// gone.
void WatchCarrier();
// Blocks until a key or a byte from the caller may be there, the caller
// hangs up, or ms milliseconds have passed (ms < 0: no time limit); the
// local screen is brought up to date first. On a line whose carrier does
// not wake a wait by itself the wait lasts at most the line's carrier
// interval.
void WaitForInput(int ms);
// The caller's next key from the receive ring, where a byte must be
// waiting. An escape sequence the caller's terminal sends for a key (ESC [
// or ESC O with its parameters up to the final byte) is taken out whole
// and gives -1: none of its letters acts as a key. The rest of a sequence
// must follow its ESC within a short gap; an ESC that nothing follows in
// that time, or that a byte other than [ or O follows, is the ESC key.
// Carrier is watched while the rest is waited for.
int TakeCallerKey();
// The caller's next key as the key wait reads it, a byte being waiting:
// the status line redrawn, carrier tested, then TakeCallerKey.
int CallerKey();
