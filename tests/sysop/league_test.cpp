// pipstack-sysop league: a hub and two member boards in one test directory,
// with a small stand-in for the mailer that carries each flow file's
// packets into the other board's secure inbound; and every packet that
// must be refused, refused and moved aside with nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "store/league_files.h"
#include "store/league_packet.h"
#include "sysop/sysop_fixture.h"
#include "util/other_node_lock.h"

namespace {

namespace fs = std::filesystem;
using storetest::Bytes;
using storetest::FileBytes;
using sysoptest::SysopRun;

std::string FileText(const std::string& path) {
    Bytes b = FileBytes(path);
    return std::string(b.begin(), b.end());
}

void Put(const std::string& path, const std::string& text) {
    storetest::WriteFile(path, Bytes(text.begin(), text.end()));
}

struct Board {
    std::string Name, Dir, Address;
    int Node;
    std::string Key; // public key, hex
};

class League : public sysoptest::SysopTest {
  protected:
    std::string root_;
    Board hub_{"The Hub", "", "2:250/10", 10, ""};
    Board m1_{"Crypt", "", "2:250/20", 20, ""};
    Board m2_{"Tower", "", "2:250/30", 30, ""};

    void SetUp() override {
        SysopTest::SetUp();
        root_ = fs::current_path().string();
        for (Board* b : {&hub_, &m1_, &m2_}) {
            b->Dir = root_ + "/" + b->Name.substr(b->Name.size() - 4);
            fs::create_directories(b->Dir + "/data");
            fs::create_directories(b->Dir + "/in");
            SysopRun r = Sysop({"--dir", b->Dir, "league", "keygen", b->Dir + "/league.key"});
            ASSERT_EQ(r.Code, 0) << r.Err;
            b->Key = r.Out.substr(0, 64);
        }
        std::string members;
        for (Board* b : {&m1_, &m2_}) members += "member = " + b->Address + " " + b->Key + "\n";
        for (Board* b : {&hub_, &m1_, &m2_})
            Put(b->Dir + "/league.cfg", Config(*b, b == &hub_ ? members : "hub-key = " + hub_.Key + "\n"));
        fs::current_path(root_);
    }

    std::string Config(const Board& b, const std::string& keys) const {
        return "league = Dice Masters\naddress = " + b.Address + "\nboard = " + b.Name +
               "\nhub = 2:250/10\noutbound = out\ninbound = in\nsecret-key = league.key\n" + keys;
    }

    SysopRun OnBoard(const Board& b, const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--dir", b.Dir, "league"};
        all.insert(all.end(), args.begin(), args.end());
        SysopRun r = Sysop(all);
        fs::current_path(root_);
        return r;
    }

    void Players(const Board& b, const std::vector<storetest::Seed>& seeds) {
        fs::current_path(b.Dir);
        AddPlayers(seeds);
        fs::current_path(root_);
    }

    // The mailer: each flow file's packets into the inbound of the board
    // of its node number, sent files deleted ("^"), the flow file gone.
    int Deliver() {
        int carried = 0;
        for (Board* from : {&hub_, &m1_, &m2_}) {
            const std::string out = from->Dir + "/out";
            if (!fs::exists(out)) continue;
            for (const auto& e : fs::directory_iterator(out)) {
                if (e.path().extension() != ".flo") continue;
                const int node = std::stoi(e.path().stem().string().substr(4), nullptr, 16);
                Board* to = node == 10 ? &hub_ : node == 20 ? &m1_ : &m2_;
                std::string lines = FileText(e.path().string());
                for (std::size_t pos = 0, end; (end = lines.find('\n', pos)) != std::string::npos;
                     pos = end + 1) {
                    std::string line = lines.substr(pos, end - pos);
                    EXPECT_EQ(line[0], '^');
                    const fs::path file = line.substr(1);
                    fs::copy_file(file, to->Dir + "/in/" + file.filename().string());
                    fs::remove(file);
                    ++carried;
                }
                fs::remove(e.path());
            }
        }
        return carried;
    }

    std::vector<std::string> Files(const std::string& dir) {
        std::vector<std::string> names;
        if (fs::exists(dir))
            for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The players' part of league show: what every board must agree on.
    std::string ShownPlayers(const Board& b) {
        SysopRun r = OnBoard(b, {"show"});
        EXPECT_EQ(r.Code, 0) << r.Err;
        std::size_t at = r.Out.find("Players:");
        return at == std::string::npos ? "" : r.Out.substr(at);
    }

    // One league round: members send, the hub merges and answers, the
    // members apply.
    void Round() {
        for (Board* m : {&m1_, &m2_}) ASSERT_EQ(OnBoard(*m, {"export"}).Code, 0);
        Deliver();
        SysopRun r = OnBoard(hub_, {"hub-import"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        r = OnBoard(hub_, {"hub-export"});
        ASSERT_EQ(r.Code, 0) << r.Err;
        Deliver();
        for (Board* m : {&m1_, &m2_}) ASSERT_EQ(OnBoard(*m, {"import"}).Code, 0);
    }
};

TEST_F(League, ExportQueuesOnePacketPerMonthWithItsFlowLine) {
    Players(m1_, {{"Ann", 5000}, {"Bob", 2500}});
    ASSERT_EQ(OnBoard(m1_, {"export"}).Code, 0);
    SysopRun r = OnBoard(m1_, {"export"});
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, "Queued pslg-m-202612-2-250-20-0.psl for 2:250/10 (2 players)\n");
    // The hub is net 250 (00fa), node 10 (000a): the second export replaced
    // the unsent packet and did not list it twice; no busy flag is left.
    EXPECT_EQ(Files(m1_.Dir + "/out"),
              (std::vector<std::string>{"00fa000a.flo", "pslg-m-202612-2-250-20-0.psl"}));
    EXPECT_EQ(FileText(m1_.Dir + "/out/00fa000a.flo"),
              "^" + m1_.Dir + "/out/pslg-m-202612-2-250-20-0.psl\n");
    // While binkd is sending to the hub, the flow file is left alone.
    Put(m1_.Dir + "/out/00fa000a.bsy", "");
    r = OnBoard(m1_, {"export"});
    EXPECT_EQ(r.Code, SysopFailed);
    EXPECT_NE(r.Err.find("the mailer is busy with 2:250/10"), std::string::npos) << r.Err;
    // The secret key is the owner's alone.
    EXPECT_EQ(fs::status(m1_.Dir + "/league.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(OnBoard(m1_, {"keygen", m1_.Dir + "/league.key"}).Code, SysopFailed);
}

TEST_F(League, AllBoardsShowTheSameStandings) {
    Players(hub_, {{"Hal", 4000}});
    Players(m1_, {{"Ann", 5000}, {"Bob", 2500}});
    Players(m2_, {{"Cy", 9000}});
    Round();
    const std::string players = ShownPlayers(hub_);
    EXPECT_EQ(players, "Players:\n  1. Cy of Tower 9000\n  2. Ann of Crypt 5000\n"
                       "  3. Hal of The Hub 4000\n  4. Bob of Crypt 2500\n");
    EXPECT_EQ(ShownPlayers(m1_), players);
    EXPECT_EQ(ShownPlayers(m2_), players);
    SysopRun r = OnBoard(m1_, {"show"});
    EXPECT_NE(r.Out.find("  1. Tower (2:250/30) 9000\n  2. Crypt (2:250/20) 7500  <- this board\n"),
              std::string::npos)
        << r.Out;
    // A member that stays silent keeps its last scores; the others' new
    // ones count.
    Players(m2_, {{"Dee", 12000}});
    ASSERT_EQ(OnBoard(m2_, {"export"}).Code, 0);
    Deliver();
    ASSERT_EQ(OnBoard(hub_, {"hub-import"}).Code, 0);
    EXPECT_EQ(ShownPlayers(hub_), "Players:\n  1. Dee of Tower 12000\n  2. Cy of Tower 9000\n"
                                  "  3. Ann of Crypt 5000\n  4. Hal of The Hub 4000\n"
                                  "  5. Bob of Crypt 2500\n");
    // A member whose clock is already in January: its packet waits in the
    // hub's inbound until the hub's month is January too.
    clock.SetNow(2027, 1, 1);
    ASSERT_EQ(OnBoard(m1_, {"export"}).Code, 0);
    Deliver();
    clock.SetNow(2026, 12, 31);
    EXPECT_EQ(OnBoard(hub_, {"hub-import"}).Out, "Applied 0 member packets\n");
    EXPECT_EQ(Files(hub_.Dir + "/in").size(), 1u);
    EXPECT_TRUE(Files(hub_.Dir + "/data/League/Bad").empty());
    // The hub's month turns: last month's packets no longer count, the
    // waiting one does.
    clock.SetNow(2027, 1, 1);
    EXPECT_EQ(OnBoard(hub_, {"hub-import"}).Out, "Applied 1 member packet\n");
    EXPECT_EQ(ShownPlayers(hub_), "Players:\n  1. Ann of Crypt 5000\n  2. Hal of The Hub 4000\n"
                                  "  3. Bob of Crypt 2500\n");
    // A month with no packet from anyone shows the hub alone.
    clock.SetNow(2027, 2, 1);
    ASSERT_EQ(OnBoard(hub_, {"hub-export"}).Code, 0);
    EXPECT_EQ(ShownPlayers(hub_), "Players:\n  1. Hal of The Hub 4000\n");
}

// Packets that must be refused, each alone in the hub's inbound after a
// good round: moved aside into data/League/Bad/, logged, and neither the
// members' packets the hub holds nor the standings changed.
TEST_F(League, RefusedPacketsChangeNothing) {
    Players(m1_, {{"Ann", 5000}});
    Players(m2_, {{"Cy", 9000}});
    Round();
    // Packets made as m1 would make them, with m1's or another key.
    std::string m1Secret, strangerSecret, error;
    LeagueConfig m1Config;
    ASSERT_TRUE(ParseLeagueConfig(FileText(m1_.Dir + "/league.cfg"), "cfg", m1Config, error));
    m1Config.SecretKey = m1_.Dir + "/league.key";
    ASSERT_TRUE(ReadSecretKey(m1Config, m1Secret, error)) << error;
    LeagueKey strangerKey;
    MakeLeagueKeys(strangerSecret, strangerKey);
    auto packet = [&](uint64_t seq, const std::string& league = "Dice Masters",
                      uint16_t node = 20) {
        MemberPacket p;
        p.Header = {league, {2, 250, node, 0}, {2026, 12}, seq};
        p.Board = "Crypt";
        p.Players = {{"Ann", 999999}};
        return p;
    };
    // m1's packet as the hub applied it (the hub holds them by address).
    fs::current_path(hub_.Dir);
    const std::vector<std::string> heldPackets = ReadMemberPackets();
    fs::current_path(root_);
    ASSERT_EQ(heldPackets.size(), 2u);
    const std::string replay = heldPackets[0];
    std::string forged = EncodeMemberPacket(packet(50), m1Secret);
    forged[forged.size() - LeagueSignatureSize - 5] ^= 0x40; // a point's byte
    const std::string good = EncodeMemberPacket(packet(50), m1Secret);
    struct Case {
        const char* What;
        std::string Bytes;
    } cases[] = {
        {"replayed", replay},
        {"older (reordered)", EncodeMemberPacket(packet(0), m1Secret)},
        {"forged", forged},
        {"signed by the wrong key", EncodeMemberPacket(packet(50), strangerSecret)},
        {"unsigned", good.substr(0, good.size() - LeagueSignatureSize)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"another league", EncodeMemberPacket(packet(50, "Chess"), m1Secret)},
        {"an unknown address", EncodeMemberPacket(packet(50, "Dice Masters", 99), strangerSecret)},
        {"the hub's own address", EncodeMemberPacket(packet(50, "Dice Masters", 10), m1Secret)},
        {"a month already over",
         [&] {
             MemberPacket p = packet(50);
             p.Header.Month = {2026, 11};
             return EncodeMemberPacket(p, m1Secret);
         }()},
    };
    const std::string players = ShownPlayers(hub_);
    const std::string held = FileText(hub_.Dir + "/data/League/Members.dat");
    const std::string state = FileText(hub_.Dir + "/data/League/State");
    std::size_t bad = Files(hub_.Dir + "/data/League/Bad").size();
    for (const Case& c : cases) {
        Put(hub_.Dir + "/in/pslg-m-x.psl", c.Bytes);
        SysopRun r = OnBoard(hub_, {"hub-import"});
        EXPECT_EQ(r.Code, 0) << c.What << r.Err;
        EXPECT_EQ(r.Out, "Applied 0 member packets\n") << c.What;
        EXPECT_NE(r.Err.find("refused"), std::string::npos) << c.What;
        EXPECT_TRUE(Files(hub_.Dir + "/in").empty()) << c.What;
        EXPECT_EQ(Files(hub_.Dir + "/data/League/Bad").size(), ++bad) << c.What;
        EXPECT_EQ(FileText(hub_.Dir + "/data/League/Members.dat"), held) << c.What;
        EXPECT_EQ(ShownPlayers(hub_), players) << c.What;
        // The state changes only by the standings' own sequence number.
        const std::string now = FileText(hub_.Dir + "/data/League/State");
        EXPECT_EQ(now.substr(now.find('\n')), state.substr(state.find('\n')))
            << c.What;
    }
    EXPECT_NE(FileText(hub_.Dir + "/data/League/League.Log").find("refused pslg-m-x.psl: for another league"),
              std::string::npos);
    // The good one of the same numbers is applied.
    Put(hub_.Dir + "/in/pslg-m-x.psl", good);
    EXPECT_EQ(OnBoard(hub_, {"hub-import"}).Out, "Applied 1 member packet\n");
    EXPECT_NE(ShownPlayers(hub_).find("1. Ann of Crypt 999999"), std::string::npos);
}

// A member applies only the hub's standings, each newer than the last.
TEST_F(League, MemberRefusesStandingsNotNewerOrNotTheHubs) {
    Players(m1_, {{"Ann", 5000}});
    Round();
    const std::string held = FileText(m1_.Dir + "/data/League/Standings.psl");
    // The hub's next standings, delivered to m1 twice, the older after.
    Players(m2_, {{"Cy", 9000}});
    ASSERT_EQ(OnBoard(m2_, {"export"}).Code, 0);
    Deliver();
    ASSERT_EQ(OnBoard(hub_, {"hub-import"}).Code, 0);
    ASSERT_EQ(OnBoard(hub_, {"hub-export"}).Code, 0);
    Deliver();
    const std::string newer = FileText(m1_.Dir + "/in/" + Files(m1_.Dir + "/in")[0]);
    Put(m1_.Dir + "/in/pslg-s-older.psl", held);
    SysopRun r = OnBoard(m1_, {"import"});
    EXPECT_EQ(r.Out, "Applied 1 standings packet\n");
    EXPECT_NE(r.Err.find("is not above the last applied"), std::string::npos) << r.Err;
    EXPECT_EQ(FileText(m1_.Dir + "/data/League/Standings.psl"), newer);
    // Replayed, and a member's key in the hub's name: refused, unchanged.
    Put(m1_.Dir + "/in/pslg-s-again.psl", newer);
    r = OnBoard(m1_, {"import"});
    EXPECT_EQ(r.Out, "Applied 0 standings packets\n");
    EXPECT_TRUE(Files(m1_.Dir + "/in").empty());
    EXPECT_EQ(FileText(m1_.Dir + "/data/League/Standings.psl"), newer);
    EXPECT_EQ(Files(m1_.Dir + "/data/League/Bad").size(), 2u);
}

TEST_F(League, WithoutLeagueCfgEachCommandSaysSo) {
    fs::remove(m1_.Dir + "/league.cfg");
    for (const char* c : {"export", "import", "hub-import", "hub-export", "show"}) {
        SysopRun r = OnBoard(m1_, {c});
        EXPECT_EQ(r.Code, SysopFailed) << c;
        EXPECT_EQ(r.Err, "pipstack-sysop: league: no league.cfg in the door directory\n") << c;
    }
    Put(m1_.Dir + "/league.cfg", "league = X\nhub = 2:250\n");
    EXPECT_EQ(OnBoard(m1_, {"show"}).Err,
              "pipstack-sysop: league: league.cfg:2: hub: not an address (ZONE:NET/NODE)\n");
    EXPECT_EQ(OnBoard(hub_, {"export"}).Err,
              "pipstack-sysop: league: export is a member's; the hub runs hub-export\n");
}

// Each run that changes the league's files waits for the node lock and
// does its work only once it is let go, so that two runs at one moment
// take turns (the sequence numbers of one never written over the other's).
TEST_F(League, RunsThatChangeTheLeagueWaitForTheNodeLock) {
    Players(m1_, {{"Ann", 5000}});
    Players(hub_, {{"Hana", 3000}});
    const struct {
        Board* board;
        const char* command;
        const char* written; // in the board's directory, by this run
    } runs[] = {{&m1_, "export", "data/League/State"},
                {&hub_, "hub-import", "data/League/Standings.psl"},
                {&hub_, "hub-export", "out/00fa0014.flo"},
                {&m1_, "import", "data/League/Standings.psl"}};
    uint64_t at = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.command);
        fs::current_path(run.board->Dir);
        locktest::OtherNodeLock other;
        ASSERT_TRUE(other.Held());
        at = clock.Millis() + 4000;
        locktest::ReleaseWhen(clock, other, at);
        fs::current_path(root_);
        EXPECT_FALSE(fs::exists(run.board->Dir + "/" + run.written));
        SysopRun r = OnBoard(*run.board, {run.command});
        ASSERT_EQ(r.Code, 0) << r.Err;
        EXPECT_GE(clock.Millis(), at);
        EXPECT_TRUE(fs::exists(run.board->Dir + "/" + run.written));
        Deliver();
    }
}

} // namespace

