#include "startup_support.h"

#include <sys/socket.h>
#include <unistd.h>

#include "door/input.h"
#include "door/line_open.h"
#include "door/session.h"
#include "door/startup.h"
#include "fuzz_support.h"

namespace fuzz {

namespace {
int gPeer = -1;
// The door's environment: the caller on the socket's other end.
platform::Environment gEnv;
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

void RunStartUp(const std::vector<std::string>& args) {
    int code = -1;
    try {
        DoorStartUp(args, gEnv);
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
    }
    FUZZ_CHECK(code == -1 || code == 0, "start-up ended with " + std::to_string(code));
    // The line the drop file alone would choose (nothing is opened here).
    ChooseCallerLine(Session, "");
    DoorExit();
    char buf[4096];
    while (::read(gPeer, buf, sizeof buf) > 0) {
    }
}

} // namespace fuzz
