// The local screen shown on the sysop's terminal: the 80 x 25 cells from
// the top-left corner of the alternate screen, code page 437 glyphs as
// UTF-8 in the PC's 16 colours. Only cells that changed since the last
// flush are written, each flush with one write. On a terminal of fewer
// than 25 rows the status rows stay at the bottom and the screen's top
// rows are left out; columns past the terminal's width are cut off (never
// written: with no automatic wrap the terminal would put each of them in
// its last column). When
// the door ends, its last picture is printed on the normal screen.
#pragma once
#include <array>
#include <csignal>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace platform {

class TerminalView : public ScreenView {
  public:
    // Taking the terminal: the alternate screen, no automatic wrap.
    static constexpr std::string_view EnterSequence = "\x1b[?1049h\x1b[?7l";
    // Giving it back: colours reset, wrap on, normal screen, cursor shown.
    static constexpr std::string_view LeaveSequence = "\x1b[0m\x1b[?7h\x1b[?1049l\x1b[?25h";

    // rows, cols: the terminal's height and width; 0 asks the terminal
    // (at the first flush and after a resize).
    explicit TerminalView(int fd, int rows = 0, int cols = 0)
        : fd_(fd), fixedRows_(rows), fixedCols_(cols) {}

    // The first flush takes the terminal; later ones write the changes.
    void Flush(const LocalScreen& screen) override;
    void Bell() override;
    void Restore() override;
    void Reclaim() override;
    // Gives the terminal back for good: leaves the alternate screen and
    // prints the last picture (up to its last row that is not blank, each
    // row without its trailing blanks) as lines on the normal screen, so
    // the shell's prompt follows below it.
    void Finish() override;
    // The last picture as lines of text, for Finish.
    static std::string Picture(const LocalScreen& screen);

    // The bytes that bring the terminal up to date with the screen (the
    // whole screen when it is not known to match); the shadow copy then
    // counts as written.
    std::string Render(const LocalScreen& screen);
    // The terminal is showing the screen.
    bool Shown() const { return shown_ != 0; }
    // Draw everything at the next flush (the terminal was resized);
    // safe in a signal handler.
    void RequestRedraw() { redraw_ = 1; }
    // Gives the terminal back from a signal handler (one write).
    void RestoreFromSignal() const;
    // The colours of an attribute as a terminal sequence.
    static std::string ColourSequence(uint8_t attr);

  private:
    void Write(const std::string& bytes) const;

    // Asks the terminal its size (once, and again after a resize): the
    // rows of the screen left out at the top and the columns shown.
    void Measure();

    int fd_;
    int fixedRows_;
    int fixedCols_;
    int hidden_ = -1; // -1: not measured yet
    int shownCols_ = ScreenCols;
    std::array<uint8_t, ScreenBytes> shadow_{};
    bool valid_ = false; // the terminal shows what the shadow holds
    int termCol_ = 0;    // where the terminal's cursor is (0: unknown)
    int termRow_ = 0;
    int termAttr_ = -1; // the colours in force there (-1: unknown)
    bool cursorShown_ = true;
    bool suspended_ = false; // handed back until Reclaim
    const LocalScreen* last_ = nullptr;
    volatile sig_atomic_t shown_ = 0;
    volatile sig_atomic_t redraw_ = 0;
};

} // namespace platform
