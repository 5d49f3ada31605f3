// The caller's line on a serial device: a COM port (/dev/ttyS0 ...), a USB
// adapter, or a pseudo-terminal in tests.
#pragma once
#include <string>

#include "platform/line.h"

namespace platform {

class SerialLine : public LineDevice {
  public:
    // Opens the device raw, 8 data bits, no parity, 1 stop bit, with CTS
    // flow control; raises DTR and RTS and clears the hang-up on close, so
    // that DTR stays up after the door ends and the BBS keeps the call.
    // False when the device cannot be opened or is not a terminal.
    bool Open(const std::string& path);
    bool IsOpen() const { return fd_ >= 0; }
    // True when the device has modem lines (a real port or adapter); a
    // pseudo-terminal has none, and its carrier is the other side open.
    bool HasModemLines() const { return modemLines_; }

    int Read(uint8_t* buf, std::size_t max) override;
    int Write(const uint8_t* buf, std::size_t n) override;
    void WaitWritable(int ms) override;
    bool Carrier() override;
    bool ClearToSend() override;
    void SetRate(int32_t rate) override;
    int Fd() override { return gone_ ? -1 : fd_; }
    // Drops RTS and closes the device; DTR stays raised.
    void Close() override;

  private:
    int fd_ = -1;
    bool modemLines_ = false;
    bool gone_ = false;
};

// Programs any rate in bits per second on a terminal device. False when
// the device does not take it.
bool SetLineRate(int fd, int32_t rate);

} // namespace platform
