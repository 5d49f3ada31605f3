#include "platform/terminal_keyboard.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "platform/console.h"
#include "platform/linux_clock.h"
#include "values/cp437.h"
#include "values/utf8.h"

namespace platform {

namespace {
constexpr uint8_t kEsc = 27;

// The PC codes of a key alone and with Shift, Ctrl and Alt (0: none).
struct KeyCodes {
    uint8_t Plain, Shift, Ctrl, Alt;
};

constexpr KeyCodes kHome{71, 71, 119, 151}, kUp{72, 72, 141, 152}, kPgUp{73, 73, 132, 153},
    kLeft{75, 75, 115, 155}, kCentre{76, 76, 143, 0}, kRight{77, 77, 116, 157},
    kEnd{79, 79, 117, 159}, kDown{80, 80, 145, 160}, kPgDn{81, 81, 118, 161},
    kIns{82, 82, 146, 162}, kDel{83, 83, 147, 163}, kNone{0, 0, 0, 0};

KeyCodes FunctionKey(int n) { // n = 1..12
    if (n <= 10) {
        auto i = static_cast<uint8_t>(n - 1);
        return {static_cast<uint8_t>(59 + i), static_cast<uint8_t>(84 + i),
                static_cast<uint8_t>(94 + i), static_cast<uint8_t>(104 + i)};
    }
    return n == 11 ? KeyCodes{133, 135, 137, 139} : KeyCodes{134, 136, 138, 140};
}

// The code for the modifier parameter of xterm (1 + Shift 1, Alt 2,
// Ctrl 4, Meta 8).
uint8_t WithModifier(const KeyCodes& k, int modifier) {
    int bits = modifier > 1 ? modifier - 1 : 0;
    if (bits & 4) return k.Ctrl;
    if (bits & (2 | 8)) return k.Alt;
    if (bits & 1) return k.Shift;
    return k.Plain;
}

// The key named by the final letter of a cursor-key sequence.
KeyCodes LetterKey(char f) {
    switch (f) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'C': return kRight;
    case 'D': return kLeft;
    case 'E': return kCentre;
    case 'F': return kEnd;
    case 'H': return kHome;
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return kNone;
    }
}

// The key named by the number of an ESC [ n ~ sequence.
KeyCodes TildeKey(int n) {
    switch (n) {
    case 1:
    case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4:
    case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return FunctionKey(n - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return FunctionKey(n - 11);
    case 23:
    case 24: return FunctionKey(n - 12);
    default: return kNone;
    }
}

// Alt with a letter, digit, minus or equals: the PC's scan code.
uint8_t AltCode(uint8_t c) {
    static constexpr char kRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z')
        for (int i = 0; i < static_cast<int>(sizeof kRows); ++i)
            if (kRows[i] == static_cast<char>(c)) return static_cast<uint8_t>(16 + i);
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return 0;
}

// The numbers of a parameter text "n;m;..." (an empty field counts as 1).
void Numbers(std::string_view params, int& first, int& second) {
    int values[2] = {1, 1};
    int field = 0;
    int value = -1;
    for (char ch : params) {
        if (ch == ';') {
            if (field < 2 && value >= 0) values[field] = value;
            ++field;
            value = -1;
        } else if (ch >= '0' && ch <= '9') {
            value = value < 0 ? ch - '0' : (value < 10000 ? value * 10 + (ch - '0') : value);
        }
    }
    if (field < 2 && value >= 0) values[field] = value;
    first = values[0];
    second = values[1];
}

bool IsCsiParam(uint8_t b) {
    return b >= 0x30 && b <= 0x3F;
}
bool IsCsiIntermediate(uint8_t b) {
    return b >= 0x20 && b <= 0x2F;
}
bool IsFinal(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

// Longest escape sequence taken apart (ESC and the introducer counted);
// longer ones are thrown away whole.
constexpr std::size_t kMaxSequence = 32;
} // namespace

void KeyDecoder::Extended(uint8_t code) {
    if (code == 0) return; // a key the PC keyboard does not have
    keys_.push_back(0);
    keys_.push_back(code);
}

uint8_t KeyDecoder::Pop() {
    if (keys_.empty()) return 0;
    uint8_t k = keys_.front();
    keys_.pop_front();
    return k;
}

void KeyDecoder::Clear() {
    discard_ = Discard::None;
    pending_.clear();
    keys_.clear();
}

void KeyDecoder::Feed(std::string_view bytes) {
    pending_.append(bytes);
    while (!pending_.empty() && DecodeOne(More::MayCome)) {
    }
}

void KeyDecoder::Expire() {
    while (!pending_.empty())
        DecodeOne(More::WillNot);
    discard_ = Discard::None; // the rest of an overlong sequence never came
}

bool KeyDecoder::DiscardOne() {
    const auto b = static_cast<uint8_t>(pending_[0]);
    if (IsCsiParam(b) && discard_ != Discard::CsiIntermediates) {
        pending_.erase(0, 1);
        return true;
    }
    if (IsCsiIntermediate(b) && discard_ != Discard::Ss3Params) {
        discard_ = Discard::CsiIntermediates;
        pending_.erase(0, 1);
        return true;
    }
    // The final byte ends the sequence and goes with it; any other byte
    // breaks it off and is read again.
    discard_ = Discard::None;
    if (IsFinal(b)) pending_.erase(0, 1);
    return true;
}

bool KeyDecoder::DecodeOne(More more) {
    if (discard_ != Discard::None) return DiscardOne();
    auto at = [this](std::size_t i) { return static_cast<uint8_t>(pending_[i]); };
    const std::size_t size = pending_.size();
    const uint8_t b = at(0);

    if (b != kEsc) {
        if (b < 0x80) {
            pending_.erase(0, 1);
            if (b == 0)
                Extended(3); // Ctrl-@, as the PC delivers it
            else if (b == 127)
                Key(8);
            else
                Key(b);
            return true;
        }
        // UTF-8 from the terminal: a character that code page 437 has
        // above 127 becomes that byte; other characters are dropped; a
        // byte that starts no whole sequence is taken as it is.
        Utf8Char ch = DecodeUtf8(pending_);
        if (ch.Is == Utf8Char::Kind::Short && more == More::MayCome) return false;
        if (ch.Is != Utf8Char::Kind::Whole) {
            pending_.erase(0, 1);
            Key(b);
            return true;
        }
        pending_.erase(0, ch.Length);
        uint8_t c = Cp437FromUnicode(ch.Code);
        if (c >= 0x80) Key(c);
        return true;
    }

    if (size < 2) {
        if (more == More::MayCome) return false;
        pending_.erase(0, 1);
        Key(kEsc);
        return true;
    }
    const uint8_t intro = at(1);

    if (intro == '[' || intro == 'O') {
        if (size == 2) {
            if (more == More::MayCome) return false;
            // ESC and the letter were typed on their own (Alt-[, Alt-O).
            pending_.erase(0, 2);
            if (intro == 'O') {
                Extended(AltCode('o'));
            } else {
                Key(kEsc);
                Key('[');
            }
            return true;
        }
        // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
        if (intro == '[' && at(2) == '[') {
            if (size < 4) {
                if (more == More::MayCome) return false;
                pending_.clear();
                return true;
            }
            uint8_t f = at(3);
            pending_.erase(0, 4);
            if (f >= 'A' && f <= 'E') Extended(static_cast<uint8_t>(59 + (f - 'A')));
            return true;
        }
        std::size_t i = 2;
        while (i < size && i < kMaxSequence && IsCsiParam(at(i)))
            ++i;
        std::size_t paramEnd = i;
        if (intro == '[')
            while (i < size && i < kMaxSequence && IsCsiIntermediate(at(i)))
                ++i;
        if (i >= kMaxSequence) {
            // Too long: what came so far goes, and so does the rest of the
            // sequence when it comes.
            discard_ = paramEnd < i   ? Discard::CsiIntermediates
                       : intro == '[' ? Discard::CsiParams
                                      : Discard::Ss3Params;
            pending_.erase(0, i);
            return true;
        }
        if (i >= size) {
            if (more == More::MayCome) return false;
            pending_.clear(); // cut short: thrown away
            return true;
        }
        if (!IsFinal(at(i))) {
            pending_.erase(0, i); // broken: drop it, the stray byte is read again
            return true;
        }
        const char f = static_cast<char>(at(i));
        const std::string params = pending_.substr(2, paramEnd - 2);
        const bool plain = paramEnd == i; // no intermediate bytes
        pending_.erase(0, i + 1);
        if (!plain || (!params.empty() && (params[0] < '0' || params[0] > ';'))) return true;
        int n, modifier;
        Numbers(params, n, modifier);
        if (intro == '[') {
            if (f == '~')
                Extended(WithModifier(TildeKey(n), modifier));
            else if (f == 'Z')
                Extended(15); // Shift-Tab
            else
                Extended(WithModifier(LetterKey(f), params.empty() ? 1 : modifier));
            return true;
        }
        // ESC O: the keypad in application mode and the VT100 F1 to F4;
        // a modifier, when there is one, is the last number.
        if (params.find(';') == std::string::npos && !params.empty()) modifier = n;
        if (f == 'M') {
            Key(13);
        } else if (f >= 'j' && f <= 'y') {
            static constexpr char kPad[] = "*+,-./0123456789";
            Key(static_cast<uint8_t>(kPad[f - 'j']));
        } else if (f == 'X') {
            Key('=');
        } else {
            Extended(WithModifier(LetterKey(f), modifier));
        }
        return true;
    }

    // ESC before a letter or digit: the terminal's way of sending Alt.
    if (uint8_t code = AltCode(intro); code != 0) {
        pending_.erase(0, 2);
        Extended(code);
        return true;
    }
    // Otherwise the ESC key, then the next byte on its own.
    pending_.erase(0, 1);
    Key(kEsc);
    return true;
}

TerminalKeyboard::TerminalKeyboard(int fd, Echo echo) : fd_(fd), echo_(std::move(echo)) {}

TerminalKeyboard::~TerminalKeyboard() {
    Close();
}

bool TerminalKeyboard::Open() {
    if (::tcgetattr(fd_, &saved_) != 0) return false;
    opened_ = true;
    return SetRaw();
}

bool TerminalKeyboard::SetRaw() {
    if (!opened_) return false;
    struct termios t = saved_;
    t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Reads return at once with what is there; output processing stays as
    // it was, so plain console lines still end where they should.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    raw_ = 1;
    return true;
}

void TerminalKeyboard::Close() {
    if (!raw_) return;
    raw_ = 0;
    ::tcsetattr(fd_, TCSANOW, &saved_);
}

void TerminalKeyboard::RestoreFromSignal() const {
    if (raw_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

void TerminalKeyboard::Pump(Wait wait) {
    for (;;) {
        if (gone_) {
            decoder_.Expire();
            return;
        }
        int timeout = 0;
        if (decoder_.Pending()) {
            int64_t left = static_cast<int64_t>(lastByteMs_ + EscapeWaitMs) -
                           static_cast<int64_t>(MonotonicMillis());
            if (left <= 0) {
                decoder_.Expire();
                continue;
            }
            timeout = static_cast<int>(left);
        } else if (!decoder_.Empty() || wait == Wait::No) {
            timeout = 0;
        } else {
            timeout = -1;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = PollUnlessStopped(&p, 1, timeout);
        if (r < 0 && errno == EINTR && !StopRequested()) continue;
        if (r < 0 || (r == 0 && StopRequested())) return;
        if (r == 0) {
            if (timeout == 0) return;
            continue; // the rest of a sequence did not come: expire it
        }
        if (p.revents & POLLIN) {
            char buf[256];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                lastByteMs_ = MonotonicMillis();
                decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                gone_ = true;
            }
        } else if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            gone_ = true;
        }
        if (gone_) {
            // The sysop's terminal has gone: end as on a hangup signal.
            RequestStop();
            continue;
        }
        if (!decoder_.Pending() && (!decoder_.Empty() || wait == Wait::No)) return;
    }
}

bool TerminalKeyboard::KeyPressed() {
    Pump(Wait::No);
    return !decoder_.Empty();
}

uint8_t TerminalKeyboard::ReadKey() {
    if (decoder_.Empty()) Pump(Wait::ForKey);
    return decoder_.Pop(); // 0 only when a stop or a hangup ended the wait
}

bool TerminalKeyboard::ReadLine(std::string& line, std::size_t max) {
    line.clear();
    auto echo = [this](std::string_view s) {
        if (echo_) echo_(s);
    };
    for (;;) {
        if (decoder_.Empty()) Pump(Wait::ForKey);
        if (decoder_.Empty()) return false; // stop request or hangup
        uint8_t k = decoder_.Pop();
        if (k == 0) {
            decoder_.Pop(); // extended keys do nothing on the line
        } else if (k == 13 || k == 10) {
            echo("\r\n");
            return true;
        } else if (k == 8) {
            if (!line.empty()) {
                line.pop_back();
                echo("\b \b");
            }
        } else if (k >= 32 && line.size() < max) {
            line += static_cast<char>(k);
            echo(std::string_view(&line.back(), 1));
        }
    }
}

void TerminalKeyboard::Suspend() {
    Close();
}

void TerminalKeyboard::Resume() {
    SetRaw();
    decoder_.Clear();
}

} // namespace platform
