#include <gtest/gtest.h>

#include <string>

#include "platform/line_telnet.h"

namespace {

std::string Filtered(platform::TelnetFilter& f, const std::string& in) {
    std::string out(in.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    out.resize(f.Filter(reinterpret_cast<const uint8_t*>(in.data()), in.size(), p));
    return out;
}

TEST(TelnetFilterTest, CommandsAreConsumedAndLineEndsBecomeOneCr) {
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
    std::string out(2 * in.size(), '\0');
    out.resize(platform::TelnetEscape(reinterpret_cast<const uint8_t*>(in.data()), in.size(),
                                      reinterpret_cast<uint8_t*>(out.data())));
    EXPECT_EQ(out, std::string("a\xff\xff"
                               "b\xff\xff\xff\xff",
                               8));
}

} // namespace
