// PST_TOP.ANS: an ANSI picture of the monthly top ten for the BBS to show
// as a bulletin. Drawn on an 80-column screen it is a block from column 8
// to column 66: a six-row header with the title box, then the frame and
// one row per place.
#include <string>

#include "door/door.h"
#include "platform/files.h"
#include "screens/screens.h"
#include "store/store.h"
#include "util/helpers.h"

const char* const BulletinFileName = "PST_TOP.ANS";

namespace {
const std::string kEsc = "\x1b[";
const std::string kLineEnd = "\r\n";
// A light grey cell.
const std::string kGrey = kEsc + "47m " + kEsc + "40m";
const std::string kDarkGreyOnGrey = kEsc + "0;1;30;47m";
const std::string kLightBlue = kEsc + "0;1;34m";

std::string Repeat(const std::string& s, int count) {
    std::string r;
    for (int i = 0; i < count; ++i)
        r += s;
    return r;
}

// A dark grey character on light grey, back to a black background.
std::string DarkGrey(const std::string& ch) {
    return kDarkGreyOnGrey + ch + kEsc + "40m";
}

// Header rows: columns 8 to 66, each row starting at column 8.
std::string Header() {
    const std::string start = kEsc + "7C" + kGrey;
    const std::string left = DarkGrey("\xdd");
    const std::string right = DarkGrey("\xde") + kGrey;
    std::string title = std::string(ProgramName) + " Top Ten";
    std::size_t before = (47 - title.size()) / 2;
    std::string inside =
        std::string(before, ' ') + title + std::string(47 - before - title.size(), ' ');

    std::string s;
    // Row 1: the top of the frame.
    s += start + kDarkGreyOnGrey + std::string(57, '\xdc') + kEsc + "40m" + kGrey + kLineEnd;
    // Row 2: light blue above the title box.
    s += start + left + kLightBlue + std::string(55, '\xdb') + right + kLineEnd;
    // Row 3: the title box's top, lit white, dark at its right corner.
    s += start + left + kLightBlue + "\xdb\xdb" + kGrey + kEsc + "0;1;47m\xda" +
         std::string(47, '\xc4') + kEsc + "0;30;47m\xbf" + kEsc + "40m" + kGrey + kLightBlue +
         "\xdb\xdb" + right + kLineEnd;
    // Row 4: the title, with the box's shadow in blue to its right.
    s += start + left + kLightBlue + "\xdb\xdb" + kGrey + kEsc + "0;1;47m\xb3" + kDarkGreyOnGrey +
         inside + kEsc + "0;30;47m\xb3" + kEsc + "40m" + kGrey + kEsc + "0;34m\xdb" + kLightBlue +
         "\xdb" + right + kLineEnd;
    // Row 5: the box's bottom.
    s += start + left + kLightBlue + "\xdb\xdb" + kGrey + kEsc + "0;1;47m\xc0" + kEsc + "0;30;47m" +
         std::string(47, '\xc4') + "\xd9" + kEsc + "40m" + kGrey + kEsc + "0;34m\xdb" + kLightBlue +
         "\xdb" + right + kLineEnd;
    // Row 6: light blue under the box, half shaded.
    s += start + left + kLightBlue + std::string(5, '\xdb') + kEsc + "0;1;34;44m" +
         std::string(49, '\xdc') + kLightBlue + "\xdb" + right + kEsc + "0m" + kLineEnd;
    return s;
}

std::string FrameRow(char ch) {
    return std::string(7, ' ') + kGrey + Repeat(kDarkGreyOnGrey + ch + kEsc + "40m", 57) + kGrey;
}

std::string EmptyRow() {
    return std::string(7, ' ') + kGrey + DarkGrey("\xdd") + std::string(54, ' ') + " " +
           DarkGrey("\xde") + kGrey;
}

std::string EntryRow(int place) {
    std::string nameColour = kEsc + (place == 1 ? "0;1;29m" : "0;1;34m");
    std::string name = HighScores.HighNames[place - 1].Str();
    if (name.size() < 29) name += std::string(29 - name.size(), ' ');
    std::string s = std::string(7, ' ') + kGrey + DarkGrey("\xdd");
    s += place < 10 ? "  " + kEsc + "0;1m" + std::to_string(place) + " " : " " + kEsc + "0;1m10 ";
    s += nameColour + name;
    s += kEsc + "0;1;33m" + "   " + nameColour;
    s += PadLeft(PointsText(HighScores.HighScores[place - 1]), 16);
    s += "  " + DarkGrey("\xde") + kGrey;
    return s;
}
} // namespace

std::string TopBulletinText() {
    std::string s = Header();
    s += FrameRow('\xdc') + kLineEnd;
    s += EmptyRow() + kLineEnd;
    for (int place = 1; place <= 10; ++place)
        s += EntryRow(place) + kLineEnd;
    s += EmptyRow() + kLineEnd;
    s += FrameRow('\xdf') + kEsc + "0m" + kEsc + "255D" + kLineEnd;
    return s;
}

void WriteTopBulletin() {
    std::string text = TopBulletinText();
    int rc = platform::WriteWhole(BulletinFileName, text.data(), text.size());
    if (rc != 0) RunTimeError(rc, "write", BulletinFileName);
}
