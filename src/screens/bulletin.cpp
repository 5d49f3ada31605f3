// PST_TOP.ANS: an ANSI picture of the monthly top ten for the BBS to show
// as a bulletin. Drawn on an 80-column screen it is a block from column 8
// to column 66: a six-row header with the title box, then the frame and
// one row per place.
#include <string>
#include <vector>

#include "door/session.h"
#include "platform/shared_files.h"
#include "screens/glyphs.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"

const char* const BulletinFileName = "PST_TOP.ANS";
const char* const LeagueBulletinFileName = "LEAGUE.ANS";

namespace {
using namespace cp437;

// The file's colours, as the select-graphic-rendition parameters it has
// always had: whole colours after a reset, or a background alone.
constexpr std::string_view kGreyBack = "47";
constexpr std::string_view kBlackBack = "40";
constexpr std::string_view kPlain = "0";
constexpr std::string_view kDarkGreyOnGrey = "0;1;30;47";
constexpr std::string_view kWhiteOnGrey = "0;1;47";
constexpr std::string_view kBlackOnGrey = "0;30;47";
constexpr std::string_view kLightBlue = "0;1;34";
constexpr std::string_view kBlue = "0;34";
constexpr std::string_view kLightBlueOnBlue = "0;1;34;44";
constexpr std::string_view kWhite = "0;1";
constexpr std::string_view kYellow = "0;1;33";
// The first place's name: bright, in the terminal's own foreground (29
// selects no colour).
constexpr std::string_view kFirstPlace = "0;1;29";

constexpr int kInside = 47; // the title box's inner width

std::string Times(char ch, int count) {
    return std::string(static_cast<std::size_t>(count), ch);
}

// A light grey cell, back to a black background.
AnsiPicture& GreyCell(AnsiPicture& pic) {
    return pic.Sgr(kGreyBack, " ").Sgr(kBlackBack);
}

// A dark grey character on light grey, back to a black background.
AnsiPicture& DarkGrey(AnsiPicture& pic, std::string_view ch) {
    return pic.Sgr(kDarkGreyOnGrey, ch).Sgr(kBlackBack);
}

// The start of a frame row: six blanks, then the light grey edge in
// column 8.
AnsiPicture& RowStart(AnsiPicture& pic) {
    return GreyCell(pic.Text(Times(' ', 7)));
}

// The start and end of a header row, inside the frame's dark grey
// half-blocks.
AnsiPicture& HeaderStart(AnsiPicture& pic) {
    return DarkGrey(GreyCell(pic.Forward(7)), std::string(1, LeftHalf));
}
AnsiPicture& HeaderEnd(AnsiPicture& pic) {
    return GreyCell(DarkGrey(pic, std::string(1, RightHalf)));
}

// Header rows: columns 8 to 66, each row starting at column 8.
void Header(AnsiPicture& pic, const std::string& title) {
    const std::size_t before = (kInside - title.size()) / 2;
    const std::string inside =
        std::string(before, ' ') + title + std::string(kInside - before - title.size(), ' ');
    const std::string two(2, FullBlock), one(1, FullBlock);

    // Row 1: the top of the frame.
    GreyCell(pic.Forward(7));
    GreyCell(pic.Sgr(kDarkGreyOnGrey, Times(LowerHalf, 57)).Sgr(kBlackBack)).LineEnd();
    // Row 2: light blue above the title box.
    HeaderEnd(HeaderStart(pic).Sgr(kLightBlue, Times(FullBlock, 55))).LineEnd();
    // Row 3: the title box's top, lit white, dark at its right corner.
    GreyCell(HeaderStart(pic).Sgr(kLightBlue, two));
    pic.Sgr(kWhiteOnGrey, TopLeft + Times(Horizontal, kInside));
    GreyCell(pic.Sgr(kBlackOnGrey, std::string(1, TopRight)).Sgr(kBlackBack));
    HeaderEnd(pic.Sgr(kLightBlue, two)).LineEnd();
    // Row 4: the title, with the box's shadow in blue to its right.
    GreyCell(HeaderStart(pic).Sgr(kLightBlue, two));
    pic.Sgr(kWhiteOnGrey, std::string(1, Vertical)).Sgr(kDarkGreyOnGrey, inside);
    GreyCell(pic.Sgr(kBlackOnGrey, std::string(1, Vertical)).Sgr(kBlackBack));
    HeaderEnd(pic.Sgr(kBlue, one).Sgr(kLightBlue, one)).LineEnd();
    // Row 5: the box's bottom.
    GreyCell(HeaderStart(pic).Sgr(kLightBlue, two));
    pic.Sgr(kWhiteOnGrey, std::string(1, BottomLeft));
    GreyCell(pic.Sgr(kBlackOnGrey, Times(Horizontal, kInside) + BottomRight).Sgr(kBlackBack));
    HeaderEnd(pic.Sgr(kBlue, one).Sgr(kLightBlue, one)).LineEnd();
    // Row 6: light blue under the box, half shaded.
    HeaderStart(pic).Sgr(kLightBlue, Times(FullBlock, 5));
    pic.Sgr(kLightBlueOnBlue, Times(LowerHalf, 49)).Sgr(kLightBlue, one);
    HeaderEnd(pic).Sgr(kPlain).LineEnd();
}

// The frame's top or bottom: a dark grey half-block in every cell.
AnsiPicture& FrameRow(AnsiPicture& pic, char ch) {
    RowStart(pic);
    for (int i = 0; i < 57; ++i)
        DarkGrey(pic, std::string(1, ch));
    return GreyCell(pic);
}

AnsiPicture& EmptyRow(AnsiPicture& pic) {
    DarkGrey(RowStart(pic), std::string(1, LeftHalf)).Text(Times(' ', 55));
    return GreyCell(DarkGrey(pic, std::string(1, RightHalf)));
}

AnsiPicture& EntryRow(AnsiPicture& pic, int place, std::string name, double points) {
    const std::string_view nameColour = place == 1 ? kFirstPlace : kLightBlue;
    if (name.size() < 29) name += std::string(29 - name.size(), ' ');
    DarkGrey(RowStart(pic), std::string(1, LeftHalf));
    if (place < 10)
        pic.Text("  ").Sgr(kWhite, std::to_string(place) + " ");
    else
        pic.Text(" ").Sgr(kWhite, "10 ");
    pic.Sgr(nameColour, name).Sgr(kYellow, "   ");
    pic.Sgr(nameColour, PadLeft(PointsText(points), 16)).Text("  ");
    return GreyCell(DarkGrey(pic, std::string(1, RightHalf)));
}

// A line of text inside the frame, 55 cells.
AnsiPicture& TextRow(AnsiPicture& pic, std::string text) {
    text.resize(55, ' ');
    DarkGrey(RowStart(pic), std::string(1, LeftHalf)).Sgr(kYellow, text);
    return GreyCell(DarkGrey(pic, std::string(1, RightHalf)));
}

// A place of a bulletin's top ten: the name (at most 29 cells) and points.
struct Place {
    std::string Name;
    double Points;
};

// A whole bulletin: the header with the title, then in the frame a row
// for each of the ten places (an empty one where places runs out) and,
// when line is not empty, that line below them.
std::string BulletinText(const std::string& title, const std::vector<Place>& places,
                         const std::string& line) {
    AnsiPicture pic;
    Header(pic, title);
    FrameRow(pic, LowerHalf).LineEnd();
    EmptyRow(pic).LineEnd();
    for (std::size_t k = 0; k < 10; ++k) {
        if (k < places.size())
            EntryRow(pic, static_cast<int>(k + 1), places[k].Name, places[k].Points).LineEnd();
        else
            EmptyRow(pic).LineEnd();
    }
    EmptyRow(pic).LineEnd();
    if (!line.empty()) TextRow(pic, line).LineEnd();
    FrameRow(pic, UpperHalf).Sgr(kPlain).Back(255).LineEnd();
    return pic.Bytes();
}

void WriteBulletin(const char* name, const std::string& text) {
    // Whole or not at all: a BBS showing the bulletin meanwhile reads the
    // old picture or the new one.
    int rc = platform::ReplaceWhole(name, text.data(), text.size());
    if (rc != 0) RunTimeError(rc, "write", name);
}
} // namespace

std::string TopBulletinText(const HighScoreTable& table) {
    std::vector<Place> places;
    for (int k = 0; k < 10; ++k)
        places.push_back({table.HighNames[k].Str(), table.HighScores[k]});
    return BulletinText(std::string(ProgramName) + " Top Ten", places, "");
}

void WriteTopBulletin(const HighScoreTable& table) {
    WriteBulletin(BulletinFileName, TopBulletinText(table));
}

std::string LeagueEntryName(const StandingsPacket& s, std::size_t k) {
    // The player's name and board in the 29 cells of a name.
    const StandingsPlayer& p = s.Players[k];
    std::string board = s.Boards[p.Board].Name;
    std::string name = p.Player.Name.substr(0, 15);
    std::string text = name + " " + std::string(1, cp437::Vertical) + " " + board;
    return text.substr(0, 29);
}

std::string LeaguePlaceText(const StandingsPacket& s, const FtnAddress& thisBoard) {
    for (const StandingsBoard& b : s.Boards)
        if (b.Address == thisBoard)
            return "This board: place " + std::to_string(b.Place) + " of " +
                   std::to_string(s.Boards.size());
    return s.Boards.empty() ? "No standings yet" : "This board: not placed yet";
}

std::string LeagueBulletinText(const StandingsPacket& standings, const FtnAddress& thisBoard) {
    std::vector<Place> places;
    for (std::size_t k = 0; k < 10 && k < standings.Players.size(); ++k)
        places.push_back({LeagueEntryName(standings, k), standings.Players[k].Player.Points});
    return BulletinText("League Top Ten", places, "  " + LeaguePlaceText(standings, thisBoard));
}

void WriteLeagueBulletin(const StandingsPacket& standings, const FtnAddress& thisBoard) {
    WriteBulletin(LeagueBulletinFileName, LeagueBulletinText(standings, thisBoard));
}
