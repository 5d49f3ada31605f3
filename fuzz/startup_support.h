// The start-up targets' common ground: the caller's line is a socket pair
// of the target's own (PIPSTACK_LINE=fd:N), so no device is opened
// whatever the drop file names; the start-up runs as in the program and
// the exit procedure after it.
#pragma once
#include <string>
#include <vector>

#include "door/settings.h"
#include "platform/environment.h"

namespace fuzz {

// Once per process: the scratch directory and the line's socket pair.
void PrepareStartUp();
// The environment of the start-up: PIPSTACK_LINE names the socket.
const platform::Environment& LineEnvironment();
// The caller's end of the socket pair.
int PeerSocket();

// How a start-up went: whether it ended the program (a start-up
// failure), with which code, and what it wrote on the console.
struct StartUpOutcome {
    bool Ended = false;
    int Code = -1;
    std::string Console;
};
// Runs DoorStartUp with the arguments and env; the session is as the
// start-up left it until FinishStartUp.
StartUpOutcome StartUp(const std::vector<std::string>& args, const platform::Environment& env);
// The settings the last start-up that went on returned.
const Settings& LastSettings();
// The exit procedure after a start-up; empties the socket.
void FinishStartUp();

// Runs DoorStartUp with the arguments, then DoorExit; checks that a
// start-up that ends, ends with exit code 0, and empties the socket.
void RunStartUp(const std::vector<std::string>& args);

} // namespace fuzz
