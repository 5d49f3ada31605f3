#include "startup_support.h"

#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

#include "door/input.h"
#include "door/line_open.h"
#include "door/session.h"
#include "door/startup.h"
#include "fuzz_support.h"
#include "platform/console.h"

namespace fuzz {

namespace {
int gPeer = -1;
// The door's environment: the caller on the socket's other end.
platform::Environment gEnv;
// What the start-up wrote on the console (or the sysop's log).
std::string gConsole;
Settings gSettings;

void Capture(std::string_view text) {
    gConsole += text;
}
} // namespace

void PrepareStartUp() {
    if (gPeer >= 0) return;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0)
        Fail(__FILE__, __LINE__, "socketpair", "");
    gPeer = fds[1];
    gEnv.Line = "fd:" + std::to_string(fds[0]);
    EnterScratchDirectory();
}

const platform::Environment& LineEnvironment() {
    return gEnv;
}

int PeerSocket() {
    return gPeer;
}

StartUpOutcome StartUp(const std::vector<std::string>& args, const platform::Environment& env) {
    gConsole.clear();
    platform::SetConsoleEcho(Capture);
    platform::SetSysopLog(Capture);
    StartUpOutcome out;
    try {
        gSettings = DoorStartUp(args, env);
    } catch (const ProgramEnd& end) {
        out.Ended = true;
        out.Code = end.ExitCode;
    }
    out.Console = gConsole;
    return out;
}

const Settings& LastSettings() {
    return gSettings;
}

void FinishStartUp() {
    // The line the drop file alone would choose (nothing is opened here).
    ChooseCallerLine(Session, "");
    DoorExit();
    char buf[4096];
    while (::read(gPeer, buf, sizeof buf) > 0) {
    }
    platform::SetConsoleEcho(nullptr);
    platform::SetSysopLog(nullptr);
}

void RunStartUp(const std::vector<std::string>& args) {
    StartUpOutcome out = StartUp(args, gEnv);
    FUZZ_CHECK(!out.Ended || out.Code == 0, "start-up ended with " + std::to_string(out.Code));
    FinishStartUp();
}

} // namespace fuzz
