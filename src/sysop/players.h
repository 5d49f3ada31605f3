// The players: list them (a table, JSON, CSV), show one, set a player's
// balance and turns, rename one, delete one.
#pragma once
#include <string>
#include <vector>

#include "sysop/command.h"

int PlayersCommand(const std::vector<std::string>& args, SysopIo& io);
int PlayerCommand(const std::vector<std::string>& args, SysopIo& io);
