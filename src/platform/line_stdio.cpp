#include "platform/line_stdio.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/line_fd.h"

namespace platform {

void StdioLine::Take(Saved& s, int fd) {
    s.fd = fd;
    s.flags = linefd::SetNonBlocking(fd);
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
    if (s.flags >= 0) ::fcntl(s.fd, F_SETFL, s.flags);
}

bool StdioLine::Usable(int in, int out) {
    return ::fcntl(in, F_GETFD) >= 0 && ::fcntl(out, F_GETFD) >= 0;
}

bool StdioLine::Open(int in, int out) {
    Close();
    if (!Usable(in, out)) return false;
    Take(savedIn_, in);
    Take(savedOut_, out);
    in_ = in;
    out_ = out;
    gone_ = false;
    fold_.Reset();
    return true;
}

int StdioLine::Read(uint8_t* buf, std::size_t max) {
    if (in_ < 0 || gone_) return -1;
    int n = linefd::ReadNow(in_, buf, max);
    if (n < 0) gone_ = true;
    if (n > 0) n = static_cast<int>(fold_.Filter(buf, static_cast<std::size_t>(n)));
    return n;
}

int StdioLine::Write(const uint8_t* buf, std::size_t n) {
    if (out_ < 0) return -1;
    return linefd::WriteNow(out_, buf, n);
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
    // Out first, in last: when both are the same terminal, the state
    // found at the start is what stays.
    GiveBack(savedOut_);
    GiveBack(savedIn_);
    savedIn_ = savedOut_ = Saved{};
    in_ = out_ = -1;
    gone_ = false;
}

} // namespace platform
