// Running another program in the foreground (the sysop's shell).
#pragma once
#include <string>

namespace platform {

// Runs the program (a path, not a command line) with an empty argument
// list and waits for it to end. Ctrl-C and Ctrl-\ at the terminal are the
// program's meanwhile, not the door's. A program that cannot be started
// is not reported.
void RunProgramAndWait(const std::string& program);

} // namespace platform
