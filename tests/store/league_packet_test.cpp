// The league's packets: what is written reads back, and every fault of a
// packet is told for what it is, the body never half read.
#include <gtest/gtest.h>

#include <sodium.h>

#include "store/league_packet.h"

namespace {

// Each Keys makes its own pair with MakeLeagueKeys. Secret goes to the encoders and to libsodium's
// signing below, and Public is what the configs hold.
struct Keys {
    std::string Secret;
    LeagueKey Public;
    Keys() { MakeLeagueKeys(Secret, Public); }
};

class LeaguePacket : public ::testing::Test {
  protected:
    Keys hub_, member_, stranger_;
    LeagueConfig hubConfig_, memberConfig_;

    // The hub's config lists the member's address with its public key, and the member's config
    // holds the hub's key. The stranger's key is in neither, so anything it signs has no key to
    // check against.
    void SetUp() override {
        hubConfig_.League = memberConfig_.League = "Dice";
        hubConfig_.Address = hubConfig_.Hub = memberConfig_.Hub = {2, 250, 10, 0};
        memberConfig_.Address = {2, 250, 20, 0};
        hubConfig_.Members = {{memberConfig_.Address, member_.Public}};
        memberConfig_.HubKey = hub_.Public;
    }

    // The byte 0x8E in a player name and the fractional 1000.5 check that names pass through as
    // raw bytes and that points keep their fraction.
    MemberPacket Member() const {
        MemberPacket p;
        p.Header = {"Dice", {2, 250, 20, 0}, {2026, 12}, 7};
        p.Board = "The Crypt";
        p.Players = {{"Ann \x8e", 5000}, {"Bob", 1000.5}};
        return p;
    }
};

// Kind 1 is a member's packet. It is decoded with the hub's config because only that config holds
// the member's key.
TEST_F(LeaguePacket, MemberPacketReadsBack) {
    EXPECT_EQ(PublicKeyOf(member_.Secret), member_.Public);
    const std::string bytes = EncodeMemberPacket(Member(), member_.Secret);
    EXPECT_EQ(PacketKind(bytes), 1);
    MemberPacket got;
    ASSERT_EQ(DecodeMemberPacket(bytes, hubConfig_, got), PacketFault::None);
    EXPECT_EQ(got.Header.League, "Dice");
    EXPECT_EQ(got.Header.From, (FtnAddress{2, 250, 20, 0}));
    EXPECT_EQ(got.Header.Month, (LeagueMonth{2026, 12}));
    EXPECT_EQ(got.Header.Sequence, 7u);
    EXPECT_EQ(got.Board, "The Crypt");
    ASSERT_EQ(got.Players.size(), 2u);
    EXPECT_EQ(got.Players[0].Name, "Ann \x8e");
    EXPECT_EQ(got.Players[1].Points, 1000.5);
}

TEST_F(LeaguePacket, StandingsReadBackOnlyFromTheHub) {
    // Merging a single packet for its own month gives one board whose points are the sum of its
    // players: 5000 + 1000.5 = 6000.5.
    StandingsPacket s = MergeStandings({Member()}, {2026, 12});
    s.Header.League = "Dice";
    s.Header.From = hubConfig_.Hub;
    s.Header.Sequence = 3;
    const std::string bytes = EncodeStandingsPacket(s, hub_.Secret);
    StandingsPacket got;
    ASSERT_EQ(DecodeStandingsPacket(bytes, memberConfig_, got), PacketFault::None);
    ASSERT_EQ(got.Boards.size(), 1u);
    EXPECT_EQ(got.Boards[0].Name, "The Crypt");
    EXPECT_EQ(got.Boards[0].Points, 6000.5);
    ASSERT_EQ(got.Players.size(), 2u);
    EXPECT_EQ(got.Players[0].Player.Name, "Ann \x8e");
    // Signed by a member's key, it is no standings.
    EXPECT_EQ(DecodeStandingsPacket(EncodeStandingsPacket(s, member_.Secret), memberConfig_, got),
              PacketFault::BadSignature);
    // The failed decode empties got, even though the successful decode before it had filled it.
    EXPECT_TRUE(got.Players.empty());
}

// Every way a member's packet can be wrong, read by the hub.
TEST_F(LeaguePacket, RefusesEachFault) {
    // The header is 30 bytes, so flipping byte 30 changes the first byte after it. Byte 4 holds
    // the format version and byte 5 the kind; the standings case writes version 1, kind 2.
    const std::string good = EncodeMemberPacket(Member(), member_.Secret);
    MemberPacket other = Member();
    other.Header.League = "Chess";
    MemberPacket stranger = Member();
    stranger.Header.From = {2, 250, 99, 0};
    std::string flipped = good;
    flipped[30] ^= 1;
    std::string badVersion = good;
    badVersion[4] = 2;
    // Dropping one byte leaves a tail of signature size that is no longer the signature, which
    // gives BadSignature. Dropping the whole signature, keeping the header alone, losing the magic
    // or exceeding LeaguePacketMost each give Damaged. The stranger's packet is signed with its
    // own key but comes from an address the hub does not list, and it is told as UnknownSender.
    struct Case {
        const char* What;
        std::string Bytes;
        PacketFault Fault;
    } cases[] = {
        {"empty", "", PacketFault::Damaged},
        {"cut short", good.substr(0, good.size() - 1), PacketFault::BadSignature},
        {"header only", good.substr(0, 20), PacketFault::Damaged},
        {"unsigned", good.substr(0, good.size() - LeagueSignatureSize), PacketFault::Damaged},
        {"a byte changed", flipped, PacketFault::BadSignature},
        {"signed by another key", EncodeMemberPacket(Member(), stranger_.Secret),
         PacketFault::BadSignature},
        {"another league", EncodeMemberPacket(other, member_.Secret), PacketFault::OtherLeague},
        {"unknown address", EncodeMemberPacket(stranger, stranger_.Secret),
         PacketFault::UnknownSender},
        {"another version", badVersion, PacketFault::UnknownFormat},
        {"standings where a member's is due", std::string("PSLG\x01\x02") + good.substr(6),
         PacketFault::UnknownFormat},
        {"no magic", "XXXX" + good.substr(4), PacketFault::Damaged},
        {"too long", std::string(LeaguePacketMost + 1, 'P'), PacketFault::Damaged},
    };
    // Players must stay empty in every case, so no fault leaves part of a body in got.
    for (const Case& c : cases) {
        MemberPacket got;
        EXPECT_EQ(DecodeMemberPacket(c.Bytes, hubConfig_, got), c.Fault) << c.What;
        EXPECT_TRUE(got.Players.empty()) << c.What;
    }
}

// Signed packets whose body is out of bounds: the signature is good, the
// fields are not.
TEST_F(LeaguePacket, RefusesASignedBodyOutOfBounds) {
    // Each packet here is signed with the member's real key, so only the decoder's bounds on
    // fields can refuse it: an empty name, an escape byte, negative points, 1e300 points and month
    // 13.
    auto signedWith = [&](MemberPacket p) { return EncodeMemberPacket(p, member_.Secret); };
    MemberPacket noName = Member();
    noName.Players[1].Name = "";
    MemberPacket control = Member();
    control.Players[0].Name = "A\x1b[2J";
    MemberPacket negative = Member();
    negative.Players[0].Points = -1;
    MemberPacket huge = Member();
    huge.Players[0].Points = 1e300;
    MemberPacket month = Member();
    month.Header.Month.Month = 13;
    for (const MemberPacket& p : {noName, control, negative, huge, month}) {
        MemberPacket got;
        EXPECT_EQ(DecodeMemberPacket(signedWith(p), hubConfig_, got), PacketFault::Damaged);
    }
    // A player count (after the 30 bytes of the header and the board's
    // name) larger than the bytes left, signed again: refused unread.
    std::string body = signedWith(Member());
    body.resize(body.size() - LeagueSignatureSize);
    // Offset 40 is the 30 header bytes plus the board name's 10: a length byte and the 9
    // characters of The Crypt. The count there is two bytes little-endian, here 2.
    ASSERT_EQ(body.substr(40, 2), std::string("\x02\x00", 2));
    // 3 claims one player more than the body holds, and 0xFFFF far more. Each body is signed again
    // with libsodium's detached signature, which is appended as EncodeMemberPacket does, so the
    // signature checks out and only the count is wrong.
    for (const char* count : {"\x03\x00", "\xff\xff"}) {
        std::string lying = body;
        lying.replace(40, 2, count, 2);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(lying.data()),
                             lying.size(),
                             reinterpret_cast<const unsigned char*>(member_.Secret.data()));
        lying.append(reinterpret_cast<const char*>(sig), sizeof sig);
        MemberPacket got;
        EXPECT_EQ(DecodeMemberPacket(lying, hubConfig_, got), PacketFault::Damaged);
        EXPECT_TRUE(got.Players.empty());
    }
}

// board builds a packet from 2:250/node, dated month 12 unless told otherwise, and named B
// followed by its node number.
TEST(LeagueMerge, PlacesBoardsAndTheBestPlayers) {
    auto board = [](uint16_t node, std::vector<LeaguePlayer> players, uint8_t month = 12) {
        MemberPacket p;
        p.Header = {"Dice", {2, 250, node, 0}, {2026, month}, 1};
        p.Board = "B" + std::to_string(node);
        p.Players = std::move(players);
        return p;
    };
    std::vector<LeaguePlayer> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({"P" + std::to_string(i), 1000});
    // Board points: B30 has 9000 + 2000 = 11000, B20 counts ten of its twelve 1000s for 10000, and
    // B50 has 9000. B40 is left out for being month 11, so B50 is third. All 15 players of the
    // counted boards are listed (2 + 12 + 1), including all twelve of B20.
    const StandingsPacket s = MergeStandings(
        {board(30, {{"Ann", 9000}, {"Cy", 2000}}), board(20, twelve),
         board(40, {{"Old", 99999}}, 11), board(50, {{"Dee", 9000}})},
        {2026, 12});
    // The eleventh and twelfth players of B20 do not count; last month's
    // board does not count at all.
    ASSERT_EQ(s.Boards.size(), 3u);
    EXPECT_EQ(s.Boards[0].Name, "B30");
    EXPECT_EQ(s.Boards[0].Points, 11000);
    EXPECT_EQ(s.Boards[1].Name, "B20");
    EXPECT_EQ(s.Boards[1].Points, 10000);
    EXPECT_EQ(s.Boards[2].Place, 3);
    ASSERT_EQ(s.Players.size(), 15u);
    // Equal points: the lower address first.
    EXPECT_EQ(s.Players[0].Player.Name, "Ann");
    EXPECT_EQ(s.Players[1].Player.Name, "Dee");
    // Ann of 2:250/30 comes before Dee of 2:250/50 at 9000 each. A player's Board is an index into
    // Boards.
    EXPECT_EQ(s.Boards[s.Players[1].Board].Name, "B50");
    EXPECT_EQ(s.Players[2].Player.Name, "Cy");
    EXPECT_EQ(s.Players[3].Player.Name, "P0");
}

} // namespace
