// The caller's character set: code page 437 as it is, or UTF-8 on the line
// (output translated, input decoded back), and the terminal's own answer
// that chooses between them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

#include "door/com.h"
#include "door/input.h"
#include "door/session.h"
#include "door/startup.h"
#include "flow/flow.h"
#include "platform/line_telnet.h"
#include "support/fakes.h"
#include "values/cp437.h"

namespace {

using fake::DoorTest;

std::string Utf8(char32_t cp) {
    std::string s;
    AppendUtf8(s, cp);
    return s;
}

std::string Received() {
    std::string got;
    while (ComByteReady())
        got += static_cast<char>(ComReadByte());
    return got;
}

class CharsetTest : public DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        StartRemote();
        line.output.clear();
    }
};

TEST_F(CharsetTest, ByDefaultEveryByteGoesOutAndComesInAsItIs) {
    EXPECT_EQ(ComCharset(), CallerCharset::Cp437);
    std::string all;
    for (int b = 0; b < 256; ++b)
        if (b != 17 && b != 19) all += static_cast<char>(b);
    ComSendText(all);
    EXPECT_EQ(line.output, all);
    line.Send(all);
    EXPECT_EQ(Received(), all);
}

TEST_F(CharsetTest, Utf8SendsEachGlyphAboveAsciiAndLeavesSequencesAndAsciiAlone) {
    ComSetCharset(CallerCharset::Utf8);
    ComSendText("\x1b[1;33;44m\xc9\xcd\xbb \xfe Roll\x1b[0m\r\n\xaf\xff");
    EXPECT_EQ(line.output, "\x1b[1;33;44m" + Utf8(U'╔') + Utf8(U'═') + Utf8(U'╗') + " " +
                               Utf8(U'■') + " Roll\x1b[0m\r\n" + Utf8(U'»') + Utf8(0xA0));

    // Every glyph above 127 goes out as its UTF-8 form and, typed back by
    // the terminal, is the same byte again.
    std::string high;
    for (int b = 128; b < 256; ++b)
        high += static_cast<char>(b);
    line.output.clear();
    ComSendText(high);
    std::string expected;
    for (char c : high)
        expected += Utf8(Cp437Glyph(static_cast<uint8_t>(c)));
    EXPECT_EQ(line.output, expected);
    line.Send(line.output);
    EXPECT_EQ(Received(), high);
}

TEST_F(CharsetTest, Utf8InputIsDecodedToCodePage437OrABlank) {
    ComSetCharset(CallerCharset::Utf8);
    struct Case {
        const char* What;
        std::string In;
        std::string Out;
    };
    const Case cases[] = {
        {"accented letter",
         "Ren\xc3\xa9"
         "e",
         "Ren\x82"
         "e"},
        {"pasted guillemet", "\xc2\xbb", "\xaf"},
        {"ASCII and control keys", "a\r\b\x1b", "a\r\b\x1b"},
        {"no such glyph: euro", "\xe2\x82\xac!", " !"},
        {"emoji, four bytes", "\xf0\x9f\x98\x80x", " x"},
        {"glyph of a control byte is no control", "\xe2\x98\xba\xe2\x8c\x82", "  "},
        {"C1 control", "\xc2\x9b", " "},
        {"stray continuation", "\x80q", " q"},
        {"cut short", "\xc3Z", " Z"},
        {"overlong", "\xc0\xaf\xe0\x80\xaf", "   "},
        {"surrogate", "\xed\xa0\x80", " "},
        {"bytes that start nothing", "\xff\xf8", "  "},
    };
    for (const auto& c : cases) {
        line.Send(c.In);
        EXPECT_EQ(Received(), c.Out) << c.What;
    }
    // XON and XOFF are still the flow control.
    line.Send("a\x13\xc3\xa9");
    EXPECT_EQ(Received(), "a\x82");
    EXPECT_FALSE(Com.XoffReceived);
}

TEST_F(CharsetTest, ACharacterSplitOverReadsIsOneKey) {
    ComSetCharset(CallerCharset::Utf8);
    line.Send("\xe2");
    EXPECT_FALSE(ComByteReady());
    line.Send("\x95", 50);
    line.Send("\xac", 100);
    clock.Advance(60);
    EXPECT_FALSE(ComByteReady());
    clock.Advance(60);
    EXPECT_EQ(Received(), "\xce"); // ╬
}

// A line that takes nothing until a given time.
class RefusingLine : public fake::FakeLine {
  public:
    explicit RefusingLine(fake::FakeClock& clock) : FakeLine(clock), clock_(clock) {}
    int Write(const uint8_t* buf, std::size_t n) override {
        return clock_.Millis() < refuseUntil ? 0 : FakeLine::Write(buf, n);
    }
    uint64_t refuseUntil = 0;

  private:
    fake::FakeClock& clock_;
};

TEST_F(CharsetTest, AGivenUpCharacterTakesItsWholeUtf8FormWithIt) {
    RefusingLine refusing(clock);
    ComAttachDevice(&refusing);
    ComSetCharset(CallerCharset::Utf8);
    // Longer than the give-up budget of 2,160 ticks: the first character is
    // given up, the second waits the rest and goes.
    refusing.refuseUntil = clock.Millis() + 2160 * 10000 / 182 + 5000;
    ComSendText("\xc9\xcd");
    EXPECT_EQ(refusing.output, Utf8(U'═'));
    ComAttachDevice(&line);
}

// On a telnet line 255 is the non-breaking space: as UTF-8 it needs no
// doubling; a doubled 255 typed back is no UTF-8 and is a blank.
TEST_F(CharsetTest, OnTelnetTheTranslationComesBeforeTheIacDoubling) {
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    platform::TelnetLine telnet;
    ASSERT_TRUE(telnet.Open(sv[0]));
    ComAttachDevice(&telnet);
    ComSetCharset(CallerCharset::Cp437);
    ComSendText("\xff");
    ComSetCharset(CallerCharset::Utf8);
    ComSendText("\xff");
    std::string wire;
    char buf[16];
    for (int i = 0; i < 200 && wire.size() < 4; ++i) {
        ssize_t n = ::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) wire.append(buf, static_cast<std::size_t>(n));
        ::usleep(1000);
    }
    EXPECT_EQ(wire, "\xff\xff\xc2\xa0");
    ASSERT_EQ(::write(sv[1], "\xff\xff\xc3\xbf", 4), 4);
    std::string got;
    for (int i = 0; i < 200 && got.size() < 2; ++i) {
        got += Received();
        ::usleep(1000);
    }
    EXPECT_EQ(got, " \x98"); // ÿ is 152 in code page 437
    ComAttachDevice(&line);
    ::close(sv[0]);
    ::close(sv[1]);
}

TEST(CharsetSettingTest, NamesTheSysopMayUse) {
    struct Case {
        const char* Text;
        bool Valid;
        CharsetSetting Setting;
    };
    const Case cases[] = {
        {"", true, CharsetSetting::Cp437},
        {"cp437", true, CharsetSetting::Cp437},
        {"CP437", true, CharsetSetting::Cp437},
        {"utf8", true, CharsetSetting::Utf8},
        {"UTF-8", true, CharsetSetting::Utf8},
        {"Auto", true, CharsetSetting::Auto},
        {"latin1", false, {}},
        {"utf8 ", false, {}},
        {"437", false, {}},
    };
    for (const auto& c : cases) {
        CharsetSetting s =
            c.Setting == CharsetSetting::Auto ? CharsetSetting::Cp437 : CharsetSetting::Auto;
        EXPECT_EQ(ParseCharsetSetting(c.Text, s), c.Valid) << c.Text;
        if (c.Valid) {
            EXPECT_EQ(s, c.Setting) << c.Text;
        }
    }
}

// The caller's terminal, enough of it for the probe: one row of cells, a
// cursor that printable characters move (one column per character in
// UTF-8, one per byte otherwise, held at the right margin), backspace,
// cursor positioning, and the answer to a cursor position request.
class ProbedTerminal : public fake::FakeLine {
  public:
    ProbedTerminal(fake::FakeClock& clock, bool utf8, int column)
        : FakeLine(clock), utf8_(utf8), column_(column) {
        cells.replace(0, 16, "Entering door...");
    }
    int Write(const uint8_t* buf, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i)
            Take(buf[i]);
        return FakeLine::Write(buf, n);
    }
    bool answers = true;
    std::string cells = std::string(80, '.');
    int Column() const { return column_; }

  private:
    void Take(uint8_t b) {
        if (!sequence_.empty()) {
            sequence_ += static_cast<char>(b);
            if (b >= 0x40 && sequence_.size() > 2) Perform();
            return;
        }
        if (b == 27) {
            sequence_ = "\x1b";
        } else if (b == '\b') {
            column_ = std::max(1, column_ - 1);
        } else if (b >= 32 && !(utf8_ && (b & 0xC0) == 0x80)) {
            cells[static_cast<std::size_t>(column_ - 1)] = b < 128 ? static_cast<char>(b) : '#';
            column_ = std::min(80, column_ + 1);
        }
    }
    void Perform() {
        std::string s = sequence_;
        sequence_.clear();
        if (s == "\x1b[6n" && answers)
            Send("\x1b[5;" + std::to_string(column_) + "R", 20);
        else if (s.back() == 'H')
            column_ = std::atoi(s.substr(s.find(';') + 1).c_str());
    }
    bool utf8_;
    int column_;
    std::string sequence_;
};

class ProbeTest : public DoorTest {
  protected:
    bool Probe(ProbedTerminal& t, int32_t rate = 38400) {
        StartRemote("R", rate);
        ComAttachDevice(&t);
        // What the terminal answers wakes the door's wait.
        clock.Sources = {[this] { return keys.NextAt(); }, [&t] { return t.NextAt(); }};
        start_ = clock.Millis();
        return DetectUtf8Terminal();
    }
    uint64_t Took() { return clock.Millis() - start_; }
    uint64_t start_ = 0;
};

TEST_F(ProbeTest, AUtf8TerminalMovesOneColumnASingleByteOneTwo) {
    struct Case {
        bool Utf8;
        int Column;
        bool Detected;
        const char* Erase;
    };
    const Case cases[] = {
        {true, 17, true, "\x1b[5;17H \x1b[5;17H"},
        {false, 17, false, "\x1b[5;17H  \x1b[5;17H"},
        {false, 78, false, "\x1b[5;78H  \x1b[5;78H"},
        // At the margin a single-byte terminal moves one column too: that
        // tells nothing, and both columns there are blanked.
        {false, 79, false, "\x1b[5;79H  \x1b[5;79H"},
        {true, 79, false, "\x1b[5;79H  \x1b[5;79H"},
    };
    for (const auto& c : cases) {
        ProbedTerminal t(clock, c.Utf8, c.Column);
        t.Send("stray keys");
        std::string before = t.cells;
        EXPECT_EQ(Probe(t), c.Detected) << c.Column;
        EXPECT_EQ(t.output, std::string("\x1b[6n\xc3\xa9\x1b[6n") + c.Erase) << c.Column;
        // Nothing of the probe stays, what stood before the cursor is
        // untouched, and the cursor is back where it was.
        EXPECT_EQ(t.cells.find('#'), std::string::npos) << c.Column;
        std::size_t kept = static_cast<std::size_t>(c.Column - 1);
        EXPECT_EQ(t.cells.substr(0, kept), before.substr(0, kept)) << c.Column;
        EXPECT_EQ(t.Column(), c.Column);
        EXPECT_LT(Took(), 200u);
        EXPECT_FALSE(ComByteReady());
        ResetProgramState();
    }
}

TEST_F(ProbeTest, ATerminalThatDoesNotAnswerStaysCodePage437WithinTheAnsiWait) {
    for (int32_t rate : {38400, 1200}) {
        ProbedTerminal t(clock, true, 17);
        t.answers = false;
        EXPECT_FALSE(Probe(t, rate));
        EXPECT_NEAR(static_cast<double>(Took()), rate < 2400 ? 6000 : 3000, 120);
        EXPECT_EQ(t.output, "\x1b[6n\xc3\xa9\x1b[6n\b\b  \b\b");
        ResetProgramState();
    }
}

TEST_F(ProbeTest, ALocalCallerIsNotAsked) {
    StartLocal();
    EXPECT_FALSE(DetectUtf8Terminal());
    EXPECT_EQ(line.output, "");
}

class CharsetStartUpTest : public DoorTest {};

TEST_F(CharsetStartUpTest, TheSettingChoosesTheRemoteCallersCharacterSet) {
    std::ofstream("door.cfg", std::ios::binary) << "DOOR32\r\n.\r\n";
    std::ofstream("DOOR32.SYS", std::ios::binary)
        << "0\r\n0\r\n0\r\nHost\r\n1\r\nJane\r\nJane\r\n10\r\n30\r\n1\r\n1\r\n";
    int sv[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    platform::Environment env;
    env.Line = "fd:" + std::to_string(sv[0]);

    env.Charset = "utf8";
    DoorStartUp({"door.cfg"}, env);
    EXPECT_NE(Session.BaudRate, 0);
    EXPECT_EQ(ComCharset(), CallerCharset::Utf8);

    ResetProgramState();
    env.Charset = "";
    DoorStartUp({"door.cfg"}, env);
    EXPECT_EQ(ComCharset(), CallerCharset::Cp437);
    // Neither setting asks the terminal anything.
    char buf[64];
    EXPECT_LT(::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT), 0);

    // auto asks, after the status line is up; this terminal says nothing.
    ResetProgramState();
    env.Charset = "auto";
    DoorStartUp({"door.cfg"}, env);
    EXPECT_EQ(ComCharset(), CallerCharset::Cp437);
    EXPECT_EQ(Text(2, 24, 4), "Jane");
    ssize_t n = ::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT);
    EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
              "\x1b[6n\xc3\xa9\x1b[6n\b\b  \b\b");
    // A caller without ANSI is not asked.
    ResetProgramState();
    std::ofstream("DOOR32.SYS", std::ios::binary)
        << "0\r\n0\r\n0\r\nHost\r\n1\r\nJane\r\nJane\r\n10\r\n30\r\n0\r\n1\r\n";
    DoorStartUp({"door.cfg"}, env);
    EXPECT_FALSE(Session.AnsiEnabled);
    EXPECT_EQ(ComCharset(), CallerCharset::Cp437);
    EXPECT_LT(::recv(sv[1], buf, sizeof buf, MSG_DONTWAIT), 0);

    ResetProgramState();
    env.Charset = "ebcdic";
    EXPECT_EQ(RunUntilEnd([&env] { DoorStartUp({"door.cfg"}, env); }), 0);
    const std::string message = "\xfe ERROR: Invalid PIPSTACK_CHARSET setting 'ebcdic'!";
    EXPECT_EQ(Text(1, 1, static_cast<int>(message.size())), message);
    ::close(sv[0]);
    ::close(sv[1]);
}

} // namespace
