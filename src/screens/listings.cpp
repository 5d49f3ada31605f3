// The score listings (high scores, monthly champions, the caller's own
// record), today's high and the two notices that ask the caller to wait.
#include <string>
#include <vector>

#include "door/output.h"
#include "door/prompt.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"

namespace {
// The three listings: margin 8, left field 3, box 47 wide, right field 4
// (columns 9 to 70); their body columns are 11 to 68.
constexpr PanelShape kListing{8, 3, 47, 4};
constexpr int kBodyLeft = 11;
constexpr int kBodyWidth = 58;
// Today's high and the bulletin notice: the same panel one column right.
constexpr PanelShape kWideNotice{9, 3, 47, 4};

// A body row of blanks on black with texts placed at screen columns.
struct BodyText {
    int Column;
    std::string Text;
    uint8_t Attr;
};

Cells BodyLine(const std::vector<BodyText>& texts) {
    Cells row(kBodyWidth, Cell{' ', Colour(7, 0)});
    for (const BodyText& t : texts)
        for (std::size_t i = 0; i < t.Text.size(); ++i) {
            std::size_t at = static_cast<std::size_t>(t.Column - kBodyLeft) + i;
            if (at < row.size()) row[at] = {static_cast<uint8_t>(t.Text[i]), t.Attr};
        }
    return row;
}

// The panel head with its title (rows 1 to 7), the second top edge that
// opens the body (row 8), the body rows and the bottom edge, which gets
// no line end so that a listing may reach row 23 without scrolling.
void DrawListing(const std::string& title, const std::vector<Cells>& body) {
    DrawPanelRow(kListing, PanelRow::TopEdge);
    DrawPanelRow(kListing, PanelRow::FieldRow);
    DrawPanelRow(kListing, PanelRow::BoxTop);
    DrawPanelRow(kListing, PanelRow::BoxLine, Coloured(title, 15, 1));
    DrawPanelRow(kListing, PanelRow::BoxBottom);
    DrawPanelRow(kListing, PanelRow::ShadowRow);
    DrawPanelRow(kListing, PanelRow::FieldRow);
    DrawPanelRow(kListing, PanelRow::TopEdge);
    for (const Cells& row : body)
        DrawPanelRow(kListing, PanelRow::BodyRow, row);
    DrawPanelRow(kListing, PanelRow::BottomEdge, {}, RowEnd::StayOnRow);
}

// A listing of ten places: the row above the column heads (first), the
// heads, the places' numbers; the names and scores are written into it
// after (WritePlace, rows 12 to 21).
void DrawPlacesListing(const std::string& title, Cells first) {
    const uint8_t blue = Colour(1, 0);
    std::vector<Cells> body;
    body.push_back(std::move(first));
    body.push_back(BodyLine({{20, "Name", blue}, {54, "Score", blue}}));
    body.push_back(BodyLine({}));
    for (int k = 1; k <= 10; ++k)
        body.push_back(BodyLine({{k == 10 ? 13 : 14, std::to_string(k), blue}}));
    body.push_back(BodyLine({}));
    DrawListing(title, body);
}

// An eight-row panel around a box of one line.
void DrawSmallPanel(const PanelShape& p, const Cells& line) {
    DrawPanelRow(p, PanelRow::TopEdge);
    DrawPanelRow(p, PanelRow::FieldRow);
    DrawPanelRow(p, PanelRow::BoxTop);
    DrawPanelRow(p, PanelRow::BoxLine, line);
    DrawPanelRow(p, PanelRow::BoxBottom);
    DrawPanelRow(p, PanelRow::ShadowRow);
    DrawPanelRow(p, PanelRow::FieldRow);
    DrawPanelRow(p, PanelRow::BottomEdge);
}

// A score right-aligned in 17 columns.
std::string ScoreColumn(double score) {
    return PadLeft(PointsText(score), 16);
}

void WriteAt(int column, int row, const std::string& text) {
    DoorGotoXY(column, row);
    DoorPrint(text);
}

// A place of a score listing: the name in its colour from nameColumn, the
// score right-aligned from column 50.
void WritePlace(int nameColumn, int row, int colour, const std::string& name, double score) {
    DoorSetColor(colour, 0);
    WriteAt(nameColumn, row, name);
    WriteAt(50, row, ScoreColumn(score));
}
} // namespace

void ShowHighScores(StoreVisit& store) {
    ResetScreen();
    RebuildHighScores(store);
    const HighScoreTable& table = store.HighScores;
    ResetScreen();
    DrawPlacesListing(std::string(13, ' ') + "H I G H   S C O R E S" + std::string(13, ' '),
                      BodyLine({}));

    for (int k = 1; k <= 10; ++k) {
        const std::string name = table.HighNames[k - 1].Str();
        const int colour = name == EmptyEntryName ? 8 : k == 1 ? 15 : 9;
        WritePlace(17, 11 + k, colour, name, table.HighScores[k - 1]);
    }
    DoorGotoXY(34, 22);
    PausePrompt();
}

void ShowLeagueStandings(const StandingsPacket& standings, const FtnAddress& thisBoard) {
    ResetScreen();
    // As the high scores, with this board's place above the names (the
    // last row is the pause prompt's).
    DrawPlacesListing(
        std::string(7, ' ') + "L E A G U E   S T A N D I N G S" + std::string(7, ' '),
        BodyLine({{17, LeaguePlaceText(standings, thisBoard), Colour(14, 0)}}));
    for (std::size_t k = 0; k < 10 && k < standings.Players.size(); ++k)
        WritePlace(17, 12 + static_cast<int>(k), k == 0 ? 15 : 9, LeagueEntryName(standings, k),
                   standings.Players[k].Player.Points);
    DoorGotoXY(34, 22);
    PausePrompt();
}

void ShowHallOfFame(const HallOfFameRecord& fame) {
    static const char* const kMonths[12] = {"Jan",  "Feb", "Mar",  "Apr", "May", "June",
                                            "July", "Aug", "Sept", "Oct", "Nov", "Dec"};
    ResetScreen();
    const uint8_t white = Colour(15, 0), yellow = Colour(14, 0);
    std::vector<Cells> body;
    body.push_back(BodyLine({{23, "Name", white}, {53, "Score", white}}));
    for (const char* month : kMonths) {
        std::string label = month;
        body.push_back(BodyLine({{16 - static_cast<int>(label.size()), label, yellow}}));
    }
    body.push_back(BodyLine({}));
    DrawListing(std::string(9, ' ') + "M o n t h l y   C h a m p s" + std::string(11, ' '), body);

    for (int m = 1; m <= 12; ++m) {
        const std::string name = fame.ChampNames[m - 1].Str();
        const int colour = name == EmptyChampName ? 8 : 9;
        WritePlace(18, 9 + m, colour, name, fame.ChampScores[m - 1]);
    }
    DoorGotoXY(34, 22);
    PausePrompt();
}

void ShowYourInfo(const PlayerRecord& player) {
    static const char* const kLabels[5] = {"Name", "Today Score ", "Total Score ", "Curr. Roll  ",
                                           "Last Played "};
    ResetScreen();
    std::vector<Cells> body;
    for (int row = 9; row <= 19; ++row) {
        if (row % 2 == 1) {
            body.push_back(BodyLine({}));
        } else {
            body.push_back(
                BodyLine({{15, kLabels[(row - 10) / 2], Colour(1, 0)}, {27, ":", Colour(15, 0)}}));
        }
    }
    DrawListing(std::string(15, ' ') + "Y O U R   I N F O" + std::string(15, ' '), body);

    DoorSetColor(9, 0);
    WriteAt(33, 10, player.PlayerName.Str());
    WriteAt(33, 12, PointsText(player.TodayScore));
    WriteAt(33, 14, PointsText(player.TotalScore));
    WriteAt(33, 16,
            IntToText(player.TurnsUsedToday) + " of " + IntToText(player.TurnsAllowedToday));
    WriteAt(33, 18, player.LastPlayed.Str());
    DoorGotoXY(33, 22);
    PausePrompt();
}

void ShowTodaysHigh(const StatsRecord& stats) {
    ResetScreen();
    DoorPrintLn("\x1b[40m");
    DrawSmallPanel(kWideNotice, Coloured("", 15, 1));
    std::string text =
        "Today's High : " + stats.TodayHighName.Str() + " - " + PointsText(stats.TodayHighScore);
    DoorGotoXY(41 - static_cast<int>(text.size() / 2), 5);
    DoorSetColor(0, 1);
    DoorPrint(text);
    DoorSetColor(15, 0);
    BlankLines(7);
    PrintRepeated(" ", 35);
    PausePrompt();
}

void ShowRolloverNotice() {
    ResetScreen();
    DoorPrintLn("\x1b[40m");
    NewLine();
    DrawSmallPanel(PanelShape{16, 4, 34, 5}, Coloured(" Please Hold. Monthly Rollover... ", 15, 1));
    BlankLines(2);
}

void ShowBulletinNotice() {
    ResetScreen();
    DoorPrintLn("\x1b[40m");
    DrawSmallPanel(
        kWideNotice,
        Coloured(std::string(6, ' ') + "Writing Bulletins...  Please Hold..." + std::string(5, ' '),
                 15, 1));
}
