// Output to both screens: through the local ANSI interpreter and to the
// caller's line.
#include "door/output.h"

#include <string>

#include "door/com.h"
#include "door/local.h"
#include "door/session.h"
#include "door/status.h"

namespace {
constexpr const char* kFore[8] = {";30", ";34", ";32", ";36", ";31", ";35", ";33", ";37"};
constexpr const char* kBack[8] = {";40", ";44", ";42", ";46", ";41", ";45", ";43", ";47"};

void SendRemote(std::string_view text) {
    if (Session.BaudRate != 0) ComSendText(text);
}
} // namespace

void DoorPrint(std::string_view text) {
    for (char c : text)
        LocalAnsiChar(static_cast<uint8_t>(c));
    SendRemote(text);
}

void DoorPrintLn(std::string_view text) {
    DoorPrint(text);
    uint8_t saved = CurrentAttr();
    DoorSetColor(7, 0);
    LocalAnsiChar(13);
    LocalAnsiChar(10);
    SendRemote("\r\n");
    DoorSetColor(saved & 15, saved >> 4);
}

std::string AnsiColorSequence(uint8_t attr) {
    std::string s = "\x1b[0";
    if (attr & 0x80) s += ";5";
    if (attr & 0x08) s += ";1";
    s += kFore[attr & 7];
    s += kBack[(attr >> 4) & 7];
    s += 'm';
    return s;
}

void DoorSetColor(int foreground, int background) {
    if (!Session.AnsiEnabled) return;
    uint8_t attr = static_cast<uint8_t>((foreground | (background * 16)) & 0xFF);
    std::string seq = AnsiColorSequence(attr);
    for (char c : seq)
        LocalAnsiChar(static_cast<uint8_t>(c));
    SendRemote(seq);
}

int DoorForeground() {
    return CurrentAttr() & 15;
}
int DoorBackground() {
    return CurrentAttr() >> 4;
}

void DoorClearScreen() {
    if (Session.AnsiEnabled) {
        DoorPrint("\x1b[2J");
        // ANSI-BBS terminals home the cursor on ESC[2J; VT-class ones
        // (xterm, PuTTY) leave it where it was, so it is sent home. The
        // local screen is homed by the clear already.
        SendRemote("\x1b[H");
    } else {
        DoorPrint("\f");
    }
    DrawStatusLine(StatusRows::Keep);
}

void DoorGotoXY(int column, int row) {
    if (!Session.AnsiEnabled) return;
    DoorPrint("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}
