/*
 * Turns the league's two packet kinds, a member board's month of scores and the hub's standings,
 * into signed bytes and back, and builds standings from member packets. Encoding fills a Writer
 * with the header and body in little-endian order, then Signed appends a detached Ed25519
 * signature over everything written. Decoding runs CheckPacket first (size, header, league, sender
 * key, signature), then reads the body with a Reader whose first fault sticks, so the loops only
 * check Ok(). A decoder that fails leaves its output reset to an empty record. Each function that
 * calls libsodium calls InitSodium first.
 */
#include "store/league_packet.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <sodium.h>

#include "store/rules.h"

namespace {

// The magic, version and kind are the first six bytes of every packet; PacketKind relies on the
// kind being at offset 5.
constexpr char kMagic[4] = {'P', 'S', 'L', 'G'};
constexpr uint8_t kVersion = 1;
constexpr uint8_t kMemberKind = 1, kStandingsKind = 2;

void InitSodium() {
    // A function-local static, so sodium_init runs once, on the first call; its result is not
    // acted on.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
}

class Writer {
  public:
    // Every integer goes out low byte first, so U16(0x1234) appends 0x34 then 0x12.
    void U8(unsigned v) { out_ += static_cast<char>(v & 0xff); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<unsigned>(v >> (8 * i)));
    }
    // A score is the double's bit pattern as 8 little-endian bytes; Reader::Points reverses it.
    void Points(double v) { U64(std::bit_cast<uint64_t>(v)); }
    void Text(std::string_view s) {
        // One length byte, then the text's bytes.
        U8(static_cast<unsigned>(s.size()));
        out_ += s;
    }
    void Address(const FtnAddress& a) {
        U16(a.Zone);
        U16(a.Net);
        U16(a.Node);
        U16(a.Point);
    }
    std::string& Bytes() { return out_; }

  private:
    std::string out_;
};

// Reads fields from bytes it never reads past; the first fault sticks.
class Reader {
  public:
    explicit Reader(std::string_view b) : b_(b) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == b_.size(); }
    std::size_t Left() const { return b_.size() - pos_; }
    unsigned U8() {
        if (!Need(1)) return 0;
        return static_cast<uint8_t>(b_[pos_++]);
    }
    unsigned U16() {
        unsigned lo = U8();
        // The low byte is read into its own variable first because the order of two U8() calls
        // inside one expression is unspecified.
        return lo | (U8() << 8);
    }
    uint64_t U64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(U8()) << (8 * i);
        return v;
    }
    double Points() {
        double v = std::bit_cast<double>(U64());
        // NaN, infinity, negatives and anything above kMostPoints fail the reader; a failed read
        // yields 0.
        if (!std::isfinite(v) || v < 0 || v > kMostPoints) ok_ = false;
        return ok_ ? v : 0;
    }
    // A text of 1..most bytes, no control character (LeagueText).
    std::string Text(std::size_t most) {
        std::size_t n = U8();
        if (n == 0 || n > most || !Need(n)) {
            ok_ = false;
            return {};
        }
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        if (!LeagueText(s, most)) ok_ = false;
        return s;
    }
    FtnAddress Address() {
        FtnAddress a;
        a.Zone = static_cast<uint16_t>(U16());
        a.Net = static_cast<uint16_t>(U16());
        a.Node = static_cast<uint16_t>(U16());
        a.Point = static_cast<uint16_t>(U16());
        return a;
    }
    // A count of entries each at least least bytes long: never more than
    // most, nor more than the bytes left could hold.
    std::size_t Count(std::size_t most, std::size_t least) {
        std::size_t n = U16();
        // For example n = 3 with least = 10 needs 30 bytes; with 25 left the count is refused
        // before any entry is read, which bounds allocation by the packet's real size.
        if (n > most || n * least > Left()) ok_ = false;
        return ok_ ? n : 0;
    }
    void Fail() { ok_ = false; }

  private:
    // Once ok_ is false every later read fails here, returns 0 and leaves pos_ unchanged, so no
    // read goes past the bytes.
    bool Need(std::size_t n) {
        if (!ok_ || Left() < n) ok_ = false;
        return ok_;
    }
    std::string_view b_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

void WriteHeader(Writer& w, unsigned kind, const LeagueHeader& h) {
    w.Bytes().append(kMagic, sizeof kMagic);
    w.U8(kVersion);
    w.U8(kind);
    w.Text(h.League);
    w.Address(h.From);
    w.U16(h.Month.Year);
    w.U8(h.Month.Month);
    w.U64(h.Sequence);
}

std::string Signed(Writer& w, std::string_view secretKey) {
    InitSodium();
    std::string& b = w.Bytes();
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(b.data()), b.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    b.append(reinterpret_cast<const char*>(sig), sizeof sig);
    // The signature goes after the signed bytes, so the packet ends in LeagueSignatureSize bytes
    // that CheckPacket splits off.
    return b;
}

// The header read from the signed part; Damaged or UnknownFormat when it
// cannot be.
PacketFault ReadHeader(Reader& r, unsigned kind, LeagueHeader& h) {
    // A wrong magic counts as Damaged rather than UnknownFormat.
    for (char m : kMagic)
        if (r.U8() != static_cast<uint8_t>(m)) return PacketFault::Damaged;
    unsigned version = r.U8(), k = r.U8();
    // Checking Ok() before comparing keeps a truncated packet, whose missing bytes read as 0, from
    // being reported as another version or kind.
    if (!r.Ok()) return PacketFault::Damaged;
    if (version != kVersion || k != kind) return PacketFault::UnknownFormat;
    h.League = r.Text(LeagueNameMost);
    h.From = r.Address();
    h.Month.Year = static_cast<uint16_t>(r.U16());
    h.Month.Month = static_cast<uint8_t>(r.U8());
    h.Sequence = r.U64();
    if (!r.Ok() || h.Month.Month < 1 || h.Month.Month > 12) return PacketFault::Damaged;
    return PacketFault::None;
}

// The checks every packet passes before its body is read: the size, the
// header, the league, the sender's key, the signature. body is the signed
// part's reader, placed after the header.
PacketFault CheckPacket(std::string_view bytes, unsigned kind, const LeagueConfig& config,
                        bool checkSignature, LeagueHeader& h, std::string_view& body) {
    // A packet must be longer than its signature, so the signed part is never empty, and no larger
    // than LeaguePacketMost.
    if (bytes.size() <= LeagueSignatureSize || bytes.size() > LeaguePacketMost)
        return PacketFault::Damaged;
    const std::string_view signedPart = bytes.substr(0, bytes.size() - LeagueSignatureSize);
    Reader r(signedPart);
    if (PacketFault f = ReadHeader(r, kind, h); f != PacketFault::None) return f;
    if (h.League != config.League) return PacketFault::OtherLeague;
    const LeagueKey* key = nullptr;
    // A member's packet takes its key from the member list at the sender's address; standings are
    // accepted only from the configured hub, and only when a hub key is set.
    if (kind == kMemberKind) {
        if (const LeagueMember* m = config.MemberAt(h.From)) key = &m->Key;
    } else if (h.From == config.Hub && config.HubKey) {
        key = &*config.HubKey;
    }
    if (checkSignature) {
        if (key == nullptr) return PacketFault::UnknownSender;
        InitSodium();
        if (crypto_sign_verify_detached(
                reinterpret_cast<const unsigned char*>(bytes.data() + signedPart.size()),
                reinterpret_cast<const unsigned char*>(signedPart.data()), signedPart.size(),
                key->data()) != 0)
            return PacketFault::BadSignature;
    } else if (h.From != config.Hub) {
        return PacketFault::UnknownSender;
    }
    // The reader's position is signedPart.size() - Left(), so body is exactly the bytes after the
    // header and before the signature.
    body = signedPart.substr(signedPart.size() - r.Left());
    return PacketFault::None;
}

// Smallest sizes of one entry, for bounding counts by the bytes left.
constexpr std::size_t kPlayerLeast = 2 + 8;
// An address (8), the shortest text (a length byte and one character), a place (2) and points (8).
constexpr std::size_t kBoardLeast = 8 + 2 + 2 + 8;
constexpr std::size_t kTopLeast = kPlayerLeast + 2;

} // namespace

std::string PacketFaultText(PacketFault f) {
    switch (f) {
    case PacketFault::None: return "good";
    case PacketFault::Damaged: return "damaged or cut short";
    case PacketFault::UnknownFormat: return "not a packet of this kind or version";
    case PacketFault::OtherLeague: return "for another league";
    case PacketFault::UnknownSender: return "from an address not in the league";
    case PacketFault::BadSignature: return "unsigned or not signed by the sender's key";
    }
    // Reached only for a value outside the enum's named cases.
    return "refused";
}

void MakeLeagueKeys(std::string& secretKey, LeagueKey& publicKey) {
    InitSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    secretKey.assign(reinterpret_cast<const char*>(sk), sizeof sk);
    publicKey.assign(pk, pk + sizeof pk);
    // The local copy of the secret key is wiped once it has been copied out.
    sodium_memzero(sk, sizeof sk);
}

LeagueKey PublicKeyOf(std::string_view secretKey) {
    InitSodium();
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    // The 64-byte secret key already holds the public key, so this only extracts it; secretKey
    // must be LeagueSecretKeySize bytes.
    crypto_sign_ed25519_sk_to_pk(pk, reinterpret_cast<const unsigned char*>(secretKey.data()));
    return LeagueKey(pk, pk + sizeof pk);
}

std::string EncodeMemberPacket(const MemberPacket& p, std::string_view secretKey) {
    Writer w;
    WriteHeader(w, kMemberKind, p.Header);
    w.Text(p.Board);
    // Only the first LeagueMemberPlayersMost players are written, the same bound the decoder's
    // Count enforces.
    const std::size_t n = std::min(p.Players.size(), LeagueMemberPlayersMost);
    w.U16(static_cast<unsigned>(n));
    for (std::size_t i = 0; i < n; ++i) {
        w.Text(p.Players[i].Name);
        w.Points(p.Players[i].Points);
    }
    return Signed(w, secretKey);
}

std::string EncodeStandingsPacket(const StandingsPacket& p, std::string_view secretKey) {
    Writer w;
    WriteHeader(w, kStandingsKind, p.Header);
    w.U16(static_cast<unsigned>(p.Boards.size()));
    for (const StandingsBoard& b : p.Boards) {
        w.Address(b.Address);
        w.Text(b.Name);
        w.U16(b.Place);
        w.Points(b.Points);
    }
    w.U16(static_cast<unsigned>(p.Players.size()));
    for (const StandingsPlayer& s : p.Players) {
        w.Text(s.Player.Name);
        w.Points(s.Player.Points);
        w.U16(s.Board);
    }
    return Signed(w, secretKey);
}

int PacketKind(std::string_view bytes) {
    if (bytes.size() < 6 || bytes.substr(0, 4) != std::string_view(kMagic, 4)) return 0;
    const int kind = static_cast<uint8_t>(bytes[5]);
    return kind == kMemberKind || kind == kStandingsKind ? kind : 0;
}

PacketFault DecodeMemberPacket(std::string_view bytes, const LeagueConfig& config,
                               MemberPacket& out) {
    out = MemberPacket{};
    std::string_view body;
    if (PacketFault f = CheckPacket(bytes, kMemberKind, config, true, out.Header, body);
        f != PacketFault::None)
        return f;
    Reader r(body);
    out.Board = r.Text(BoardNameMost);
    const std::size_t n = r.Count(LeagueMemberPlayersMost, kPlayerLeast);
    for (std::size_t i = 0; i < n && r.Ok(); ++i) {
        LeaguePlayer p;
        p.Name = r.Text(LeaguePlayerNameMost);
        p.Points = r.Points();
        out.Players.push_back(std::move(p));
    }
    // Leftover bytes after the last player count as Damaged too, and the partly read record is
    // discarded.
    if (!r.Ok() || !r.AtEnd()) {
        out = MemberPacket{};
        return PacketFault::Damaged;
    }
    return PacketFault::None;
}

PacketFault DecodeStandingsPacket(std::string_view bytes, const LeagueConfig& config,
                                  StandingsPacket& out, bool checkSignature) {
    out = StandingsPacket{};
    std::string_view body;
    if (PacketFault f =
            CheckPacket(bytes, kStandingsKind, config, checkSignature, out.Header, body);
        f != PacketFault::None)
        return f;
    Reader r(body);
    const std::size_t boards = r.Count(LeagueBoardsMost, kBoardLeast);
    for (std::size_t i = 0; i < boards && r.Ok(); ++i) {
        StandingsBoard b;
        b.Address = r.Address();
        b.Name = r.Text(BoardNameMost);
        b.Place = static_cast<uint16_t>(r.U16());
        b.Points = r.Points();
        out.Boards.push_back(std::move(b));
    }
    const std::size_t players = r.Count(LeagueTopPlayersMost, kTopLeast);
    for (std::size_t i = 0; i < players && r.Ok(); ++i) {
        StandingsPlayer s;
        s.Player.Name = r.Text(LeaguePlayerNameMost);
        s.Player.Points = r.Points();
        s.Board = static_cast<uint16_t>(r.U16());
        // The board list comes before the players, so it is complete here and every player's index
        // must point into it.
        if (s.Board >= out.Boards.size()) r.Fail();
        out.Players.push_back(std::move(s));
    }
    if (!r.Ok() || !r.AtEnd()) {
        out = StandingsPacket{};
        return PacketFault::Damaged;
    }
    return PacketFault::None;
}

StandingsPacket MergeStandings(const std::vector<MemberPacket>& boards, const LeagueMonth& month) {
    StandingsPacket s;
    s.Header.Month = month;
    struct Entry {
        const MemberPacket* Packet;
        double Points;
    };
    std::vector<Entry> counted;
    for (const MemberPacket& p : boards) {
        if (p.Header.Month != month) continue;
        double total = 0;
        // Players are listed best first, so the first ten are the board's ten best.
        for (std::size_t i = 0; i < p.Players.size() && i < 10; ++i) total += p.Players[i].Points;
        counted.push_back({&p, total});
    }
    // Highest total first; equal totals go to the lower sender address.
    std::sort(counted.begin(), counted.end(), [](const Entry& a, const Entry& b) {
        if (a.Points != b.Points) return a.Points > b.Points;
        return a.Packet->Header.From < b.Packet->Header.From;
    });
    // Trimming after sorting keeps the LeagueBoardsMost best boards.
    if (counted.size() > LeagueBoardsMost) counted.resize(LeagueBoardsMost);
    // The best players: each board's list is already from the best down,
    // so only a board's first LeagueTopPlayersMost can be among them.
    struct Candidate {
        double Points;
        uint16_t Board;
        uint16_t Rank;
    };
    std::vector<Candidate> candidates;
    for (std::size_t b = 0; b < counted.size(); ++b) {
        const MemberPacket& p = *counted[b].Packet;
        // Place is the position after sorting, counted from 1.
        s.Boards.push_back({p.Header.From, p.Board, static_cast<uint16_t>(b + 1), counted[b].Points});
        for (std::size_t i = 0; i < p.Players.size() && i < LeagueTopPlayersMost; ++i)
            candidates.push_back(
                {p.Players[i].Points, static_cast<uint16_t>(b), static_cast<uint16_t>(i)});
    }
    // Ties go by board address, then by the player's position in that board's own list.
    auto better = [&](const Candidate& a, const Candidate& b) {
        if (a.Points != b.Points) return a.Points > b.Points;
        const FtnAddress &x = s.Boards[a.Board].Address, &y = s.Boards[b.Board].Address;
        if (x != y) return x < y;
        return a.Rank < b.Rank;
    };
    // Only the first keep candidates need ordering, so partial_sort is enough; with fewer
    // candidates than LeagueTopPlayersMost all of them are kept.
    const std::size_t keep = std::min(candidates.size(), LeagueTopPlayersMost);
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(keep),
                      candidates.end(), better);
    for (std::size_t i = 0; i < keep; ++i)
        s.Players.push_back(
            {counted[candidates[i].Board].Packet->Players[candidates[i].Rank], candidates[i].Board});
    return s;
}
