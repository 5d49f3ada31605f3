// Test support for chat and the sysop's shell: a sysop's keyboard that
// keeps a picture of the local screen when the sysop presses ESC (the
// moment a chat ends, so the chat screen can be looked at), pictures of
// the whole screen, and the caller's screen rebuilt from the bytes sent.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "door/chat.h"
#include "door/local.h"
#include "door/output.h"
#include "platform/screen.h"
#include "support/fakes.h"

namespace sysopfix {

using Picture = std::array<uint8_t, platform::ScreenBytes>;

inline Picture TakePicture() {
    Picture p;
    platform::SaveScreenArea(1, 1, 80, 25, p.data());
    return p;
}

inline uint8_t CharAt(const Picture& p, int col, int row) {
    return p[(row - 1) * 160 + (col - 1) * 2];
}
inline uint8_t AttrAt(const Picture& p, int col, int row) {
    return p[(row - 1) * 160 + (col - 1) * 2 + 1];
}
inline std::string RowOf(const Picture& p, int row) {
    std::string s;
    for (int c = 1; c <= 80; ++c)
        s += static_cast<char>(CharAt(p, c, row));
    return s;
}
// A row's expected text: the given characters, then blanks to column 80.
inline std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
}

// Compares rows first to last of two pictures, characters and attributes.
inline ::testing::AssertionResult SameRows(const Picture& want, const Picture& got, int first,
                                           int last) {
    for (int r = first; r <= last; ++r)
        for (int c = 1; c <= 80; ++c)
            if (CharAt(want, c, r) != CharAt(got, c, r) || AttrAt(want, c, r) != AttrAt(got, c, r))
                return ::testing::AssertionFailure()
                       << "column " << c << ", row " << r << ": want '" << CharAt(want, c, r)
                       << "' attr " << int(AttrAt(want, c, r)) << ", got '" << CharAt(got, c, r)
                       << "' attr " << int(AttrAt(got, c, r)) << "\nwant: " << RowOf(want, r)
                       << "\ngot:  " << RowOf(got, r);
    return ::testing::AssertionSuccess();
}

struct Place {
    int Column = 0, Row = 0;
    uint8_t Attr = 0;
};

inline Place CurrentPlace() {
    auto& s = platform::TheScreen();
    return {s.WhereX(), s.WhereY(), CurrentAttr()};
}

// The sysop's keyboard. On every ESC it hands out, it keeps a picture of
// the local screen as it is at that moment; Suspend and Resume (the
// terminal handed to the shell and taken back) are reported to OnHandOver.
class SysopKeyboard : public fake::ScriptedKeyboard {
  public:
    using ScriptedKeyboard::ScriptedKeyboard;
    uint8_t ReadKey() override {
        uint8_t k = ScriptedKeyboard::ReadKey();
        if (k == 27) {
            AtEsc = TakePicture();
            PlaceAtEsc = CurrentPlace();
            ChatActiveAtEsc = ChatActive;
            ++EscCount;
        }
        return k;
    }
    void Suspend() override {
        if (OnHandOver) OnHandOver("keyboard suspend");
    }
    void Resume() override {
        if (OnHandOver) OnHandOver("keyboard resume");
    }

    Picture AtEsc{};
    Place PlaceAtEsc;
    bool ChatActiveAtEsc = false;
    int EscCount = 0;
    std::function<void(const char*)> OnHandOver;
};

// A door test whose local keyboard is the sysop's keyboard above.
class SysopTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        DoorTest::SetUp();
        clock.Sources.push_back([this] { return sysop.NextAt(); });
        platform::SetKeyboard(&sysop);
    }
    void TearDown() override {
        platform::SetView(nullptr);
        DoorTest::TearDown();
    }

    // Something on the screen in several colours, the cursor at column
    // 10, row 7 and the colour light cyan on red left in force.
    void PaintScreen() {
        DoorSetColor(12, 1);
        DoorGotoXY(5, 3);
        DoorPrint("Red on blue");
        DoorSetColor(14, 0);
        DoorGotoXY(70, 22);
        DoorPrint("Bottom row");
        DoorSetColor(10, 0);
        DoorGotoXY(1, 12);
        DoorPrint("Green where the caller's half will be");
        DoorSetColor(11, 4);
        DoorGotoXY(10, 7);
    }

    // The caller's screen after the bytes sent to it: they are run through
    // the door's own ANSI interpreter on a fresh screen (this replaces the
    // local screen).
    static Picture CallerScreen(const std::string& sent, Place* place = nullptr) {
        auto& scr = platform::TheScreen();
        scr.Reset();
        scr.SetWindow(1, 23);
        SetCurrentAttr(7);
        for (char c : sent)
            LocalAnsiChar(static_cast<uint8_t>(c));
        if (place) *place = CurrentPlace();
        return TakePicture();
    }

    SysopKeyboard sysop{clock};
};

} // namespace sysopfix
