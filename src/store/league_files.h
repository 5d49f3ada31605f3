// The league's files: league.cfg read from the door directory, this
// board's secret key, the league's own folder data/League/ (its state, the
// packets applied, the standings, the log, the refused packets), and the
// mailer's directories: the BSO outbound with its flow files, the secure
// inbound.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/league_config.h"
#include "store/league_packet.h"

// data/League/ and what is in it.
extern const char* const LeagueFolder;         // "data/League"
extern const char* const LeagueStandingsFile;  // "data/League/Standings.psl"
extern const char* const LeagueLogFile;        // "data/League/League.Log"
extern const char* const LeagueBadFolder;      // "data/League/Bad"

enum class LeagueConfigState { Missing, Faulty, Good };
// league.cfg of the door directory: Missing when there is none (the door
// plays as without a league), Faulty with the error line.
LeagueConfigState ReadLeagueConfig(LeagueConfig& config, std::string& error);

// The secret key of the configuration's secret-key file (128 hexadecimal
// digits); false with the error line when it cannot be read.
bool ReadSecretKey(const LeagueConfig& config, std::string& secretKey, std::string& error);
// A new secret key file, readable by its owner only; never replaces one.
int WriteSecretKey(const std::string& file, const std::string& secretKey);

// The counters this board keeps: the sequence number of the last packet it
// made, the last one applied from each sender.
struct LeagueState {
    uint64_t Made = 0;
    std::vector<std::pair<FtnAddress, uint64_t>> Applied;
    uint64_t AppliedFrom(const FtnAddress& a) const;
    void SetApplied(const FtnAddress& a, uint64_t sequence);
};
// data/League/State (empty when not there yet; a damaged file reads as far
// as it is good).
LeagueState ReadLeagueState();
int WriteLeagueState(const LeagueState& s);

// data/League/ and its folders made where missing (0 or the DOS error).
int MakeLeagueFolders();
// A line in data/League/League.Log, stamped with the date and time.
void LeagueLog(const std::string& line);

// A whole file in data/League/ replaced (atomically).
int PutLeagueFile(const std::string& name, const std::string& bytes);
// A file's bytes, at most LeaguePacketMost (false when it cannot be read
// or is larger).
bool ReadPacketFile(const std::string& path, std::string& bytes);

// The last packet applied from each member (the hub), all in one file,
// data/League/Members.dat: each packet's length (4 bytes, little-endian)
// and its bytes. A damaged file reads as far as it is good.
std::vector<std::string> ReadMemberPackets();
int WriteMemberPackets(const std::vector<std::string>& packets);

// The outbound directory for mail to an address: the configured one for
// this board's zone, "<outbound>.<zone in 3 hex digits>" for another.
std::string OutboundFor(const LeagueConfig& c, const FtnAddress& to);
// The packet put into the outbound for the address under the name (an
// unsent one of that name replaced), and the flow file's line that sends
// it and deletes it after sending ("^path"), added once: <net><node> in
// 4+4 hex digits, ".flo". The flow file is changed under binkd's busy flag
// (<net><node>.bsy); false with the error line when it cannot be.
bool QueueForSending(const LeagueConfig& c, const FtnAddress& to, const std::string& name,
                     const std::string& bytes, std::string& error);

// The league's files in the secure inbound (names starting "pslg", any
// letter case), sorted by name, as full paths.
std::vector<std::string> LeagueInboundFiles(const LeagueConfig& c);
// A refused packet moved into data/League/Bad/ (a name not taken yet) and
// the reason logged; false when it could not be moved (it then stays).
bool MoveAside(const std::string& path, const std::string& reason);
// A packet applied: removed from the inbound.
void RemoveApplied(const std::string& path);

// The door's view of the league: true when league.cfg is there and good
// (a faulty one counts as none, and the door plays as without a league);
// the standings as this board holds them (none yet: empty).
bool LoadLeagueStandings(LeagueConfig& config, StandingsPacket& standings);
