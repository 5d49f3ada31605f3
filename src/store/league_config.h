// The league's configuration, league.cfg in the door directory: which
// league this board plays in, its FidoNet address and name, the hub, the
// mailer's outbound and secure inbound, and the keys. A pure parser: the
// file's text in, the record or one error line naming file and line out.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A FidoNet-technology address, ZONE:NET/NODE[.POINT].
struct FtnAddress {
    uint16_t Zone = 0, Net = 0, Node = 0, Point = 0;
    bool operator==(const FtnAddress&) const = default;
    auto operator<=>(const FtnAddress&) const = default;
    // "2:250/10" or "2:250/10.3".
    std::string Text() const;
};
// The text as an address: zone 1..32767, net and node 0..32767, point
// 0..32767 (empty when it is none). Point addresses are refused where
// withPoint is false (the hub and the members' mail goes to a node).
std::optional<FtnAddress> ParseFtnAddress(std::string_view text, bool withPoint = true);

constexpr std::size_t LeaguePublicKeySize = 32;
using LeagueKey = std::vector<uint8_t>; // 32 bytes of an Ed25519 public key

// A public key written as 64 hexadecimal digits (either case).
std::optional<LeagueKey> ParseLeagueKey(std::string_view hex);
std::string LeagueKeyText(const LeagueKey& key);

struct LeagueMember {
    FtnAddress Address;
    LeagueKey Key;
};

struct LeagueConfig {
    std::string League;     // 1..40 printable ASCII characters
    FtnAddress Address;     // this board
    std::string Board;      // this board's name (code page 437), 1..40
    FtnAddress Hub;         // the hub (this board on the hub)
    std::string Outbound;   // the mailer's outbound for the default zone
    std::string Inbound;    // the mailer's secure inbound
    std::string SecretKey;  // the file of this board's secret key
    std::optional<LeagueKey> HubKey;   // members: the hub's public key
    std::vector<LeagueMember> Members; // the hub: every member board
    bool IsHub() const { return Address == Hub; }
    // The member of that address, or none.
    const LeagueMember* MemberAt(const FtnAddress& a) const;
};

constexpr const char* LeagueConfigFileName = "league.cfg";
constexpr std::size_t LeagueNameMost = 40;
constexpr std::size_t BoardNameMost = 40;

// The text of a board's or a player's name in league.cfg and the packets:
// 1..most bytes (code page 437), none a control character (below 32, or
// 127).
bool LeagueText(std::string_view s, std::size_t most);

// Parses league.cfg's text. On a fault returns false with error one line,
// "<fileName>:<line>: <what is wrong>" (or "<fileName>: ..." for a key
// missing from the whole file).
bool ParseLeagueConfig(std::string_view text, std::string_view fileName, LeagueConfig& out,
                       std::string& error);
