// The blue panel and the screens built on it: title, menus, notices,
// listings, help and the top-scores bulletin.
#pragma once
#include <string>

// The panel of rows: margin m, left field a, box inner width n, right
// field b (width a + n + b + 8).
struct PanelShape {
    int Margin, Left, Inner, Right;
};
std::string PanelTopEdge(const PanelShape& p);
std::string PanelFieldRow(const PanelShape& p);
std::string PanelBoxTop(const PanelShape& p);
// content: exactly Inner columns of text with its own colour sequences.
std::string PanelBoxLine(const PanelShape& p, const std::string& content);
std::string PanelBoxBottom(const PanelShape& p);
std::string PanelShadowRow(const PanelShape& p);
std::string PanelBottomEdge(const PanelShape& p);

void DrawTitleScreen();
void DrawMainMenu();
void DrawSysopMenu();
void DrawClosingMenu();
void ShowOutOfPoints();
void ShowOutOfTurns();
void ShowOutOfTime();

void ShowHighScores();
void ShowHallOfFame();
void ShowYourInfo();
void ShowTodaysHigh();
void ShowHelp();
void ShowRolloverNotice();
void ShowBulletinNotice();

extern const char* const BulletinFileName; // "PST_TOP.ANS"
void WriteTopBulletin();
