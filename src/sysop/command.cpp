// The maintenance program's command line: the global options and the
// table of commands.
#include "sysop/command.h"

#include <ostream>

#include "door/session.h"
#include "platform/console.h"
#include "platform/files.h"
#include "screens/screens.h"
#include "sysop/check.h"
#include "sysop/export.h"
#include "sysop/league.h"
#include "sysop/players.h"
#include "sysop/settings.h"
#include "sysop/shared.h"
#include "util/lock.h"

namespace {

// A wait of 30 seconds for the node lock: told on standard error, with the
// sysop's other notes.
void TellLongWait(std::string_view text) {
    // The text comes without a line end; this adds the program's name before it and the "\n" after
    // it.
    platform::SysopNote(std::string(SysopProgram) + ": " + std::string(text) + "\n");
}

// Runs a command. A store procedure that fails ends with a run-time error
// (ProgramEnd), kept and told here as the command's error line.
int RunCommand(const SysopCommand& c, const std::vector<std::string>& args, SysopIo& io) {
    // The hook is installed before every command, so a long wait for the node lock inside any
    // command reaches standard error through TellLongWait.
    InstallLongWaitHook(TellLongWait);
    try {
        // Run-time errors are kept from the console while the command runs; the catch below reads
        // the kept text with LastRunTimeError and gives it once, as the command's error line.
        KeepRunTimeErrors keep;
        return c.Run(args, io);
    } catch (const ProgramEnd&) {
        // A stop by a signal also ends as ProgramEnd; it is told apart, so the sysop reads that
        // the command was stopped rather than the text of a run-time error.
        if (platform::StopRequested())
            return Fail(io,
                        std::string(c.Name) + ": stopped by a signal; nothing more was changed");
        return Fail(io, std::string(c.Name) + ": " + LastRunTimeError());
    }
}

void Usage(std::ostream& out) {
    out << "Usage: " << SysopProgram << " [--dir DIR] COMMAND [ARGUMENTS]\n"
        << "Looks after a " << ProgramName << " door directory (DIR, default: the current\n"
        << "directory) while nodes play in it.\n\nCommands:\n";
    for (const SysopCommand& c : SysopCommands()) {
        // An empty Usage, as bulletin has, leaves no trailing blank after the name.
        std::string line = std::string("  ") + c.Name + (*c.Usage ? " " : "") + c.Usage;
        out << line << "\n      " << c.Summary << "\n";
    }
    out << "\nOptions:\n"
        << "  --dir DIR    the door directory (the one that holds data/)\n"
        << "  --help       this text\n"
        << "  --version    the program's version\n";
}

} // namespace

// The table is built once, on the first call, as a function-local static; RunSysop looks up names
// in it in the same order that --help lists them.
const std::vector<SysopCommand>& SysopCommands() {
    static const std::vector<SysopCommand> commands = {
        {"players", "[--json | --csv]", "list the players (a table, or JSON or CSV)",
         PlayersCommand},
        {"player", "show NAME | set NAME OPTIONS | rename NAME NEW | delete NAME",
         "show, set (--balance, --turns-used, --turns-allowed), rename, delete", PlayerCommand},
        {"settings", "[show | set [--bells on|off] [--sysop-level N] [--turns-per-day N]]",
         "show or set the game's settings", SettingsCommand},
        {"jackpot", "[show | set N]", "show or set the jackpot", JackpotCommand},
        {"export", "json|html [--output FILE]",
         "the top ten, today's high and the hall of fame as JSON or a web page", ExportCommand},
        {"bulletin", "", "write PST_TOP.ANS now", BulletinCommand},
        {"check", "[--repair]",
         "check data/ as each node loads it, and more; --repair mends what it can, keeping a "
         "copy of each file it changes",
         RunCheck},
        {"league", "keygen [FILE] | export | import | hub-import | hub-export | show",
         "the league across boards (league.cfg): keys, packets through the mailer, standings",
         LeagueCommand},
    };
    return commands;
}

// Global options are read only up to the first other argument, which is the command's name;
// everything after it goes to the command. For "--dir /bbs check --repair", dir is "/bbs", the
// name is "check" and the command gets {"--repair"}.
int RunSysop(const std::vector<std::string>& args, SysopIo& io) {
    std::string dir;
    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            Usage(io.Out);
            return SysopOk;
        }
        if (a == "--version") {
            io.Out << SysopProgram << " (" << ProgramName << ") " << ProgramVersion << "\n";
            return SysopOk;
        }
        if (a == "--dir" || a == "-d") {
            // A --dir that is the last argument has no directory after it; without this test,
            // args[++i] would read past the end.
            if (i + 1 == args.size()) {
                io.Err << SysopProgram << ": --dir needs a directory\n";
                return SysopUsage;
            }
            dir = args[++i];
            continue;
        }
        // rfind at position 0 is a prefix test: "--dir=/bbs" skips six characters and gives
        // "/bbs". "--dir=" alone gives an empty dir, which leaves the current directory in use.
        if (a.rfind("--dir=", 0) == 0) {
            dir = a.substr(6);
            continue;
        }
        break;
    }
    // The command line held options only, or nothing at all, so there is no command to run.
    if (i == args.size()) {
        Usage(io.Err);
        return SysopUsage;
    }
    const std::string& name = args[i];
    for (const SysopCommand& c : SysopCommands()) {
        if (name != c.Name) continue;
        // The directory is changed only once the name matches a command, so an unknown command
        // never changes it; a failed change ends with SysopFailed before the command runs.
        if (!dir.empty() && platform::ChangeDirectory(dir) != 0) {
            io.Err << SysopProgram << ": cannot use the door directory " << ShownArgument(dir)
                   << "\n";
            return SysopFailed;
        }
        return RunCommand(c, std::vector<std::string>(args.begin() + i + 1, args.end()), io);
    }
    io.Err << SysopProgram << ": no command " << ShownArgument(name) << " (see " << SysopProgram
           << " --help)\n";
    return SysopUsage;
}
