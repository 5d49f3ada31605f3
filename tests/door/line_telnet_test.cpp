/*
 * Checks platform::TelnetFilter and TelnetEscape. Incoming telnet bytes lose their commands,
 * option negotiation and subnegotiation, so only keys remain, and each line end becomes one CR;
 * outgoing 255 bytes are doubled. Each input is fed to a fresh filter once whole and once a byte
 * at a time, so the filter must carry a half-read command or a pending CR across calls. After
 * StartNegotiating the filter also queues replies, which TakeReplies drains; without that call
 * nothing is answered.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/line_telnet.h"

namespace {

std::string Filtered(platform::TelnetFilter& f, const std::string& in) {
    // The output buffer is sized to the input, so this relies on Filter never writing more bytes
    // than it was given; the count it returns trims the string to the bytes kept.
    std::string out(in.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    out.resize(f.Filter(reinterpret_cast<const uint8_t*>(in.data()), in.size(), p));
    return out;
}

TEST(TelnetFilterTest, CommandsAreConsumedAndLineEndsBecomeOneCr) {
    // Each case pairs raw bytes with the keys left. For example "a\r\0b" keeps "a\rb", since CR
    // NUL and CR LF both become one CR, while a lone LF passes unchanged and an option byte of 255
    // after WILL is consumed rather than read as IAC.
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"plain keys", "abc", "abc"},
        {"escaped 255",
         "a\xff\xff"
         "b",
         "a\xff"
         "b"},
        {"will/wont/do/dont", "\xff\xfb\x01x\xff\xfc\x03y\xff\xfd\x18z\xff\xfe\x1fw", "xyzw"},
        {"option byte 255", std::string("\xff\xfb\xff", 3) + "k", "k"},
        {"two-byte commands",
         "\xff\xf1"
         "a\xff\xf6"
         "b",
         "ab"},
        {"subnegotiation",
         std::string("q\xff\xfa\x18\x00"
                     "ANSI\xff\xf0r",
                     12),
         "qr"},
        {"255 inside subnegotiation", "\xff\xfa\x1f\xff\xff\x50\xff\xf0s", "s"},
        {"CR LF", "a\r\nb", "a\rb"},
        {"CR NUL", std::string("a\r\0b", 4), "a\rb"},
        {"lone CR", "a\rb", "a\rb"},
        {"CR CR LF", "\r\r\n", "\r\r"},
        {"CR then IAC", "\r\xff\xfb\x01z", "\rz"},
        {"LF alone", "\n", "\n"},
        {"ESC sequences pass", "\x1b[12;40R", "\x1b[12;40R"},
    };
    for (const auto& c : cases) {
        platform::TelnetFilter whole;
        EXPECT_EQ(Filtered(whole, c.in), c.out) << c.name;
        // The same bytes split into single-byte reads give the same keys.
        platform::TelnetFilter split;
        std::string got;
        for (char ch : c.in)
            got += Filtered(split, std::string(1, ch));
        EXPECT_EQ(got, c.out) << c.name << " (byte by byte)";
    }
}

TEST(TelnetFilterTest, OutgoingIacIsDoubled) {
    const std::string in("a\xff"
                         "b\xff\xff",
                         5);
    // Twice the input is the worst case, reached when every byte is 255; here five bytes holding
    // three 255s grow to eight.
    std::string out(2 * in.size(), '\0');
    out.resize(platform::TelnetEscape(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                      reinterpret_cast<uint8_t*>(out.data())));
    EXPECT_EQ(out, std::string("a\xff\xff"
                               "b\xff\xff\xff\xff",
                               8));
}

} // namespace

namespace {

// Builds raw bytes from ints so protocol values up to 255 can be listed directly; the cast to char
// keeps the low eight bits.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

constexpr int IAC = 255, WILL = 251, WONT = 252, DO = 253, DONT = 254;
constexpr int BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31, LINEMODE = 34;

// The door as a telnet server: its offer, and its answer to each thing a
// client may say, fed whole and byte by byte. An answer goes out only when
// an option changes, so two sides that both follow this never loop.
TEST(TelnetFilterTest, AsTheServerItOffersEchoAndGoAheadAndAnswersEachOptionOnce) {
    // keys are what Filter returns and replies what TakeReplies drains afterwards. For example,
    // after the offer DONT ECHO turns echo off with no reply, and a later DO ECHO turns it on
    // again and earns WILL ECHO; TTYPE, NAWS and LINEMODE are refused whichever side raises them.
    const struct {
        const char* name;
        std::string in;
        std::string keys, replies;
    } cases[] = {
        {"client agrees to the offer", Bytes({IAC, DO, ECHO, IAC, DO, SGA}), "", ""},
        {"and asks again", Bytes({IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, ECHO}), "", ""},
        {"client refuses echo", Bytes({IAC, DONT, ECHO}), "", ""},
        {"then asks for it", Bytes({IAC, DONT, ECHO, IAC, DO, ECHO}), "",
         Bytes({IAC, WILL, ECHO})},
        {"turns echo off after agreeing", Bytes({IAC, DO, ECHO, IAC, DONT, ECHO}), "",
         Bytes({IAC, WONT, ECHO})},
        {"client offers what it may do", Bytes({IAC, WILL, SGA, IAC, WILL, BINARY}), "",
         Bytes({IAC, DO, SGA, IAC, DO, BINARY})},
        {"offered twice, answered once", Bytes({IAC, WILL, SGA, IAC, WILL, SGA}), "",
         Bytes({IAC, DO, SGA})},
        {"client's terminal type and size refused",
         Bytes({IAC, WILL, TTYPE, IAC, WILL, NAWS, IAC, WILL, LINEMODE}), "",
         Bytes({IAC, DONT, TTYPE, IAC, DONT, NAWS, IAC, DONT, LINEMODE})},
        {"what the door will not do refused", Bytes({IAC, DO, TTYPE, IAC, DO, LINEMODE}), "",
         Bytes({IAC, WONT, TTYPE, IAC, WONT, LINEMODE})},
        {"client binary, then no more", Bytes({IAC, DO, BINARY, IAC, DONT, BINARY}), "",
         Bytes({IAC, WILL, BINARY, IAC, WONT, BINARY})},
        {"a refusal of what is off is not answered",
         Bytes({IAC, WONT, TTYPE, IAC, DONT, TTYPE}), "", ""},
        {"keys around it, Enter as CR NUL and CR LF, a data 255",
         "a" + Bytes({IAC, DO, ECHO}) + std::string("\r\0b\r\n", 5) + Bytes({IAC, IAC}) + "c",
         "a\rb\r\xff"
         "c",
         ""},
    };
    for (const auto& c : cases) {
        platform::TelnetFilter whole;
        // Every negotiating filter opens with the same offer, WILL ECHO and WILL SGA, before any
        // input, so a client's DO for either only confirms what is already on and gets no answer.
        EXPECT_EQ(whole.StartNegotiating(), Bytes({IAC, WILL, ECHO, IAC, WILL, SGA}));
        EXPECT_EQ(Filtered(whole, c.in), c.keys) << c.name;
        EXPECT_EQ(whole.TakeReplies(), c.replies) << c.name;
        // TakeReplies empties the queue, so a second call right after returns nothing.
        EXPECT_EQ(whole.TakeReplies(), "") << c.name;

        platform::TelnetFilter split;
        split.StartNegotiating();
        std::string keys, replies;
        for (char ch : c.in) {
            keys += Filtered(split, std::string(1, ch));
            // Replies are drained after each byte, and their concatenation must equal what one
            // whole read produced.
            replies += split.TakeReplies();
        }
        EXPECT_EQ(keys, c.keys) << c.name << " (byte by byte)";
        EXPECT_EQ(replies, c.replies) << c.name << " (byte by byte)";
    }
}

// Where the BBS has negotiated already, the door stays silent.
TEST(TelnetFilterTest, WithoutNegotiatingNothingIsAnswered) {
    platform::TelnetFilter f;
    // After StartNegotiating all three requests would earn replies; here they are only consumed,
    // and the one key survives.
    EXPECT_EQ(Filtered(f, Bytes({IAC, DO, TTYPE, IAC, WILL, NAWS, IAC, DO, ECHO}) + "k"), "k");
    EXPECT_EQ(f.TakeReplies(), "");
}

} // namespace
