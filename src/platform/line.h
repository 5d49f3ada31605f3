// The device under the caller's line: a serial port, a telnet socket or
// standard input and output. The Com driver of the door layer sits on it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace platform {

class LineDevice {
  public:
    virtual ~LineDevice() = default;
    // Reads what is there without blocking. Returns the count read, 0 when
    // nothing is waiting, -1 when the other side has gone.
    virtual int Read(uint8_t* buf, std::size_t max) = 0;
    // Writes without blocking for long. Returns the count accepted (may be
    // partial), or -1 when the line is gone.
    virtual int Write(const uint8_t* buf, std::size_t n) = 0;
    // Blocks until the line may take output again or ms have passed.
    virtual void WaitWritable(int ms) { TheClock().Delay(static_cast<uint32_t>(ms)); }
    // Carrier detect: the caller is still connected.
    virtual bool Carrier() = 0;
    // How often a wait has to look at Carrier: -1 when a hang-up wakes a
    // wait on Fd() by itself (a poll event), else the interval in ms.
    virtual int CarrierWatchMs() { return -1; }
    // Clear to send (hardware flow control); true where there is none.
    virtual bool ClearToSend() { return true; }
    // True when the device itself stops output at the caller's XOFF and
    // lets it go on at any byte (XON and XOFF then never reach Read). A
    // write it does not take while the line is clear to send is that
    // hold, which has no time limit.
    virtual bool HoldsOutputAtXoff() { return false; }
    // Programs the line rate (bits per second); ignored where meaningless.
    virtual void SetRate(int32_t) {}
    // Descriptor to wait on, or -1.
    virtual int Fd() = 0;
    // Ends the use of the line; a serial line keeps DTR raised.
    virtual void Close() = 0;
};

} // namespace platform
