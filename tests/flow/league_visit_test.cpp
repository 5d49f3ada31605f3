// The league in the door: with league.cfg the main menu offers the
// standings (L) and the visit leaves LEAGUE.ANS beside PST_TOP.ANS;
// without it, neither.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "flow/flow.h"
#include "screens/screens.h"
#include "store/league_packet.h"
#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

class LeagueVisit : public fake::DoorTest {
  protected:
    // The merged standings written to the board, kept so the test can compare the bulletin with
    // LeagueBulletinText built from the same packet.
    StandingsPacket standings_;

    // A member board (2:250/20) holding the hub's standings.
    void JoinLeague() {
        std::string secret;
        LeagueKey hubKey;
        // The secret goes to EncodeStandingsPacket below, and the matching hub key is written into
        // league.cfg as text.
        MakeLeagueKeys(secret, hubKey);
        std::ofstream("league.cfg") << "league = Dice\naddress = 2:250/20\nboard = Crypt\n"
                                       "hub = 2:250/10\noutbound = out\ninbound = in\n"
                                       "secret-key = k\nhub-key = "
                                    << LeagueKeyText(hubKey) << "\n";
        MemberPacket tower, crypt;
        // Both packets share one header; crypt's sender is then changed to 2:250/20, this board's
        // own address. With Cy Tower at 9000 above Ann Crypt at 5000, the board comes second of
        // two boards.
        tower.Header = crypt.Header = {"Dice", {2, 250, 30, 0}, {2026, 12}, 1};
        crypt.Header.From = {2, 250, 20, 0};
        tower.Board = "Tower";
        tower.Players = {{"Cy Tower", 9000}};
        crypt.Board = "Crypt";
        crypt.Players = {{"Ann Crypt", 5000}};
        standings_ = MergeStandings({tower, crypt}, {2026, 12});
        // The merged standings are given the header of the hub named in league.cfg, 2:250/10.
        standings_.Header = {"Dice", {2, 250, 10, 0}, {2026, 12}, 4};
        fs::create_directories("data/League");
        std::ofstream("data/League/Standings.psl", std::ios::binary)
            << EncodeStandingsPacket(standings_, secret);
    }

    void Visit(const std::string& typed) {
        StartRemote("Ann Example");
        keys.Type(typed);
        int rc = -1;
        // -1 means the program ran to its own end rather than being stopped by the fake; it must
        // exit with code 0 and read every typed key.
        EXPECT_EQ(RunUntilEnd([&] { rc = RunProgram(TestVisit); }), -1);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(keys.Pending(), 0u);
    }
};

TEST_F(LeagueVisit, TheMenuShowsTheStandingsAndTheVisitWritesLeagueAns) {
    JoinLeague();
    // A space leaves the title, L opens the standings, a space leaves the panel, then Q quits the
    // main menu and Q quits the closing menu.
    Visit(" L QQ");
    EXPECT_NE(line.output.find("League Standings"), std::string::npos);
    const std::size_t panel = line.output.find("L E A G U E   S T A N D I N G S");
    ASSERT_NE(panel, std::string::npos);
    // \xb3 is the code page 437 vertical bar between a player and their board.
    EXPECT_NE(line.output.find("Cy Tower \xb3 Tower", panel), std::string::npos);
    EXPECT_NE(line.output.find("Ann Crypt \xb3 Crypt", panel), std::string::npos);
    EXPECT_NE(line.output.find("This board: place 2 of 2", panel), std::string::npos);
    const std::string bulletin = ReadFile("LEAGUE.ANS");
    // The bulletin must match, byte for byte, what LeagueBulletinText builds for this board's
    // address.
    EXPECT_EQ(bulletin, LeagueBulletinText(standings_, {2, 250, 20, 0}));
    EXPECT_NE(bulletin.find("League Top Ten"), std::string::npos);
    EXPECT_NE(bulletin.find("This board: place 2 of 2"), std::string::npos);
}

TEST_F(LeagueVisit, WithoutLeagueCfgThereIsNoLeague) {
    // L is no key of the menu: the visit goes on to the closing menu's Q.
    Visit(" LQQ");
    EXPECT_EQ(line.output.find("League"), std::string::npos);
    // Only the league bulletin is missing; the top-scores bulletin is still written.
    EXPECT_FALSE(fs::exists("LEAGUE.ANS"));
    EXPECT_TRUE(fs::exists("PST_TOP.ANS"));
}

} // namespace
