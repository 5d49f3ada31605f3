// The caller's line on the door's own standard input and output, for a
// host that runs the door on the caller's pseudo-terminal or pipes. For a
// front end that passes a telnet client's bytes through unchanged (socat
// on a pseudo-terminal, inetd), the door speaks telnet there itself.
#pragma once
#include <termios.h>

#include "platform/cr_fold.h"
#include "platform/line.h"
#include "platform/line_telnet.h"

namespace platform {

class StdioLine : public LineDevice {
  public:
    // Takes descriptors in (normally 0) and out (normally 1): where they
    // are terminals, makes them raw; their file status flags are left as
    // they are (reads and writes wait with poll). Close gives both back as
    // they were found. With telnet, the door is the telnet server of a
    // client on the other end: it negotiates, takes the client's commands
    // out and doubles an outgoing 255.
    bool Open(int in = 0, int out = 1, bool telnet = false);
    // True when both descriptors are open.
    static bool Usable(int in, int out);
    bool IsOpen() const { return in_ >= 0; }

    int Read(uint8_t* buf, std::size_t max) override;
    int Write(const uint8_t* buf, std::size_t n) override;
    void WaitWritable(int ms) override;
    // The caller is there while standard input is neither at its end nor
    // hung up.
    bool Carrier() override;
    int Fd() override { return gone_ ? -1 : in_; }
    void Close() override;

  private:
    struct Saved {
        int fd = -1;
        bool socket = false;
        bool tty = false;
        termios mode{};
    };
    static void Take(Saved& s, int fd);
    static void GiveBack(const Saved& s);
    // Writes what the output takes now: the count, 0 or -1.
    int WriteNow(const uint8_t* buf, std::size_t n);
    bool FlushTelnet();

    int in_ = -1, out_ = -1;
    bool gone_ = false;
    CrFold fold_; // Enter as CR LF or CR NUL is one CR
    bool telnet_ = false;
    bool writeGone_ = false; // on a telnet line: nothing can be sent any more
    TelnetFilter telnetIn_;
    TelnetOutput telnetOut_;
    Saved savedIn_, savedOut_;
};

} // namespace platform
