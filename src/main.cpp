// Pipstack: the door's entry point. Starts the door layer and runs the
// visit; every end comes back here so the exit procedure runs once and
// the terminal is given back.
#include <iostream>
#include <string>
#include <vector>

#include "door/input.h"
#include "door/session.h"
#include "door/startup.h"
#include "flow/flow.h"
#include "platform/environment.h"
#include "platform/linux.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version are answered before anything starts.
    if (std::string answer; AnswerCommandLine(args, answer)) {
        std::cout << answer << std::flush;
        return std::cout ? 0 : 1;
    }
    // The environment is read here, once; what it sets travels from here.
    const platform::Environment env = platform::ReadEnvironment();
    // What is typed at the local logon is echoed as the door's console text.
    platform::InstallLinuxPlatform(ConsoleWrite, env);
    int code = RunDoor(args, env);
    platform::RestoreLinuxPlatform();
    return code;
}
