// The caller's real line devices fed through their read paths: a telnet
// socket (a socket pair; as the BBS's line, or with the door negotiating
// as the telnet server) and standard input and output (pipes or a
// socket; plain, with Enter folded, or speaking telnet).
//
// The input: byte 0 picks the device (bits 0-1: telnet socket, telnet
// socket negotiating, standard input plain, standard input speaking
// telnet; bit 2: standard input on a socket instead of pipes), byte 1 the
// most one read may take. Then events, one byte each and their operands:
// data bytes, Enter (CR LF or CR NUL), a lone CR, option commands, other
// telnet commands, subnegotiations, and a break where the caller's
// bytes so far are sent and the door reads them. The events say what the
// door must read: the data, each Enter as one CR, none of the protocol's
// bytes, nothing more. As the telnet server the door's answers must be
// the offer, then exactly the answers the negotiation rules give, each a
// whole option command. Data the door writes arrives as it was, a 255
// doubled on telnet.
//
// Last, the character-set probe (DetectUtf8Terminal) over the same line:
// the caller's end answers the probe with cursor reports the input
// describes (columns moved, row, noise, telnet commands between the
// bytes, a report missing); the door must take UTF-8 exactly when both
// reports came on one row and the cursor moved one column, not in the
// last two columns.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "door/com.h"
#include "door/input.h"
#include "door/session.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/line_stdio.h"
#include "platform/line_telnet.h"
#include "platform/linux_clock.h"

namespace {

constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kWont = 252, kDo = 253,
                  kDont = 254, kNop = 241;
const std::string kProbe = "\x1b[6n\xc3\xa9\x1b[6n";

void NonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The caller's end: where it writes, and where it reads what the door
// sent.
struct Peer {
    int write = -1, read = -1;
    std::string received;
    void Send(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            ssize_t w = ::write(write, bytes.data() + at, bytes.size() - at);
            FUZZ_CHECK(w > 0, "the caller's end takes no more");
            at += static_cast<std::size_t>(w);
        }
    }
    void Receive() {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(read, buf, sizeof buf)) > 0)
            received.append(buf, static_cast<std::size_t>(n));
    }
};

// The negotiation rules of the door as the telnet server (README): it
// offers WILL ECHO and WILL SUPPRESS-GO-AHEAD, agrees to do ECHO, SGA and
// BINARY and to let the client do SGA and BINARY, refuses the rest, and
// answers only what changes an option's state.
class Negotiation {
  public:
    Negotiation() {
        us_[1] = us_[3] = Side::Asked;
    }
    void Command(uint8_t command, uint8_t option) {
        bool toDoor = command == kDo || command == kDont;
        Side& side = toDoor ? us_[option] : them_[option];
        bool wanted = command == kDo || command == kWill;
        if (wanted) {
            if (side == Side::Asked) side = Side::Yes;
            if (side == Side::Yes) return;
            bool may = toDoor ? (option == 0 || option == 1 || option == 3)
                              : (option == 0 || option == 3);
            if (may) side = Side::Yes;
            Answer(toDoor ? (may ? kWill : kWont) : (may ? kDo : kDont), option);
            return;
        }
        if (side == Side::Yes) Answer(toDoor ? kWont : kDont, option);
        side = Side::No;
    }
    std::string answers;

  private:
    enum class Side { No, Yes, Asked };
    void Answer(uint8_t command, uint8_t option) {
        answers += static_cast<char>(kIac);
        answers += static_cast<char>(command);
        answers += static_cast<char>(option);
    }
    Side us_[256] = {}, them_[256] = {};
};

// The door's clock: time moves when the door waits, and while it waits
// the caller's end reads what the door sent and, once the probe has come
// whole, sends its answer.
class CallerClock : public platform::Clock {
  public:
    platform::DateTime Now() override { return {2026, 12, 13, 12, 0, 0, 0}; }
    uint64_t Millis() override { return ms_; }
    void Delay(uint32_t ms) override { ms_ += ms; }
    void WaitReadable(std::span<const int>, int ms) override {
        peer->Receive();
        if (!answered && peer->received.find(kProbe) != std::string::npos) {
            answered = true;
            peer->Send(answer);
            return;
        }
        ms_ += ms >= 0 ? static_cast<uint64_t>(ms) : 100;
    }
    Peer* peer = nullptr;
    std::string answer;
    bool answered = false;

  private:
    uint64_t ms_ = 0;
};

std::string Escaped(const std::string& data) {
    std::string s;
    for (char c : data) {
        s += c;
        if (static_cast<uint8_t>(c) == kIac) s += c;
    }
    return s;
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// What the door reads: everything the device hands out while the
// caller's bytes wait, in reads of at most `most` bytes (a read of
// protocol bytes alone gives none).
std::string ReadAll(platform::LineDevice& line, int fd, std::size_t most) {
    std::string got;
    uint8_t buf[256];
    for (;;) {
        int n = line.Read(buf, most);
        FUZZ_CHECK(n >= 0, "the line is gone while the caller is there");
        if (n == 0 && !Readable(fd)) return got;
        FUZZ_CHECK(static_cast<std::size_t>(n) <= most, "a read gave more than asked");
        got.append(reinterpret_cast<char*>(buf), static_cast<std::size_t>(n));
    }
}

// The cursor-position answers to the probe, as the input describes them,
// and whether they make the door take UTF-8.
std::string ProbeAnswer(fuzz::InputReader& in, bool telnet, bool& utf8) {
    uint8_t form = in.Byte();
    int row = 1 + in.Byte() % 30, column = 1 + in.Byte() % 85, moved = in.Byte() % 4;
    int row2 = (form & 4) ? row + 1 : row;
    auto report = [](int r, int c) {
        return "\x1b[" + std::to_string(r) + ";" + std::to_string(c) + "R";
    };
    std::string a;
    if (form & 1) a += "x"; // a key typed before the answer
    a += report(row, column);
    bool second = (form & 2) == 0;
    if (second) a += (form & 8 ? "\x1b[" : "") + report(row2, column + moved);
    utf8 = second && row2 == row && moved == 1 && column <= 78;
    if (form & 0x10) {
        // A broken first report: no answer the door can read.
        a = "\x1b[" + std::to_string(row) + "x";
        utf8 = false;
    }
    if (telnet && (form & 0x20)) {
        std::string spread;
        for (char c : a)
            spread += std::string(1, c) + static_cast<char>(kIac) + static_cast<char>(kNop);
        a = spread;
    }
    return a;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::InputReader in(data, size);
    const uint8_t mode = in.Byte();
    const int kind = mode & 3;
    const bool telnet = kind != 2;
    const bool negotiating = kind == 1 || kind == 3;
    const bool overSocket = kind < 2 || (mode & 4);
    const std::size_t most = 1 + in.Byte() % 64;

    fuzz::FakePlatform fakes;
    static CallerClock clock;
    clock = CallerClock{};
    platform::SetClock(&clock);

    // The door's descriptors and the caller's end.
    Peer peer;
    int doorIn = -1, doorOut = -1, extra[2] = {-1, -1};
    if (overSocket) {
        int fds[2];
        FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0);
        doorIn = doorOut = fds[0];
        peer.write = peer.read = fds[1];
    } else {
        int toDoor[2], fromDoor[2];
        FUZZ_CHECK(::pipe(toDoor) == 0 && ::pipe(fromDoor) == 0);
        doorIn = toDoor[0];
        peer.write = toDoor[1];
        peer.read = fromDoor[0];
        doorOut = fromDoor[1];
        extra[0] = doorOut;
        extra[1] = peer.read;
    }
    NonBlocking(peer.read);
    clock.peer = &peer;

    platform::TelnetLine socketLine;
    platform::StdioLine stdioLine;
    platform::LineDevice* line = nullptr;
    if (kind < 2) {
        FUZZ_CHECK(socketLine.Open(doorIn, negotiating));
        line = &socketLine;
    } else {
        FUZZ_CHECK(stdioLine.Open(doorIn, doorOut, kind == 3));
        line = &stdioLine;
    }
    Negotiation rules;
    std::string expectedOut = negotiating ? "\xff\xfb\x01\xff\xfb\x03" : "";

    // The events: what the caller sends, and what the door must read.
    std::string pending, sent, want, got;
    const uint64_t startMs = platform::MonotonicMillis();
    bool afterLoneCr = false;
    auto deliver = [&] {
        peer.Send(pending);
        sent += pending;
        pending.clear();
        got += ReadAll(*line, doorIn, most);
    };
    const int events = in.Byte();
    for (int i = 0; i < events; ++i) {
        uint8_t e = in.Byte();
        bool wasAfterLoneCr = afterLoneCr;
        afterLoneCr = false;
        switch (e % 9) {
        case 0:
        case 1:
        case 2: { // a data byte
            uint8_t b = in.Byte();
            if (telnet && b == 13) b = 'M';
            pending += static_cast<char>(b);
            if (telnet && b == kIac) pending += static_cast<char>(kIac);
            // On telnet the LF or NUL right after a lone CR is its pair.
            if (!(telnet && wasAfterLoneCr && (b == 10 || b == 0))) want += static_cast<char>(b);
            break;
        }
        case 3: // Enter
            pending += (e & 0x10) ? std::string("\r\n") : std::string("\r\0", 2);
            want += '\r';
            break;
        case 4: // a lone CR
            pending += '\r';
            want += '\r';
            afterLoneCr = true;
            break;
        case 5: { // an option command
            if (!telnet) break;
            uint8_t command = static_cast<uint8_t>(kWill + in.Byte() % 4), option = in.Byte();
            pending += {static_cast<char>(kIac), static_cast<char>(command),
                        static_cast<char>(option)};
            if (negotiating) rules.Command(command, option);
            break;
        }
        case 6: { // a command of two bytes (NOP, AYT, ... or any other byte)
            if (!telnet) break;
            uint8_t c = in.Byte();
            if (c == kSb || c >= kWill) c = kNop;
            pending += {static_cast<char>(kIac), static_cast<char>(c)};
            break;
        }
        case 7: { // a subnegotiation, its 255s doubled
            if (!telnet) break;
            pending += {static_cast<char>(kIac), static_cast<char>(kSb)};
            pending += Escaped(in.Field8());
            pending += {static_cast<char>(kIac), static_cast<char>(kSe)};
            break;
        }
        default:
            deliver();
            afterLoneCr = wasAfterLoneCr;
            break;
        }
    }
    deliver();
    if (!telnet) {
        // Standard input folds Enter: a LF or NUL right after a CR is its
        // pair, wherever the reads cut (within the pair's time).
        want.clear();
        bool afterCr = false;
        for (char c : sent) {
            bool pair = afterCr && (c == '\n' || c == '\0');
            afterCr = c == '\r';
            if (!pair) want += c;
        }
    }
    const bool inTime = platform::MonotonicMillis() - startMs < 40;
    if (telnet || inTime)
        FUZZ_CHECK(got == want, "read " + fuzz::Show(got) + ", sent " + fuzz::Show(sent) +
                                    ", the data is " + fuzz::Show(want));
    expectedOut += rules.answers;

    // The door writes; the caller receives it as it was, 255 doubled on
    // telnet.
    const std::string text = in.Field8();
    for (std::size_t at = 0; at < text.size();) {
        int w = line->Write(reinterpret_cast<const uint8_t*>(text.data()) + at, text.size() - at);
        FUZZ_CHECK(w > 0, "the line takes nothing");
        at += static_cast<std::size_t>(w);
    }
    if (kind < 2) socketLine.Close(); // what still waits goes out
    peer.Receive();
    expectedOut += telnet ? Escaped(text) : text;
    FUZZ_CHECK(peer.received == expectedOut, "the caller received " + fuzz::Show(peer.received) +
                                                 ", wanted " + fuzz::Show(expectedOut) +
                                                 " after " + fuzz::Show(sent));
    peer.received.clear();

    // The character-set probe on the same line, through the driver.
    if (in.Byte() & 1) {
        if (kind < 2) socketLine.Open(doorIn, false);
        bool utf8 = false;
        clock.answer = ProbeAnswer(in, telnet, utf8);
        Session.BaudRate = 38400;
        ComAttachDevice(line);
        ComOpen(1);
        const bool took = DetectUtf8Terminal();
        FUZZ_CHECK(took == utf8, "took " + std::string(took ? "UTF-8" : "code page 437") +
                                     " for the answer " + fuzz::Show(clock.answer));
        peer.Receive();
        FUZZ_CHECK(peer.received.rfind(kProbe, 0) == 0,
                   "the probe went out as " + fuzz::Show(peer.received));
        ComClose();
    }
    line->Close();
    ComAttachDevice(nullptr);
    platform::SetClock(&fakes.clock);
    ::close(doorIn);
    if (peer.write != doorIn) ::close(peer.write);
    for (int fd : extra)
        if (fd >= 0) ::close(fd);
    if (overSocket && peer.read != peer.write) ::close(peer.read);
    return 0;
}
