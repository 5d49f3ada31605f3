// The scores for the BBS: the month's top ten, today's high and the hall
// of fame as JSON or as one standalone HTML page; PST_TOP.ANS written now.
#pragma once
#include <string>
#include <vector>

#include "store/store.h"
#include "sysop/command.h"

// The page and the JSON text of the records given (pure: no files).
std::string ScoresHtml(const StoreVisit& v);
std::string ScoresJson(const StoreVisit& v);

int ExportCommand(const std::vector<std::string>& args, SysopIo& io);
int BulletinCommand(const std::vector<std::string>& args, SysopIo& io);
