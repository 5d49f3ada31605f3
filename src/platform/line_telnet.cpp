#include "platform/line_telnet.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "platform/line_fd.h"

namespace platform {

namespace {
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;
constexpr uint8_t kCr = 13, kLf = 10, kNul = 0;
} // namespace

std::size_t TelnetFilter::Filter(const uint8_t* in, std::size_t n, uint8_t* out) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        uint8_t b = in[i];
        switch (state_) {
        case State::AfterCr:
            state_ = State::Data;
            if (b == kLf || b == kNul) break; // the CR already stands for it
            [[fallthrough]];
        case State::Data:
            if (b == kIac) {
                state_ = State::Iac;
            } else {
                out[k++] = b;
                if (b == kCr) state_ = State::AfterCr;
            }
            break;
        case State::Iac:
            if (b == kIac) {
                out[k++] = kIac; // an escaped data byte 255
                state_ = State::Data;
            } else if (b >= kWill && b <= kDont) {
                state_ = State::Option;
            } else if (b == kSb) {
                state_ = State::Sub;
            } else {
                state_ = State::Data; // a two-byte command (NOP, AYT, ...)
            }
            break;
        case State::Option: state_ = State::Data; break;
        case State::Sub:
            if (b == kIac) state_ = State::SubIac;
            break;
        case State::SubIac:
            // IAC SE ends the subnegotiation; IAC IAC is a data byte in it.
            state_ = b == kSe ? State::Data : State::Sub;
            break;
        }
    }
    return k;
}

std::size_t TelnetEscape(const uint8_t* in, std::size_t n, uint8_t* out) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[k++] = in[i];
        if (in[i] == kIac) out[k++] = kIac;
    }
    return k;
}

bool IsSocket(int fd) {
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool TelnetLine::Open(int fd) {
    if (!IsSocket(fd)) return false;
    // The connection is the door's alone: a program the door starts (the
    // sysop's shell) does not inherit it.
    int fdFlags = ::fcntl(fd, F_GETFD);
    if (fdFlags >= 0) ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
    fd_ = fd;
    gone_ = writeGone_ = false;
    filter_.Reset();
    pendingFrom_ = pendingTo_ = 0;
    return true;
}

int TelnetLine::Read(uint8_t* buf, std::size_t max) {
    if (fd_ < 0 || gone_) return -1;
    // The socket is shared with the BBS, so its flags stay as they are;
    // each call is made non-blocking on its own.
    for (;;) {
        ssize_t r = ::recv(fd_, buf, max, MSG_DONTWAIT);
        if (r == 0) {
            gone_ = true;
            return -1;
        }
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
            gone_ = true;
            return -1;
        }
        std::size_t k = filter_.Filter(buf, static_cast<std::size_t>(r), buf);
        if (k > 0 || static_cast<std::size_t>(r) < max) return static_cast<int>(k);
        // a full read of protocol bytes only: look for data behind it
    }
}

bool TelnetLine::FlushPending() {
    while (pendingFrom_ < pendingTo_) {
        ssize_t w = ::send(fd_, pending_ + pendingFrom_, pendingTo_ - pendingFrom_,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
            writeGone_ = true;
            return false;
        }
        pendingFrom_ += static_cast<std::size_t>(w);
    }
    pendingFrom_ = pendingTo_ = 0;
    return true;
}

int TelnetLine::Write(const uint8_t* buf, std::size_t n) {
    if (fd_ < 0 || writeGone_) return -1;
    if (!FlushPending()) return writeGone_ ? -1 : 0;
    if (n > kMaxWrite) n = kMaxWrite;
    pendingTo_ = TelnetEscape(buf, n, pending_);
    FlushPending();
    if (writeGone_) return -1;
    return static_cast<int>(n);
}

void TelnetLine::WaitWritable(int ms) {
    if (fd_ >= 0 && !writeGone_) linefd::WaitWritable(fd_, ms);
}

bool TelnetLine::Carrier() {
    if (fd_ < 0 || gone_) return false;
    if (linefd::HungUp(fd_)) gone_ = true;
    return !gone_;
}

void TelnetLine::Close() {
    if (fd_ < 0) return;
    // The last words (a goodbye, a lost-carrier notice) still go out.
    for (int tries = 0; tries < 20 && !writeGone_ && !FlushPending(); ++tries)
        linefd::WaitWritable(fd_, 100);
    fd_ = -1;
    gone_ = writeGone_ = false;
}

} // namespace platform
