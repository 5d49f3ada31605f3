// The maintenance program's command line: the global options and the
// table of commands.
#include "sysop/command.h"

#include <ostream>

#include "platform/files.h"
#include "screens/screens.h"
#include "sysop/check.h"

namespace {

constexpr const char* ProgramFile = "pipstack-sysop";

void Usage(std::ostream& out) {
    out << "Usage: " << ProgramFile << " [--dir DIR] COMMAND [ARGUMENTS]\n"
        << "Looks after a " << ProgramName << " door directory (DIR, default: the current\n"
        << "directory) while nodes play in it.\n\nCommands:\n";
    for (const SysopCommand& c : SysopCommands()) {
        std::string line = std::string("  ") + c.Name + (*c.Usage ? " " : "") + c.Usage;
        out << line << "\n      " << c.Summary << "\n";
    }
    out << "\nOptions:\n"
        << "  --dir DIR    the door directory (the one that holds data/)\n"
        << "  --help       this text\n"
        << "  --version    the program's version\n";
}

} // namespace

const std::vector<SysopCommand>& SysopCommands() {
    static const std::vector<SysopCommand> commands = {
        {"check", "[--repair]",
         "checks data/ as each node loads it and more; --repair mends what it can, keeping a "
         "copy of each file it changes",
         RunCheck},
    };
    return commands;
}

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
            io.Out << ProgramFile << " (" << ProgramName << ") " << ProgramVersion << "\n";
            return SysopOk;
        }
        if (a == "--dir" || a == "-d") {
            if (i + 1 == args.size()) {
                io.Err << ProgramFile << ": --dir needs a directory\n";
                return SysopUsage;
            }
            dir = args[++i];
            continue;
        }
        if (a.rfind("--dir=", 0) == 0) {
            dir = a.substr(6);
            continue;
        }
        break;
    }
    if (i == args.size()) {
        Usage(io.Err);
        return SysopUsage;
    }
    const std::string& name = args[i];
    for (const SysopCommand& c : SysopCommands()) {
        if (name != c.Name) continue;
        if (!dir.empty() && platform::ChangeDirectory(dir) != 0) {
            io.Err << ProgramFile << ": cannot use the door directory " << dir << "\n";
            return SysopFailed;
        }
        return c.Run(std::vector<std::string>(args.begin() + i + 1, args.end()), io);
    }
    io.Err << ProgramFile << ": no command " << name << " (see " << ProgramFile << " --help)\n";
    return SysopUsage;
}
