#include "door/com.h"

#include "door/door.h"
#include "platform/clock.h"
#include "platform/line.h"

ComDriverState Com;

namespace {
platform::LineDevice* gDevice = nullptr;
bool gLineGone = false;

struct PortEntry {
    uint16_t base;
    uint8_t vector;
    uint8_t mask;
};
constexpr PortEntry kPorts[4] = {
    {0x3F8, 0x0C, 0x10}, {0x2F8, 0x0B, 0x08}, {0x3E8, 0x0C, 0x10}, {0x2E8, 0x0B, 0x08}};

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
} // namespace

void ComAttachDevice(platform::LineDevice* device) {
    gDevice = device;
    gLineGone = false;
}
platform::LineDevice* ComDevice() { return gDevice; }

void ComReset() {
    Com = ComDriverState{};
    gDevice = nullptr;
    gLineGone = false;
}

void ComOpen(int16_t port) {
    if (Com.PortOpen || port < 1 || port > 4) return;
    const PortEntry& e = kPorts[port - 1];
    int irq = Session.NonstandardIrq;
    Com.SecondPic = irq > 7;
    Com.PicBase = Com.SecondPic ? 0xA0 : 0x20;
    Com.ComBase = e.base;
    if (irq == 0) {
        Com.ComVector = e.vector;
        Com.ComIrqMask = e.mask;
    } else {
        Com.ComVector = static_cast<uint8_t>(irq <= 7 ? irq + 8 : irq + 0x68);
        Com.ComIrqMask = static_cast<uint8_t>(1u << (irq % 8));
    }
    Com.RxHead = Com.RxTail = 0;
    Com.XoffReceived = false;
    ComSetFifo(14);
    Com.PortOpen = true;
}

void ComClose() {
    if (!Com.PortOpen) return;
    Com.PortOpen = false;
    ComSetFifo(0);
    if (gDevice) gDevice->Close();
}

void ComSetRate(int32_t rate) {
    if (rate == 0) return;
    Com.Divisor = static_cast<uint16_t>(115200 / rate);
    if (gDevice && Com.Divisor != 0) gDevice->SetRate(115200 / Com.Divisor);
}

void ComSetLine(int dataBits, int parity, int stopBits) {
    if (dataBits < 5 || dataBits > 8 || parity < 0 || parity > 2 || stopBits < 1 || stopBits > 2)
        return;
    uint8_t v = static_cast<uint8_t>(dataBits - 5);
    if (stopBits == 2) v |= 4;
    if (parity == 1) v |= 0x18;
    if (parity == 2) v |= 0x08;
    Com.LineControl = v;
}

void ComSetParams(int32_t rate, int dataBits, int parity, int stopBits) {
    if (!Com.PortOpen) return;
    ComSetRate(rate);
    ComSetLine(dataBits, parity, stopBits);
}

void ComSetFifo(uint16_t level) {
    switch (level) {
    case 1: Com.FifoControl = 0x01; break;
    case 4: Com.FifoControl = 0x41; break;
    case 8: Com.FifoControl = 0x81; break;
    case 14: Com.FifoControl = 0xC1; break;
    default: Com.FifoControl = 0x00; break;
    }
}

void ComPoll() {
    if (!Com.PortOpen || !gDevice || gLineGone) return;
    uint8_t buf[256];
    for (;;) {
        int n = gDevice->Read(buf, sizeof buf);
        if (n < 0) {
            gLineGone = true;
            return;
        }
        if (n == 0) return;
        for (int i = 0; i < n; ++i) StoreReceived(buf[i]);
        if (n < static_cast<int>(sizeof buf)) return;
    }
}

int ComWaitFd() {
    if (!Com.PortOpen || !gDevice || gLineGone) return -1;
    return gDevice->Fd();
}

bool ComByteReady() {
    ComPoll();
    return Com.RxHead != Com.RxTail;
}

uint16_t ComReadByte() {
    ComPoll();
    if (Com.RxHead == Com.RxTail) return 0xFFFF;
    uint8_t b = Com.RxRing[Com.RxHead];
    Com.RxHead = static_cast<uint16_t>((Com.RxHead + 1) % 1024);
    return b;
}

bool ComCarrier() {
    if (!Com.PortOpen || !gDevice) return false;
    ComPoll();
    if (gLineGone) return false;
    return gDevice->Carrier();
}

namespace {
// Waits for the line to take output: CTS and XOFF. Returns false when the
// byte is to be given up.
bool WaitUntilSendable(uint32_t& budget) {
    uint16_t last = platform::TickCount();
    auto spend = [&]() {
        uint16_t now = platform::TickCount();
        if (now != last) {
            budget -= std::min<uint32_t>(budget, static_cast<uint16_t>(now - last));
            last = now;
        }
    };
    if (Com.CtsFlow) {
        while (!gDevice->ClearToSend()) {
            spend();
            if (budget == 0) return false;
            int fd = gDevice->Fd();
            platform::TheClock().WaitReadable({&fd, 1}, 10);
        }
    }
    if (Com.XonXoffFlow) {
        while (Com.XoffReceived && ComCarrier()) {
            int fd = ComWaitFd();
            platform::TheClock().WaitReadable({&fd, 1}, 50);
            ComPoll();
        }
    }
    return true;
}

// Hands bytes to the device until all are taken or the budget runs out.
void SendRun(const uint8_t* p, std::size_t n, uint32_t& budget) {
    uint16_t last = platform::TickCount();
    while (n > 0) {
        int w = gDevice->Write(p, n);
        if (w < 0) return;
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
            continue;
        }
        uint16_t now = platform::TickCount();
        if (now != last) {
            budget -= std::min<uint32_t>(budget, static_cast<uint16_t>(now - last));
            last = now;
        }
        if (budget == 0) return;
        platform::TheClock().Delay(1);
    }
}
} // namespace

void ComSendByte(uint8_t b) {
    if (!Com.PortOpen || !gDevice) return;
    uint32_t budget = kGiveUpTicks;
    if (!WaitUntilSendable(budget)) return;
    SendRun(&b, 1, budget);
}

void ComSendText(std::string_view text) {
    if (!Com.PortOpen || !gDevice) return;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    std::size_t n = text.size();
    while (n > 0) {
        uint32_t budget = kGiveUpTicks;
        if (!WaitUntilSendable(budget)) {
            // the first byte is given up; the rest goes on
            ++p;
            --n;
            continue;
        }
        // Send as much as possible in one piece; an XOFF that arrives is
        // honoured at the next piece.
        std::size_t chunk = n;
        SendRun(p, chunk, budget);
        p += chunk;
        n -= chunk;
        ComPoll();
    }
}
