// The local screen: 80 x 25 cells of code page 437 character and
// attribute, laid out as the PC's text video memory (row after row, two
// bytes a cell, character first). Output goes through a window of rows;
// the cursor is relative to it. A view, when one is attached, mirrors the
// cells onto the sysop's terminal.
#pragma once
#include <array>
#include <cstdint>

namespace platform {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenBytes = ScreenCols * ScreenRows * 2;

class ScreenView;

class LocalScreen {
  public:
    LocalScreen();

    // Raw cells, 1-based screen coordinates.
    uint8_t CharAt(int col, int row) const;
    uint8_t AttrAt(int col, int row) const;
    void SetCell(int col, int row, uint8_t ch, uint8_t attr);
    const uint8_t* Memory() const { return mem_.data(); }
    uint8_t* Memory() { return mem_.data(); }

    // Output window (screen rows, inclusive, full width).
    void SetWindow(int top, int bottom);
    int WindowTop() const { return top_; }
    int WindowBottom() const { return bottom_; }

    // Cursor, relative to the window (column 1..80, row 1..height).
    int WhereX() const { return cx_; }
    int WhereY() const { return cy_; }
    void GotoXY(int col, int row); // ignored when outside the window
    int CursorScreenRow() const { return top_ + cy_ - 1; }

    // Teletype output in the given attribute: 7 bell, 8 left, 10 down,
    // 13 to column 1; every other byte is a glyph. Wraps at column 80 and
    // scrolls the window at its last row.
    void PutChar(uint8_t ch, uint8_t attr);
    void LineFeed(uint8_t attr);
    void ClearWindow(uint8_t attr);
    void ClearToEol(uint8_t attr);
    void ScrollWindowUp(uint8_t attr);

    // Cursor shape as the BIOS keeps it (start and end scan lines);
    // 0x2000 hides the cursor.
    uint16_t CursorShape() const { return shape_; }
    void SetCursorShape(uint16_t shape) { shape_ = shape; }
    bool CursorVisible() const { return (shape_ & 0x2000) == 0; }

    // Bells rung since start (tests look at it; the view sounds them).
    int BellCount() const { return bells_; }

    // Counts changes so a view can tell whether to redraw.
    uint64_t Generation() const { return gen_; }

    void Reset();

  private:
    std::array<uint8_t, ScreenBytes> mem_{};
    int top_ = 1, bottom_ = 25;
    int cx_ = 1, cy_ = 1;
    uint16_t shape_ = 0x0607;
    int bells_ = 0;
    uint64_t gen_ = 0;
};

LocalScreen& TheScreen();

// Copies a rectangle of cells (screen coordinates from 1) to and from a
// buffer: row after row, two bytes a cell.
void SaveScreenArea(int left, int top, int right, int bottom, uint8_t* buffer);
void RestoreScreenArea(int left, int top, int right, int bottom, const uint8_t* buffer);

// A view of the local screen on the sysop's terminal.
class ScreenView {
  public:
    virtual ~ScreenView() = default;
    // Brings the terminal up to date with the screen (only what changed).
    virtual void Flush(const LocalScreen& screen) = 0;
    virtual void Bell() {}
    // Gives the terminal back in its normal state (modes, colours, cursor).
    virtual void Restore() = 0;
    // Takes the terminal again after Restore and redraws everything.
    virtual void Reclaim() = 0;
    // Gives the terminal back for good (the end of the program).
    virtual void Finish() { Restore(); }
};

// The attached view, or nullptr when standard output is not a terminal.
ScreenView* TheView();
void SetView(ScreenView* view);
// Flushes the attached view, if any, and tells the watcher.
void FlushView();
// Called with the screen at every flush (tests: see PIPSTACK_SCREEN_DUMP
// in linux.cpp). Null: none.
using ScreenWatcher = void (*)(const LocalScreen& screen);
void SetScreenWatcher(ScreenWatcher watcher);

} // namespace platform
