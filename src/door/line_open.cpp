#include "door/line_open.h"

#include <optional>

#include "door/com.h"
#include "door/session.h"
#include "door/state.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/sysop_terminal.h"

namespace {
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

// The line the setting alone decides (standard input and output, a
// socket, or an unusable setting); none when the drop file decides.
std::optional<LineChoice> LineOfSetting(std::string_view lineSetting) {
    LineChoice c;
    if (lineSetting == "stdio" || lineSetting == "telnet") {
        c.Kind = LineKind::Stdio;
        c.Negotiate = lineSetting == "telnet";
        return c;
    }
    bool negotiate = lineSetting.substr(0, 7) == "telnet:";
    if (negotiate || lineSetting.substr(0, 3) == "fd:") {
        if (!ParseHandle(lineSetting.substr(negotiate ? 7 : 3), c.Fd))
            return Unusable("\xfe ERROR: Invalid PIPSTACK_LINE setting '" +
                            std::string(lineSetting) + "'!");
        c.Kind = LineKind::Telnet;
        c.Negotiate = negotiate;
        return c;
    }
    return std::nullopt;
}

} // namespace

bool LineSettingIsStandardOutput(std::string_view lineSetting) {
    std::optional<LineChoice> line = LineOfSetting(lineSetting);
    return line && LineIsStandardOutput(*line);
}

LineChoice ChooseCallerLine(const DoorSession& session, std::string_view lineSetting) {
    LineChoice c;
    if (session.LocalLogon) return c;
    if (std::optional<LineChoice> line = LineOfSetting(lineSetting)) return *line;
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
        } else if (std::string name = platform::TerminalName(session.CommHandle); !name.empty()) {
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

void OpenCallerLine(const LineChoice& c) {
    switch (c.Kind) {
    case LineKind::Local:
        // The driver's state only; no device is opened for a local caller.
        ComOpen(Session.ComPort);
        return;
    case LineKind::Unusable: StartUpFailure(c.Why);
    case LineKind::Serial:
        if (!DoorState.Serial.Open(c.Path))
            StartUpFailure("\xfe ERROR: Unable to open serial port COM" +
                           std::to_string(DriverPort()) + " (" + c.Path + ")!");
        ComAttachDevice(&DoorState.Serial);
        ComOpen(DriverPort());
        return;
    case LineKind::Telnet:
        if (!DoorState.Telnet.Open(c.Fd, c.Negotiate))
            StartUpFailure("\xfe ERROR: Telnet handle " + std::to_string(c.Fd) +
                           " is not an open socket!");
        MakeRemote();
        if (LineIsStandardOutput(c)) platform::ConsoleToSysopLog();
        ComAttachDevice(&DoorState.Telnet);
        ComOpen(DriverPort());
        return;
    case LineKind::Stdio:
        if (!platform::StdioLine::Usable(0, 1))
            StartUpFailure("\xfe ERROR: No standard input and output for the caller's line!");
        // Standard output is the caller's: the local screen lives in
        // memory only.
        platform::SysopTerminal::GiveToCaller();
        DoorState.Stdio.Open(0, 1, c.Negotiate);
        MakeRemote();
        ComAttachDevice(&DoorState.Stdio);
        ComOpen(DriverPort());
        return;
    }
}

bool LineIsStandardOutput(const LineChoice& line) {
    if (line.Kind == LineKind::Stdio) return true;
    if (line.Kind != LineKind::Telnet) return false;
    return platform::SameFile(line.Fd, 1);
}

bool ConsoleIsSysops(const DoorSession& session, const LineChoice& line, bool keyboardPresent,
                     std::string_view sysopSetting) {
    if (session.LocalLogon) return true;
    switch (line.Kind) {
    // A serial device that is the terminal on standard input is the
    // caller's own terminal (a host that hands it over as the comm handle).
    case LineKind::Serial: return keyboardPresent && !platform::IsTerminalOn(line.Path, 0);
    case LineKind::Telnet: return keyboardPresent;
    case LineKind::Local: return keyboardPresent && sysopSetting == "1";
    default: return false; // on standard input and output the terminal is the caller's
    }
}

bool SysopConsoleSettingIsValid(std::string_view sysopSetting) {
    return sysopSetting.empty() || sysopSetting == "0" || sysopSetting == "1";
}
