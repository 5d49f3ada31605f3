// The sysop's status line on rows 24 and 25.
#include "door/status.h"

#include <string>

#include "door/local.h"
#include "door/session.h"
#include "door/state.h"
#include "door/time_keeping.h"
#include "platform/screen.h"

bool& StatusHelpShown = DoorState.StatusHelpShown;

namespace {
constexpr uint8_t kStatusAttr = 0x70;

// Writes a text at a place of the status rows, cut at column 80 (row 1 of
// the window is screen row 24).
void PutAt(int col, int row, const std::string& text) {
    auto& scr = platform::TheScreen();
    for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= 80; ++i)
        scr.SetCell(col + static_cast<int>(i), 23 + row, static_cast<uint8_t>(text[i]),
                    kStatusAttr);
}

std::string RightAligned(int value, int width) {
    std::string s = std::to_string(value);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}
} // namespace

void DrawStatusLine(StatusRows rows) {
    // Only the sysop's console shows it; a console that may be the
    // caller's keeps rows 24 and 25 blank.
    if (!Session.SysopConsole) return;
    auto& scr = platform::TheScreen();
    HideCursor();
    int col = scr.WhereX(), row = scr.WhereY();
    int top = scr.WindowTop(), bottom = scr.WindowBottom();
    uint8_t attr = CurrentAttr();

    if (rows == StatusRows::Clear)
        for (int r = 24; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                scr.SetCell(c, r, ' ', kStatusAttr);
    if (!StatusHelpShown) {
        PutAt(2, 1, Session.UserName + " ");
        if (!Session.DoorTitle.empty())
            PutAt(40 - static_cast<int>(Session.DoorTitle.size() / 2), 1, Session.DoorTitle);
        PutAt(66, 1, "Time On  : " + RightAligned(TimeUsed(), 3));
        PutAt(2, 2, "Security Level: " + std::to_string(Session.SecurityLevel));
        PutAt(33, 2, "[HOME] For Help");
        std::string rate =
            Session.BaudRate == 0 ? "(LOCAL)" : "(" + std::to_string(Session.BaudRate) + ")";
        PutAt(55 - static_cast<int>(rate.size() / 2), 2, rate);
        PutAt(66, 2, "Time Left :" + RightAligned(TimeLeft(), 3));
    } else {
        PutAt(2, 1, "[F6] Take 5 Minutes");
        PutAt(30, 1, "[ALT]+[D] Drop To DOS");
        PutAt(65, 1, "[F9] Quit Door");
        PutAt(2, 2, "[F7] Give 5 Minutes");
        PutAt(30, 2, "[F10] Chat Mode");
    }
    scr.SetWindow(top, bottom);
    scr.GotoXY(col, row);
    SetCurrentAttr(attr);
    ShowCursor();
}
