// The sysop's shell (Alt-D): the caller is told to wait, the sysop gets
// the terminal and a command shell, and afterwards the working directory
// and both screens come back as they were. The caller's line stays open
// meanwhile; what the caller types is read afterwards.
#include "door/shell.h"

#include <string>

#include "door/chat.h"
#include "door/local.h"
#include "door/output.h"
#include "door/session.h"
#include "door/state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/sysop_terminal.h"

namespace {
constexpr const char* kShellPrompt = "Type EXIT to return to the door.....\r\n";

// Hands the local terminal to the shell in its normal mode, runs the
// shell and takes the terminal again.
void RunCommandShell() {
    platform::SysopTerminal terminal;
    // The local screen is out of sight while the shell has the terminal,
    // so the sysop is told on the terminal itself how to come back.
    if (terminal.Lend()) platform::EchoConsole(kShellPrompt);
    platform::RunProgramAndWait(DoorState.ShellProgram);
    terminal.TakeBack();
}
} // namespace

void DropToDos() {
    auto& scr = platform::TheScreen();
    ScreenPlace place = RememberScreenPlace();
    platform::SaveScreenArea(1, 1, 80, 25, DoorState.ShellScreen.data());

    DoorSetColor(14, 0);
    DoorPrintLn("");
    DoorPrintLn("Your sysop has dropped to DOS.....");

    std::string directory = platform::CurrentDirectory();

    SetCurrentAttr(7);
    scr.ClearWindow(7);
    LocalWrite(kShellPrompt);

    RunCommandShell();

    int error = platform::ChangeDirectory(directory);
    if (error != 0) RunTimeError(error, "chdir", directory);

    platform::RestoreScreenArea(1, 1, 80, 25, DoorState.ShellScreen.data());
    scr.GotoXY(place.Column, place.Row);
    DoorSetColor(place.Foreground, place.Background);
    RestoreScreens(place, DoorState.ShellScreen.data());
}
