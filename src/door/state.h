// The door layer's program-wide state in one object, DoorState. What a
// reset puts back is DoorReset, so that a reset is one assignment
// (ResetDoorState). The names the code uses (Session, Com, ChatActive,
// StatusHelpShown, MultitaskerKind) are references to its members. Only
// the door's own files include this header.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "door/com.h"
#include "door/session.h"
#include "platform/line_serial.h"
#include "platform/line_stdio.h"
#include "platform/line_telnet.h"
#include "platform/screen.h"

namespace platform {
class LineDevice;
}

// The device under the caller's line and the caller's character set.
struct ComLineState {
    platform::LineDevice* Device = nullptr;
    bool Gone = false; // the line hung up or failed: nothing more comes
    CallerCharset Charset = CallerCharset::Cp437;
    // The first bytes of a UTF-8 character whose rest has not come yet.
    std::string Utf8Pending;
};

// Where the local ANSI interpreter stands: in plain text, after an ESC,
// after "ESC [", or among the parameters of a sequence.
enum class AnsiState : uint8_t { Text, Escape, CsiFirst, CsiParams };

// The local screen's output: the attribute in force, the interpreter's
// state and the sequence collected so far, the saved cursor place, and
// the cursor shape to show again.
struct LocalOutputState {
    uint8_t Attr = 7;
    AnsiState State = AnsiState::Text;
    std::string Escape;
    int SavedRow = 1, SavedCol = 1;
    bool ShapeKnown = false;
    uint16_t Shape = 0;
};

struct DoorReset {
    DoorSession Session;
    ComDriverState Com;
    ComLineState Line;
    LocalOutputState Output;
    int16_t MultitaskerKind = 0;
    // The exit procedure has run.
    bool ExitDone = false;
    bool StatusHelpShown = false;
    bool ChatActive = false;
    // What an extended key at the sysop's console does (InstallSysopKeys).
    void (*SysopKeys)(uint8_t code) = nullptr;
    // Seconds of the day of the last status-line tick in line-mode chat.
    int32_t ChatMark = 0;
    // Keys typed at the local keyboard while the door was busy
    // (DoorBusyWait), handed out first by the next key read.
    std::string TypedAhead;
    // The sysop's shell (Alt-D), from the settings (DoorStartUp): a key
    // read deep in the visit acts on it, so the door keeps it here.
    std::string ShellProgram = "/bin/sh";
    // How the visit is ending, as first noted (empty: not yet).
    std::string VisitEnd;
    // Why the start-up failed (door/visit_log.h); empty when it did not.
    std::string StartUpReason;
    // Run-time errors: the text of the last one, whether one was shown on
    // the console, and how many scopes keep them from the console.
    std::string LastRunTimeError;
    bool RunTimeErrorShown = false;
    int KeptErrorScopes = 0;
    // The whole local screen as it was when the chat began, and up to
    // four rows of cells for scrolling a half of the split screen.
    std::array<uint8_t, platform::ScreenBytes> ChatScreen{};
    std::array<uint8_t, 4 * platform::ScreenCols * 2> ChatScratch{};
    // The whole local screen as it was when the shell was asked for (kept
    // apart from chat's copy so the shell can be run from within a chat).
    std::array<uint8_t, platform::ScreenBytes> ShellScreen{};
};

// Not put back by a reset: the devices the caller's line may run on
// (line_open.cpp). There is one caller's line per process, and they hold
// its descriptors: a reset must neither close nor drop them while the
// driver uses one; the driver lets go of them (ComClose, ComReset).
struct DoorGlobals : DoorReset {
    platform::SerialLine Serial;
    platform::TelnetLine Telnet;
    platform::StdioLine Stdio;
};

extern DoorGlobals DoorState;
