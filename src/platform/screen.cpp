/*
 * Holds the process's platform globals and the local screen as 4000 bytes of character and
 * attribute pairs. The LocalScreen methods change cells, window and cursor and bump a generation
 * count, which the view and the screen watcher read at FlushView to tell whether anything changed.
 * The area copies use the same two-byte layout.
 */
#include "platform/screen.h"

#include <cstring>

#include "platform/state.h"

namespace platform {

PlatformGlobals PlatformState;

void ResetPlatformState() {
    // Assigning to the PlatformReset base resets only the members in that base; the rest of
    // PlatformState keeps its values.
    static_cast<PlatformReset&>(PlatformState) = {};
}

namespace {
LocalScreen& gScreen = PlatformState.Screen;

int Offset(int col, int row) {
    // Row 2, column 1 gives 160; row 25, column 80 gives 3998, the last pair of the 4000 bytes.
    return (row - 1) * ScreenCols * 2 + (col - 1) * 2;
}
bool OnScreen(int col, int row) {
    return col >= 1 && col <= ScreenCols && row >= 1 && row <= ScreenRows;
}
} // namespace

LocalScreen::LocalScreen() {
    Reset();
}

void LocalScreen::Reset() {
    for (int i = 0; i < ScreenBytes; i += 2) {
        mem_[i] = ' ';
        mem_[i + 1] = 7;
    }
    top_ = 1;
    bottom_ = ScreenRows;
    cx_ = cy_ = 1;
    shape_ = 0x0607;
    bells_ = 0;
    ++gen_;
}

uint8_t LocalScreen::CharAt(int col, int row) const {
    return OnScreen(col, row) ? mem_[Offset(col, row)] : 0;
}

uint8_t LocalScreen::AttrAt(int col, int row) const {
    return OnScreen(col, row) ? mem_[Offset(col, row) + 1] : 0;
}

void LocalScreen::SetCell(int col, int row, uint8_t ch, uint8_t attr) {
    if (!OnScreen(col, row)) return;
    mem_[Offset(col, row)] = ch;
    mem_[Offset(col, row) + 1] = attr;
    ++gen_;
}

void LocalScreen::SetWindow(int top, int bottom) {
    // A bad window is ignored; a good one puts the cursor home, without bumping the generation.
    if (top < 1 || bottom > ScreenRows || top > bottom) return;
    top_ = top;
    bottom_ = bottom;
    cx_ = cy_ = 1;
}

void LocalScreen::GotoXY(int col, int row) {
    // Rows count from the window's top: for a window of rows 5 to 10, rows 1 to 6 are accepted.
    if (col < 1 || col > ScreenCols || row < 1 || row > bottom_ - top_ + 1) return;
    cx_ = col;
    cy_ = row;
    ++gen_;
}

void LocalScreen::ScrollWindowUp(uint8_t attr) {
    // Copies each row from the one below, top row first, so every source row is read before it is
    // overwritten; the bottom row is then blanked in attr.
    for (int r = top_; r < bottom_; ++r)
        std::memcpy(&mem_[Offset(1, r)], &mem_[Offset(1, r + 1)], ScreenCols * 2);
    for (int c = 1; c <= ScreenCols; ++c)
        SetCell(c, bottom_, ' ', attr);
    ++gen_;
}

void LocalScreen::LineFeed(uint8_t attr) {
    // On the window's last row the window scrolls and the cursor row stays the same.
    if (top_ + cy_ - 1 >= bottom_)
        ScrollWindowUp(attr);
    else
        ++cy_;
    ++gen_;
}

void LocalScreen::PutChar(uint8_t ch, uint8_t attr) {
    switch (ch) {
    case 7:
        ++bells_;
        // A bell changes no cell and no generation; only the count and the view see it.
        if (PlatformState.Installed.View) PlatformState.Installed.View->Bell();
        return;
    case 8:
        if (cx_ > 1) --cx_;
        ++gen_;
        return;
    case 10: LineFeed(attr); return;
    case 13:
        cx_ = 1;
        ++gen_;
        return;
    default: break;
    }
    SetCell(cx_, top_ + cy_ - 1, ch, attr);
    if (cx_ < ScreenCols) {
        ++cx_;
    } else {
        cx_ = 1;
        LineFeed(attr);
    }
}

void LocalScreen::ClearWindow(uint8_t attr) {
    for (int r = top_; r <= bottom_; ++r)
        for (int c = 1; c <= ScreenCols; ++c)
            SetCell(c, r, ' ', attr);
    cx_ = cy_ = 1;
}

void LocalScreen::ClearToEol(uint8_t attr) {
    int row = top_ + cy_ - 1;
    for (int c = cx_; c <= ScreenCols; ++c)
        SetCell(c, row, ' ', attr);
}

LocalScreen& TheScreen() {
    return gScreen;
}

void SaveScreenArea(int left, int top, int right, int bottom, uint8_t* buffer) {
    const uint8_t* mem = gScreen.Memory();
    int width = (right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r, buffer += width)
        std::memcpy(buffer, mem + Offset(left, r), width);
}

void RestoreScreenArea(int left, int top, int right, int bottom, const uint8_t* buffer) {
    // Goes through SetCell, so cells off the screen are skipped and the generation advances; the
    // save side copies raw memory.
    int width = (right - left + 1) * 2;
    for (int r = top; r <= bottom; ++r, buffer += width)
        for (int c = 0; c < width / 2; ++c)
            gScreen.SetCell(left + c, r, buffer[c * 2], buffer[c * 2 + 1]);
}

ScreenView* TheView() {
    return PlatformState.Installed.View;
}
void SetView(ScreenView* view) {
    PlatformState.Installed.View = view;
}
void FlushView() {
    // The view is brought up to date before the watcher sees the screen.
    if (PlatformState.Installed.View) PlatformState.Installed.View->Flush(gScreen);
    if (PlatformState.Installed.Watcher) PlatformState.Installed.Watcher(gScreen);
}
void SetScreenWatcher(ScreenWatcher watcher) {
    PlatformState.Installed.Watcher = watcher;
}

} // namespace platform
