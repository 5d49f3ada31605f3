// The drop-file parsers fed bytes directly: what a parse that stops at a
// line without a number keeps, and the PCBoard record's fields.
#include <string>

#include <gtest/gtest.h>

#include "door/dropfile.h"
#include "door/dropfile_fixtures.h"
#include "door/session.h"

namespace {

using dropfixture::Edit;

// A parse stops at the first number line that holds no number: the
// fields before it are kept (the visit log names the caller of a file
// that failed), those after it keep their defaults, and the hint names
// the line.
TEST(DropParseTest, AParseStopsAtABadNumberLineKeepingWhatCameBefore) {
    const struct {
        const char* Label;
        DropParse (*Parse)(std::string_view);
        std::string Bytes;
        std::string Hint;
        std::string Name;
        int32_t Node;
        int32_t Rate;
        int16_t Level;
        int16_t Minutes;
    } cases[] = {
        {"DOOR.SYS level", ParseDoorSys, dropfixture::TextDropFile("door.sys", {{15, "ABC"}}),
         " (line 15: \"ABC\" is not a number)", "Zelda Quill", 1, 19200, 0, 60},
        {"DOOR.SYS minutes", ParseDoorSys,
         dropfixture::TextDropFile("door.sys", {{19, "-2147483649"}}),
         " (line 19: \"-2147483649\" is out of range)", "Zelda Quill", 1, 19200, 110, 60},
        {"DOOR.SYS node, before the name", ParseDoorSys,
         dropfixture::TextDropFile("door.sys", {{4, "\x1b[2J"}}),
         " (line 4: \"^[[2J\" is not a number)", "", -1, 19200, 0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        DropParse p = c.Parse(c.Bytes);
        EXPECT_FALSE(p.Ok);
        EXPECT_EQ(p.Hint, c.Hint);
        EXPECT_EQ(p.Info.UserName, c.Name);
        EXPECT_EQ(p.Info.Node, c.Node);
        EXPECT_EQ(p.Info.BaudRate, c.Rate);
        EXPECT_EQ(p.Info.SecurityLevel, c.Level);
        EXPECT_EQ(p.Info.MinutesLeft, c.Minutes);
        EXPECT_TRUE(p.Info.AnsiEnabled); // line 20 not reached: the default
    }
    DropParse whole = ParseDoorSys(dropfixture::TextDropFile("door.sys", {}));
    EXPECT_TRUE(whole.Ok);
    EXPECT_EQ(whole.Hint, "");
    EXPECT_EQ(whole.Info.MinutesLeft, 47);
}

// A drop file fills every field of DropInfo into the session, also after
// a parse that stopped early: the fields it did not reach must stay as a
// session starts.
TEST(DropParseTest, TheFieldsNotReadAreASessionsDefaults) {
    const DropInfo d;
    const DoorSession s;
    EXPECT_EQ(d.UserName, s.UserName);
    EXPECT_EQ(d.AnsiEnabled, s.AnsiEnabled);
    EXPECT_EQ(d.SecurityLevel, s.SecurityLevel);
    EXPECT_EQ(d.BaudRate, s.BaudRate);
    EXPECT_EQ(d.MinutesLeft, s.MinutesLeft);
    EXPECT_EQ(d.ComPort, s.ComPort);
    EXPECT_EQ(d.CommType, s.CommType);
    EXPECT_EQ(d.CommHandle, s.CommHandle);
    EXPECT_EQ(d.Node, s.Node);
}

// PCBOARD.SYS: the caller's fields from the record's bytes, the record
// number of the caller in USERS, and the level from that record.
TEST(DropParseTest, PcboardFieldsComeFromTheirOffsets) {
    std::string rec = dropfixture::PcboardRecord(
        {{23, dropfixture::Word16(3)}, {109, dropfixture::Word16(0x8001)}, {125, "4"}, {11, "N"}});
    DropInfo d = ParsePcboardSys(rec);
    EXPECT_EQ(d.UserName, "ZELDA QUILL");
    EXPECT_EQ(d.BaudRate, 19200);
    EXPECT_EQ(d.ComPort, 4);
    EXPECT_FALSE(d.AnsiEnabled);
    EXPECT_EQ(d.MinutesLeft, -32767); // 16 bits, signed
    EXPECT_EQ(PcboardUserRecord(rec), 3);
    std::string users = dropfixture::UsersFile();
    EXPECT_EQ(
        PcboardUserSecurity(std::string_view(users).substr(2 * PcboardUserBytes, PcboardUserBytes)),
        200);
}

} // namespace
