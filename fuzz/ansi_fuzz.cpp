// The local ANSI interpreter and the sysop's terminal view over any bytes
// the door may print (caller-typed text echoed in chat included): the
// cursor never leaves the screen, and what the view sends to the sysop's
// terminal is only the sequences it means to send and glyphs, never a raw
// control byte; a terminal that obeys those bytes shows the local screen.
#include <array>
#include <string>
#include <string_view>

#include "door/local.h"
#include "fuzz_support.h"
#include "platform/screen.h"
#include "platform/terminal_view.h"
#include "values/cp437.h"

namespace {

using platform::ScreenCols;
using platform::ScreenRows;

// The sysop's terminal as far as the view drives it: cursor moves, the
// whole-screen clear, colours, the cursor shown or hidden, glyphs as UTF-8,
// no wrap at the right edge.
struct HostTerminal {
    std::array<char32_t, ScreenCols * ScreenRows> glyph{};
    std::array<int, ScreenCols * ScreenRows> attr{};
    int col = 1, row = 1, colour = 7;

    void Apply(const std::string& out) {
        std::size_t i = 0;
        while (i < out.size()) {
            auto b = static_cast<uint8_t>(out[i]);
            if (b == 0x1b) {
                i = Sequence(out, i);
                continue;
            }
            FUZZ_CHECK(b >= 0x20 && b != 0x7f, "raw control byte " + std::to_string(b));
            char32_t cp = 0;
            std::size_t len = b < 0x80 ? 1 : (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : 4;
            FUZZ_CHECK(b < 0x80 || (b >= 0xc2 && b <= 0xf4), "bad UTF-8 lead");
            FUZZ_CHECK(i + len <= out.size(), "UTF-8 cut short");
            cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
            for (std::size_t k = 1; k < len; ++k) {
                auto c = static_cast<uint8_t>(out[i + k]);
                FUZZ_CHECK((c & 0xc0) == 0x80, "bad UTF-8 continuation");
                cp = (cp << 6) | (c & 0x3f);
            }
            FUZZ_CHECK(!(cp >= 0x80 && cp < 0xa0), "C1 control character");
            i += len;
            glyph[(row - 1) * ScreenCols + (col - 1)] = cp;
            attr[(row - 1) * ScreenCols + (col - 1)] = colour;
            if (col < ScreenCols) ++col;
        }
    }

    // ESC [ parameters final: only what the view sends.
    std::size_t Sequence(const std::string& out, std::size_t i) {
        FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[', "ESC not followed by [");
        std::size_t j = i + 2;
        std::string params;
        while (j < out.size() &&
               ((out[j] >= '0' && out[j] <= '9') || out[j] == ';' || out[j] == '?'))
            params += out[j++];
        FUZZ_CHECK(j < out.size(), "sequence cut short");
        const char f = out[j];
        if (f == 'H') {
            int r = 1, c = 1;
            if (!params.empty()) {
                std::size_t semi = params.find(';');
                FUZZ_CHECK(semi != std::string::npos, "cursor move " + params);
                r = std::stoi(params.substr(0, semi));
                c = std::stoi(params.substr(semi + 1));
            }
            FUZZ_CHECK(r >= 1 && r <= ScreenRows && c >= 1 && c <= ScreenCols,
                       "cursor moved off the screen: " + params);
            row = r;
            col = c;
        } else if (f == 'J') {
            FUZZ_CHECK(params == "2", "erase " + params);
            glyph.fill(U' ');
            attr.fill(colour);
        } else if (f == 'm') {
            colour = Colour(params);
        } else if (f == 'h' || f == 'l') {
            FUZZ_CHECK(params == "?25", "mode " + params);
        } else {
            FUZZ_CHECK(false, std::string("unexpected sequence final ") + f);
        }
        return j + 1;
    }

    static int Colour(const std::string& params) {
        static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        int a = 7;
        std::size_t at = 0;
        while (at <= params.size()) {
            std::size_t end = params.find(';', at);
            if (end == std::string::npos) end = params.size();
            int p =
                std::stoi(params.substr(at, end - at).empty() ? "0" : params.substr(at, end - at));
            if (p == 0)
                a = 7;
            else if (p == 5)
                a |= 0x80;
            else if (p >= 30 && p <= 37)
                a = (a & ~0x0f) | kPc[p - 30];
            else if (p >= 90 && p <= 97)
                a = (a & ~0x0f) | 8 | kPc[p - 90];
            else if (p >= 40 && p <= 47)
                a = (a & ~0x70) | (kPc[p - 40] << 4);
            else
                FUZZ_CHECK(false, "colour " + params);
            at = end + 1;
        }
        return a;
    }
};

void CheckCursor() {
    const auto& s = platform::TheScreen();
    const int height = s.WindowBottom() - s.WindowTop() + 1;
    FUZZ_CHECK(s.WhereX() >= 1 && s.WhereX() <= ScreenCols,
               "cursor column " + std::to_string(s.WhereX()));
    FUZZ_CHECK(s.WhereY() >= 1 && s.WhereY() <= height, "cursor row " + std::to_string(s.WhereY()));
    FUZZ_CHECK(s.CursorScreenRow() >= 1 && s.CursorScreenRow() <= ScreenRows);
}

void CheckShown(const HostTerminal& term) {
    const auto& s = platform::TheScreen();
    for (int r = 1; r <= ScreenRows; ++r)
        for (int c = 1; c <= ScreenCols; ++c) {
            const int i = (r - 1) * ScreenCols + (c - 1);
            FUZZ_CHECK(term.glyph[i] == Cp437Glyph(s.CharAt(c, r)),
                       "glyph at " + std::to_string(c) + "," + std::to_string(r));
            FUZZ_CHECK(term.attr[i] == s.AttrAt(c, r),
                       "colour at " + std::to_string(c) + "," + std::to_string(r));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FakePlatform fakes;
    // The first byte picks the window: the door's rows 1 to 23 above the
    // status line, or the whole screen as at start-up.
    if (size > 0) {
        platform::TheScreen().SetWindow(1, data[0] & 1 ? 25 : 23);
        ++data;
        --size;
    }
    platform::TerminalView view(-1);
    HostTerminal term;
    for (std::size_t i = 0; i < size; ++i) {
        LocalAnsiChar(data[i]);
        CheckCursor();
        // The view brings the terminal up to date now and then, and at the end.
        if (i % 61 == 60) term.Apply(view.Render(platform::TheScreen()));
    }
    term.Apply(view.Render(platform::TheScreen()));
    CheckShown(term);
    return 0;
}
