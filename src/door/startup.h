// Start-up: the command line, the configuration file, the drop file or the
// local logon, the caller's line, the local screen.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "door/settings.h"
#include "platform/environment.h"

// Start-up: builds the settings from the command line, the configuration
// file, the drop file (or the local logon) and env (main reads it once),
// fills the session, opens the caller's line, draws the status line.
// Ends the program on a failure, with the failure's message.
// beforeCaller runs once the sysop's messages have their place (the
// local screen, or the host's log when the caller is on standard output)
// and before the local logon asks a name or anything is shown: the
// program's check of its directory.
Settings DoorStartUp(const std::vector<std::string>& args, const platform::Environment& env,
                     const std::function<void()>& beforeCaller = {});
// The last step of start-up: notes the start time, clears the whole local
// screen, leaves the output window on rows 1 to 23 and draws the status
// line.
void DoorPrepareScreen();
// Puts the door's program-wide state back to its start value (tests): the
// DoorReset part of DoorState = {} (the caller's line devices stay), the
// sysop keys installed again.
void ResetDoorState();
