// Choosing and opening the device under the caller's line at start-up.
//
// The caller's line is, in this order of choice:
//  - standard input and output, when PIPSTACK_LINE is "stdio", or when a
//    DOOR32.SYS of comm type 2 hands over a handle that is not a socket
//    (a host that runs the door on the caller's pseudo-terminal);
//  - standard input and output with the door as the telnet server, when
//    PIPSTACK_LINE is "telnet" (a front end that passes a telnet client's
//    bytes through, such as socat with a pseudo-terminal);
//  - a telnet socket, when PIPSTACK_LINE is "fd:N" (a host that has
//    negotiated with the client already), or "telnet:N" (the door is the
//    first thing the client meets and negotiates itself, as under inetd),
//    or when a DOOR32.SYS of comm type 2 hands over an open socket;
//  - for a remote caller on COM1 to COM4, the serial device that
//    PIPSTACK_LINE names, else /dev/ttyS0 to /dev/ttyS3; for a DOOR32.SYS
//    of comm type 1, the device PIPSTACK_LINE names, else the terminal
//    whose handle the host passed.
// A caller on standard input and output or a socket is remote whatever the
// drop file said; a local logon stays local.
#pragma once
#include <string>
#include <string_view>

struct DoorSession;

enum class LineKind { Local, Serial, Telnet, Stdio, Unusable };

struct LineChoice {
    LineKind Kind = LineKind::Local;
    std::string Path; // serial device
    int Fd = -1;      // telnet socket
    // The door negotiates as a telnet server (on a socket or on standard
    // input and output).
    bool Negotiate = false;
    std::string Why;  // for an unusable line: the message for the sysop
};

// The line for this session; lineSetting is the PIPSTACK_LINE text (empty
// when not set).
LineChoice ChooseCallerLine(const DoorSession& session, std::string_view lineSetting);

// True when the PIPSTACK_LINE text alone puts the caller on standard
// output (before the drop file is read; see LineIsStandardOutput).
bool LineSettingIsStandardOutput(std::string_view lineSetting);

// Opens the chosen line for a remote caller (ComOpen on its device). For
// a local caller no device is opened. When a remote caller's line cannot
// be opened the sysop is told on the local screen and the program ends
// with exit code 0, with nothing touched.
void OpenCallerLine(const LineChoice& line);

// True when the line is the door's standard output: standard input and
// output, or a socket that is standard output too (inetd, socat nofork).
// The console is then the caller's, and the sysop's messages go to the
// host's log.
bool LineIsStandardOutput(const LineChoice& line);

// True when the local console is the sysop's, for a session on the given
// line: a local logon; a remote caller on a line of its own
// (a serial device other than the terminal on standard input, or a
// socket) while a local keyboard is there; or, for a caller the drop file
// calls local, when the sysop claims the console (PIPSTACK_SYSOP_CONSOLE
// is "1"). A host may run the door on the caller's own terminal and still
// write a local drop file, so that console is not taken for the sysop's.
bool ConsoleIsSysops(const DoorSession& session, const LineChoice& line, bool keyboardPresent,
                     std::string_view sysopSetting);

// The PIPSTACK_SYSOP_CONSOLE text: "1" claims the console, "0" or nothing
// does not; any other text is no setting (a start-up failure, so that a
// "yes" or "true" is not silently taken for "no").
bool SysopConsoleSettingIsValid(std::string_view sysopSetting);
