// Pipstack: the door's entry point. Starts the door layer and runs the
// visit; every end comes back here so the exit procedure runs once and
// the terminal is given back.
#include <string>
#include <vector>

#include "door/input.h"
#include "door/session.h"
#include "door/startup.h"
#include "flow/flow.h"
#include "platform/environment.h"
#include "platform/linux.h"
#include "store/store.h"
#include "store/visit_log.h"

int main(int argc, char** argv) {
    // The environment is read here, once; what it sets travels from here.
    const platform::Environment env = platform::ReadEnvironment();
    // What is typed at the local logon is echoed as the door's console text.
    platform::InstallLinuxPlatform(ConsoleWrite, env);
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    Visit visit;
    try {
        DoorStartUp(args, env);
        code = RunProgram(visit);
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
    }
    DoorExit();
    // A game the visit ended in the middle of is neither won nor lost.
    try {
        ReturnStake(visit.Store);
    } catch (const ProgramEnd& end) {
        if (code == 0) code = end.ExitCode;
    }
    WriteVisitLog(code, {Session.Node, Session.UserName});
    platform::RestoreLinuxPlatform();
    return code;
}
