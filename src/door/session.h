// The caller's session (DoorSession) and the ends of the program: run-time
// errors, the start-up's failures, plain console text, the caller's name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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

// Plain local console output for start-up messages (local screen only).
void ConsoleWrite(std::string_view text);
void ConsoleWriteLn(std::string_view text);
// Two BELs, the message and a line end, then the end with exit code 0.
[[noreturn]] void StartUpFailure(std::string_view message);
// The same with another exit code (a file the door may not write: 5, as
// the run-time error it prevents); the failure then counts as the
// run-time error shown, so nothing later adds a message of its own.
[[noreturn]] void StartUpFailure(std::string_view message, int exitCode);
std::string UpperCaseText(std::string_view text);
// A name with every control byte (below 32, and 127) as a blank, so the
// name cannot act on a terminal it is shown on.
std::string CleanName(std::string_view name);
// A caller's name as the door keeps it: CleanName, and the blanks before
// and after it dropped, so one caller is one player whichever drop file
// the host wrote.
std::string CallerName(std::string_view name);
