// The local screen on the sysop's terminal: the bytes the view writes are
// played on a small terminal model and compared with the screen.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/screen.h"
#include "platform/terminal_view.h"
#include "term_model.h"
#include "values/cp437.h"

namespace {

using platform::LocalScreen;
using platform::TerminalView;
using ptytest::TermModel;

TEST(TerminalView, EveryByteAndEveryAttributeShowsAsItsGlyphInItsColours) {
    LocalScreen s;
    for (int i = 0; i < 256; ++i)
        s.SetCell(1 + i % 80, 1 + i / 80, static_cast<uint8_t>(i), static_cast<uint8_t>(i));
    s.SetCell(10, 20, 27, 0x1E); // ESC in a cell: the glyph, never an escape
    s.SetWindow(1, 23);
    s.GotoXY(5, 7);
    TerminalView view(-1);
    TermModel t;
    std::string out = view.Render(s);
    t.Play(out);
    t.ExpectShows(s);
    EXPECT_NE(out.find("\xe2\x86\x90"), std::string::npos); // ← for 27

    // The PC colours as the terminal's: bright as 90-97, blink as 5.
    EXPECT_NE(out.find("\x1b[0;93;44m\xe2\x86\x90"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;5;97;41m"), std::string::npos); // attribute 0xCF
    EXPECT_NE(out.find("\x1b[0;36;40m"), std::string::npos);   // attribute 3
}

TEST(TerminalView, WritesOnlyWhatChanged) {
    LocalScreen s;
    TerminalView view(-1);
    TermModel t;
    t.Play(view.Render(s));
    t.ExpectShows(s);

    // Nothing changed, even though cells were written over with the same
    // contents and the cursor was hidden and shown again: no bytes at all.
    s.SetCell(3, 24, ' ', 7);
    s.SetCursorShape(0x2000);
    s.SetCursorShape(0x0607);
    EXPECT_EQ(view.Render(s), "");

    s.SetCell(80, 3, 'A', 0x4F);
    s.SetCell(1, 4, 27, 0x4F);
    s.SetCell(40, 25, 0xFE, 0x70);
    int before = t.GlyphsWritten;
    t.Play(view.Render(s));
    EXPECT_EQ(t.GlyphsWritten - before, 3);
    t.ExpectShows(s);

    // A cursor move alone writes no glyph.
    s.GotoXY(10, 10);
    before = t.GlyphsWritten;
    std::string out = view.Render(s);
    t.Play(out);
    EXPECT_EQ(t.GlyphsWritten, before);
    t.ExpectShows(s);
}

TEST(TerminalView, FollowsManyRandomChanges) {
    LocalScreen s;
    s.SetWindow(1, 23);
    TerminalView view(-1);
    TermModel t;
    std::mt19937 rng(12345);
    for (int step = 0; step < 300; ++step) {
        int edits = static_cast<int>(rng() % 40);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 6) {
            case 0: s.PutChar(static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())); break;
            case 1:
                s.GotoXY(1 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 23));
                break;
            case 2: s.SetCursorShape(rng() % 2 ? 0x2000 : 0x0607); break;
            case 3: s.ScrollWindowUp(static_cast<uint8_t>(rng())); break;
            default:
                s.SetCell(1 + static_cast<int>(rng() % 80), 1 + static_cast<int>(rng() % 25),
                          static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
            }
        }
        if (step == 150) view.RequestRedraw(); // as after a resize
        t.Play(view.Render(s));
        SCOPED_TRACE(step);
        t.ExpectShows(s);
        if (HasFatalFailure()) return;
    }
}

// The view's own writes, read back from a pipe.
class ViewOnPipe : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe(fds_), 0);
        fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    void TearDown() override {
        close(fds_[0]);
        close(fds_[1]);
    }
    std::string Take() {
        std::string out;
        char buf[65536];
        ssize_t n;
        while ((n = read(fds_[0], buf, sizeof buf)) > 0)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
    int fds_[2];
};

TEST_F(ViewOnPipe, TakesTheTerminalOnFirstFlushGivesItBackAndRedrawsOnReclaim) {
    LocalScreen s;
    s.SetCell(2, 24, 'N', 0x70);
    TerminalView view(fds_[1]);
    view.Bell(); // not shown yet: the console sounds its own bells
    EXPECT_EQ(Take(), "");

    view.Flush(s);
    std::string first = Take();
    ASSERT_EQ(first.rfind(TerminalView::EnterSequence, 0), 0u) << first;
    TermModel t;
    t.Play(first);
    t.ExpectShows(s);
    EXPECT_TRUE(view.Shown());

    view.Flush(s);
    EXPECT_EQ(Take(), "");
    view.Bell();
    EXPECT_EQ(Take(), "\a");

    view.Restore();
    EXPECT_EQ(Take(), TerminalView::LeaveSequence);
    EXPECT_FALSE(view.Shown());
    s.SetCell(3, 24, 'M', 0x70);
    view.Flush(s); // handed back (the sysop's shell): nothing drawn
    EXPECT_EQ(Take(), "");

    view.Reclaim();
    std::string again = Take();
    ASSERT_EQ(again.rfind(TerminalView::EnterSequence, 0), 0u) << again;
    TermModel fresh; // the shell may have left anything: all is drawn
    fresh.Play(again);
    fresh.ExpectShows(s);
    EXPECT_EQ(fresh.GlyphsWritten, 80 * 25);
}

TEST_F(ViewOnPipe, FinishLeavesTheLastPictureOnTheNormalScreenAboveThePrompt) {
    LocalScreen s;
    s.SetCell(1, 1, 'A', 0x1E);
    s.SetCell(2, 1, 0xFE, 0x1E);
    s.SetCell(5, 3, 'B', 7);
    s.SetCell(9, 3, ' ', 0x40); // a blank with a background is part of the picture
    s.SetCell(1, 23, 27, 0x0C); // ESC in a cell stays a glyph
    TerminalView view(fds_[1]);
    view.Flush(s);
    Take();
    view.Finish();
    std::string out = Take();
    ASSERT_EQ(out.rfind(TerminalView::LeaveSequence, 0), 0u) << out;
    std::string picture = out.substr(TerminalView::LeaveSequence.size());
    std::string expected = "\x1b[0;93;44mA\xe2\x96\xa0\x1b[0m\r\n"
                           "\r\n"
                           "\x1b[0;37;40m    B   \x1b[0;30;41m \x1b[0m\r\n";
    for (int row = 4; row <= 22; ++row)
        expected += "\r\n";
    expected += "\x1b[0;91;40m\xe2\x86\x90\x1b[0m\r\n"; // rows 24 and 25 blank: not printed
    EXPECT_EQ(picture, expected);
    EXPECT_FALSE(view.Shown());
    view.Finish();
    EXPECT_EQ(Take(), "") << "once only";

    TerminalView never(fds_[1]); // never shown: nothing to leave or print
    never.Finish();
    EXPECT_EQ(Take(), "");
}

TEST(TerminalView, OnAShortTerminalTheStatusRowsStayAtTheBottomAndTheTopRowsAreLeftOut) {
    LocalScreen s;
    for (int row = 1; row <= 25; ++row)
        s.SetCell(1, row, static_cast<uint8_t>('A' + row - 1), 7);
    s.SetWindow(1, 23);
    s.GotoXY(4, 23);
    TerminalView view(-1, 24);
    TermModel t;
    t.Play(view.Render(s));
    for (int row = 1; row <= 24; ++row)
        EXPECT_EQ(t.At(1, row).Glyph, static_cast<char32_t>('A' + row)) << row;
    EXPECT_EQ(t.At(1, 25).Glyph, U' ') << "nothing below the terminal's last row";
    EXPECT_EQ(t.Row, 22);
    EXPECT_EQ(t.Col, 4);

    // Changes keep the shift; the cursor in a hidden row stays on the
    // first row shown.
    s.SetCell(1, 25, 'z', 7);
    s.SetCell(1, 1, 'q', 7);
    s.GotoXY(1, 1);
    t.Play(view.Render(s));
    EXPECT_EQ(t.At(1, 24).Glyph, U'z');
    EXPECT_EQ(t.At(1, 1).Glyph, U'B');
    EXPECT_EQ(t.Row, 1);

    TerminalView tall(-1, 50); // a taller terminal shows the screen as it is
    TermModel full;
    full.Play(tall.Render(s));
    full.ExpectShows(s);
}

} // namespace
