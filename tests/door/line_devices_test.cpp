// The line devices on real descriptors: a pseudo-terminal for the serial
// device, a socket pair for telnet, pipes and a pseudo-terminal for
// standard input and output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "platform/line_serial.h"
#include "platform/line_stdio.h"
#include "platform/line_telnet.h"

namespace {

std::string ReadFor(int fd, int ms = 500) {
    std::string got;
    pollfd p{fd, POLLIN, 0};
    char buf[512];
    while (::poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
        ssize_t r = ::read(fd, buf, sizeof buf);
        if (r <= 0) break;
        got.append(buf, static_cast<std::size_t>(r));
        ms = 50; // what follows comes at once
    }
    return got;
}

// Reads from a device until want bytes came or a second passed.
std::string DeviceRead(platform::LineDevice& d, std::size_t want) {
    std::string got;
    uint8_t buf[256];
    for (int i = 0; i < 100 && got.size() < want; ++i) {
        int n = d.Read(buf, sizeof buf);
        if (n < 0) break;
        if (n == 0) {
            int fd = d.Fd();
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        got.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    }
    return got;
}

void WriteAll(platform::LineDevice& d, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        int w = d.Write(reinterpret_cast<const uint8_t*>(s.data()) + done, s.size() - done);
        ASSERT_GE(w, 0);
        if (w == 0) d.WaitWritable(10);
        done += static_cast<std::size_t>(w);
    }
}

struct Pty {
    int master = -1, slave = -1;
    std::string name;
    Pty() {
        char n[128];
        EXPECT_EQ(::openpty(&master, &slave, n, nullptr, nullptr), 0);
        name = n;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }
    void HangUp() {
        ::close(master);
        master = -1;
    }
};

TEST(SerialLineTest, PseudoTerminalIsRawAndItsCloseIsAHangUp) {
    Pty pty;
    platform::SerialLine line;
    ASSERT_TRUE(line.Open(pty.name));
    EXPECT_FALSE(line.HasModemLines());
    EXPECT_FALSE(line.HoldsOutputAtXoff()); // the door's driver holds at XOFF
    line.SetRate(38400);
    EXPECT_TRUE(line.Carrier());
    EXPECT_TRUE(line.ClearToSend());

    // Raw both ways: CR, ^C, XOFF and 255 pass untouched; LF gets no CR.
    const std::string keys("a\r\x03\x13\xff\n", 6);
    ASSERT_EQ(::write(pty.master, keys.data(), keys.size()), 6);
    EXPECT_EQ(DeviceRead(line, keys.size()), keys);
    WriteAll(line, "out\n\xff");
    EXPECT_EQ(ReadFor(pty.master), "out\n\xff");

    pty.HangUp();
    EXPECT_FALSE(line.Carrier());
    EXPECT_EQ(line.Fd(), -1); // a hung-up line is not waited on
    uint8_t b;
    EXPECT_EQ(line.Read(&b, 1), -1);
    EXPECT_EQ(line.Write(&b, 1), -1);
    line.Close();
}

// As on a real port: the kernel stops output at the caller's XOFF and
// any byte lets it go on; XON and XOFF never reach the door.
TEST(SerialLineTest, KernelHoldStopsAtXoffAndAnyByteLetsOutputGoOn) {
    Pty pty;
    platform::SerialLine line;
    ASSERT_TRUE(line.Open(pty.name, platform::XoffHold::Kernel));
    EXPECT_TRUE(line.HoldsOutputAtXoff());
    ASSERT_EQ(::write(pty.master, "\x13", 1), 1);
    // The XOFF takes effect once the kernel has taken it in: until then a
    // probe byte still goes out.
    const uint8_t probe = 'p';
    int w = 1;
    for (int i = 0; i < 200 && w != 0; ++i) {
        w = line.Write(&probe, 1);
        if (w != 0) ::usleep(10000);
    }
    ASSERT_EQ(w, 0) << "output not held after XOFF";
    ReadFor(pty.master, 50); // the probes that went before the hold
    EXPECT_EQ(line.Write(&probe, 1), 0);
    EXPECT_EQ(ReadFor(pty.master, 200), "");

    ASSERT_EQ(::write(pty.master, "k", 1), 1);
    WriteAll(line, "go on");
    EXPECT_EQ(ReadFor(pty.master), "go on");
    ASSERT_EQ(::write(pty.master, "\x11\x13\x11z", 4), 4);
    EXPECT_EQ(DeviceRead(line, 2), "kz");

    // The door hands the line back without the kernel's hold.
    line.Close();
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.slave, &t), 0);
    EXPECT_EQ(t.c_iflag & (IXON | IXANY), 0u);
}

TEST(SerialLineTest, DeviceThatCannotBeOpenedOrIsNoTerminal) {
    platform::SerialLine line;
    EXPECT_FALSE(line.Open("/nonexistent/ttyS9"));
    EXPECT_FALSE(line.Open("/dev/null"));
    EXPECT_FALSE(line.IsOpen());
}

TEST(TelnetLineTest, FiltersCommandsDoublesIacAndSeesTheHangUp) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    platform::TelnetLine line;
    ASSERT_TRUE(line.Open(sv[0]));
    const std::string in("\xff\xfd\x01\xff\xfb\x03y\r\n\xff\xfa\x18\x01\xff\xf0\xff\xffn\r", 19);
    ASSERT_EQ(::write(sv[1], in.data(), in.size()), static_cast<ssize_t>(in.size()));
    EXPECT_EQ(DeviceRead(line, 5), "y\r\xffn\r");
    WriteAll(line, std::string("\xff"
                               "A",
                               2));
    EXPECT_EQ(ReadFor(sv[1]), std::string("\xff\xff"
                                          "A",
                                          3));
    // The socket's own flags are left as the BBS set them.
    EXPECT_EQ(::fcntl(sv[0], F_GETFL) & O_NONBLOCK, 0);

    // The caller closes: the line is gone, yet a last word can still be
    // written while only the caller's sending side is shut.
    ::shutdown(sv[1], SHUT_WR);
    uint8_t b;
    EXPECT_EQ(line.Read(&b, 1), -1);
    EXPECT_FALSE(line.Carrier());
    EXPECT_EQ(line.Fd(), -1);
    WriteAll(line, "bye");
    EXPECT_EQ(ReadFor(sv[1]), "bye");
    ::close(sv[1]);
    sv[1] = -1;
    const uint8_t more[] = {'x'};
    EXPECT_EQ(line.Write(more, 1), -1);
    ::close(sv[0]);
}

// The door as the telnet server, on a socket (telnet:N) and on standard
// input and output (telnet): the offer goes out at the open, the client's
// option commands are answered as they are read and never reach the door,
// Enter as CR NUL or CR LF is one CR, and an outgoing 255 is doubled.
TEST(TelnetLineTest, TheDoorAsServerOffersAnswersAndDoublesIac) {
    const std::string offer("\xff\xfb\x01\xff\xfb\x03", 6);
    const std::string client("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x18"
                             "a\r\0b\r\n\xff\xff",
                             17);
    const std::string refusal("\xff\xfe\x18", 3); // DONT TERMINAL-TYPE
    auto exercise = [&](platform::LineDevice& line, int clientIn, int clientOut) {
        EXPECT_EQ(ReadFor(clientIn), offer);
        ASSERT_EQ(::write(clientOut, client.data(), client.size()),
                  static_cast<ssize_t>(client.size()));
        EXPECT_EQ(DeviceRead(line, 5), "a\rb\r\xff");
        EXPECT_EQ(ReadFor(clientIn), refusal);
        WriteAll(line, std::string("\xff"
                                   "A",
                                   2));
        EXPECT_EQ(ReadFor(clientIn), std::string("\xff\xff"
                                                 "A",
                                                 3));
    };
    {
        int sv[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        platform::TelnetLine line;
        ASSERT_TRUE(line.Open(sv[0], true));
        exercise(line, sv[1], sv[1]);
        line.Close();
        ::close(sv[0]);
        ::close(sv[1]);
    }
    {
        int in[2], out[2];
        ASSERT_EQ(::pipe(in), 0);
        ASSERT_EQ(::pipe(out), 0);
        platform::StdioLine line;
        ASSERT_TRUE(line.Open(in[0], out[1], true));
        exercise(line, out[0], in[1]);
        line.Close();
        for (int fd : {in[0], in[1], out[0], out[1]})
            ::close(fd);
    }
}

TEST(TelnetLineTest, OnlyAnOpenSocketIsTaken) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    platform::TelnetLine line;
    EXPECT_FALSE(line.Open(p[0]));
    EXPECT_FALSE(line.Open(-1));
    EXPECT_FALSE(line.Open(999));
    ::close(p[0]);
    ::close(p[1]);
    EXPECT_FALSE(platform::IsSocket(p[0]));
}

// The host's descriptors are shared (and stay the host's after a kill -9),
// so their flags are never touched: no O_NONBLOCK, and still no read or
// write waits.
TEST(StdioLineTest, PipesEndOfInputIsAHangUpAndFlagsAreLeftAlone) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    platform::StdioLine line;
    ASSERT_TRUE(line.Open(in[0], out[1]));
    EXPECT_EQ(::fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(out[1], F_GETFL) & O_NONBLOCK, 0);
    uint8_t b;
    EXPECT_EQ(line.Read(&b, 1), 0); // nothing yet, and no wait
    ASSERT_EQ(::write(in[1], "hi", 2), 2);
    uint8_t buf[64];
    EXPECT_EQ(line.Read(buf, sizeof buf), 2); // what is there, no wait for more
    ASSERT_EQ(::write(in[1], "hi", 2), 2);
    EXPECT_EQ(DeviceRead(line, 2), "hi");
    WriteAll(line, "there");
    EXPECT_EQ(ReadFor(out[0]), "there");
    // A full pipe takes nothing, and the write does not wait for room.
    std::string block(4096, 'x');
    std::size_t taken = 0;
    for (int i = 0; i < 1000; ++i) {
        int w = line.Write(reinterpret_cast<const uint8_t*>(block.data()), block.size());
        ASSERT_GE(w, 0);
        if (w == 0) break;
        taken += static_cast<std::size_t>(w);
    }
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(line.Write(reinterpret_cast<const uint8_t*>(block.data()), block.size()), 0);
    EXPECT_EQ(ReadFor(out[0], 100).size(), taken);
    EXPECT_TRUE(line.Carrier());
    ::close(in[1]);
    EXPECT_FALSE(line.Carrier());
    EXPECT_EQ(line.Fd(), -1);
    line.Close();
    EXPECT_EQ(::fcntl(in[0], F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(::fcntl(out[1], F_GETFL) & O_NONBLOCK, 0);
    ::close(in[0]);
    ::close(out[0]);
    ::close(out[1]);
}

// Telnet clients send Enter as CR LF or CR NUL, and a pty host passes both
// bytes on: one Enter is one CR, also when the pair is split across reads.
TEST(StdioLineTest, EnterAsCrLfOrCrNulIsOneCr) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    platform::StdioLine line;
    ASSERT_TRUE(line.Open(in[0], out[1]));
    const std::string sent("a\r\nb\r\0c\nd\r\re\r", 13);
    ASSERT_EQ(::write(in[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    EXPECT_EQ(DeviceRead(line, 11), "a\rb\rc\nd\r\re\r");
    ASSERT_EQ(::write(in[1], "\nf", 2), 2); // the LF of the CR that ended the last read
    EXPECT_EQ(DeviceRead(line, 1), "f");
    ASSERT_EQ(::write(in[1], "\r", 1), 1);
    EXPECT_EQ(DeviceRead(line, 1), "\r");
    ASSERT_EQ(::write(in[1], std::string("\0g", 2).data(), 2), 2);
    EXPECT_EQ(DeviceRead(line, 1), "g");
    line.Close();
    for (int fd : {in[0], in[1], out[0], out[1]})
        ::close(fd);
}

// Only a LF or NUL that comes with its CR is folded: in the same read or
// in the next within the pair's time. A LF typed on its own (Ctrl-J, which
// the prompts take as Enter) stays, also right after an Enter ending in CR.
TEST(CrFoldTest, FoldsOnlyTheLfOrNulThatComesWithItsCr) {
    struct Read {
        std::string bytes;
        uint64_t at; // ms
    };
    struct Case {
        const char* what;
        std::vector<Read> reads;
        std::string kept;
    };
    const Case cases[] = {
        {"pairs in one read", {{std::string("a\r\nb\r\0c\r\r\n", 10), 0}}, "a\rb\rc\r\r"},
        {"LF in the next read, soon", {{"\r", 0}, {"\n", 20}}, "\r"},
        {"NUL in the next read, at the limit", {{"\r", 0}, {std::string(1, '\0'), 50}}, "\r"},
        {"Ctrl-J after an Enter", {{"ab\r", 0}, {"\n", 51}}, "ab\r\n"},
        {"Ctrl-J seconds after an Enter", {{"\r", 0}, {"\n", 3000}}, "\r\n"},
        {"a key between", {{"\r", 0}, {"y", 10}, {"\n", 20}}, "\ry\n"},
        {"a lone LF", {{"\n", 0}}, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::CrFold fold;
        std::string kept;
        for (const Read& r : c.reads) {
            std::string buf = r.bytes;
            auto* p = reinterpret_cast<uint8_t*>(buf.data());
            kept.append(buf.data(), fold.Filter(p, buf.size(), 1000 + r.at));
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// A socket as standard input and output (inetd): the same, by recv and
// send that do not wait.
TEST(StdioLineTest, SocketFlagsAreLeftAlone) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    platform::StdioLine line;
    ASSERT_TRUE(line.Open(sv[0], sv[0]));
    EXPECT_EQ(::fcntl(sv[0], F_GETFL) & O_NONBLOCK, 0);
    uint8_t b;
    EXPECT_EQ(line.Read(&b, 1), 0);
    ASSERT_EQ(::write(sv[1], "key", 3), 3);
    EXPECT_EQ(DeviceRead(line, 3), "key");
    WriteAll(line, "screen");
    EXPECT_EQ(ReadFor(sv[1]), "screen");
    ::close(sv[1]);
    EXPECT_EQ(DeviceRead(line, 1), "");
    EXPECT_FALSE(line.Carrier());
    line.Close();
    ::close(sv[0]);
}

TEST(StdioLineTest, TerminalIsRawWhileInUseAndGivenBackAsFound) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave, &before), 0);
    ASSERT_NE(before.c_lflag & ICANON, 0u);
    platform::StdioLine line;
    ASSERT_TRUE(line.Open(pty.slave, pty.slave));
    termios during{};
    ASSERT_EQ(::tcgetattr(pty.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(during.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(::fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0);
    uint8_t b;
    EXPECT_EQ(line.Read(&b, 1), 0); // nothing yet, and no wait
    ASSERT_EQ(::write(pty.master, "k\r", 2), 2);
    EXPECT_EQ(DeviceRead(line, 2), "k\r"); // no line editing, no echo
    EXPECT_EQ(ReadFor(pty.master, 100), "");
    line.Close();
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(::fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0);
}

} // namespace
