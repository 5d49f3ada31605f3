// The caller's line on a serial device: a COM port (/dev/ttyS0 ...), a USB
// adapter, or a pseudo-terminal in tests.
#pragma once
#include <string>

#include "platform/line.h"

namespace platform {

// Who holds output after the caller's XOFF.
enum class XoffHold {
    Auto,   // the kernel on a device with modem lines, else the door
    Door,   // the door's driver (XON and XOFF reach it)
    Kernel, // the kernel's terminal driver (IXON with IXANY)
};

class SerialLine : public LineDevice {
  public:
    // Opens the device raw, 8 data bits, no parity, 1 stop bit, with CTS
    // flow control; raises DTR and RTS and clears the hang-up on close, so
    // that DTR stays up after the door ends and the BBS keeps the call.
    // On a real port the kernel holds output at XOFF: what already sits
    // in the driver's transmit buffer stops too, which the door cannot
    // reach once it is written. False when the device cannot be opened or
    // is not a terminal.
    bool Open(const std::string& path, XoffHold hold = XoffHold::Auto);
    bool IsOpen() const { return fd_ >= 0; }
    // True when the device has modem lines (a real port or adapter); a
    // pseudo-terminal has none, and its carrier is the other side open.
    bool HasModemLines() const { return modemLines_; }
    bool HoldsOutputAtXoff() override { return kernelXoff_; }

    int Read(uint8_t* buf, std::size_t max) override;
    int Write(const uint8_t* buf, std::size_t n) override;
    void WaitWritable(int ms) override;
    bool Carrier() override;
    // Carrier detect on a device with modem lines is a line the kernel
    // only reports when asked (the door keeps CLOCAL, so a drop is no
    // hang-up of the descriptor): a wait looks at it once a second. A
    // pseudo-terminal's hang-up wakes the wait itself.
    int CarrierWatchMs() override { return modemLines_ ? 1000 : -1; }
    bool ClearToSend() override;
    void SetRate(int32_t rate) override;
    int Fd() override { return gone_ ? -1 : fd_; }
    // Drops RTS and closes the device; DTR stays raised. Output the
    // kernel still holds at an XOFF is let go first, so the close does
    // not wait on it.
    void Close() override;

  private:
    int fd_ = -1;
    bool modemLines_ = false;
    bool kernelXoff_ = false;
    bool gone_ = false;
};

// Programs any rate in bits per second on a terminal device. False when
// the device does not take it.
bool SetLineRate(int fd, int32_t rate);

} // namespace platform
