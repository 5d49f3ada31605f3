// league.cfg's parser: a good member's and a good hub's file, and one line
// of error naming file and line for each kind of fault.
#include <gtest/gtest.h>

#include "store/league_config.h"

namespace {

// kKey is 64 lower-case hexadecimal digits. kKey2 ends in an upper-case digit so the test can see
// a key read back in lower case, as 63 'b' then 'c'.
const std::string kKey = std::string(64, 'a');
const std::string kKey2 = std::string(63, 'b') + "C";

std::string MemberFile(const std::string& extra = "") {
    return "# a member board\n"
           "league = Dice Masters\n"
           "address = 2:250/20\n"
           "board  =  The Crypt   # its name\n"
           "hub = 2:250/10\n"
           "outbound = /var/spool/binkd/outbound\n"
           "inbound = /var/spool/binkd/secure\n"
           "secret-key = /etc/pipstack/league.key\n"
           "hub-key = " + kKey + "\n" + extra;
}

// The address has no point, so it reads as point 0. It differs from hub, which makes the board a
// member, and a member needs hub-key.
TEST(LeagueConfig, ReadsAMemberAndAHub) {
    LeagueConfig c;
    std::string error;
    ASSERT_TRUE(ParseLeagueConfig(MemberFile(), "league.cfg", c, error)) << error;
    EXPECT_EQ(c.League, "Dice Masters");
    EXPECT_EQ(c.Address, (FtnAddress{2, 250, 20, 0}));
    EXPECT_EQ(c.Board, "The Crypt");
    EXPECT_EQ(c.Hub.Text(), "2:250/10");
    EXPECT_EQ(c.Inbound, "/var/spool/binkd/secure");
    EXPECT_FALSE(c.IsHub());
    ASSERT_TRUE(c.HubKey.has_value());
    EXPECT_EQ(LeagueKeyText(*c.HubKey), kKey);

    // The hub's file uses CRLF line ends and a tab between a member's address and key. Because
    // address equals hub, the board is the hub, so it needs member lines instead of hub-key.
    const std::string hub = "league=L\r\naddress=2:250/10\r\nboard=Hub\r\nhub=2:250/10\r\n"
                            "outbound=o\r\ninbound=i\r\nsecret-key=k\r\n"
                            "member = 2:250/20 " + kKey + "\r\nmember = 2:250/30\t" + kKey2 + "\r\n";
    ASSERT_TRUE(ParseLeagueConfig(hub, "league.cfg", c, error)) << error;
    EXPECT_TRUE(c.IsHub());
    ASSERT_EQ(c.Members.size(), 2u);
    EXPECT_EQ(LeagueKeyText(c.Members[1].Key), std::string(63, 'b') + "c");
    // MemberAt finds a member by its full address and gives nullptr for an address that is not
    // listed.
    ASSERT_NE(c.MemberAt(FtnAddress{2, 250, 30, 0}), nullptr);
    EXPECT_EQ(c.MemberAt(FtnAddress{2, 250, 31, 0}), nullptr);
}

// Each error starts with the file name passed to the parser and, for a fault in a line, that
// line's number. Faults seen only after the whole file, such as a missing key or a hub without
// members, carry no number. A one-line file is refused for its line's fault before any missing key
// is reported. No node, zone 0, a trailing point separator and net 99999 all give the same address
// text.
TEST(LeagueConfig, RefusesAFaultWithItsFileAndLine) {
    struct Case {
        std::string Text, Error;
    } cases[] = {
        {MemberFile("colour = blue\n"), "cfg:10: unknown key colour"},
        {MemberFile("just words\n"), "cfg:10: no '=' (lines are: key = value)"},
        {MemberFile("league = Other\n"), "cfg:10: league is given twice"},
        {MemberFile("hub-key = " + kKey + "\n"), "cfg:10: hub-key is given twice"},
        {MemberFile("board =\n"), "cfg:10: no value for board"},
        {"league = " + std::string(41, 'x') + "\n",
         "cfg:1: league: 1 to 40 printable ASCII characters"},
        {"address = 2:250\n", "cfg:1: address: not an address (ZONE:NET/NODE[.POINT])"},
        {"address = 0:250/1\n", "cfg:1: address: not an address (ZONE:NET/NODE[.POINT])"},
        {"address = 2:250/1.\n", "cfg:1: address: not an address (ZONE:NET/NODE[.POINT])"},
        {"address = 2:99999/1\n", "cfg:1: address: not an address (ZONE:NET/NODE[.POINT])"},
        {"hub = 2:250/10.1\n", "cfg:1: hub: not an address (ZONE:NET/NODE)"},
        {"board = a\x1b[2Jb\n", "cfg:1: board: 1 to 40 characters, none a control"},
        {"hub-key = 12ab\n", "cfg:1: hub-key is not 64 hexadecimal digits"},
        {"hub-key = " + std::string(63, 'a') + "g\n", "cfg:1: hub-key is not 64 hexadecimal digits"},
        {"member = 2:250/20\n", "cfg:1: member needs an address and a public key"},
        {"member = 2:250/20.1 " + kKey + "\n", "cfg:1: member: not a node address (ZONE:NET/NODE)"},
        {"member = 2:250/20 xyz\n", "cfg:1: member: the key is not 64 hexadecimal digits"},
        {"member = 2:250/20 " + kKey + "\nmember = 2:250/20 " + kKey2 + "\n",
         "cfg:2: member 2:250/20 is named twice"},
        {"league = L\n", "cfg: address is missing"},
        {MemberFile().substr(0, MemberFile().find("hub-key")), "cfg: a member board needs hub-key"},
        {"league=L\naddress=1:1/1\nboard=B\nhub=1:1/1\noutbound=o\ninbound=i\nsecret-key=k\n",
         "cfg: the hub (address = hub) needs member lines"},
    };
    // A new LeagueConfig is made for each case, so nothing a previous case parsed can be counted
    // on.
    for (const Case& c : cases) {
        LeagueConfig config;
        std::string error;
        EXPECT_FALSE(ParseLeagueConfig(c.Text, "cfg", config, error)) << c.Text;
        EXPECT_EQ(error, c.Error) << c.Text;
    }
}

} // namespace
