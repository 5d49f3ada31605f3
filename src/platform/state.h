// The platform layer's program-wide state that a reset puts back (tests):
// the local screen and the stop request, in one struct, so that a reset
// is one assignment (ResetPlatformState). What main or a test installs
// (the clock, keyboard, view, console echo) is not state and stays.
#pragma once
#include <csignal>

#include "platform/screen.h"

namespace platform {

struct PlatformGlobals {
    LocalScreen Screen;
    // Set from a signal handler (see RequestStop).
    volatile std::sig_atomic_t Stop = 0;
};

extern PlatformGlobals PlatformState;

// PlatformState = {}.
void ResetPlatformState();

} // namespace platform
