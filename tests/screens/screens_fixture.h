// A door test for the fixed screens: a remote caller (so the bytes sent
// can be read too), a data directory, and readers for what the screens
// leave on the local screen.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/screen.h"
#include "support/fakes.h"

namespace screenstest {

// Every cell of the output window and the cursor.
struct Picture {
    std::array<uint8_t, 23 * 160> Cells{};
    int X = 0, Y = 0;
    bool operator==(const Picture&) const = default;
};

inline Picture Snapshot() {
    Picture p;
    auto& s = platform::TheScreen();
    std::copy(s.Memory(), s.Memory() + p.Cells.size(), p.Cells.begin());
    p.X = s.WhereX();
    p.Y = s.WhereY();
    return p;
}

class ScreensTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        std::filesystem::create_directory("data");
        StartRemote("Test Caller");
    }

    // The PAUSE prompt erases itself with thirteen blanks in black on
    // black where it stood: that run marks where the prompt was.
    ::testing::AssertionResult PromptWasAt(int col, int row) const {
        for (int c = col; c < col + 13; ++c)
            if (Attr(c, row) != 0x00 || Text(c, row, 1) != " ")
                return ::testing::AssertionFailure()
                       << "no erased prompt cell at " << c << "," << row;
        if (col > 1 && Attr(col - 1, row) == 0x00)
            return ::testing::AssertionFailure() << "the erased run starts before column " << col;
        return ::testing::AssertionSuccess();
    }

    // Characters and one attribute over a run of cells.
    ::testing::AssertionResult Span(int col, int row, const std::string& text, uint8_t attr) const {
        if (Text(col, row, static_cast<int>(text.size())) != text)
            return ::testing::AssertionFailure()
                   << "row " << row << " col " << col << ": \""
                   << Text(col, row, static_cast<int>(text.size())) << "\"";
        for (int i = 0; i < static_cast<int>(text.size()); ++i)
            if (Attr(col + i, row) != attr)
                return ::testing::AssertionFailure()
                       << "attr at " << col + i << "," << row << " is " << int(Attr(col + i, row))
                       << ", not " << int(attr);
        return ::testing::AssertionSuccess();
    }
};

} // namespace screenstest
