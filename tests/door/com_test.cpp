#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <pty.h>
#include <unistd.h>

#include "door/com.h"
#include "door/input.h"
#include "platform/line_serial.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace {

using fake::DoorTest;

// Milliseconds of n PC timer ticks.
constexpr uint64_t TicksMs(uint64_t n) {
    return n * 10000 / 182;
}

// A fake line that notes when each write happened, can lose its carrier
// at a given time, can refuse output for a while, and can react to the
// first write (to put a byte from the caller in the middle of a text).
class TimedLine : public fake::FakeLine {
  public:
    explicit TimedLine(fake::FakeClock& clock) : FakeLine(clock), clock_(clock) {}
    int Write(const uint8_t* buf, std::size_t n) override {
        if (clock_.Millis() < refuseUntil) return 0;
        if (writeTimes.empty() && onFirstWrite) onFirstWrite();
        writeTimes.push_back(clock_.Millis());
        writeSizes.push_back(n);
        return FakeLine::Write(buf, n);
    }
    bool Carrier() override { return clock_.Millis() < carrierUntil && FakeLine::Carrier(); }
    bool HoldsOutputAtXoff() override { return holdsXoff; }

    uint64_t refuseUntil = 0;
    uint64_t carrierUntil = UINT64_MAX;
    bool holdsXoff = false;
    std::function<void()> onFirstWrite;
    std::vector<uint64_t> writeTimes;
    std::vector<std::size_t> writeSizes;

  private:
    fake::FakeClock& clock_;
};

class ComTest : public DoorTest {
  protected:
    void OpenOn(platform::LineDevice& device, int16_t port = 1) {
        ComAttachDevice(&device);
        ComOpen(port);
        ComSetRate(38400);
    }
    TimedLine timed{clock};
};

TEST_F(ComTest, OpenIgnoresBadPortsAndASecondOpen) {
    ComAttachDevice(&line);
    for (int16_t port : {0, 5, -1}) {
        ComOpen(port);
        EXPECT_FALSE(Com.PortOpen) << port;
    }
    ComSetRate(2400); // not open: the line keeps its rate
    EXPECT_EQ(line.rate, 0);
    ComOpen(2);
    EXPECT_TRUE(Com.PortOpen);
    line.Send("Q");
    ASSERT_TRUE(ComByteReady());
    ComOpen(1); // a second open keeps the ring
    EXPECT_EQ(ComReadByte(), 'Q');
}

TEST_F(ComTest, TheRateTheLineGets) {
    OpenOn(line);
    const struct {
        int32_t rate;
        int32_t lineRate;
    } cases[] = {{2400, 2400}, {38400, 38400},   {16800, 19200}, {14400, 14400},
                 {300, 300},   {115200, 115200}, {28800, 28800}};
    for (const auto& c : cases) {
        ComSetRate(c.rate);
        EXPECT_EQ(line.rate, c.lineRate) << c.rate;
    }
    ComSetRate(0); // ignored
    EXPECT_EQ(line.rate, 28800);
    ComSetRate(230400); // beyond the UART: the line keeps its rate
    EXPECT_EQ(line.rate, 28800);
}

TEST_F(ComTest, CloseLetsGoOfTheLine) {
    OpenOn(line);
    ComClose();
    EXPECT_FALSE(Com.PortOpen);
    EXPECT_TRUE(line.closed);
    ComClose(); // a second close does nothing
    EXPECT_FALSE(Com.PortOpen);
}

TEST_F(ComTest, RingOrderEmptyReadAndXonXoffTakenOut) {
    OpenOn(line);
    EXPECT_FALSE(ComByteReady());
    EXPECT_EQ(ComReadByte(), 0xFFFF);
    line.Send(std::string("a\x13") + "b\x11" + "\xff" + "c");
    std::string got;
    while (ComByteReady())
        got += static_cast<char>(ComReadByte());
    EXPECT_EQ(got, "ab\xff"
                   "c");
    EXPECT_FALSE(Com.XoffReceived);
    EXPECT_EQ(ComReadByte(), 0xFFFF);
    line.Send("\x13");
    EXPECT_FALSE(ComByteReady());
    EXPECT_TRUE(Com.XoffReceived);
}

TEST_F(ComTest, FullRingDropsTheNewestBytes) {
    OpenOn(line);
    std::string sent;
    for (int i = 0; i < 1100; ++i)
        sent += static_cast<char>('A' + i % 26);
    line.Send(sent);
    EXPECT_TRUE(ComByteReady());
    std::string got;
    while (ComByteReady())
        got += static_cast<char>(ComReadByte());
    EXPECT_EQ(got, sent.substr(0, 1023));
    // The ring works on after wrapping round.
    line.Send("xyz");
    got.clear();
    while (ComByteReady())
        got += static_cast<char>(ComReadByte());
    EXPECT_EQ(got, "xyz");
}

TEST_F(ComTest, XoffHoldsOutputUntilXonAnyByteOrCarrierLoss) {
    OpenOn(timed);
    // XON five seconds later: output goes on at that moment, with no
    // further wait.
    timed.Send("\x13");
    timed.Send("\x11", 5000);
    ComSendText("held");
    ASSERT_EQ(timed.writeTimes.size(), 1u);
    EXPECT_EQ(timed.writeTimes[0], 5000u);
    EXPECT_EQ(timed.output, "held");

    // Any other byte resumes output and reaches the ring.
    timed.Send("\x13");
    timed.Send("k", 3000);
    uint64_t t0 = clock.Millis();
    ComSendText("go");
    EXPECT_EQ(timed.writeTimes.back(), t0 + 3000);
    EXPECT_EQ(timed.output, "heldgo");
    EXPECT_EQ(ComReadByte(), 'k');

    // A caller who hangs up while output is held ends the hold.
    timed.Send("\x13");
    timed.carrierUntil = clock.Millis() + 2000;
    t0 = clock.Millis();
    ComSendText("lost");
    EXPECT_LE(clock.Millis(), t0 + 3000);
    EXPECT_FALSE(ComCarrier());
}

TEST_F(ComTest, TextGoesOutInFewWritesAndAnXoffHoldsTheRestAtOnce) {
    OpenOn(timed);
    std::string text(1000, 'x');
    ComSendText(text);
    EXPECT_EQ(timed.output, text);
    EXPECT_LE(timed.writeSizes.size(), 4u);

    // An XOFF that comes in while a long text is going out holds what is
    // left of it; XON four seconds later lets the rest go.
    timed.output.clear();
    timed.writeTimes.clear();
    timed.writeSizes.clear();
    timed.onFirstWrite = [this] {
        timed.Send("\x13");
        timed.Send("\x11", 4000);
    };
    uint64_t t0 = clock.Millis();
    ComSendText(text);
    EXPECT_EQ(timed.output, text);
    ASSERT_GE(timed.writeTimes.size(), 2u);
    EXPECT_EQ(timed.writeTimes[0], t0);
    EXPECT_LE(timed.writeSizes[0], 256u);
    EXPECT_EQ(timed.writeTimes[1], t0 + 4000);
}

TEST_F(ComTest, AByteTheLineDoesNotTakeIsGivenUpAfterItsBudget) {
    // CTS down for good: each byte waits its 2,160 ticks and is dropped.
    OpenOn(line);
    line.cts = false;
    uint64_t t0 = clock.Millis();
    ComSendText("ab");
    EXPECT_EQ(line.output, "");
    uint64_t spent = clock.Millis() - t0;
    EXPECT_GE(spent, 2 * TicksMs(2159));
    EXPECT_LE(spent, 2 * TicksMs(2161) + 100);

    // A line that takes nothing for a while: the bytes wait and go out.
    line.cts = true;
    OpenOn(timed);
    timed.refuseUntil = clock.Millis() + 30000;
    ComSendText("late");
    EXPECT_EQ(timed.output, "late");
    ASSERT_EQ(timed.writeTimes.size(), 1u);
    EXPECT_GE(timed.writeTimes[0], timed.refuseUntil);

    // A line that takes nothing at all: the first byte is given up after
    // its budget, the next byte starts afresh and goes.
    timed.output.clear();
    timed.refuseUntil = clock.Millis() + TicksMs(2160) + 5000;
    ComSendText("12");
    EXPECT_EQ(timed.output, "2");
}

// A serial port whose kernel holds output at XOFF: a line that takes
// nothing while CTS is up is the caller's hold, kept as long as it lasts.
TEST_F(ComTest, AHoldOfTheDeviceAtXoffHasNoTimeLimit) {
    OpenOn(timed);
    timed.holdsXoff = true;
    timed.refuseUntil = clock.Millis() + 200000; // far beyond the budget
    ComSendText("held");
    EXPECT_EQ(timed.output, "held");
    ASSERT_EQ(timed.writeTimes.size(), 1u);
    EXPECT_GE(timed.writeTimes[0], timed.refuseUntil);

    // With CTS down the budget still runs: the byte is given up.
    timed.output.clear();
    timed.cts = false;
    timed.refuseUntil = clock.Millis() + 200000;
    ComSendText("x");
    EXPECT_EQ(timed.output, "");

    // The caller who hangs up ends the hold.
    timed.cts = true;
    timed.refuseUntil = UINT64_MAX;
    timed.carrierUntil = clock.Millis() + 3000;
    uint64_t t0 = clock.Millis();
    ComSendText("lost");
    EXPECT_LE(clock.Millis(), t0 + 4100);
    EXPECT_EQ(timed.output, "");
}

TEST_F(ComTest, NoWaitForCtsOnceTheCallerIsGone) {
    OpenOn(timed);
    timed.cts = false;
    timed.carrierUntil = clock.Millis() + 1000;
    uint64_t t0 = clock.Millis();
    ComSendText(std::string(100, 'z'));
    EXPECT_LE(clock.Millis() - t0, 1100u);
    EXPECT_EQ(timed.output, "");
    EXPECT_FALSE(ComCarrier());
}

TEST_F(ComTest, HangUpAtAPromptEndsTheVisitWithinASecond) {
    StartRemote();
    ComAttachDevice(&timed);
    clock.Sources.push_back([this] { return timed.NextAt(); });
    timed.hangUpAt = clock.Millis() + 20000;
    int code = RunUntilEnd([] { DoorReadKey(); });
    EXPECT_EQ(code, 0);
    EXPECT_LE(clock.Millis(), 21000u);
    // The notice still goes to the line, as it would to a modem.
    EXPECT_NE(timed.output.find("Loss of Carrier Detected!  Returning to BBS!"), std::string::npos);
}

TEST_F(ComTest, AHungUpLineIsNoLongerWaitedOn) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    platform::SerialLine serial;
    ASSERT_TRUE(serial.Open(name));
    OpenOn(serial);
    EXPECT_TRUE(ComCarrier());
    EXPECT_GE(ComWaitFd(), 0);
    ASSERT_EQ(::write(master, "k\x13", 2), 2);
    for (int i = 0; i < 100 && !ComByteReady(); ++i)
        ::usleep(1000);
    EXPECT_EQ(ComReadByte(), 'k');
    EXPECT_TRUE(Com.XoffReceived);
    ::close(master);
    EXPECT_FALSE(ComCarrier());
    EXPECT_EQ(ComWaitFd(), -1);
    ComSendText("bye"); // no wait for an XON that cannot come
    ComClose();
    ::close(slave);
}

} // namespace
