// The game's settings in the statistics record (bells, sysop level, turns
// per day) and the jackpot: shown and set.
#pragma once
#include <string>
#include <vector>

#include "sysop/command.h"

int SettingsCommand(const std::vector<std::string>& args, SysopIo& io);
int JackpotCommand(const std::vector<std::string>& args, SysopIo& io);
