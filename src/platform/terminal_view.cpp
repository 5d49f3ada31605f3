/*
 * Turns the local screen's memory into terminal output. The first Flush sends EnterSequence; after
 * that, Render compares each shown cell with the shadow copy and writes only changed cells, moving
 * the cursor or changing colours only when the tracked terminal state differs. Measure decides how
 * many top rows are left out and how many columns are shown. Restore and Reclaim hand the terminal
 * away and back, with Reclaim redrawing from the last screen seen, and Finish leaves and prints
 * Picture as plain lines.
 */
#include "platform/terminal_view.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/eintr.h"
#include "values/cp437.h"

namespace platform {

namespace {
// PC colour number (0..7) to the terminal's (red, green, blue bits swapped).
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

// Recursing before appending emits the most significant digit first: 25 appends '2', then '5'.
void AppendNumber(std::string& out, int n) {
    if (n >= 10) AppendNumber(out, n / 10);
    out += static_cast<char>('0' + n % 10);
}

// The terminal takes row before column, both counted from 1, so the arguments are swapped into
// that order.
void MoveTo(std::string& out, int col, int row) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, col);
    out += 'H';
}
} // namespace

// The low three bits are the foreground, bit 3 picks the bright 90s codes, bits 4 to 6 are the
// background and bit 7 is blink. For example, 0x1E gives "\x1b[0;93;44m": bright, colour 6 mapped
// to '3', background 1 mapped to '4'.
std::string TerminalView::ColourSequence(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x80) s += ";5";
    s += (attr & 0x08) ? ";9" : ";3";
    s += kAnsiColour[attr & 7];
    s += ";4";
    s += kAnsiColour[(attr >> 4) & 7];
    s += 'm';
    return s;
}

// Fixed sizes take precedence over the ioctl. If the ioctl fails, a zero size keeps all rows and
// columns. With ScreenRows 25 and a 24-row terminal, hidden_ becomes 1.
void TerminalView::Measure() {
    if (hidden_ >= 0) return;
    int rows = fixedRows_, cols = fixedCols_;
    winsize ws{};
    if ((rows == 0 || cols == 0) && ::ioctl(fd_, TIOCGWINSZ, &ws) == 0) {
        if (rows == 0) rows = ws.ws_row;
        if (cols == 0) cols = ws.ws_col;
    }
    hidden_ = rows > 0 && rows < ScreenRows ? ScreenRows - rows : 0;
    shownCols_ = cols > 0 && cols < ScreenCols ? cols : ScreenCols;
}

std::string TerminalView::Render(const LocalScreen& screen) {
    // redraw_ comes from a signal handler; clearing it forces both a new measurement and a full
    // repaint.
    if (redraw_) {
        redraw_ = 0;
        valid_ = false;
        hidden_ = -1;
    }
    Measure();
    const int hidden = hidden_, shownCols = shownCols_;
    std::string cells;
    if (!valid_) {
        // Whatever the terminal showed goes; every cell is written below.
        cells = "\x1b[0m\x1b[H\x1b[2J";
        termAttr_ = -1;
        termCol_ = termRow_ = 0;
    }
    const uint8_t* mem = screen.Memory();
    for (int row = 1 + hidden; row <= ScreenRows; ++row) {
        for (int col = 1; col <= shownCols; ++col) {
            // Each cell is two bytes, character then attribute, in rows of the full ScreenCols
            // even when fewer columns are shown: row 2, column 1 is byte 160.
            int i = ((row - 1) * ScreenCols + (col - 1)) * 2;
            uint8_t ch = mem[i], attr = mem[i + 1];
            if (valid_ && shadow_[i] == ch && shadow_[i + 1] == attr) continue;
            if (termRow_ != row || termCol_ != col) MoveTo(cells, col, row - hidden);
            if (termAttr_ != attr) {
                cells += ColourSequence(attr);
                termAttr_ = attr;
            }
            // Every byte is shown as its glyph, control bytes included.
            AppendUtf8(cells, Cp437Glyph(ch));
            termRow_ = row;
            // No wrap: the cursor stays put in the terminal's last column.
            termCol_ = col < shownCols ? col + 1 : 0;
        }
    }
    std::memcpy(shadow_.data(), mem, ScreenBytes);
    valid_ = true;

    std::string out;
    if (!cells.empty() && cursorShown_) {
        out = "\x1b[?25l"; // no cursor flying about while cells are drawn
        cursorShown_ = false;
    }
    out += cells;
    if (screen.CursorVisible()) {
        int col = screen.WhereX(), row = screen.CursorScreenRow();
        // The cursor is clamped into a shown cell; a row in the left-out top goes to the first
        // shown row.
        if (col < 1) col = 1;
        if (col > shownCols_) col = shownCols_;
        if (row < 1) row = 1;
        if (row > ScreenRows) row = ScreenRows;
        if (row <= hidden) row = hidden + 1;
        if (termRow_ != row || termCol_ != col) {
            MoveTo(out, col, row - hidden);
            termCol_ = col;
            termRow_ = row;
        }
        if (!cursorShown_) {
            out += "\x1b[?25h";
            cursorShown_ = true;
        }
    } else if (cursorShown_) {
        out += "\x1b[?25l";
        cursorShown_ = false;
    }
    return out;
}

void TerminalView::Flush(const LocalScreen& screen) {
    last_ = &screen;
    if (suspended_) return;
    std::string out;
    // After Restore, shown_ is 0, so the terminal is taken again and valid_ false repaints every
    // cell.
    if (!shown_) {
        out = EnterSequence;
        valid_ = false;
        cursorShown_ = true;
    }
    out += Render(screen);
    shown_ = 1;
    if (!out.empty()) Write(out);
}

void TerminalView::Bell() {
    // Before the terminal is taken, the console echo sounds the bells.
    if (shown_ && !suspended_) Write("\a");
}

void TerminalView::Restore() {
    // Set even when nothing was shown, so Flush draws nothing until Reclaim.
    suspended_ = true;
    if (!shown_) return;
    Write(std::string(LeaveSequence));
    shown_ = 0;
}

void TerminalView::Reclaim() {
    if (!suspended_) return;
    suspended_ = false;
    if (last_) Flush(*last_); // takes the terminal again and draws it all
}

std::string TerminalView::Picture(const LocalScreen& screen) {
    // A cell is blank when it holds a space or 0 on a black background; its foreground does not
    // matter.
    auto blank = [&screen](int col, int row) {
        uint8_t ch = screen.CharAt(col, row);
        return (ch == ' ' || ch == 0) && (screen.AttrAt(col, row) & 0x70) == 0;
    };
    auto rowEnd = [&](int row) {
        int end = ScreenCols;
        while (end > 0 && blank(end, row))
            --end;
        return end;
    };
    int rows = ScreenRows;
    // Trailing blank rows are dropped; an all-blank screen gives an empty picture.
    while (rows > 0 && rowEnd(rows) == 0)
        --rows;
    std::string out;
    for (int row = 1; row <= rows; ++row) {
        int attr = -1;
        for (int col = 1, end = rowEnd(row); col <= end; ++col) {
            if (screen.AttrAt(col, row) != attr) {
                attr = screen.AttrAt(col, row);
                out += ColourSequence(static_cast<uint8_t>(attr));
            }
            AppendUtf8(out, Cp437Glyph(screen.CharAt(col, row)));
        }
        // Colours end before the line does, so no colour runs on.
        if (attr >= 0) out += "\x1b[0m";
        out += "\r\n";
    }
    return out;
}

void TerminalView::Finish() {
    // Read before Restore clears shown_.
    bool wasShown = shown_ != 0 && !suspended_;
    Restore();
    if (wasShown && last_) Write(Picture(*last_));
}

void TerminalView::RestoreFromSignal() const {
    if (shown_) {
        ssize_t r = ::write(fd_, LeaveSequence.data(), LeaveSequence.size());
        (void)r;
    }
}

void TerminalView::Write(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w =
            RetryOnEintr([&] { return ::write(fd_, bytes.data() + done, bytes.size() - done); });
        if (w > 0) {
            done += static_cast<std::size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, 1000);
        } else {
            return; // the terminal is gone
        }
    }
}

} // namespace platform
