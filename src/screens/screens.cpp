// PLACEHOLDERS: the screens developer replaces every function in this file.
#include "screens/screens.h"

#include "door/door.h"

const char* const BulletinFileName = "PST_TOP.ANS";

std::string PanelTopEdge(const PanelShape&) { return {}; }
std::string PanelFieldRow(const PanelShape&) { return {}; }
std::string PanelBoxTop(const PanelShape&) { return {}; }
std::string PanelBoxLine(const PanelShape&, const std::string&) { return {}; }
std::string PanelBoxBottom(const PanelShape&) { return {}; }
std::string PanelShadowRow(const PanelShape&) { return {}; }
std::string PanelBottomEdge(const PanelShape&) { return {}; }
void DrawTitleScreen() {}
void DrawMainMenu() {}
void DrawSysopMenu() {}
void DrawClosingMenu() {}
void ShowOutOfPoints() { DoorPrintLn("You're out of points,"); }
void ShowOutOfTurns() { DoorPrintLn("You've played all of"); }
void ShowOutOfTime() { DoorPrintLn("You're out of time"); }
void ShowHighScores() {}
void ShowHallOfFame() {}
void ShowYourInfo() {}
void ShowTodaysHigh() {}
void ShowHelp() {}
void ShowRolloverNotice() { DoorPrintLn("Please Hold. Monthly Rollover..."); }
void ShowBulletinNotice() {}
void WriteTopBulletin() {}
