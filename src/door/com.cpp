#include "door/com.h"

#include <algorithm>
#include <string>

#include "door/state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/line.h"
#include "values/cp437.h"
#include "values/utf8.h"

ComDriverState& Com = DoorState.Com;

namespace {
ComLineState& Line() {
    return DoorState.Line;
}

constexpr uint32_t kGiveUpTicks = 2160;

void StoreReceived(uint8_t b) {
    if (Com.XonXoffFlow && b == 19) {
        Com.XoffReceived = true;
        return;
    }
    if (Com.XonXoffFlow && b == 17) {
        Com.XoffReceived = false;
        return;
    }
    Com.XoffReceived = false;
    uint16_t next = static_cast<uint16_t>((Com.RxTail + 1) % 1024);
    if (next == Com.RxHead) return; // ring full: the newest byte is dropped
    Com.RxRing[Com.RxTail] = b;
    Com.RxTail = next;
}

// What a UTF-8 terminal sends, back to code page 437. Only a glyph above
// 127 is taken: a character whose code page 437 form is a control byte's
// glyph ("☺", "⌂") must not act as that control, and one the code page
// lacks, or a broken one, is a blank. A character may come split over two
// reads: its first bytes wait for the rest.
void TakeUtf8(uint8_t b) {
    std::string& pending = Line().Utf8Pending;
    pending += static_cast<char>(b);
    while (!pending.empty()) {
        Utf8Char ch = DecodeUtf8(pending);
        if (ch.Is == Utf8Char::Kind::Short) return;
        if (ch.Is == Utf8Char::Kind::Broken) {
            StoreReceived(' ');
        } else if (ch.Length == 1) {
            StoreReceived(static_cast<uint8_t>(ch.Code));
        } else {
            uint8_t c = ch.Valid ? Cp437FromUnicode(ch.Code) : 0;
            StoreReceived(c >= 0x80 ? c : ' ');
        }
        pending.erase(0, ch.Length);
    }
}

void TakeReceived(uint8_t b) {
    if (Line().Charset == CallerCharset::Utf8)
        TakeUtf8(b);
    else
        StoreReceived(b);
}

// The text as it goes on the line in the caller's character set.
std::string_view InCallerCharset(std::string_view text, std::string& store) {
    if (Line().Charset != CallerCharset::Utf8) return text;
    auto high = [](char c) { return static_cast<uint8_t>(c) >= 0x80; };
    if (std::none_of(text.begin(), text.end(), high)) return text;
    store.reserve(text.size() * 3);
    for (char c : text) {
        if (high(c))
            AppendUtf8(store, Cp437Glyph(static_cast<uint8_t>(c)));
        else
            store += c;
    }
    return store;
}

// How many bytes from p on make up one character of the caller's: a byte
// given up takes the rest of its UTF-8 form with it.
std::size_t CharacterLength(const uint8_t* p, std::size_t n) {
    std::size_t len = 1;
    if (Line().Charset == CallerCharset::Utf8)
        while (len < n && (p[len] & 0xC0) == 0x80)
            ++len;
    return len;
}
} // namespace

void ComSetCharset(CallerCharset charset) {
    Line().Charset = charset;
    Line().Utf8Pending.clear();
}
CallerCharset ComCharset() {
    return Line().Charset;
}

void ComAttachDevice(platform::LineDevice* device) {
    Line().Device = device;
    Line().Gone = false;
}
platform::LineDevice* ComDevice() {
    return Line().Device;
}

void ComReset() {
    DoorState.Com = {};
    DoorState.Line = {};
}

void ComOpen(int16_t port) {
    if (Com.PortOpen || port < 1 || port > 4) return;
    Com.RxHead = Com.RxTail = 0;
    Com.PortOpen = true;
}

void ComClose() {
    if (!Com.PortOpen) return;
    Com.PortOpen = false;
    if (Line().Device) Line().Device->Close();
}

void ComSetRate(int32_t rate) {
    if (!Com.PortOpen || rate == 0) return;
    auto divisor = static_cast<uint16_t>(115200 / rate);
    if (Line().Device && divisor != 0) Line().Device->SetRate(115200 / divisor);
}

void ComPoll() {
    if (!Com.PortOpen || !Line().Device || Line().Gone) return;
    uint8_t buf[256];
    for (;;) {
        int n = Line().Device->Read(buf, sizeof buf);
        if (n < 0) {
            Line().Gone = true;
            return;
        }
        if (n == 0) return;
        for (int i = 0; i < n; ++i)
            TakeReceived(buf[i]);
        if (n < static_cast<int>(sizeof buf)) return;
    }
}

int ComWaitFd() {
    if (!Com.PortOpen || !Line().Device || Line().Gone) return -1;
    return Line().Device->Fd();
}

int ComCarrierWatchMs() {
    if (!Com.PortOpen || !Line().Device || Line().Gone) return -1;
    return Line().Device->CarrierWatchMs();
}

bool ComByteReady() {
    if (Com.RxHead == Com.RxTail) ComPoll();
    return Com.RxHead != Com.RxTail;
}

uint16_t ComReadByte() {
    if (Com.RxHead == Com.RxTail) ComPoll();
    if (Com.RxHead == Com.RxTail) return 0xFFFF;
    uint8_t b = Com.RxRing[Com.RxHead];
    Com.RxHead = static_cast<uint16_t>((Com.RxHead + 1) % 1024);
    return b;
}

int ComPeekByte() {
    if (Com.RxHead == Com.RxTail) ComPoll();
    if (Com.RxHead == Com.RxTail) return -1;
    return Com.RxRing[Com.RxHead];
}

bool ComCarrier() {
    if (!Com.PortOpen || !Line().Device || Line().Gone) return false;
    ComPoll();
    if (Line().Gone) return false;
    // A line that lost its caller stays lost: it is not waited on again.
    if (!Line().Device->Carrier()) Line().Gone = true;
    return !Line().Gone;
}

namespace {
// The give-up budget of the byte at the head of the output: ticks of the
// PC timer counted while the line does not take it.
struct GiveUpBudget {
    uint32_t Left = kGiveUpTicks;
    uint16_t Last = platform::TickCount();

    void Renew() {
        Left = kGiveUpTicks;
        Last = platform::TickCount();
    }
    // Counts the ticks that passed; false when the budget is used up.
    bool Spend() {
        uint16_t now = platform::TickCount();
        if (now != Last) {
            Left -= std::min<uint32_t>(Left, static_cast<uint16_t>(now - Last));
            Last = now;
        }
        return Left > 0;
    }
};

void WaitForLine(int ms) {
    int fd = ComWaitFd();
    platform::TheClock().WaitReadable({&fd, 1}, ms);
}

// Waits while CTS is down, taking in what the caller sends meanwhile.
// False when the byte is to be given up: its budget ran out, or the caller
// is gone and nothing will raise CTS again.
bool WaitForCts(GiveUpBudget& budget) {
    if (!Com.CtsFlow) return true;
    while (!Line().Device->ClearToSend()) {
        if (!ComCarrier() || !budget.Spend()) return false;
        WaitForLine(10);
    }
    return true;
}

// Holds output after an XOFF until XON, any other byte, or carrier loss.
// A stop request (the BBS ending the door) ends the hold too, so the key
// wait can end the program. The carrier test takes in what the caller
// sent, so the flag is looked at after it: a releasing byte lets output
// go on at once, not after another wait.
void WaitWhileXoff() {
    if (!Com.XonXoffFlow) return;
    while (Com.XoffReceived) {
        if (!ComCarrier() || !Com.XoffReceived || platform::StopRequested()) return;
        WaitForLine(1000);
    }
}

// Output goes out in pieces of at most this size, so an XOFF from the
// caller holds it within one piece.
constexpr std::size_t kSendPiece = 256;

// A line that takes no output while it is clear to send, on a device that
// holds output at XOFF itself, is held by the caller (the kernel has taken
// the XOFF out of the input, so the driver never sees it).
bool HeldAtXoffByDevice() {
    if (!Com.XonXoffFlow || !Line().Device->HoldsOutputAtXoff()) return false;
    if (Com.CtsFlow && !Line().Device->ClearToSend()) return false;
    return ComCarrier();
}
// How long one wait of such a hold lasts before carrier and a stop request
// are looked at again; the device wakes it sooner when output can go on.
constexpr int kDeviceHoldWaitMs = 1000;
} // namespace

void ComSendText(std::string_view original) {
    if (!Com.PortOpen || !Line().Device) return;
    std::string translated;
    std::string_view text = InCallerCharset(original, translated);
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t n = text.size();
    while (n > 0) {
        GiveUpBudget budget;
        ComPoll(); // an XOFF that came in holds what follows
        if (!WaitForCts(budget)) {
            // This character is given up; the next starts afresh.
            std::size_t skip = CharacterLength(p, n);
            p += skip;
            n -= skip;
            continue;
        }
        WaitWhileXoff();
        std::size_t piece = std::min(n, kSendPiece);
        while (piece > 0) {
            int w = Line().Device->Write(p, piece);
            if (w < 0) return; // nothing can reach the caller any more
            if (w > 0) {
                p += w;
                n -= static_cast<std::size_t>(w);
                piece -= static_cast<std::size_t>(w);
                budget.Renew();
                continue;
            }
            // A device that holds output at the caller's XOFF itself keeps
            // it, like the driver's own hold, without a time limit: until
            // the caller lets it go, carrier drops or the door is stopped.
            if (HeldAtXoffByDevice()) {
                if (platform::StopRequested()) return;
                budget.Renew();
                Line().Device->WaitWritable(kDeviceHoldWaitMs);
                continue;
            }
            // Given up when the line took nothing for the whole budget, or
            // at once when the caller is gone and nothing will drain it.
            if (!budget.Spend() || !ComCarrier()) {
                std::size_t skip = CharacterLength(p, n);
                p += skip;
                n -= skip;
                break;
            }
            Line().Device->WaitWritable(10);
        }
    }
}
