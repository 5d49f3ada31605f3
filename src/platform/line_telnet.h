// The caller's line on a telnet connection. Telnet commands and option
// negotiations from the caller are taken out of the input; CR LF and
// CR NUL arrive as one CR; an outgoing 255 is doubled. Where a BBS handed
// the connection over it has negotiated already, and the door stays
// silent; where the door is the first thing the client meets (a front end
// such as socat or inetd) the door negotiates as a telnet server does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/line.h"

namespace platform {

// The receiving side of the telnet protocol, one state across reads. When
// it negotiates, it offers to echo and to suppress go-ahead (so a client
// leaves line mode and sends each key as it is typed), agrees to a
// client's binary mode and go-ahead suppression, and refuses every other
// option; it answers only what changes an option's state, so an exchange
// can never loop.
class TelnetFilter {
  public:
    // Filters n received bytes into out (room for n); returns the count of
    // data bytes. in and out may be the same buffer.
    std::size_t Filter(const uint8_t* in, std::size_t n, uint8_t* out);
    void Reset() { *this = TelnetFilter{}; }
    // Starts negotiating: returns the offer to send (WILL ECHO, WILL
    // SUPPRESS-GO-AHEAD); from now on the answers go to Replies.
    std::string StartNegotiating();
    // The answers to the client's options found by Filter since the last
    // call, to be sent as they are.
    std::string TakeReplies();

  private:
    enum class State : uint8_t { Data, AfterCr, Iac, Option, Sub, SubIac };
    // One side of an option: off, on, or asked for and not yet answered.
    enum class Side : uint8_t { No, Yes, Asked };
    void Answer(uint8_t command, uint8_t option);
    void Reply(uint8_t command, uint8_t option);

    State state_ = State::Data;
    uint8_t command_ = 0; // WILL, WONT, DO or DONT of the option awaited
    bool negotiating_ = false;
    Side us_[256] = {};   // the door's side of each option
    Side them_[256] = {}; // the client's side
    std::string replies_;
};

// Doubles every 255 of n bytes into out (room for 2 n); returns the count.
std::size_t TelnetEscape(const uint8_t* in, std::size_t n, uint8_t* out);

// What waits to go out on a telnet line: data escaped, negotiation answers
// as they are, in the order they were made.
class TelnetOutput {
  public:
    // Takes up to kMaxWrite bytes of data (escaped) when nothing waits;
    // returns the count taken (0 while something waits).
    std::size_t TakeData(const uint8_t* buf, std::size_t n);
    // Puts protocol bytes behind what waits (dropped when a client that
    // reads nothing has let too much pile up).
    void TakeProtocol(const std::string& bytes);
    bool Empty() const { return from_ >= out_.size(); }
    // Sends what waits with send(bytes, count), which returns the count
    // sent, 0 for "not now" or -1 for a gone line. False while something
    // still waits or the line is gone.
    template <class Send> bool Flush(Send send) {
        while (from_ < out_.size()) {
            int w = send(reinterpret_cast<const uint8_t*>(out_.data()) + from_,
                         out_.size() - from_);
            if (w <= 0) return false;
            from_ += static_cast<std::size_t>(w);
        }
        Clear();
        return true;
    }
    void Clear() {
        out_.clear();
        from_ = 0;
    }

    static constexpr std::size_t kMaxWrite = 512;
    static constexpr std::size_t kMostWaiting = 8 * kMaxWrite;

  private:
    std::string out_;
    std::size_t from_ = 0;
};

class TelnetLine : public LineDevice {
  public:
    // Takes the connected socket fd. False when fd is not an open socket.
    // With negotiate the door is the telnet server and sends its offer.
    bool Open(int fd, bool negotiate = false);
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

    static constexpr std::size_t kMaxWrite = TelnetOutput::kMaxWrite;

  private:
    bool FlushPending();

    int fd_ = -1;
    bool gone_ = false;      // the caller's side is closed
    bool writeGone_ = false; // nothing can be sent any more
    TelnetFilter filter_;
    TelnetOutput pending_;
};

// True when fd is an open socket.
bool IsSocket(int fd);

} // namespace platform
