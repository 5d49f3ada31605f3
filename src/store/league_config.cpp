/*
 * Parses league.cfg text into a LeagueConfig, and turns addresses and 64-digit hexadecimal public
 * keys to and from text. ParseLeagueConfig resets out, drops comments and blank lines, splits each
 * line at its first '=', and checks each value with ParseFtnAddress, ParseLeagueKey,
 * GoodLeagueName or LeagueText. Member lines may repeat and hub-key is optional, but each of the
 * seven required keys must appear exactly once. After the last line it checks that no required key
 * is missing, then the hub-or-member rule. Parsing stops at the first fault, leaving one error
 * line in the caller's string.
 */
#include "store/league_config.h"

#include <algorithm>

namespace {

// A carriage return is stripped only from the end, so a file with CRLF line ends parses like one
// with LF.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A decimal number 0..most, digits only.
std::optional<uint16_t> Number(std::string_view s, unsigned most) {
    // At most five digits bounds v at 99999 before the limit test; a sign, blank or any other
    // non-digit is refused.
    if (s.empty() || s.size() > 5) return std::nullopt;
    unsigned v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > most) return std::nullopt;
    return static_cast<uint16_t>(v);
}

// Returns -1 for any character that is not a hexadecimal digit, which ParseLeagueKey treats as a
// failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A name of the league: printable ASCII, no blank at either end.
bool GoodLeagueName(std::string_view s) {
    // Leading and trailing blanks need no check here, because the parser passes values it has
    // already trimmed.
    if (s.empty() || s.size() > LeagueNameMost) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

} // namespace

// The unsigned cast lets bytes 128 to 255 pass, so code page 437 letters are allowed here but not
// in GoodLeagueName.
bool LeagueText(std::string_view s, std::size_t most) {
    if (s.empty() || s.size() > most) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

std::string FtnAddress::Text() const {
    std::string t = std::to_string(Zone) + ":" + std::to_string(Net) + "/" + std::to_string(Node);
    // Point 0 is left out, so parsing this text gives back the same address.
    if (Point != 0) t += "." + std::to_string(Point);
    return t;
}

std::optional<FtnAddress> ParseFtnAddress(std::string_view text, bool withPoint) {
    // The colon must come before the slash: "2:250/10" gives zone "2", net "250" and node "10",
    // while "250/10:2" is refused.
    std::size_t colon = text.find(':'), slash = text.find('/');
    if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon)
        return std::nullopt;
    std::string_view nodePart = text.substr(slash + 1);
    std::string_view pointPart;
    if (std::size_t dot = nodePart.find('.'); dot != std::string_view::npos) {
        // With withPoint false, any dot after the slash is refused: a hub of "2:250/10.3" fails
        // here.
        if (!withPoint) return std::nullopt;
        pointPart = nodePart.substr(dot + 1);
        nodePart = nodePart.substr(0, dot);
    }
    auto zone = Number(text.substr(0, colon), 32767);
    auto net = Number(text.substr(colon + 1, slash - colon - 1), 32767);
    auto node = Number(nodePart, 32767);
    std::optional<uint16_t> point = pointPart.empty() ? std::optional<uint16_t>(0)
                                                      : Number(pointPart, 32767);
    // Zone 0 is refused, but net 0 and node 0 are accepted.
    if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
    // This catches a trailing dot such as "2:250/10.", which leaves pointPart empty even though a
    // point was written.
    if (text.find('.') != std::string_view::npos && pointPart.empty()) return std::nullopt;
    return FtnAddress{*zone, *net, *node, *point};
}

std::optional<LeagueKey> ParseLeagueKey(std::string_view hex) {
    // Two digits per byte, high first: "3f" gives 3*16+15 = 63.
    if (hex.size() != 2 * LeaguePublicKeySize) return std::nullopt;
    LeagueKey key;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        key.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return key;
}

std::string LeagueKeyText(const LeagueKey& key) {
    static const char digits[] = "0123456789abcdef";
    std::string t;
    for (uint8_t b : key) {
        // Lowercase digits, high nibble first, so ParseLeagueKey of this text gives back the same
        // bytes.
        t += digits[b >> 4];
        t += digits[b & 15];
    }
    return t;
}

const LeagueMember* LeagueConfig::MemberAt(const FtnAddress& a) const {
    for (const LeagueMember& m : Members)
        if (m.Address == a) return &m;
    return nullptr;
}

bool ParseLeagueConfig(std::string_view text, std::string_view fileName, LeagueConfig& out,
                       std::string& error) {
    // Every call starts from an empty record, but a failed parse still leaves the fields it read
    // before the fault.
    out = LeagueConfig{};
    // seen[k] belongs to required[k]; seven of its eight slots are used.
    bool seen[8] = {};
    static const char* const required[] = {"league",   "address", "board",  "hub",
                                           "outbound", "inbound", "secret-key"};
    const std::string file(fileName);
    // The counter is raised before each line is read, so fail names the 1-based line being read.
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = file + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still parsed; after it, text is empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // '#' starts a comment anywhere on a line, so no value can contain '#'.
        if (std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        line = Trimmed(line);
        if (line.empty()) continue;
        // The split is at the first '=', so a value may itself contain '='.
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail("no '=' (lines are: key = value)");
        const std::string key(Trimmed(line.substr(0, eq)));
        std::string_view value = Trimmed(line.substr(eq + 1));
        if (value.empty()) return fail("no value for " + key);
        if (key == "member") {
            // A member value is an address, blanks, then the key; the key part is trimmed before
            // parsing.
            std::size_t blank = value.find_first_of(" \t");
            if (blank == std::string_view::npos)
                return fail("member needs an address and a public key");
            auto address = ParseFtnAddress(value.substr(0, blank), false);
            if (!address) return fail("member: not a node address (ZONE:NET/NODE)");
            auto memberKey = ParseLeagueKey(Trimmed(value.substr(blank)));
            if (!memberKey) return fail("member: the key is not 64 hexadecimal digits");
            if (out.MemberAt(*address) != nullptr)
                return fail("member " + address->Text() + " is named twice");
            out.Members.push_back({*address, *memberKey});
            continue;
        }
        if (key == "hub-key") {
            // The repeat check comes before parsing, so a second hub-key is refused even if the
            // first was valid.
            if (out.HubKey) return fail("hub-key is given twice");
            out.HubKey = ParseLeagueKey(value);
            if (!out.HubKey) return fail("hub-key is not 64 hexadecimal digits");
            continue;
        }
        // Every key other than member and hub-key must be one of the required ones; its index
        // marks it as seen.
        auto known = std::find(std::begin(required), std::end(required), key);
        if (known == std::end(required)) return fail("unknown key " + key);
        bool& was = seen[known - std::begin(required)];
        if (was) return fail(key + " is given twice");
        was = true;
        if (key == "league") {
            if (!GoodLeagueName(value))
                return fail("league: 1 to 40 printable ASCII characters");
            out.League = value;
        } else if (key == "address" || key == "hub") {
            // This board's address may be a point; the hub's may not.
            auto a = ParseFtnAddress(value, key == "address");
            if (!a)
                return fail(key + ": not an address (ZONE:NET/NODE" +
                            (key == "address" ? "[.POINT])" : ")"));
            (key == "address" ? out.Address : out.Hub) = *a;
        } else if (key == "board") {
            if (!LeagueText(value, BoardNameMost)) return fail("board: 1 to 40 characters, none a control");
            out.Board = value;
        } else if (key == "outbound") {
            out.Outbound = value;
        } else if (key == "inbound") {
            out.Inbound = value;
        } else {
            // The only required key left is secret-key, which names the file that holds the secret
            // key.
            out.SecretKey = value;
        }
    }
    ++lineNumber;
    // Only the first missing key is reported, in the order of required, and the message has no
    // line number.
    for (std::size_t k = 0; k < std::size(required); ++k)
        if (!seen[k]) {
            error = file + ": " + required[k] + " is missing";
            return false;
        }
    // A board is the hub when its address equals hub; the hub needs member lines and any other
    // board needs hub-key.
    if (out.IsHub()) {
        if (out.Members.empty()) {
            error = file + ": the hub (address = hub) needs member lines";
            return false;
        }
    } else if (!out.HubKey) {
        error = file + ": a member board needs hub-key";
        return false;
    }
    return true;
}
