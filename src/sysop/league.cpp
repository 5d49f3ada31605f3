// The league's commands. A member board sends its month of scores to the
// hub (export) and applies the standings the hub sends back (import); the
// hub applies the members' packets (hub-import) and sends the merged
// standings to every member (hub-export). Packets come only from the
// mailer's secure inbound; a refused one is moved into data/League/Bad/
// and logged, and changes nothing.
#include "sysop/league.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "door/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "store/league_files.h"
#include "store/rules.h"
#include "store/store.h"
#include "sysop/shared.h"
#include "util/lock.h"

namespace {

LeagueMonth ThisMonth() {
    platform::DateTime d = platform::TheClock().Now();
    return {static_cast<uint16_t>(d.Year), static_cast<uint8_t>(d.Month)};
}

std::string MonthText(const LeagueMonth& m) {
    std::string mm = std::to_string(m.Month);
    return std::to_string(m.Year) + (mm.size() < 2 ? "0" : "") + mm;
}

// What every command but keygen needs: a good league.cfg and data/.
bool NeedLeague(SysopIo& io, LeagueConfig& config) {
    std::string error;
    switch (ReadLeagueConfig(config, error)) {
    case LeagueConfigState::Missing:
        Fail(io, std::string("league: no ") + LeagueConfigFileName + " in the door directory");
        return false;
    case LeagueConfigState::Faulty: Fail(io, "league: " + error); return false;
    case LeagueConfigState::Good: break;
    }
    if (!NeedDataDirectory(io)) return false;
    if (int rc = MakeLeagueFolders(); rc != 0) {
        Fail(io, std::string("league: cannot make ") + LeagueFolder + " (" + DosErrorText(rc) +
                     ")");
        return false;
    }
    return true;
}

bool NeedSecretKey(SysopIo& io, const LeagueConfig& config, std::string& key) {
    std::string error;
    if (ReadSecretKey(config, key, error)) return true;
    Fail(io, "league: " + error);
    return false;
}

// This board's month: its players from the best down as the door ranks
// them (equal balances in file order), at most LeagueMemberPlayersMost.
MemberPacket OwnBoard(const LeagueConfig& config, const LeagueMonth& month, uint64_t sequence) {
    MemberPacket p;
    p.Header = {config.League, config.Address, month, sequence};
    p.Board = config.Board;
    for (const PlayerRecord& r : ReadAllPlayers())
        // Only a name a packet can carry.
        if (LeagueText(r.PlayerName.View(), LeaguePlayerNameMost))
            p.Players.push_back({std::string(r.PlayerName.View()), RankedBalance(r.TotalScore)});
    std::stable_sort(p.Players.begin(), p.Players.end(),
                     [](const LeaguePlayer& a, const LeaguePlayer& b) { return a.Points > b.Points; });
    if (p.Players.size() > LeagueMemberPlayersMost) p.Players.resize(LeagueMemberPlayersMost);
    return p;
}

bool WriteState(SysopIo& io, const LeagueState& state) {
    if (WriteLeagueState(state) == 0) return true;
    Fail(io, "league: cannot write data/League/State");
    return false;
}

// A packet refused: moved aside, logged, told.
void Refuse(SysopIo& io, const std::string& path, const std::string& reason) {
    MoveAside(path, reason);
    io.Err << SysopProgram << ": league: refused " << ShownArgument(path) << ": " << reason
           << "\n";
}

// The inbound's league packets read; one that cannot be read is refused.
struct Arrived {
    std::string Path, Bytes;
};
std::vector<Arrived> ReadInbound(SysopIo& io, const LeagueConfig& config) {
    std::vector<Arrived> arrived;
    for (const std::string& path : LeagueInboundFiles(config)) {
        Arrived a{path, {}};
        if (!ReadPacketFile(path, a.Bytes))
            Refuse(io, path, "not a regular file of at most 1 MiB");
        else
            arrived.push_back(std::move(a));
    }
    return arrived;
}

// The packets that passed their checks, the oldest first: each newer one
// from a sender then replaces the one before it.
template <class Packet> void OldestFirst(std::vector<std::pair<Packet, Arrived>>& good) {
    std::stable_sort(good.begin(), good.end(), [](const auto& a, const auto& b) {
        return a.first.Header.Sequence < b.first.Header.Sequence;
    });
}

// A packet whose sequence number is not above the last one applied from
// its sender is refused (true).
bool RefusedAsOld(SysopIo& io, const std::string& path, uint64_t sequence, uint64_t last) {
    if (sequence > last) return false;
    Refuse(io, path, "sequence " + std::to_string(sequence) + " is not above the last applied, " +
                         std::to_string(last));
    return true;
}

int KeyGen(const std::vector<std::string>& args, SysopIo& io) {
    std::string file;
    if (args.size() > 2) return Misused(io, "league", "keygen takes at most one file");
    if (args.size() == 2) {
        file = args[1];
    } else {
        LeagueConfig config;
        std::string error;
        LeagueConfigState state = ReadLeagueConfig(config, error);
        if (state != LeagueConfigState::Good)
            return Fail(io, "league: " + (state == LeagueConfigState::Missing
                                              ? std::string("no ") + LeagueConfigFileName +
                                                    "; give the key's file: league keygen FILE"
                                              : error));
        file = config.SecretKey;
    }
    std::string secret;
    LeagueKey pub;
    MakeLeagueKeys(secret, pub);
    if (int rc = WriteSecretKey(file, secret); rc != 0)
        return Fail(io, "league: cannot write the secret key " + ShownArgument(file) + " (" +
                            (rc == platform::DosFileExists ? std::string("it is there already")
                                                           : DosErrorText(rc)) +
                            ")");
    io.Out << LeagueKeyText(pub) << "\n";
    return SysopOk;
}

int Export(SysopIo& io) {
    LeagueConfig config;
    std::string secret, error;
    if (!NeedLeague(io, config) || !NeedSecretKey(io, config, secret)) return SysopFailed;
    if (config.IsHub()) return Fail(io, "league: export is a member's; the hub runs hub-export");
    if (!NeedReadablePlayers(io)) return SysopFailed;
    LeagueState state = ReadLeagueState();
    const LeagueMonth month = ThisMonth();
    MemberPacket p = OwnBoard(config, month, ++state.Made);
    // The number is used up before the packet leaves: none is sent twice.
    if (!WriteState(io, state)) return SysopFailed;
    const std::string name = "pslg-m-" + MonthText(month) + "-" + std::to_string(config.Address.Zone) +
                             "-" + std::to_string(config.Address.Net) + "-" +
                             std::to_string(config.Address.Node) + "-" +
                             std::to_string(config.Address.Point) + ".psl";
    if (!QueueForSending(config, config.Hub, name, EncodeMemberPacket(p, secret), error))
        return Fail(io, "league: " + error);
    LeagueLog("sent " + name + " (sequence " + std::to_string(p.Header.Sequence) + ", " +
              std::to_string(p.Players.size()) + " players) to " + config.Hub.Text());
    io.Out << "Queued " << name << " for " << config.Hub.Text() << " (" << p.Players.size()
           << " players)\n";
    return SysopOk;
}

int Import(SysopIo& io) {
    LeagueConfig config;
    if (!NeedLeague(io, config)) return SysopFailed;
    if (config.IsHub()) return Fail(io, "league: import is a member's; the hub runs hub-import");
    LeagueState state = ReadLeagueState();
    std::vector<std::pair<StandingsPacket, Arrived>> good;
    for (Arrived& a : ReadInbound(io, config)) {
        StandingsPacket s;
        PacketFault f = DecodeStandingsPacket(a.Bytes, config, s);
        if (f != PacketFault::None)
            Refuse(io, a.Path, PacketFaultText(f));
        else
            good.push_back({std::move(s), std::move(a)});
    }
    OldestFirst(good);
    int applied = 0;
    for (const auto& [s, a] : good) {
        if (RefusedAsOld(io, a.Path, s.Header.Sequence, state.AppliedFrom(config.Hub))) continue;
        if (PutLeagueFile(LeagueStandingsFile, a.Bytes) != 0)
            return Fail(io, std::string("league: cannot write ") + LeagueStandingsFile);
        state.SetApplied(config.Hub, s.Header.Sequence);
        if (!WriteState(io, state)) return SysopFailed;
        RemoveApplied(a.Path);
        LeagueLog("applied the standings of sequence " + std::to_string(s.Header.Sequence));
        ++applied;
    }
    io.Out << "Applied " << applied << " standings packet" << (applied == 1 ? "" : "s") << "\n";
    return SysopOk;
}

// The members' last packets as the hub holds them, each checked again (a
// member no longer in league.cfg no longer counts): its bytes and what
// they say, by address.
struct Held {
    std::string Bytes;
    MemberPacket Packet;
};
std::map<FtnAddress, Held> HeldPackets(const LeagueConfig& config) {
    std::map<FtnAddress, Held> held;
    for (std::string& b : ReadMemberPackets()) {
        MemberPacket p;
        if (DecodeMemberPacket(b, config, p) == PacketFault::None && p.Header.From != config.Address)
            held[p.Header.From] = {std::move(b), std::move(p)};
    }
    return held;
}

// The held packets and the hub's own board merged into standings signed
// by the hub, kept in data/League/.
bool WriteHubStandings(SysopIo& io, const LeagueConfig& config, const std::string& secret,
                       const std::map<FtnAddress, Held>& held, LeagueState& state,
                       std::string& bytes) {
    const LeagueMonth month = ThisMonth();
    std::vector<MemberPacket> boards;
    for (const auto& [address, h] : held) boards.push_back(h.Packet);
    boards.push_back(OwnBoard(config, month, 0));
    StandingsPacket s = MergeStandings(boards, month);
    s.Header = {config.League, config.Address, month, ++state.Made};
    if (!WriteState(io, state)) return false;
    bytes = EncodeStandingsPacket(s, secret);
    if (PutLeagueFile(LeagueStandingsFile, bytes) != 0) {
        Fail(io, std::string("league: cannot write ") + LeagueStandingsFile);
        return false;
    }
    return true;
}

bool NeedHub(SysopIo& io, LeagueConfig& config, std::string& secret, const char* command) {
    if (!NeedLeague(io, config) || !NeedSecretKey(io, config, secret)) return false;
    if (!config.IsHub()) {
        Fail(io, std::string("league: ") + command + " is the hub's (address = hub)");
        return false;
    }
    return NeedReadablePlayers(io);
}

int HubImport(SysopIo& io) {
    LeagueConfig config;
    std::string secret, bytes;
    if (!NeedHub(io, config, secret, "hub-import")) return SysopFailed;
    LeagueState state = ReadLeagueState();
    std::map<FtnAddress, Held> held = HeldPackets(config);
    const LeagueMonth month = ThisMonth();
    std::vector<std::pair<MemberPacket, Arrived>> good;
    for (Arrived& a : ReadInbound(io, config)) {
        MemberPacket p;
        PacketFault f = DecodeMemberPacket(a.Bytes, config, p);
        if (f == PacketFault::None && p.Header.From == config.Address)
            f = PacketFault::UnknownSender;
        if (f != PacketFault::None)
            Refuse(io, a.Path, PacketFaultText(f));
        else if (p.Header.Month < month)
            Refuse(io, a.Path, "of " + MonthText(p.Header.Month) + ", a month already over");
        else if (p.Header.Month > month)
            LeagueLog("kept " + a.Path + " of " + MonthText(p.Header.Month) +
                      " in the inbound until the hub's month reaches it");
        else
            good.push_back({std::move(p), std::move(a)});
    }
    OldestFirst(good);
    std::vector<std::string> applied;
    for (auto& [p, a] : good) {
        if (RefusedAsOld(io, a.Path, p.Header.Sequence, state.AppliedFrom(p.Header.From)))
            continue;
        state.SetApplied(p.Header.From, p.Header.Sequence);
        LeagueLog("applied " + p.Header.From.Text() + "'s month of sequence " +
                  std::to_string(p.Header.Sequence));
        held[p.Header.From] = {std::move(a.Bytes), std::move(p)};
        applied.push_back(a.Path);
    }
    // The packets, then the numbers, then the inbound: a run cut short
    // leaves the packets in the inbound, and applying them again gives
    // the same.
    std::vector<std::string> packets;
    for (const auto& [address, h] : held) packets.push_back(h.Bytes);
    if (!applied.empty() && WriteMemberPackets(packets) != 0)
        return Fail(io, "league: cannot write data/League/Members.dat");
    if (!WriteHubStandings(io, config, secret, held, state, bytes)) return SysopFailed;
    for (const std::string& path : applied) RemoveApplied(path);
    io.Out << "Applied " << applied.size() << " member packet" << (applied.size() == 1 ? "" : "s")
           << "\n";
    return SysopOk;
}

int HubExport(SysopIo& io) {
    LeagueConfig config;
    std::string secret, bytes, error;
    if (!NeedHub(io, config, secret, "hub-export")) return SysopFailed;
    LeagueState state = ReadLeagueState();
    if (!WriteHubStandings(io, config, secret, HeldPackets(config), state, bytes))
        return SysopFailed;
    int failed = 0;
    for (const LeagueMember& m : config.Members) {
        if (m.Address == config.Address) continue;
        const std::string name = "pslg-s-" + std::to_string(m.Address.Zone) + "-" +
                                 std::to_string(m.Address.Net) + "-" +
                                 std::to_string(m.Address.Node) + ".psl";
        if (!QueueForSending(config, m.Address, name, bytes, error)) {
            Fail(io, "league: " + error);
            ++failed;
            continue;
        }
        io.Out << "Queued " << name << " for " << m.Address.Text() << "\n";
    }
    LeagueLog("sent the standings of sequence " + std::to_string(state.Made) + " to " +
              std::to_string(config.Members.size() - static_cast<std::size_t>(failed)) +
              " members");
    return failed == 0 ? SysopOk : SysopFailed;
}

int Show(SysopIo& io) {
    LeagueConfig config;
    if (!NeedLeague(io, config)) return SysopFailed;
    std::string bytes;
    StandingsPacket s;
    if (!ReadPacketFile(LeagueStandingsFile, bytes) ||
        DecodeStandingsPacket(bytes, config, s, false) != PacketFault::None) {
        io.Out << "No standings of " << config.League << " yet\n";
        return SysopOk;
    }
    io.Out << "Standings of " << config.League << ", " << MonthText(s.Header.Month)
           << " (sequence " << s.Header.Sequence << ")\n\nBoards:\n";
    for (const StandingsBoard& b : s.Boards)
        io.Out << "  " << b.Place << ". " << ShownName(b.Name) << " (" << b.Address.Text()
               << ") " << static_cast<uint64_t>(b.Points)
               << (b.Address == config.Address ? "  <- this board" : "") << "\n";
    io.Out << "\nPlayers:\n";
    for (std::size_t i = 0; i < s.Players.size(); ++i)
        io.Out << "  " << i + 1 << ". " << ShownName(s.Players[i].Player.Name) << " of "
               << ShownName(s.Boards[s.Players[i].Board].Name) << " "
               << static_cast<uint64_t>(s.Players[i].Player.Points) << "\n";
    return SysopOk;
}

} // namespace

int LeagueCommand(const std::vector<std::string>& args, SysopIo& io) {
    if (args.empty())
        return Misused(io, "league", "give keygen, export, import, hub-import, hub-export or show");
    const std::string& sub = args[0];
    if (sub == "keygen") return KeyGen(args, io);
    if (args.size() > 1) return Misused(io, "league", "unexpected argument " + ShownArgument(args[1]));
    if (sub == "show") return Show(io);
    int (*const run)(SysopIo&) = sub == "export"       ? Export
                                 : sub == "import"     ? Import
                                 : sub == "hub-import" ? HubImport
                                 : sub == "hub-export" ? HubExport
                                                       : nullptr;
    if (run == nullptr) return Misused(io, "league", "no league command " + ShownArgument(sub));
    // A run that changes the league's files runs whole under the node
    // lock: runs started at one moment (a cron line and the BBS's event)
    // take turns, so that neither writes the sequence numbers over the
    // other's, and an export reads the player file as no game leaves it
    // half-written.
    NodeLock hold;
    return run(io);
}
