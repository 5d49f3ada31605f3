/*
 * Checks how the door picks the caller's line from the drop-file session and the line setting,
 * when the local console counts as the sysop's, and how opening the chosen line succeeds or ends
 * the door. ChooseCallerLine only decides: it returns a LineChoice with a kind, a device path or
 * descriptor, a negotiate flag and, when unusable, a reason. ConsoleIsSysops and OpenCallerLine
 * then take that choice. The fixture tests run OpenCallerLine on the shared door state through
 * RunUntilEnd and read the local screen to see the message shown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "door/com.h"
#include "door/line_open.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/state.h"
#include "flow/flow.h"
#include "support/fakes.h"

namespace {

using fake::DoorTest;

TEST(ChooseCallerLineTest, TableOfSessionsAndSettings) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // A socket end, a pipe end (open but no socket) and a pty slave give each descriptor kind; the
    // case table also uses 999, which is expected to be closed.
    const int sock = sv[0], notSock = p[0];
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The DOOR32 serial-handle case expects this path, so the chosen device is named after the
    // terminal behind the handle.
    const std::string slaveName = ::ttyname(slave);

    struct Case {
        const char* name;
        int commType, handle;
        int16_t port;
        int32_t rate;
        bool localLogon;
        std::string setting;
        LineKind kind;
        std::string path;
        int fd;
        // Only the plain telnet and telnet:N settings set this; every other row relies on the
        // default.
        bool negotiate = false; // the door is the telnet server
    };
    // Serial port N maps to /dev/ttyS(N-1), so COM4 gives /dev/ttyS3, while COM5 and a remote
    // caller on COM0 are unusable. A setting of stdio, fd:N or telnet overrides the drop file
    // unless the logon is local. A malformed number, as in fd:x, telnet: or telnet: 3, makes the
    // line unusable.
    const Case cases[] = {
        {"DOOR.SYS COM1", -1, -1, 1, 38400, false, "", LineKind::Serial, "/dev/ttyS0", -1},
        {"COM4", -1, -1, 4, 2400, false, "", LineKind::Serial, "/dev/ttyS3", -1},
        {"COM2 on a named device", -1, -1, 2, 2400, false, "/dev/ttyUSB0", LineKind::Serial,
         "/dev/ttyUSB0", -1},
        {"local caller", -1, -1, 0, 0, false, "", LineKind::Local, "", -1},
        {"local caller ignores a device", -1, -1, 1, 0, false, "/dev/pts/9", LineKind::Local, "",
         -1},
        {"remote without a port", -1, -1, 0, 38400, false, "", LineKind::Unusable, "", -1},
        {"remote on COM5", -1, -1, 5, 38400, false, "", LineKind::Unusable, "", -1},
        {"DOOR32 serial handle", 1, slave, 0, 19200, false, "", LineKind::Serial, slaveName, -1},
        {"DOOR32 serial on a named device", 1, slave, 0, 19200, false, "/dev/ttyUSB1",
         LineKind::Serial, "/dev/ttyUSB1", -1},
        {"DOOR32 serial handle no terminal", 1, notSock, 0, 19200, false, "", LineKind::Unusable,
         "", -1},
        {"DOOR32 local", 0, -1, 0, 0, false, "", LineKind::Local, "", -1},
        {"DOOR32 socket", 2, sock, 0, 0, false, "", LineKind::Telnet, "", sock},
        {"DOOR32 non-socket is stdio", 2, notSock, 0, 0, false, "", LineKind::Stdio, "", -1},
        {"DOOR32 closed handle is stdio", 2, 999, 0, 0, false, "", LineKind::Stdio, "", -1},
        {"stdio setting wins", -1, -1, 1, 38400, false, "stdio", LineKind::Stdio, "", -1},
        {"stdio for a local drop file", -1, -1, 0, 0, false, "stdio", LineKind::Stdio, "", -1},
        {"fd setting", -1, -1, 0, 0, false, "fd:5", LineKind::Telnet, "", 5},
        {"fd setting wins over DOOR32", 2, sock, 0, 0, false, "fd:4", LineKind::Telnet, "", 4},
        {"bad fd setting", -1, -1, 1, 38400, false, "fd:x", LineKind::Unusable, "", -1},
        {"empty fd setting", -1, -1, 1, 38400, false, "fd:", LineKind::Unusable, "", -1},
        {"local logon stays local", -1, -1, 0, 0, true, "stdio", LineKind::Local, "", -1},
        {"telnet setting", -1, -1, 0, 0, false, "telnet", LineKind::Stdio, "", -1, true},
        {"telnet setting wins", 2, sock, 1, 38400, false, "telnet", LineKind::Stdio, "", -1,
         true},
        {"telnet fd setting", -1, -1, 0, 0, false, "telnet:0", LineKind::Telnet, "", 0, true},
        {"telnet fd setting wins over DOOR32", 2, sock, 0, 0, false, "telnet:7", LineKind::Telnet,
         "", 7, true},
        {"bad telnet fd setting", -1, -1, 0, 0, false, "telnet:", LineKind::Unusable, "", -1},
        {"telnet fd setting with blank", -1, -1, 0, 0, false, "telnet: 3", LineKind::Unusable, "",
         -1},
        {"local logon stays local with telnet", -1, -1, 0, 0, true, "telnet", LineKind::Local, "",
         -1},
    };
    // Each case starts from a fresh session, so no field leaks from one row to the next.
    for (const Case& c : cases) {
        DoorSession s;
        s.CommType = c.commType;
        s.CommHandle = c.handle;
        s.ComPort = c.port;
        s.BaudRate = c.rate;
        s.LocalLogon = c.localLogon;
        LineChoice got = ChooseCallerLine(s, c.setting);
        EXPECT_EQ(got.Kind, c.kind) << c.name;
        EXPECT_EQ(got.Negotiate, c.negotiate) << c.name;
        if (c.kind == LineKind::Serial) {
            EXPECT_EQ(got.Path, c.path) << c.name;
        } else if (c.kind == LineKind::Telnet) {
            EXPECT_EQ(got.Fd, c.fd) << c.name;
        } else if (c.kind == LineKind::Unusable) {
            // An unusable choice carries a reason with the same two-byte prefix as the error
            // messages that OpenCallerLine shows in a later test.
            EXPECT_EQ(got.Why.rfind("\xfe ", 0), 0u) << c.name;
        }
    }
    for (int fd : {sv[0], sv[1], p[0], p[1]})
        ::close(fd);
}

TEST(ConsoleIsSysopsTest, OnlyAConsoleKnownToBeTheSysops) {
    struct Case {
        const char* name;
        bool localLogon;
        LineKind kind;
        bool keyboard;
        const char* claim;
        bool sysops;
    };
    // A local logon counts as the sysop's even without a keyboard. A local drop file needs both a
    // keyboard and the claim exactly "1". A serial or socket caller needs a keyboard. A caller on
    // standard output never counts, even when claimed.
    const Case cases[] = {
        {"local logon", true, LineKind::Local, true, "", true},
        {"local logon without a terminal", true, LineKind::Local, false, "", true},
        {"local drop file", false, LineKind::Local, true, "", false},
        {"local drop file, claimed", false, LineKind::Local, true, "1", true},
        {"local drop file, other claim", false, LineKind::Local, true, "yes", false},
        {"local drop file, claimed, no terminal", false, LineKind::Local, false, "1", false},
        {"serial caller", false, LineKind::Serial, true, "", true},
        {"serial caller, no terminal", false, LineKind::Serial, false, "", false},
        {"socket caller", false, LineKind::Telnet, true, "", true},
        {"socket caller, no terminal", false, LineKind::Telnet, false, "1", false},
        {"caller on standard output", false, LineKind::Stdio, false, "", false},
        {"caller on standard output, claimed", false, LineKind::Stdio, false, "1", false},
    };
    for (const Case& c : cases) {
        DoorSession s;
        s.LocalLogon = c.localLogon;
        LineChoice line;
        line.Kind = c.kind;
        // A path that cannot exist keeps the serial rows from ever matching the terminal on
        // standard input.
        line.Path = "/nonexistent/ttyS9";
        EXPECT_EQ(ConsoleIsSysops(s, line, c.keyboard, c.claim), c.sysops) << c.name;
    }
}

// A serial device that is the terminal on standard input is the caller's
// own terminal, not a line of its own.
TEST(ConsoleIsSysopsTest, ASerialLineOnStandardInputIsNoLineOfItsOwn) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    LineChoice line;
    line.Kind = LineKind::Serial;
    line.Path = ::ttyname(slave);
    DoorSession s;
    // Standard input is saved, pointed at the pty slave for the one call, then restored, so the
    // rest of the test binary reads its own input again.
    int savedIn = ::dup(0);
    ::dup2(slave, 0);
    bool onInput = ConsoleIsSysops(s, line, true, "");
    ::dup2(savedIn, 0);
    ::close(savedIn);
    EXPECT_FALSE(onInput);
    // With standard input back, the same serial line is a line of its own, and a keyboard is
    // enough.
    EXPECT_TRUE(ConsoleIsSysops(s, line, true, ""));
    ::close(master);
    ::close(slave);
}

class OpenCallerLineTest : public DoorTest {
  protected:
    // The local screen's output window as one text.
    std::string Window() const { return Rows(1, 23); }
};

TEST_F(OpenCallerLineTest, RemoteCallerWhoseLineCannotBeOpenedEndsQuietly) {
    const struct {
        int16_t port;
        const char* setting;
        const char* message;
    } cases[] = {
        {0, nullptr, "\xfe ERROR: No serial port for a remote caller on COM0!"},
        {1, "/nonexistent/ttyS0",
         "\xfe ERROR: Unable to open serial port COM1 (/nonexistent/ttyS0)!"},
        {1, "fd:999", "\xfe ERROR: Telnet handle 999 is not an open socket!"},
    };
    for (const auto& c : cases) {
        // The state is reset per case because a previous failed open could leave Com or the screen
        // dirty.
        ResetProgramState();
        Session.ComPort = c.port;
        Session.BaudRate = 38400;
        LineChoice line = ChooseCallerLine(Session, c.setting ? c.setting : "");
        // The run is expected to end with 0 here, against -1 in the tests where the line opens.
        EXPECT_EQ(RunUntilEnd([&line] { OpenCallerLine(line); }), 0) << c.message;
        EXPECT_NE(Window().find(c.message), std::string::npos) << Window();
        // A failed open must leave no port marked open and no device installed.
        EXPECT_FALSE(Com.PortOpen) << c.message;
        EXPECT_EQ(ComDevice(), nullptr) << c.message;
    }
}

TEST_F(OpenCallerLineTest, SocketCallerBecomesRemoteOnTheTelnetLine) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Session.ComPort = 0;
    Session.BaudRate = 0;
    LineChoice line = ChooseCallerLine(Session, "fd:" + std::to_string(sv[0]));
    EXPECT_EQ(RunUntilEnd([&line] { OpenCallerLine(line); }), -1);
    EXPECT_TRUE(Com.PortOpen);
    // A socket caller whose drop file gave rate 0 gets 38400 filled in.
    EXPECT_EQ(Session.BaudRate, 38400);
    EXPECT_EQ(Session.ComPort, 0); // what the drop file said stays
    // A telnet option command followed by Q: only Q must reach ComReadByte.
    ASSERT_EQ(::write(sv[1], "\xff\xfb\x01Q", 4), 4);
    EXPECT_TRUE(ComCarrier());
    EXPECT_EQ(ComReadByte(), 'Q');
    ComSendText("\xff");
    char buf[4];
    // The single 255 sent by ComSendText arrives doubled, as two bytes.
    EXPECT_EQ(::read(sv[1], buf, sizeof buf), 2);
    ComClose();
    ::close(sv[0]);
    ::close(sv[1]);
}

// The line devices hold the caller's descriptors: a reset of the door's
// state leaves the device open, and the caller still reachable through it.
TEST_F(OpenCallerLineTest, AResetKeepsTheOpenLineDevice) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    Session.ComPort = 0;
    LineChoice line = ChooseCallerLine(Session, "fd:" + std::to_string(sv[0]));
    EXPECT_EQ(RunUntilEnd([&line] { OpenCallerLine(line); }), -1);
    ASSERT_TRUE(DoorState.Telnet.IsOpen());
    // The reset drops the Com flag, but the telnet device in DoorState keeps its descriptor, so a
    // last write still reaches the caller.
    ResetDoorState();
    EXPECT_FALSE(Com.PortOpen);
    ASSERT_TRUE(DoorState.Telnet.IsOpen());
    const uint8_t bye[] = {'B', 'Y', 'E'};
    EXPECT_EQ(DoorState.Telnet.Write(bye, sizeof bye), 3);
    char buf[8];
    EXPECT_EQ(::read(sv[1], buf, sizeof buf), 3);
    DoorState.Telnet.Close();
    ::close(sv[0]);
    ::close(sv[1]);
}

} // namespace
