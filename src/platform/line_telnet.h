// The caller's line on a telnet connection whose socket the BBS handed
// over. Telnet commands and option negotiations from the caller are
// consumed; CR LF and CR NUL arrive as one CR; an outgoing 255 is doubled.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/line.h"

namespace platform {

// The receiving side of the telnet protocol, one state across reads.
class TelnetFilter {
  public:
    // Filters n received bytes into out (room for n); returns the count of
    // data bytes. in and out may be the same buffer.
    std::size_t Filter(const uint8_t* in, std::size_t n, uint8_t* out);
    void Reset() { *this = TelnetFilter{}; }

  private:
    enum class State : uint8_t { Data, AfterCr, Iac, Option, Sub, SubIac };
    State state_ = State::Data;
};

// Doubles every 255 of n bytes into out (room for 2 n); returns the count.
std::size_t TelnetEscape(const uint8_t* in, std::size_t n, uint8_t* out);

class TelnetLine : public LineDevice {
  public:
    // Takes the connected socket fd. False when fd is not an open socket.
    bool Open(int fd);
    bool IsOpen() const { return fd_ >= 0; }

    int Read(uint8_t* buf, std::size_t max) override;
    // Takes up to kMaxWrite bytes at a time; what the socket does not take
    // at once waits in the line's own small buffer.
    int Write(const uint8_t* buf, std::size_t n) override;
    void WaitWritable(int ms) override;
    bool Carrier() override;
    int Fd() override { return gone_ ? -1 : fd_; }
    // Sends what is still waiting (for a short while at most); the socket
    // stays the BBS's.
    void Close() override;

    static constexpr std::size_t kMaxWrite = 512;

  private:
    bool FlushPending();

    int fd_ = -1;
    bool gone_ = false;      // the caller's side is closed
    bool writeGone_ = false; // nothing can be sent any more
    TelnetFilter filter_;
    uint8_t pending_[2 * kMaxWrite] = {};
    std::size_t pendingFrom_ = 0, pendingTo_ = 0;
};

// True when fd is an open socket.
bool IsSocket(int fd);

} // namespace platform
