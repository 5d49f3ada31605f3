// The league's packets as bytes: a member board's month of scores and the
// hub's standings, each signed with Ed25519 (libsodium). The format is
// described in doc/league-packets.md. Pure: bytes in, records out; the
// files are league_files.h's.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/league_config.h"

constexpr std::size_t LeagueSecretKeySize = 64; // libsodium's Ed25519 secret key
constexpr std::size_t LeagueSignatureSize = 64;
// No packet is longer: a reader refuses a larger file unread.
constexpr std::size_t LeaguePacketMost = 1 << 20;
// A member's packet carries at most this many players (its best), the
// hub's standings at most this many players and boards.
constexpr std::size_t LeagueMemberPlayersMost = 1000;
constexpr std::size_t LeagueTopPlayersMost = 100;
constexpr std::size_t LeagueBoardsMost = 5000;
// A player's name in a packet: as the door stores it, at most 30
// characters.
constexpr std::size_t LeaguePlayerNameMost = 30;

struct LeagueMonth {
    uint16_t Year = 0; // full year
    uint8_t Month = 0; // 1..12
    bool operator==(const LeagueMonth&) const = default;
    auto operator<=>(const LeagueMonth&) const = default;
};

struct LeaguePlayer {
    std::string Name; // LeagueText of at most LeaguePlayerNameMost
    double Points = 0;
};

// The header every packet has.
struct LeagueHeader {
    std::string League;
    FtnAddress From;
    LeagueMonth Month;
    uint64_t Sequence = 0;
};

// A member board's month: its players from the best down, as its door
// ranks them.
struct MemberPacket {
    LeagueHeader Header;
    std::string Board;
    std::vector<LeaguePlayer> Players;
};

struct StandingsBoard {
    FtnAddress Address;
    std::string Name;
    uint16_t Place = 0; // 1 = the best board
    double Points = 0;  // the total of its ten best players
};
struct StandingsPlayer {
    LeaguePlayer Player;
    uint16_t Board = 0; // index into Boards
};
// The hub's standings: the boards by place, the league's best players.
struct StandingsPacket {
    LeagueHeader Header;
    std::vector<StandingsBoard> Boards;
    std::vector<StandingsPlayer> Players;
};

// Why a packet is refused.
enum class PacketFault {
    None,
    Damaged,       // too short or long, bad magic, a field out of bounds, bytes left over
    UnknownFormat, // another version or kind
    OtherLeague,
    UnknownSender, // an address that is not in the league (or not the hub)
    BadSignature,  // unsigned, signed by another key, or changed since
};
std::string PacketFaultText(PacketFault f);

// A new key pair: the secret key's 64 bytes and the public key's 32.
void MakeLeagueKeys(std::string& secretKey, LeagueKey& publicKey);
// The public key of a secret key.
LeagueKey PublicKeyOf(std::string_view secretKey);

std::string EncodeMemberPacket(const MemberPacket& p, std::string_view secretKey);
std::string EncodeStandingsPacket(const StandingsPacket& p, std::string_view secretKey);

// The packet's bytes read and checked against the configuration: the
// league's name, the sender (a member for a member's packet, the hub for
// standings) and its key. checkSignature false: the door's own copy in
// data/, already checked when it was applied.
PacketFault DecodeMemberPacket(std::string_view bytes, const LeagueConfig& config,
                               MemberPacket& out);
PacketFault DecodeStandingsPacket(std::string_view bytes, const LeagueConfig& config,
                                  StandingsPacket& out, bool checkSignature = true);
// What kind of packet the bytes claim to be (0 when none): 1 a member's, 2
// standings.
int PacketKind(std::string_view bytes);

// The hub's merge: the standings of the boards' packets of that month (a
// packet of another month does not count). Boards are placed by the total
// of their ten best players (ties by address); the league's best players
// (at most LeagueTopPlayersMost) from the best down, ties by board address
// and then by the board's own order.
StandingsPacket MergeStandings(const std::vector<MemberPacket>& boards, const LeagueMonth& month);
