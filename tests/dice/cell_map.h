// The expected picture of the game screen, built cell by cell from the
// layout tables, and its comparison with the local screen.
#pragma once
#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen.h"

namespace dicetest {

// One screen position: a code page byte and a text attribute, background in the high nibble and
// foreground in the low one.
struct Cell {
    uint8_t Char = ' ';
    uint8_t Attr = 0x07;
};

// Column of die box p (1..6).
constexpr int BoxColumn(int p) {
    // Boxes are 13 columns wide and packed edge to edge: p = 1 gives column 2, p = 6 gives column
    // 67.
    return 2 + 13 * (p - 1);
}

class CellMap {
  public:
    // Indexed [row - 1][col - 1] for 1-based columns 1..80 and rows 1..25.
    std::array<std::array<Cell, 80>, 25> Cells;

    // Writes one cell per character, moving right without wrapping, so the text must fit the row;
    // fg | bg << 4 builds the attribute, fg 14 on bg 4 giving 0x4E.
    void Put(int col, int row, std::string_view text, int fg, int bg) {
        for (char ch : text) {
            Cells[row - 1][col - 1] = {static_cast<uint8_t>(ch),
                                       static_cast<uint8_t>(fg | bg << 4)};
            ++col;
        }
    }
    void Blank(int col, int row, int count) { Put(col, row, std::string(count, ' '), 7, 0); }

    // A die box: light cyan top and left edges, black right and bottom
    // edges and pips, all on cyan; the right-hand half block in edgeFg.
    void Box(int face, int c, int r, int edgeFg) {
        // Pip offsets (row, column) inside the box, indexed by face; face 0 has none and draws an
        // empty box. A column offset of 5 lands at c + 6, the middle of the interior c + 2..c +
        // 10.
        static const std::vector<std::pair<int, int>> pips[7] = {
            {},
            {{2, 5}},
            {{1, 2}, {3, 7}},
            {{1, 2}, {2, 5}, {3, 8}},
            {{1, 2}, {1, 8}, {3, 2}, {3, 8}},
            {{1, 2}, {1, 8}, {2, 5}, {3, 2}, {3, 8}},
            {{1, 2}, {1, 8}, {2, 2}, {2, 8}, {3, 2}, {3, 8}},
        };
        // The box covers columns c..c + 12 and rows r..r + 4.
        Put(c, r, "\xDD\xDA", 11, 3);
        Put(c + 2, r, std::string(9, '\xC4'), 11, 3);
        Put(c + 11, r, "\xBF", 0, 3);
        for (int i = 1; i <= 3; ++i) {
            Put(c, r + i, "\xDD\xB3", 11, 3);
            Put(c + 2, r + i, std::string(9, ' '), 0, 3);
            Put(c + 11, r + i, "\xB3", 0, 3);
        }
        // Pips are drawn after the interior is blanked, so they replace its spaces.
        for (auto [row, col] : pips[face])
            Put(c + 1 + col, r + row, "\xFE", 0, 3);
        Put(c, r + 4, "\xDD\xC0", 11, 3);
        Put(c + 2, r + 4, std::string(9, '\xC4'), 0, 3);
        Put(c + 11, r + 4, "\xD9", 0, 3);
        // Column c + 12 is written only here, on all five rows.
        for (int i = 0; i <= 4; ++i)
            Put(c + 12, r + i, "\xDE", edgeFg, 3);
    }

    // The screen with every box empty, as the game starts.
    void FixedScreen() {
        // Every cell starts as a space with attribute 0x0F before the fixed text is laid over it.
        for (auto& row : Cells)
            row.fill(Cell{' ', 0x0F});
        Put(3, 1, "Computer's Dice ", 14, 0);
        Put(19, 1, ":", 15, 0);
        Put(3, 7, "Your Dice ", 14, 0);
        Put(13, 7, ":", 15, 0);
        for (int p = 1; p <= 6; ++p) {
            Box(0, BoxColumn(p), 2, 8);
            Box(0, BoxColumn(p), 8, 8);
            int c = BoxColumn(p);
            // Row 13 under each pair of boxes holds the label "#p" on background 4, spanning the
            // same 13 columns as the box.
            Put(c, 13, "\xDD    ", 12, 4);
            Put(c + 5, 13, "#" + std::to_string(p) + "     ", 15, 4);
            Put(c + 12, 13, "\xDE", 8, 4);
        }
        Put(2, 14, "Total Score ", 3, 0);
        Put(14, 14, ":", 15, 0);
        Put(1, 15, "\xDA" + std::string(62, '\xC4') + "\xBF", 3, 0);
        Put(1, 17, "\xC3" + std::string(62, '\xC4') + "\xB4", 3, 0);
        Put(1, 20, "\xC0" + std::string(62, '\xC4') + "\xD9", 3, 0);
        // Row 17 is skipped because its ends were drawn with the divider line above.
        for (int r = 16; r <= 19; ++r) {
            if (r == 17) continue;
            Put(1, r, "\xB3", 3, 0);
            Put(64, r, "\xB3", 3, 0);
        }
        Put(9, 18, "[ENTER]", 14, 0);
        Put(18, 18, "\xAF", 15, 0);
        Put(21, 18, "Roll Die", 3, 0);
        Put(39, 18, "Q", 14, 0);
        Put(42, 18, "\xAF", 15, 0);
        Put(45, 18, "Quit Game", 3, 0);
        Put(15, 19, "R", 14, 0);
        Put(18, 19, "\xAF", 15, 0);
        Put(21, 19, "Redraw Screen", 3, 0);
        Put(39, 19, "?", 14, 0);
        Put(42, 19, "\xAF", 15, 0);
        Put(45, 19, "Help Me!", 3, 0);
        // The rolled die's box sits right of the frame at column 67, with its label on row 20.
        Box(0, 67, 15, 8);
        Put(67, 20, "\xDD ", 12, 4);
        Put(69, 20, "Roll Dice ", 15, 4);
        Put(79, 20, "\xDE", 8, 4);
    }
};

// Cells of rows first..last against the local screen. A blank shows only
// its background, so blanks are compared by background alone.
inline ::testing::AssertionResult ScreenShows(const CellMap& expected, int first, int last) {
    auto& screen = platform::TheScreen();
    std::ostringstream diffs;
    int count = 0;
    for (int r = first; r <= last; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const Cell& want = expected.Cells[r - 1][c - 1];
            uint8_t ch = screen.CharAt(c, r), attr = screen.AttrAt(c, r);
            // For a shown space only attr >> 4 counts: a space shown with 0x1F matches a wanted
            // space with 0x17.
            bool same = ch == want.Char &&
                        (ch == ' ' ? (attr >> 4) == (want.Attr >> 4) : attr == want.Attr);
            // Every mismatch is counted, but only the first 12 are described.
            if (!same && ++count <= 12)
                diffs << "\n  col " << c << " row " << r << ": got char " << int(ch) << " attr "
                      << int(attr) << ", want char " << int(want.Char) << " attr "
                      << int(want.Attr);
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " cells differ" << diffs.str();
}

} // namespace dicetest
