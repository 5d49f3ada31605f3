// The start-up targets' common ground: the caller's line is a socket pair
// of the target's own (PIPSTACK_LINE=fd:N), so no device is opened
// whatever the drop file names; the start-up runs as in the program and
// the exit procedure after it.
#pragma once
#include <string>
#include <vector>

namespace fuzz {

// Once per process: the scratch directory and the line's socket pair.
void PrepareStartUp();
// Runs DoorStartUp with the arguments, then DoorExit; checks that a
// start-up that ends, ends with exit code 0, and empties the socket.
void RunStartUp(const std::vector<std::string>& args);

} // namespace fuzz
