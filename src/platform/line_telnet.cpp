#include "platform/line_telnet.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "platform/line_fd.h"

namespace platform {

namespace {
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240;
constexpr uint8_t kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr uint8_t kCr = 13, kLf = 10, kNul = 0;
// The options the door takes part in.
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;

// Options the door agrees to do itself, and to let the client do.
bool DoorMayDo(uint8_t option) {
    return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}
bool ClientMayDo(uint8_t option) {
    return option == kSuppressGoAhead || option == kBinary;
}
} // namespace

std::string TelnetFilter::StartNegotiating() {
    negotiating_ = true;
    us_[kEcho] = us_[kSuppressGoAhead] = Side::Asked;
    return {static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kEcho),
            static_cast<char>(kIac), static_cast<char>(kWill), static_cast<char>(kSuppressGoAhead)};
}

std::string TelnetFilter::TakeReplies() {
    std::string r;
    r.swap(replies_);
    return r;
}

void TelnetFilter::Reply(uint8_t command, uint8_t option) {
    replies_ += static_cast<char>(kIac);
    replies_ += static_cast<char>(command);
    replies_ += static_cast<char>(option);
}

// An option command from the client. An answer is sent only when the
// option's state changes: a request for what already holds, or the reply
// to the door's own request, is not answered again.
void TelnetFilter::Answer(uint8_t command, uint8_t option) {
    bool toDoor = command == kDo || command == kDont;
    Side& side = toDoor ? us_[option] : them_[option];
    bool wanted = command == kDo || command == kWill;
    if (wanted) {
        if (side == Side::Yes) return;
        if (side == Side::Asked) {
            side = Side::Yes; // the client agreed to the door's request
            return;
        }
        if (toDoor ? DoorMayDo(option) : ClientMayDo(option)) {
            side = Side::Yes;
            Reply(toDoor ? kWill : kDo, option);
        } else {
            Reply(toDoor ? kWont : kDont, option);
        }
        return;
    }
    // WONT or DONT: the option is off; only one that was on is confirmed.
    bool wasOn = side == Side::Yes;
    side = Side::No;
    if (wasOn) Reply(toDoor ? kWont : kDont, option);
}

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
                command_ = b;
                state_ = State::Option;
            } else if (b == kSb) {
                state_ = State::Sub;
            } else {
                state_ = State::Data; // a two-byte command (NOP, AYT, ...)
            }
            break;
        case State::Option:
            if (negotiating_) Answer(command_, b);
            state_ = State::Data;
            break;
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

std::size_t TelnetOutput::TakeData(const uint8_t* buf, std::size_t n) {
    if (!Empty()) return 0;
    Clear();
    if (n > kMaxWrite) n = kMaxWrite;
    out_.resize(2 * n);
    out_.resize(TelnetEscape(buf, n, reinterpret_cast<uint8_t*>(out_.data())));
    return n;
}

void TelnetOutput::TakeProtocol(const std::string& bytes) {
    if (bytes.empty() || out_.size() - from_ + bytes.size() > kMostWaiting) return;
    out_ += bytes;
}

bool IsSocket(int fd) {
    struct stat st;
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool TelnetLine::Open(int fd, bool negotiate) {
    if (!IsSocket(fd)) return false;
    // The connection is the door's alone: a program the door starts (the
    // sysop's shell) does not inherit it.
    int fdFlags = ::fcntl(fd, F_GETFD);
    if (fdFlags >= 0) ::fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
    fd_ = fd;
    gone_ = writeGone_ = false;
    filter_.Reset();
    pending_.Clear();
    if (negotiate) {
        pending_.TakeProtocol(filter_.StartNegotiating());
        FlushPending();
    }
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
        if (std::string replies = filter_.TakeReplies(); !replies.empty()) {
            pending_.TakeProtocol(replies);
            FlushPending();
        }
        if (k > 0 || static_cast<std::size_t>(r) < max) return static_cast<int>(k);
        // a full read of protocol bytes only: look for data behind it
    }
}

bool TelnetLine::FlushPending() {
    if (writeGone_) return false;
    return pending_.Flush([this](const uint8_t* p, std::size_t n) {
        ssize_t w = ::send(fd_, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (w >= 0) return static_cast<int>(w);
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) writeGone_ = true;
        return writeGone_ ? -1 : 0;
    });
}

int TelnetLine::Write(const uint8_t* buf, std::size_t n) {
    if (fd_ < 0 || writeGone_) return -1;
    if (!FlushPending()) return writeGone_ ? -1 : 0;
    n = pending_.TakeData(buf, n);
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
