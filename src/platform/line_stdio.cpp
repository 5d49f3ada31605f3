#include "platform/line_stdio.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/line_fd.h"
#include "platform/line_telnet.h"
#include "platform/linux_clock.h"

namespace platform {

namespace {
// The descriptors are shared with the host (and, after a kill, left to
// it), so their file status flags are never changed: no O_NONBLOCK. Each
// read and write first asks poll whether it can go ahead at once.
short Ready(int fd, short events) {
    pollfd p{fd, events, 0};
    if (::poll(&p, 1, 0) <= 0) return 0;
    return p.revents;
}

// What one write may hand a terminal or pipe that poll called writable
// without waiting: a pipe then has room for PIPE_BUF bytes, a terminal
// for a short piece.
std::size_t WritablePiece(int fd, std::size_t n) {
    std::size_t most = ::isatty(fd) ? 256 : PIPE_BUF;
    return n < most ? n : most;
}
} // namespace

void StdioLine::Take(Saved& s, int fd) {
    s.fd = fd;
    s.socket = IsSocket(fd);
    s.tty = ::isatty(fd) && ::tcgetattr(fd, &s.mode) == 0;
    if (s.tty) {
        termios raw = s.mode;
        ::cfmakeraw(&raw);
        raw.c_iflag &= ~(IXON | IXOFF | IXANY); // XON and XOFF are the driver's
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &raw);
    }
}

void StdioLine::GiveBack(const Saved& s) {
    if (s.fd < 0) return;
    if (s.tty) ::tcsetattr(s.fd, TCSANOW, &s.mode);
}

bool StdioLine::Usable(int in, int out) {
    return ::fcntl(in, F_GETFD) >= 0 && ::fcntl(out, F_GETFD) >= 0;
}

bool StdioLine::Open(int in, int out, bool telnet) {
    Close();
    if (!Usable(in, out)) return false;
    Take(savedIn_, in);
    Take(savedOut_, out);
    in_ = in;
    out_ = out;
    gone_ = false;
    fold_.Reset();
    telnet_ = telnet;
    writeGone_ = false;
    telnetIn_.Reset();
    telnetOut_.Clear();
    if (telnet_) {
        telnetOut_.TakeProtocol(telnetIn_.StartNegotiating());
        FlushTelnet();
    }
    return true;
}

int StdioLine::Read(uint8_t* buf, std::size_t max) {
    if (in_ < 0 || gone_) return -1;
    int n = 0;
    if (savedIn_.socket) {
        ssize_t r = ::recv(in_, buf, max, MSG_DONTWAIT);
        n = r > 0 ? static_cast<int>(r)
            : r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0
                                                                                   : -1;
    } else if (Ready(in_, POLLIN) != 0) {
        // What is there; with nothing there poll reported the end (end of
        // file or a hang-up), which read sees at once too.
        int waiting = 0;
        if (::ioctl(in_, FIONREAD, &waiting) == 0 && waiting > 0 &&
            static_cast<std::size_t>(waiting) < max)
            max = static_cast<std::size_t>(waiting);
        n = linefd::ReadNow(in_, buf, max);
    }
    if (n < 0) gone_ = true;
    if (n > 0 && telnet_) {
        n = static_cast<int>(telnetIn_.Filter(buf, static_cast<std::size_t>(n), buf));
        telnetOut_.TakeProtocol(telnetIn_.TakeReplies());
        FlushTelnet();
    } else if (n > 0) {
        n = static_cast<int>(fold_.Filter(buf, static_cast<std::size_t>(n), MonotonicMillis()));
    }
    return n;
}

bool StdioLine::FlushTelnet() {
    if (writeGone_) return false;
    return telnetOut_.Flush([this](const uint8_t* p, std::size_t n) {
        int w = WriteNow(p, n);
        if (w < 0) writeGone_ = true;
        return w;
    });
}

int StdioLine::Write(const uint8_t* buf, std::size_t n) {
    if (out_ < 0) return -1;
    if (!telnet_) return WriteNow(buf, n);
    if (!FlushTelnet()) return writeGone_ ? -1 : 0;
    n = telnetOut_.TakeData(buf, n);
    FlushTelnet();
    return writeGone_ ? -1 : static_cast<int>(n);
}

int StdioLine::WriteNow(const uint8_t* buf, std::size_t n) {
    if (savedOut_.socket) {
        ssize_t w = ::send(out_, buf, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w >= 0) return static_cast<int>(w);
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    }
    short ready = Ready(out_, POLLOUT);
    if (ready & (POLLERR | POLLNVAL)) return -1;
    if (!(ready & POLLOUT)) return 0;
    return linefd::WriteNow(out_, buf, WritablePiece(out_, n));
}

void StdioLine::WaitWritable(int ms) {
    if (out_ >= 0) linefd::WaitWritable(out_, ms);
}

bool StdioLine::Carrier() {
    if (in_ < 0 || gone_) return false;
    if (linefd::HungUp(in_)) gone_ = true;
    return !gone_;
}

void StdioLine::Close() {
    if (in_ < 0) return;
    // The last words (a goodbye, a lost-carrier notice) still go out.
    for (int tries = 0; tries < 20 && telnet_ && !writeGone_ && !FlushTelnet(); ++tries)
        linefd::WaitWritable(out_, 100);
    // Out first, in last: when both are the same terminal, the state
    // found at the start is what stays.
    GiveBack(savedOut_);
    GiveBack(savedIn_);
    savedIn_ = savedOut_ = Saved{};
    in_ = out_ = -1;
    gone_ = false;
}

} // namespace platform
