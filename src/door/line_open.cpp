#include "door/line_open.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "door/com.h"
#include "door/door.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line_serial.h"
#include "platform/line_stdio.h"
#include "platform/line_telnet.h"
#include "platform/screen.h"

namespace {
platform::SerialLine gSerial;
platform::TelnetLine gTelnet;
platform::StdioLine gStdio;

// The rate a socket or standard-output caller is shown with when the drop
// file gave none.
constexpr int32_t kNominalRate = 38400;

bool ParseHandle(std::string_view text, int& fd) {
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    fd = v;
    return true;
}

// The serial device at path is the terminal on standard input (a host
// that hands over the caller's own terminal as the comm handle).
bool IsStandardInputTerminal(const std::string& path) {
    struct stat device {
    }, input{};
    if (::stat(path.c_str(), &device) != 0 || ::fstat(0, &input) != 0) return false;
    return S_ISCHR(device.st_mode) && S_ISCHR(input.st_mode) && device.st_rdev == input.st_rdev;
}

LineChoice Unusable(std::string why) {
    LineChoice c;
    c.Kind = LineKind::Unusable;
    c.Why = std::move(why);
    return c;
}

// A caller on a socket or on standard output is remote whatever the drop
// file said.
void MakeRemote() {
    if (Session.BaudRate == 0)
        Session.BaudRate = Session.LockedRate != 0 ? Session.LockedRate : kNominalRate;
}

// The port whose state the driver keeps: the drop file's, or COM1 for a
// line that has no port number (DOOR32.SYS, a socket, standard output).
int16_t DriverPort() {
    return Session.ComPort >= 1 && Session.ComPort <= 4 ? Session.ComPort : int16_t{1};
}

// Standard output is the caller's: the sysop's view, keyboard and console
// echo let go of the terminal, and the local screen lives in memory only.
void LeaveTerminalToCaller() {
    if (platform::ScreenView* view = platform::TheView()) {
        view->Restore();
        platform::SetView(nullptr);
    }
    platform::TheKeyboard().Suspend();
    platform::SetKeyboard(nullptr);
    platform::ConsoleToSysopLog();
}
} // namespace

LineChoice ChooseCallerLine(const DoorSession& session, std::string_view lineSetting) {
    LineChoice c;
    if (session.LocalLogon) return c;
    if (lineSetting == "stdio") {
        c.Kind = LineKind::Stdio;
        return c;
    }
    if (lineSetting.substr(0, 3) == "fd:") {
        if (!ParseHandle(lineSetting.substr(3), c.Fd))
            return Unusable("\xfe ERROR: Invalid PIPSTACK_LINE setting '" +
                            std::string(lineSetting) + "'!");
        c.Kind = LineKind::Telnet;
        return c;
    }
    if (session.CommType == 2) {
        if (platform::IsSocket(session.CommHandle)) {
            c.Kind = LineKind::Telnet;
            c.Fd = session.CommHandle;
        } else {
            c.Kind = LineKind::Stdio;
        }
        return c;
    }
    if (session.CommType == 1) {
        // A serial caller of DOOR32.SYS: the device PIPSTACK_LINE names, else
        // the terminal the host handed over, reopened for the door's own use.
        c.Kind = LineKind::Serial;
        if (!lineSetting.empty()) {
            c.Path = lineSetting;
        } else if (const char* name =
                       ::isatty(session.CommHandle) ? ::ttyname(session.CommHandle) : nullptr) {
            c.Path = name;
        } else if (session.ComPort >= 1 && session.ComPort <= 4) {
            c.Path = "/dev/ttyS" + std::to_string(session.ComPort - 1);
        } else {
            return Unusable("\xfe ERROR: No serial device for comm handle " +
                            std::to_string(session.CommHandle) + "; set PIPSTACK_LINE!");
        }
        return c;
    }
    if (session.BaudRate == 0) return c;
    int port = session.ComPort;
    if (port < 1 || port > 4)
        return Unusable("\xfe ERROR: No serial port for a remote caller on COM" +
                        std::to_string(port) + "!");
    c.Kind = LineKind::Serial;
    c.Path =
        lineSetting.empty() ? "/dev/ttyS" + std::to_string(port - 1) : std::string(lineSetting);
    return c;
}

LineChoice OpenCallerLine() {
    const char* setting = std::getenv("PIPSTACK_LINE");
    LineChoice c = ChooseCallerLine(Session, setting ? setting : "");
    switch (c.Kind) {
    case LineKind::Local:
        // The driver's state only; no device is opened for a local caller.
        ComOpen(Session.ComPort);
        return c;
    case LineKind::Unusable: StartUpFailure(c.Why);
    case LineKind::Serial:
        if (!gSerial.Open(c.Path))
            StartUpFailure("\xfe ERROR: Unable to open serial port COM" +
                           std::to_string(DriverPort()) + " (" + c.Path + ")!");
        ComAttachDevice(&gSerial);
        ComOpen(DriverPort());
        return c;
    case LineKind::Telnet:
        if (!gTelnet.Open(c.Fd))
            StartUpFailure("\xfe ERROR: Telnet handle " + std::to_string(c.Fd) +
                           " is not an open socket!");
        MakeRemote();
        if (LineIsStandardOutput(c)) platform::ConsoleToSysopLog();
        ComAttachDevice(&gTelnet);
        ComOpen(DriverPort());
        return c;
    case LineKind::Stdio:
        if (!platform::StdioLine::Usable(0, 1))
            StartUpFailure("\xfe ERROR: No standard input and output for the caller's line!");
        LeaveTerminalToCaller();
        gStdio.Open(0, 1);
        MakeRemote();
        ComAttachDevice(&gStdio);
        ComOpen(DriverPort());
        return c;
    }
    return c;
}

bool LineIsStandardOutput(const LineChoice& line) {
    if (line.Kind == LineKind::Stdio) return true;
    if (line.Kind != LineKind::Telnet) return false;
    struct stat socket {
    }, output{};
    return ::fstat(line.Fd, &socket) == 0 && ::fstat(1, &output) == 0 &&
           socket.st_dev == output.st_dev && socket.st_ino == output.st_ino;
}

bool ConsoleIsSysops(const DoorSession& session, const LineChoice& line, bool keyboardPresent,
                     std::string_view sysopSetting) {
    if (session.LocalLogon) return true;
    switch (line.Kind) {
    case LineKind::Serial: return keyboardPresent && !IsStandardInputTerminal(line.Path);
    case LineKind::Telnet: return keyboardPresent;
    case LineKind::Local: return keyboardPresent && sysopSetting == "1";
    default: return false; // on standard input and output the terminal is the caller's
    }
}
