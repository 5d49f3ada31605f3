// The door layer: the caller and the connection (DoorSession), output to
// both screens, key input with its limits, the status line, the sysop
// keys and the ends of the program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The caller and the connection, filled at start-up.
struct DoorSession {
    std::string UserName;
    std::string DoorTitle;
    bool AnsiEnabled = true;
    int16_t SecurityLevel = 0;
    int32_t BaudRate = 0; // 0: local caller
    int16_t MinutesLeft = 60;
    int32_t LockedRate = 0;
    std::string DropPath;
    int16_t ComPort = 0;
    uint16_t StartHour = 0, StartMinute = 0, StartSecond = 0;
    // DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet; -1 not given)
    // and the comm or socket handle the BBS passed.
    int CommType = -1;
    int CommHandle = -1;
    // Set by the "/L" parameter: the sysop logged on at the console.
    bool LocalLogon = false;
    // The local console is known to be the sysop's: the status line is
    // shown there and the sysop keys act. Set at start-up (see
    // DoorStartUp); off until then.
    bool SysopConsole = false;
    // A drop file named for this visit (command line or PIPSTACK_DROP):
    // its name in DropPath, read whatever the BBS type's own name is.
    // Empty: the type's own name is looked for.
    std::string DropFileName;
    // The node number the drop file gives (-1: unknown), for the visit log.
    int32_t Node = -1;
};

// The session of this run (a member of the door's state, see ResetDoorState).
extern DoorSession& Session;

// Ending the program. Every end the door decides unwinds to the entry
// point, which runs DoorExit once and returns the exit code.
struct ProgramEnd {
    int ExitCode;
};
[[noreturn]] void EndProgram(int exitCode);
// A fatal run-time I/O error: names the operation, the file and the DOS
// error on the local screen, then ends with the DOS error number. One
// failure is shown once: after a run-time error was shown, a later one
// (a write tried while the program ends) ends without a second message.
[[noreturn]] void RunTimeError(int dosError, std::string_view operation, std::string_view file);
// The DOS error's name: "Disk write error" for 101, "I/O error" for a
// number without a name of its own.
const char* DosErrorText(int dosError);
// What a run-time error says: "Runtime error 101: Disk write error (write
// data\Stats.Dat)".
std::string RunTimeErrorText(int dosError, std::string_view operation, std::string_view file);
// Whether this run has shown a run-time error; the text of the last one
// (shown or kept), empty when none came.
bool RunTimeErrorShown();
const std::string& LastRunTimeError();
// While one lives, a run-time error is kept instead of shown: the code
// in the scope catches the ProgramEnd and tells of the failure its own
// way (the visit log, which must not end a visit or add a console line).
class KeepRunTimeErrors {
  public:
    KeepRunTimeErrors();
    ~KeepRunTimeErrors();
    KeepRunTimeErrors(const KeepRunTimeErrors&) = delete;
    KeepRunTimeErrors& operator=(const KeepRunTimeErrors&) = delete;
};

// The last step of start-up: notes the start time, clears the whole local
// screen, leaves the output window on rows 1 to 23 and draws the status
// line.
void DoorPrepareScreen();
// Plain local console output for start-up messages (local screen only).
void ConsoleWrite(std::string_view text);
void ConsoleWriteLn(std::string_view text);
// Two BELs, the message and a line end, then the end with exit code 0.
[[noreturn]] void StartUpFailure(std::string_view message);
std::string UpperCaseText(std::string_view text);
// A name with every control byte (below 32, and 127) as a blank, so the
// name cannot act on a terminal it is shown on.
std::string CleanName(std::string_view name);
// A caller's name as the door keeps it: CleanName, and the blanks before
// and after it dropped, so one caller is one player whichever drop file
// the host wrote.
std::string CallerName(std::string_view name);

// Output.
void DoorPrint(std::string_view text);
void DoorPrintLn(std::string_view text);
void DoorSetColor(int foreground, int background);
int DoorForeground();
int DoorBackground();
void DoorClearScreen();
void DoorGotoXY(int column, int row);
std::string AnsiColorSequence(uint8_t attr);
void HideCursor();
void ShowCursor();
// Local interpreter, one character at a time (exposed for chat and tests).
void LocalAnsiChar(uint8_t c);
// Writes a text straight to the local screen in the current attribute
// (local-only texts; no interpreter, nothing to the caller).
void LocalWrite(std::string_view text);
void LocalWriteLn(std::string_view text);
uint8_t CurrentAttr();
void SetCurrentAttr(uint8_t attr);

// Input and limits.
uint8_t DoorReadKey();
uint8_t ReadLocalKey();
int16_t TimeUsed();
int16_t TimeLeft();
int WaitRemoteByte(int seconds);
// The game's pauses and animations: waits ms milliseconds, watching a
// remote caller's carrier at least four times a second. A hang-up cuts the
// wait short; the next key request then ends the visit as on any loss of
// carrier, after what the game was settling is written.
void DoorDelay(uint32_t ms);
// A wait of up to ms milliseconds while the door is busy with something
// other than a key (another node's lock): what the caller types is kept
// for the next key read, a sysop key on the console acts, and a hang-up,
// the sysop's F9 or a termination signal ends the visit as at a prompt.
// Returns early when something arrived.
void DoorBusyWait(uint32_t ms);
bool DetectAnsi();
// The caller's character set as the sysop sets it (PIPSTACK_CHARSET):
// "cp437" or nothing, "utf8" (or "utf-8"), "auto", in any letter case.
// False for any other text.
enum class CharsetSetting { Cp437, Utf8, Auto };
bool ParseCharsetSetting(std::string_view text, CharsetSetting& setting);
// True when the remote caller's terminal speaks UTF-8: asked for the cursor
// position before and after a two-byte UTF-8 character, it moved one
// column, where a single-byte terminal moves two. The character is erased
// again. No answer within the wait of DetectAnsi, an unclear one, or a
// local caller: false. The line is set to code page 437 for the question.
bool DetectUtf8Terminal();
void DoorExit();
// Seconds of the day now (hundredths ignored).
int32_t SecondsOfDay();

// Status line and sysop keys.
// Keep: the rows are written over; Clear: blanked first.
enum class StatusRows { Keep, Clear };
void DrawStatusLine(StatusRows rows);
extern bool& StatusHelpShown;
// Carries out a sysop command (extended key code).
void SysopCommand(uint8_t code);

// Chat and the shell (F10, Alt-D).
extern bool& ChatActive;
void ChatMode();
void DropToDos();

// Puts every piece of the door's program-wide state back to its start
// value (tests): DoorState = {}.
void ResetDoorState();
