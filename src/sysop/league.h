// pipstack-sysop league: the league's keys, a member's month sent to the
// hub, the hub's merge and standings sent back, the standings shown.
#pragma once
#include <string>
#include <vector>

#include "sysop/command.h"

int LeagueCommand(const std::vector<std::string>& args, SysopIo& io);
