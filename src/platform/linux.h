// The Linux host: the system clock, the sysop's terminal (view and
// keyboard), the console echo and the termination signals.
#pragma once

namespace platform {

// Installs the clock, keyboard, view and console echo for this process.
void InstallLinuxPlatform();
// Gives the terminal back as it was found (idempotent; safe at any end).
void RestoreLinuxPlatform();

} // namespace platform
