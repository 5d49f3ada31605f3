// Start-up: the command line, the configuration file, the drop file or the
// local logon, the caller's line, the local screen.
#pragma once
#include <string>
#include <vector>

// Start-up (command line, configuration, drop file or local logon, port,
// status line). Ends the program on a failure.
void DoorStartUp(const std::vector<std::string>& args);
// The last step of start-up: notes the start time, clears the whole local
// screen, leaves the output window on rows 1 to 23 and draws the status
// line.
void DoorPrepareScreen();
// Puts every piece of the door's program-wide state back to its start
// value (tests): DoorState = {}, the sysop keys installed again.
void ResetDoorState();
