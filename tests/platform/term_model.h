// A small model of the sysop's terminal for checking what the view
// writes.
#pragma once
#include <array>
#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "values/cp437.h"

namespace ptytest {

// Just enough of a terminal to check the view: cursor moves, colours,
// clearing, cursor on and off, and glyphs (no wrap at column 80). Any
// other control byte or sequence is a failure.
struct TermModel {
    // Each cell starts as a blank with PC attribute 7, light grey on black. Attr keeps the
    // foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
    struct Cell {
        char32_t Glyph = ' ';
        int Attr = 7;
    };
    std::array<Cell, 80 * 25> Cells{};
    int Col = 1, Row = 1;
    int Attr = 7;
    bool CursorOn = true;
    bool Alternate = false;
    int GlyphsWritten = 0;
    int Bells = 0;
    // Output read while the program runs may stop inside a sequence: the
    // rest is then simply not played yet.
    bool Lenient = false;

    // Row-major from 1-based coordinates: column 1 of row 2 maps to index 80, and column 80 of row
    // 25 maps to 1999.
    Cell& At(int col, int row) { return Cells[(row - 1) * 80 + (col - 1)]; }

    void Sgr(const std::string& params) {
        // ANSI colour numbers list red before blue and the PC attribute lists them the other way
        // round, so the table swaps them: ANSI 1 (red) becomes PC 4 and ANSI 4 (blue) becomes PC
        // 1.
        static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        std::size_t i = 0;
        // A do-while loop, so an empty parameter list, as in ESC[m, still runs once with p of 0
        // and resets the colour.
        do {
            int p = 0;
            while (i < params.size() && params[i] != ';')
                p = p * 10 + (params[i++] - '0');
            ++i;
            // Worked example: params 1;31 starting from Attr 7 give 7|8 = 15 for bold, then (15 &
            // ~7) | 4 = 12, bright red on black.
            if (p == 0)
                Attr = 7;
            else if (p == 1)
                Attr |= 8;
            else if (p == 5)
                Attr |= 0x80;
            else if (p >= 30 && p <= 37)
                Attr = (Attr & ~7) | kPc[p - 30];
            else if (p >= 90 && p <= 97)
                Attr = (Attr & ~7) | kPc[p - 90] | 8;
            else if (p >= 40 && p <= 47)
                Attr = (Attr & ~0x70) | (kPc[p - 40] << 4);
            else
                ADD_FAILURE() << "unexpected colour parameter " << p;
        } while (i < params.size());
    }

    void Play(const std::string& bytes) {
        std::size_t i = 0;
        auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
        while (i < bytes.size()) {
            unsigned char b = byte(i);
            if (b == 7) {
                ++Bells;
                ++i;
                continue;
            }
            if (b == 27) {
                // In lenient mode, output cut off at an ESC or inside its parameters is left
                // unplayed rather than failing.
                if (Lenient && i + 1 >= bytes.size()) return;
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[') << "ESC outside a control sequence at " << i;
                std::size_t j = i + 2;
                while (j < bytes.size() &&
                       (std::isdigit(byte(j)) || bytes[j] == ';' || bytes[j] == '?'))
                    ++j;
                if (Lenient && j >= bytes.size()) return;
                ASSERT_LT(j, bytes.size());
                std::string params = bytes.substr(i + 2, j - i - 2);
                char f = bytes[j];
                i = j + 1;
                if (f == 'H') {
                    Row = Col = 1;
                    if (!params.empty()) {
                        std::size_t semi = params.find(';');
                        Row = std::stoi(params.substr(0, semi));
                        Col = std::stoi(params.substr(semi + 1));
                    }
                } else if (f == 'm') {
                    Sgr(params);
                } else if (f == 'J' && params == "2") {
                    // Clearing fills the cells with the current attribute, so a background set
                    // before ESC[2J colours the whole screen.
                    for (auto& c : Cells)
                        c = Cell{' ', Attr};
                } else if (params == "?25" && (f == 'h' || f == 'l')) {
                    CursorOn = f == 'h';
                } else if (params == "?1049" && (f == 'h' || f == 'l')) {
                    Alternate = f == 'h';
                } else if (params == "?7" && (f == 'h' || f == 'l')) {
                } else {
                    ADD_FAILURE() << "unexpected sequence " << params << f;
                }
                continue;
            }
            ASSERT_GE(b, 0x20) << "control byte " << int(b) << " at " << i;
            ASSERT_NE(b, 0x7f) << "DEL at " << i;
            char32_t cp;
            // The sequence length comes from the lead byte: below 0x80 one byte, below 0xE0 two,
            // below 0xF0 three, otherwise four. Each continuation byte adds six bits, so 0xC2 0xB0
            // gives (2 << 6) | 0x30 = 0xB0.
            int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
            // A glyph whose continuation bytes are not all in the buffer fails unless the model is
            // lenient, and then play stops there.
            if (i + extra >= bytes.size()) {
                ASSERT_TRUE(Lenient) << "UTF-8 cut short at " << i;
                return;
            }
            cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 7);
            for (int k = 1; k <= extra; ++k)
                cp = (cp << 6) | (byte(i + k) & 0x3F);
            i += 1 + extra;
            At(Col, Row) = Cell{cp, Attr};
            ++GlyphsWritten;
            // The column stops at 80, so further glyphs on that row overwrite the last cell.
            if (Col < 80) ++Col;
        }
    }

    // The glyphs of part of a row, as UTF-8.
    std::string Text(int col, int row, int len) {
        std::string out;
        for (int c = col; c < col + len && c <= 80; ++c)
            AppendUtf8(out, At(c, row).Glyph);
        return out;
    }

    // The model shows exactly the screen: glyphs, colours, cursor.
    void ExpectShows(const platform::LocalScreen& s) {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                // Each screen byte goes through Cp437Glyph before it is compared with the played
                // code point, and the first mismatch stops the check.
                ASSERT_EQ(At(c, r).Glyph, Cp437Glyph(s.CharAt(c, r)))
                    << "glyph at " << c << "," << r;
                ASSERT_EQ(At(c, r).Attr, s.AttrAt(c, r)) << "colour at " << c << "," << r;
            }
        EXPECT_EQ(CursorOn, s.CursorVisible());
        // Position is compared only when the cursor shows, since a hidden cursor may be left
        // anywhere.
        if (s.CursorVisible()) {
            EXPECT_EQ(Col, s.WhereX());
            EXPECT_EQ(Row, s.CursorScreenRow());
        }
    }
};

} // namespace ptytest
