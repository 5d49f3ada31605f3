// The blue panel: a frame of block characters around a field of "╬",
// holding boxes lit from the top left and shadowed to the bottom right.
#include <string>

#include "door/output.h"
#include "screens/glyphs.h"
#include "screens/screens.h"

namespace {
using namespace cp437;

constexpr uint8_t kFrame = Colour(9, 1);      // light blue on blue
constexpr uint8_t kField = Colour(9, 0);      // light blue on black
constexpr uint8_t kDarkEdge = Colour(0, 1);   // black on blue
constexpr uint8_t kEdgeShadow = Colour(8, 1); // dark grey on blue
constexpr uint8_t kShadow = Colour(1, 0);     // blue on black

constexpr std::size_t kMaxPiece = 255;

void Put(Cells& row, char ch, uint8_t attr, int count = 1) {
    for (int i = 0; i < count; ++i)
        row.push_back({static_cast<uint8_t>(ch), attr});
}

// Exactly width cells of content; missing ones are blanks in the last
// colour given (or fill when there is none).
void PutContent(Cells& row, const Cells& content, int width, uint8_t fill) {
    int n = 0;
    uint8_t last = fill;
    for (const Cell& c : content) {
        if (n == width) break;
        row.push_back(c);
        last = c.Attr;
        ++n;
    }
    Put(row, ' ', last, width - n);
}

// The row's left frame "█▐" and, when left > 0, the field before a box.
void LeftSide(Cells& row, int left) {
    Put(row, FullBlock, kFrame);
    Put(row, RightHalf, kFrame);
    Put(row, Cross, kField, left);
}

void RightSide(Cells& row) {
    Put(row, LeftHalf, kFrame);
    Put(row, FullBlock, kFrame);
}

// How a piece of a row ends: on a black background; on black with the
// cursor back up (the first of two pieces, whose line end follows); or,
// after the bottom edge, with the colours reset and the cursor back at
// the line's start.
enum class PieceEnd { Black, BlackAndUp, Reset };

// One piece of a row: the cursor forward to its first column, its cells
// from..to-1 and its end.
std::string Piece(int column, const Cells& cells, std::size_t from, std::size_t to, PieceEnd end) {
    AnsiPicture pic;
    pic.Forward(column).Put(cells, from, to);
    switch (end) {
    case PieceEnd::Black: pic.Sgr("40"); break;
    case PieceEnd::BlackAndUp: pic.Sgr("40").Up(); break;
    case PieceEnd::Reset: pic.Sgr("0").Back(255); break;
    }
    return pic.Bytes();
}
} // namespace

Cells Coloured(std::string_view text, int foreground, int background) {
    Cells cells;
    for (char c : text)
        cells.push_back({static_cast<uint8_t>(c), Colour(foreground, background)});
    return cells;
}

Cells& operator+=(Cells& a, const Cells& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Cells PanelCells(const PanelShape& p, PanelRow type, const Cells& content) {
    const int w = p.Width();
    Cells row;
    switch (type) {
    case PanelRow::TopEdge:
        Put(row, FullBlock, kFrame);
        Put(row, UpperHalf, kFrame, w - 2);
        Put(row, FullBlock, kFrame);
        break;
    case PanelRow::FieldRow:
        LeftSide(row, w - 4);
        RightSide(row);
        break;
    case PanelRow::BoxTop:
        LeftSide(row, p.Left);
        Put(row, LeftHalf, kFrame);
        Put(row, TopLeft, kFrame);
        Put(row, Horizontal, kFrame, p.Inner);
        Put(row, TopRight, kDarkEdge);
        Put(row, RightHalf, kEdgeShadow);
        Put(row, Cross, kField, p.Right);
        RightSide(row);
        break;
    case PanelRow::BoxLine:
        LeftSide(row, p.Left);
        Put(row, LeftHalf, kFrame);
        Put(row, Vertical, kFrame);
        PutContent(row, content, p.Inner, Colour(15, 1));
        Put(row, Vertical, kDarkEdge);
        Put(row, RightHalf, kEdgeShadow);
        Put(row, Cross, kShadow, 2);
        Put(row, Cross, kField, p.Right - 2);
        RightSide(row);
        break;
    case PanelRow::BoxBottom:
        LeftSide(row, p.Left);
        Put(row, LeftHalf, kFrame);
        Put(row, BottomLeft, kFrame);
        Put(row, Horizontal, kDarkEdge, p.Inner);
        Put(row, BottomRight, kDarkEdge);
        Put(row, RightHalf, kEdgeShadow);
        Put(row, Cross, kShadow, 2);
        Put(row, Cross, kField, p.Right - 2);
        RightSide(row);
        break;
    case PanelRow::ShadowRow:
        LeftSide(row, p.Left + 2 + p.ShadowShift);
        Put(row, Cross, kShadow, p.Inner + 4 - p.ShadowShift);
        Put(row, Cross, kField, p.Right - 2);
        RightSide(row);
        break;
    case PanelRow::BottomEdge: Put(row, UpperHalf, kFrame, w); break;
    case PanelRow::BodyRow:
        LeftSide(row, 0);
        PutContent(row, content, w - 4, Colour(7, 0));
        RightSide(row);
        break;
    }
    return row;
}

std::vector<std::string> PanelPieces(const PanelShape& p, PanelRow type, const Cells& content,
                                     PanelSplit splitAt) {
    const Cells cells = PanelCells(p, type, content);
    const PieceEnd end = type == PanelRow::BottomEdge ? PieceEnd::Reset : PieceEnd::Black;

    std::string whole = Piece(p.Margin, cells, 0, cells.size(), end);
    std::size_t split = 0; // cells in the first piece
    if (splitAt.How == PanelSplit::Rule::AtColumn) {
        int index = splitAt.Column - p.Margin - 1;
        if (index > 0 && index < static_cast<int>(cells.size()))
            split = static_cast<std::size_t>(index);
    } else if (splitAt.How == PanelSplit::Rule::WhenLong && whole.size() > kMaxPiece &&
               type != PanelRow::BottomEdge) {
        for (std::size_t i = 1; i < cells.size(); ++i) {
            if (Piece(p.Margin, cells, 0, i, PieceEnd::BlackAndUp).size() > kMaxPiece) break;
            split = i;
        }
    }
    if (split == 0) return {whole};
    return {Piece(p.Margin, cells, 0, split, PieceEnd::BlackAndUp),
            Piece(p.Margin + static_cast<int>(split), cells, split, cells.size(), end)};
}

void DrawPanelRow(const PanelShape& p, PanelRow type, const Cells& content, RowEnd end,
                  PanelSplit split) {
    auto pieces = PanelPieces(p, type, content, split);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 == pieces.size() && type == PanelRow::BottomEdge && end == RowEnd::StayOnRow)
            DoorPrint(pieces[i]);
        else
            DoorPrintLn(pieces[i]);
    }
}
