/*
 * Keeps the league's files: it reads league.cfg and this board's secret key, keeps the state of
 * applied sequence numbers and the members' packets under data/League, and appends to the league
 * log. Outgoing packets go to the mailer by being written into its outbound folder and listed in
 * the node's flow file, guarded by a busy flag. Incoming packets are found in the secure inbound
 * by their prefix; those refused are moved to the Bad folder, and those applied are removed.
 * MakeLeagueFolders creates data/League and its Bad folder, where the state, members, log and
 * refused files are kept. A state or members file that cannot be read yields an empty result, not
 * an error.
 */
#include "store/league_files.h"

#include <algorithm>
#include <cctype>

#include "door/session.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "util/dates.h"

const char* const LeagueFolder = "data/League";
const char* const LeagueStandingsFile = "data/League/Standings.psl";
const char* const LeagueLogFile = "data/League/League.Log";
const char* const LeagueBadFolder = "data/League/Bad";

namespace {

const char* const kStateFile = "data/League/State";
const char* const kMembersFile = "data/League/Members.dat";
// Room for every board the standings can hold, each with a full packet.
constexpr std::size_t kMembersMost = 256u << 20;

// Gives exactly digits lowercase digits, zero-padded, and drops higher ones: Hex(250, 4) is "00fa"
// and Hex(0x12345, 4) is "2345".
std::string Hex(unsigned v, int digits) {
    static const char d[] = "0123456789abcdef";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = d[v & 15];
    return s;
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path the mailer can find from anywhere: a relative one is taken from
// the door directory.
std::string Absolute(const std::string& path) {
    // Relative paths are prefixed with the current directory, so the path written into a flow file
    // does not depend on the mailer's own directory.
    return !path.empty() && path[0] == '/' ? path : platform::CurrentDirectory() + "/" + path;
}

int MakeFolder(const std::string& name) {
    // An existing folder counts as success; otherwise MakeDirectory's code is returned.
    if (platform::IsDirectory(name)) return 0;
    return platform::MakeDirectory(name);
}

// A regular file's bytes, at most most of them (false when it cannot be
// read, is no regular file or is larger).
bool ReadRegular(const std::string& path, std::size_t most, std::string& bytes) {
    platform::OpenedFile f(path);
    return f.OpenError() == 0 && f.IsRegular() && f.ReadAll(most, bytes) == 0;
}

} // namespace

LeagueConfigState ReadLeagueConfig(LeagueConfig& config, std::string& error) {
    // A missing file, meaning no league, is kept apart from a file that is present but cannot be
    // read, is not a regular file, is over LeaguePacketMost bytes, or fails to parse.
    if (!platform::PathExists(LeagueConfigFileName)) return LeagueConfigState::Missing;
    std::string text;
    if (!ReadRegular(LeagueConfigFileName, LeaguePacketMost, text)) {
        error = std::string(LeagueConfigFileName) + ": cannot be read";
        return LeagueConfigState::Faulty;
    }
    return ParseLeagueConfig(text, LeagueConfigFileName, config, error) ? LeagueConfigState::Good
                                                                      : LeagueConfigState::Faulty;
}

bool ReadSecretKey(const LeagueConfig& config, std::string& secretKey, std::string& error) {
    std::string text;
    if (!ReadRegular(config.SecretKey, 1024, text)) {
        error = "cannot read the secret key " + config.SecretKey + " (see league keygen)";
        return false;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // After trimming, exactly 128 digits are needed: two 32-byte halves that join into 64 bytes;
    // any other length leaves second empty and fails.
    auto first = ParseLeagueKey(text.substr(0, 64));
    auto second = text.size() == 128 ? ParseLeagueKey(text.substr(64)) : std::nullopt;
    if (!first || !second) {
        error = "the secret key " + config.SecretKey + " is not 128 hexadecimal digits";
        return false;
    }
    secretKey.assign(first->begin(), first->end());
    secretKey.append(second->begin(), second->end());
    return true;
}

int WriteSecretKey(const std::string& file, const std::string& secretKey) {
    // The key is written as one line of lowercase hex, which is the form ReadSecretKey reads back.
    const std::string text =
        LeagueKeyText(LeagueKey(secretKey.begin(), secretKey.end())) + "\n";
    return platform::WritePrivateNew(file, text.data(), text.size());
}

// A board with no record gives 0.
uint64_t LeagueState::AppliedFrom(const FtnAddress& a) const {
    for (const auto& [address, sequence] : Applied)
        if (address == a) return sequence;
    return 0;
}

// An existing record is updated in place, so each address appears only once in Applied.
void LeagueState::SetApplied(const FtnAddress& a, uint64_t sequence) {
    for (auto& [address, seq] : Applied)
        if (address == a) {
            seq = sequence;
            return;
        }
    Applied.push_back({a, sequence});
}

LeagueState ReadLeagueState() {
    LeagueState s;
    std::string text;
    // A missing, unreadable or oversized state file gives an empty state.
    if (platform::ReadWhole(kStateFile, text) != 0 || text.size() > LeaguePacketMost) return s;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // Reading stops at the first line that is malformed, keeping the lines before it; a last
        // line with no newline is ignored.
        if (end == std::string::npos) break;
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) break;
        const std::string key = line.substr(0, blank), value = line.substr(blank + 1);
        // Nineteen digits at most stay below 10^19, which is under 2^64, so stoull cannot
        // overflow.
        if (value.empty() || value.size() > 19 ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            break;
        const uint64_t n = std::stoull(value);
        if (key == "made") {
            s.Made = n;
        } else if (auto a = ParseFtnAddress(key)) {
            s.SetApplied(*a, n);
        } else {
            break;
        }
    }
    return s;
}

int WriteLeagueState(const LeagueState& s) {
    // Written in the form ReadLeagueState reads: "made N", then one "ADDRESS SEQUENCE" line per
    // board, such as "2:250/20 17".
    std::string text = "made " + std::to_string(s.Made) + "\n";
    for (const auto& [address, sequence] : s.Applied)
        text += address.Text() + " " + std::to_string(sequence) + "\n";
    return platform::ReplaceWhole(kStateFile, text.data(), text.size());
}

int MakeLeagueFolders() {
    // The parent is made before Bad inside it; the first failure code is returned.
    for (const char* f : {LeagueFolder, LeagueBadFolder})
        if (int rc = MakeFolder(f); rc != 0) return rc;
    return 0;
}

void LeagueLog(const std::string& line) {
    const std::string text = TodayDate() + " " + TimeText() + " " + line + "\n";
    platform::AppendTo(LeagueLogFile, text.data(), text.size());
}

int PutLeagueFile(const std::string& name, const std::string& bytes) {
    return platform::ReplaceWhole(name, bytes.data(), bytes.size());
}

bool ReadPacketFile(const std::string& path, std::string& bytes) {
    return ReadRegular(path, LeaguePacketMost, bytes);
}

std::vector<std::string> ReadMemberPackets() {
    std::vector<std::string> packets;
    std::string all;
    platform::OpenedFile f(kMembersFile);
    if (f.OpenError() != 0 || f.ReadAll(kMembersMost, all) != 0) return packets;
    // Each packet is preceded by its size in four bytes, low byte first; bytes 10 01 00 00 give
    // 0x110, 272. A size over LeaguePacketMost, or past the end of the file, ends reading and
    // keeps the packets before it.
    for (std::size_t pos = 0; all.size() - pos >= 4;) {
        std::size_t n = 0;
        for (int i = 3; i >= 0; --i) n = n * 256 + static_cast<uint8_t>(all[pos + static_cast<std::size_t>(i)]);
        pos += 4;
        if (n > LeaguePacketMost || n > all.size() - pos) break;
        packets.push_back(all.substr(pos, n));
        pos += n;
    }
    return packets;
}

int WriteMemberPackets(const std::vector<std::string>& packets) {
    std::string all;
    for (const std::string& p : packets) {
        // Sizes are written low byte first, in the form ReadMemberPackets reads.
        for (int i = 0; i < 4; ++i) all += static_cast<char>((p.size() >> (8 * i)) & 0xff);
        all += p;
    }
    return platform::ReplaceWhole(kMembersFile, all.data(), all.size());
}

std::string OutboundFor(const LeagueConfig& c, const FtnAddress& to) {
    std::string dir = c.Outbound;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // Another zone's outbound gets its zone in three hex digits: "/mail/out/" becomes
    // "/mail/out.003" for zone 3. A lone "/" keeps its slash.
    if (to.Zone != c.Address.Zone) dir += "." + Hex(to.Zone, 3);
    return Absolute(dir);
}

bool QueueForSending(const LeagueConfig& c, const FtnAddress& to, const std::string& name,
                     const std::string& bytes, std::string& error) {
    const std::string dir = OutboundFor(c, to);
    if (int rc = MakeFolder(dir); rc != 0) {
        error = "cannot make the outbound " + dir + " (" + DosErrorText(rc) + ")";
        return false;
    }
    // Net and node, in four hex digits each, name the node's files: 2:250/10 gives "00fa000a".
    const std::string base = dir + "/" + Hex(to.Net, 4) + Hex(to.Node, 4);
    const std::string busy = base + ".bsy", flow = base + ".flo", packet = dir + "/" + name;
    // binkd's busy flag: while it is there the mailer is sending to that
    // node, and the flow file is not changed under it.
    const std::string pid = "pipstack-sysop\n";
    // WriteNew fails with DosFileExists when the flag is already there, and that is reported as
    // the mailer being busy. Once the flag is written, every later path reaches the removal below.
    if (int rc = platform::WriteNew(busy, pid.data(), pid.size()); rc != 0) {
        error = rc == platform::DosFileExists
                    ? "the mailer is busy with " + to.Text() + " (" + busy + "); try again later"
                    : "cannot write " + busy + " (" + DosErrorText(rc) + ")";
        return false;
    }
    bool ok = true;
    // The packet is written before the flow file lists it.
    if (int rc = platform::ReplaceWhole(packet, bytes.data(), bytes.size()); rc != 0) {
        error = "cannot write " + packet + " (" + DosErrorText(rc) + ")";
        ok = false;
    }
    std::string lines;
    // A flow file that does not exist is treated as empty.
    if (ok && platform::PathExists(flow) && platform::ReadWhole(flow, lines) != 0) {
        error = "cannot read " + flow;
        ok = false;
    }
    // In the flow-file convention, '^' asks the mailer to delete the file once it has been sent.
    const std::string entry = "^" + packet;
    bool listed = false;
    // Lines are compared with any CR removed; an equal entry means the packet is already listed,
    // so queuing the same name again adds no second line.
    for (std::size_t pos = 0; ok && pos < lines.size();) {
        std::size_t end = lines.find('\n', pos);
        std::string line = lines.substr(pos, end == std::string::npos ? end : end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == entry) listed = true;
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    if (ok && !listed) {
        // An unterminated last line gets its newline before the entry is appended.
        if (!lines.empty() && lines.back() != '\n') lines += "\n";
        lines += entry + "\n";
        if (int rc = platform::ReplaceWhole(flow, lines.data(), lines.size()); rc != 0) {
            error = "cannot write " + flow + " (" + DosErrorText(rc) + ")";
            ok = false;
        }
    }
    // The busy flag is removed whether the writes succeeded or not.
    platform::RemoveFile(busy);
    return ok;
}

std::vector<std::string> LeagueInboundFiles(const LeagueConfig& c) {
    std::vector<std::string> files;
    const std::string dir = Absolute(c.Inbound);
    for (const std::string& name : platform::HostDirectoryEntries(dir)) {
        // The prefix is matched in any case; sorting puts the files in name order.
        if (name.size() < 4) continue;
        std::string prefix = name.substr(0, 4);
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (prefix == "pslg") files.push_back(dir + "/" + name);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool MoveAside(const std::string& path, const std::string& reason) {
    const std::string name = BaseName(path);
    std::string target = std::string(LeagueBadFolder) + "/" + name;
    // An existing name is not overwritten: name.1, name.2 and so on are tried, and after 9999 the
    // last one is used as it stands.
    for (int n = 1; platform::PathExists(target) && n < 10000; ++n)
        target = std::string(LeagueBadFolder) + "/" + name + "." + std::to_string(n);
    const bool moved = platform::MoveFile(path, target) == 0;
    // The refusal is logged whether or not the move succeeded; the return value tells which.
    LeagueLog("refused " + name + ": " + reason +
              (moved ? " (moved to " + target + ")" : " (could not be moved; left in place)"));
    return moved;
}

void RemoveApplied(const std::string& path) {
    platform::RemoveFile(path);
}

// The standings are cleared first. The result is false only when the configuration is not Good; a
// missing standings file still gives true, with empty standings.
bool LoadLeagueStandings(LeagueConfig& config, StandingsPacket& standings) {
    standings = StandingsPacket{};
    std::string error, bytes;
    if (ReadLeagueConfig(config, error) != LeagueConfigState::Good) return false;
    if (ReadPacketFile(LeagueStandingsFile, bytes))
        DecodeStandingsPacket(bytes, config, standings, false);
    return true;
}
