// The blue panel and the screens built on it: title, menus, notices,
// listings, help and the top-scores bulletin.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/league_packet.h"
#include "store/store.h"

// The program's name, version and build date, as the screens and the door
// information show them.
extern const char* const ProgramName;    // "Pipstack"
extern const char* const ProgramVersion; // "v1.0"
extern const char* const BuildDate;      // "03/01/95"

// One screen cell: a code page 437 character and its PC attribute
// (foreground | background << 4).
struct Cell {
    uint8_t Ch;
    uint8_t Attr;
};
using Cells = std::vector<Cell>;

// PC attribute of a foreground and background colour.
constexpr uint8_t Colour(int foreground, int background) {
    return static_cast<uint8_t>(foreground | (background << 4));
}
// The text as cells of one colour.
Cells Coloured(std::string_view text, int foreground, int background);
// Appends the cells of b to a.
Cells& operator+=(Cells& a, const Cells& b);

// The bytes of an ANSI picture, built a colour run at a time: a colour's
// escape sequence, then the characters in it. Cells give PC attributes,
// and a colour is sent only where it changes; the bulletin file gives the
// select-graphic-rendition parameters it has always had, sent as they are.
class AnsiPicture {
  public:
    // The cells from..to-1 (all when to is past the end).
    AnsiPicture& Put(const Cells& cells, std::size_t from = 0, std::size_t to = SIZE_MAX);
    // ESC [ params m, then text in that colour.
    AnsiPicture& Sgr(std::string_view params, std::string_view text = {});
    // Text in the colour before.
    AnsiPicture& Text(std::string_view text);
    // Cursor moves (nothing for 0 columns forward) and CR LF.
    AnsiPicture& Forward(int columns);
    AnsiPicture& Back(int columns);
    AnsiPicture& Up();
    AnsiPicture& LineEnd();
    const std::string& Bytes() const { return bytes_; }

  private:
    std::string bytes_;
    int attr_ = -1; // the cells' colour last sent; -1: none, or given by Sgr
};

// The panel: margin m (columns left blank before it), left field a, box
// inner width n, right field b; it is a + n + b + 8 columns wide. The
// title screen's shadow row starts ShadowShift columns further right.
struct PanelShape {
    int Margin, Left, Inner, Right;
    int ShadowShift = 0;
    int Width() const { return Left + Inner + Right + 8; }
};

enum class PanelRow {
    TopEdge,
    FieldRow,
    BoxTop,
    BoxLine, // content: Inner cells on blue
    BoxBottom,
    ShadowRow,
    BottomEdge,
    BodyRow, // a listing's body: content of Width() - 4 cells on black
};

// The cells of one panel row, from the panel's first column. Content that
// is shorter than its space is filled with blanks in its last colour.
Cells PanelCells(const PanelShape& p, PanelRow type, const Cells& content = {});

// Where a panel row is sent in two pieces: only when its single piece
// would pass 255 characters, at a screen column, or never.
struct PanelSplit {
    enum class Rule { WhenLong, AtColumn, Never };
    Rule How = Rule::WhenLong;
    int Column = 0; // AtColumn: the screen column where the second piece starts
    static constexpr PanelSplit WhenLong() { return {}; }
    static constexpr PanelSplit At(int column) { return {Rule::AtColumn, column}; }
    static constexpr PanelSplit Never() { return {Rule::Never, 0}; }
};

// The bytes to send for one panel row: one piece, or two when the row is
// split. The first of two pieces ends with a cursor-up so that its line
// end comes back to the same row (a split row must therefore not be on
// the first screen row); the second starts with a cursor-forward to the
// column where the row goes on.
std::vector<std::string> PanelPieces(const PanelShape& p, PanelRow type, const Cells& content = {},
                                     PanelSplit split = PanelSplit::WhenLong());

// What follows the bottom edge: a line end, or none, so that a panel may
// reach the last row of the window without scrolling it. Every other row
// ends with a line end.
enum class RowEnd { LineEnd, StayOnRow };

// Sends one panel row: each piece followed by a line end, except as end
// says for the bottom edge.
void DrawPanelRow(const PanelShape& p, PanelRow type, const Cells& content = {},
                  RowEnd end = RowEnd::LineEnd, PanelSplit split = PanelSplit::WhenLong());

// Menus, title and notices.
void DrawTitleScreen();
// The sysop menu's entry only when sysopAccess.
// With a league, one more entry: the league's standings (L).
void DrawMainMenu(bool sysopAccess, bool league = false);
void DrawSysopMenu();
void DrawClosingMenu();
void ShowOutOfPoints();
void ShowOutOfTurns();
void ShowOutOfTime();
// The store's notice that no new player can join (its text), for the
// caller.
void ShowPlayerFileFull(std::string_view text);

// Listings, help and the two waiting notices.
// The table rebuilt from the player file first (the store's), then shown.
void ShowHighScores(StoreVisit& store);
void ShowHallOfFame(const HallOfFameRecord& fame);
void ShowYourInfo(const PlayerRecord& player);
void ShowTodaysHigh(const StatsRecord& stats);
void ShowHelp();
void ShowRolloverNotice();
void ShowBulletinNotice();

// The top-scores bulletin for the BBS.
extern const char* const BulletinFileName; // "PST_TOP.ANS"
// The whole file's bytes for the high-score table as it stands.
std::string TopBulletinText(const HighScoreTable& table);
// LEAGUE.ANS beside it, with a league: the league's top ten with their
// boards and this board's place, in the same frame.
extern const char* const LeagueBulletinFileName; // "LEAGUE.ANS"
std::string LeagueBulletinText(const StandingsPacket& standings, const FtnAddress& thisBoard);
void WriteLeagueBulletin(const StandingsPacket& standings, const FtnAddress& thisBoard);
// A league player's name with the board's, as 29 cells at most; this
// board's place as a line.
std::string LeagueEntryName(const StandingsPacket& s, std::size_t k);
std::string LeaguePlaceText(const StandingsPacket& s, const FtnAddress& thisBoard);
// The league's standings in the listings' panel: the top ten with their
// boards, and this board's place.
void ShowLeagueStandings(const StandingsPacket& standings, const FtnAddress& thisBoard);
void WriteTopBulletin(const HighScoreTable& table);
