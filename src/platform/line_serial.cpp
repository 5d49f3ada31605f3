/*
 * Drives a serial device as the caller's line: Open sets it raw and records whether it has modem
 * lines and whether the kernel holds output at XOFF, and Carrier, ClearToSend and Close branch on
 * those flags. Once a read or a hang-up marks the line gone, Read, Carrier and Fd report it ended
 * until the next Open.
 */
#include "platform/line_serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/line_fd.h"

namespace platform {

bool SerialLine::Open(const std::string& path, XoffHold hold) {
    Close();
    // Non-blocking open: the device may show no carrier yet, and the
    // door must not become the line's controlling process.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    termios t{};
    if (::tcgetattr(fd, &t) != 0) {
        ::close(fd);
        return false;
    }
    int lines = 0;
    // Modem lines count as present exactly when TIOCMGET succeeds; that decides carrier, CTS and
    // RTS handling and, under Auto, the XOFF hold.
    modemLines_ = ::ioctl(fd, TIOCMGET, &lines) == 0;
    kernelXoff_ = hold == XoffHold::Kernel || (hold == XoffHold::Auto && modemLines_);
    ::cfmakeraw(&t);
    // Clearing HUPCL keeps DTR up after the close; CLOCAL keeps a carrier drop from hanging up the
    // descriptor, so Carrier asks for CD instead.
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | HUPCL);
    t.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (kernelXoff_) {
        // XOFF stops output, any byte lets it go on; XON and XOFF are
        // taken out of what the door reads.
        t.c_iflag |= IXON | IXANY;
        t.c_cc[VSTART] = 17;
        t.c_cc[VSTOP] = 19;
    }
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
    if (modemLines_) {
        int up = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd, TIOCMBIS, &up);
    }
    fd_ = fd;
    gone_ = false;
    return true;
}

int SerialLine::Read(uint8_t* buf, std::size_t max) {
    if (fd_ < 0 || gone_) return -1;
    int n = linefd::ReadNow(fd_, buf, max);
    if (n < 0) gone_ = true;
    return n;
}

int SerialLine::Write(const uint8_t* buf, std::size_t n) {
    if (fd_ < 0) return -1;
    return linefd::WriteNow(fd_, buf, n);
}

void SerialLine::WaitWritable(int ms) {
    if (fd_ >= 0) linefd::WaitWritable(fd_, ms);
}

bool SerialLine::Carrier() {
    if (fd_ < 0 || gone_) return false;
    if (modemLines_) {
        int lines = 0;
        if (::ioctl(fd_, TIOCMGET, &lines) != 0) return false;
        return (lines & TIOCM_CD) != 0;
    }
    // Without modem lines, the carrier is the other side still open, seen as a poll hang-up; once
    // gone it stays gone.
    if (linefd::HungUp(fd_)) gone_ = true;
    return !gone_;
}

bool SerialLine::ClearToSend() {
    if (fd_ < 0 || gone_ || !modemLines_) return true;
    int lines = 0;
    // A failed query reports clear to send, so output is never held by a line state that cannot be
    // read.
    if (::ioctl(fd_, TIOCMGET, &lines) != 0) return true;
    return (lines & TIOCM_CTS) != 0;
}

void SerialLine::SetRate(int32_t rate) {
    if (fd_ >= 0 && rate > 0) SetLineRate(fd_, rate);
}

void SerialLine::Close() {
    if (fd_ < 0) return;
    if (kernelXoff_) {
        // Taking IXON away restarts output the kernel holds.
        termios t{};
        if (::tcgetattr(fd_, &t) == 0) {
            t.c_iflag &= ~(IXON | IXANY);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    if (modemLines_) {
        int rts = TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIC, &rts);
    }
    ::close(fd_);
    fd_ = -1;
    gone_ = false;
    modemLines_ = false;
    kernelXoff_ = false;
}

} // namespace platform
