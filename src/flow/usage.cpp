// The door's own answers on its command line: --help and --version,
// given before anything starts.
#include <string>

#include "flow/flow.h"
#include "screens/screens.h"

namespace {

// The name the program file is run by, printed in the usage lines and the version line;
// ProgramName is the separate display name.
constexpr const char* ProgramFile = "pipstack";

// Builds all of the --help text in one string, each line ending in "\n", so the caller prints it
// with a single write.
std::string Usage() {
    std::string s;
    s += "Usage: " + std::string(ProgramFile) + " CONFIG [IRQ] [DROP]   a caller the BBS sends (drop file)\n";
    s += "       " + std::string(ProgramFile) + " CONFIG /L            a local logon at the console\n";
    s += "       " + std::string(ProgramFile) + " --help | --version\n";
    s += std::string(ProgramName) + ", a dice door game, run by a BBS for one caller from the door's\n"
         "directory, which holds data/ (shared by all nodes) and PST_TOP.ANS.\n\n";
    s += "  CONFIG    the configuration file: BBS type, drop-file directory, two free\n"
         "            lines, the locked port rate\n"
         "  /L        local logon: the door asks for a name, reads no drop file\n"
         "  IRQ       a non-standard interrupt line, 0 to 15 (changes nothing on Linux)\n"
         "  DROP      the drop file, or the directory holding it, for this visit\n"
         "            (instead of line 2 of CONFIG)\n\n";
    s += "Environment:\n"
         "  PIPSTACK_DROP           the drop file or directory (DROP wins)\n"
         "  PIPSTACK_LINE           the caller's line: a device, fd:N, telnet:N, stdio\n"
         "                          or telnet\n"
         "  PIPSTACK_CHARSET        the caller's character set: cp437, utf8 or auto\n"
         "  PIPSTACK_SYSOP_CONSOLE  1: the console is the sysop's\n"
         "  COMSPEC, SHELL          the shell of the sysop's Alt-D\n"
         "  PIPSTACK_SCREEN_DUMP, PIPSTACK_TRACE, PIPSTACK_TEST_SEED,\n"
         "  PIPSTACK_TEST_DATE, PIPSTACK_TEST_DELAY_SCALE   for tests only\n\n";
    s += "More in the manual page: man 6 pipstack\n";
    return s;
}

} // namespace

// Looks only at the first argument. "--help" or "-h" puts the usage text in out; "--version" puts
// one line there, such as "pipstack (NAME) VERSION". Returns true only when out was filled. With
// no arguments, or any other first argument, it returns false, leaves out untouched, and the door
// goes on to start.
bool AnswerCommandLine(const std::vector<std::string>& args, std::string& out) {
    if (args.empty()) return false;
    const std::string& a = args[0];
    if (a == "--help" || a == "-h") {
        out = Usage();
        return true;
    }
    if (a == "--version") {
        out = std::string(ProgramFile) + " (" + ProgramName + ") " + ProgramVersion + "\n";
        return true;
    }
    // A "--help" after some other first argument is not seen here; it stays one of the door's
    // arguments.
    return false;
}
