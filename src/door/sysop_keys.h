// The sysop keys: what an extended key typed at the sysop's console does.
#pragma once
#include <cstdint>

// Carries out a sysop command (extended key code): F6 and F7 take and give
// five minutes, F9 ends the visit, F10 chats, Home shows the keys' help,
// Alt-D runs the shell.
void SysopCommand(uint8_t code);
