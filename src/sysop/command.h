// The maintenance program: the sysop's commands on a door directory,
// run beside the nodes that play in it.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

// Where a command writes: its results, and one line per error.
struct SysopIo {
    std::ostream& Out;
    std::ostream& Err;
};

// Exit codes of the maintenance program.
enum SysopExit : int {
    SysopOk = 0,
    // The command ran and found something wrong (check), or could not do
    // what it was asked (no such player, a file it could not write).
    SysopFailed = 1,
    // The command line was wrong: the usage is on standard error.
    SysopUsage = 2,
};

// One command: its arguments (after its name) in, an exit code out.
using SysopCommandRun = int (*)(const std::vector<std::string>& args, SysopIo& io);
struct SysopCommand {
    const char* Name;
    const char* Usage;   // its arguments, as --help shows them
    const char* Summary; // one line
    SysopCommandRun Run;
};

// The commands, in the order --help lists them (sysop/command.cpp).
const std::vector<SysopCommand>& SysopCommands();

// The program's command line without the program's name: global options
// (--dir DIR, --help, --version), then a command and its arguments. The
// door directory is made the current directory before the command runs.
int RunSysop(const std::vector<std::string>& args, SysopIo& io);
