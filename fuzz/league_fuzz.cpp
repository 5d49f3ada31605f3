// The league's outside inputs: league.cfg and the packets that come in
// through the mailer's inbound. The first byte chooses:
//
//   0  the rest is league.cfg's text: parsed or refused with one line
//      naming the file; a parsed one holds what its keys allow;
//   1  the rest is a member's packet without its signature, signed here
//      with the member's key so that the body's reader is reached: when
//      it is read, writing it again gives the same bytes;
//   2  the same for the hub's standings;
//   3  the rest as it came, read as a member's packet and as standings:
//      without a good signature neither may be read.
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/league_config.h"
#include "store/league_packet.h"

namespace {

struct Keys {
    std::string MemberSecret, HubSecret;
    LeagueConfig Hub, Member;
    Keys() {
        if (sodium_init() < 0) std::abort();
        unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
        unsigned char seed[crypto_sign_SEEDBYTES] = {1};
        crypto_sign_seed_keypair(pk, sk, seed);
        MemberSecret.assign(reinterpret_cast<char*>(sk), sizeof sk);
        const LeagueKey memberKey(pk, pk + sizeof pk);
        seed[0] = 2;
        crypto_sign_seed_keypair(pk, sk, seed);
        HubSecret.assign(reinterpret_cast<char*>(sk), sizeof sk);
        Hub.League = Member.League = "Dice";
        Hub.Address = Hub.Hub = Member.Hub = {2, 250, 10, 0};
        Member.Address = {2, 250, 20, 0};
        Hub.Members = {{Member.Address, memberKey}};
        Member.HubKey = LeagueKey(pk, pk + sizeof pk);
    }
};

std::string SignedWith(const std::string& body, const std::string& secret) {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(body.data()),
                         body.size(), reinterpret_cast<const unsigned char*>(secret.data()));
    return body + std::string(reinterpret_cast<char*>(sig), sizeof sig);
}

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Keys keys;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 4) {
    case 0: {
        LeagueConfig c;
        std::string error;
        if (ParseLeagueConfig(rest, "league.cfg", c, error)) {
            Check(error.empty() && !c.League.empty() && c.League.size() <= LeagueNameMost);
            Check(!c.Board.empty() && c.Board.size() <= BoardNameMost && c.Address.Zone != 0);
            Check(c.IsHub() ? !c.Members.empty() : c.HubKey.has_value());
        } else {
            Check(error.rfind("league.cfg:", 0) == 0 && error.find('\n') == std::string::npos);
        }
        break;
    }
    case 1: {
        const std::string bytes = SignedWith(rest, keys.MemberSecret);
        MemberPacket p;
        if (DecodeMemberPacket(bytes, keys.Hub, p) == PacketFault::None)
            Check(EncodeMemberPacket(p, keys.MemberSecret) == bytes);
        else
            Check(p.Players.empty() && p.Board.empty());
        break;
    }
    case 2: {
        const std::string bytes = SignedWith(rest, keys.HubSecret);
        StandingsPacket s;
        if (DecodeStandingsPacket(bytes, keys.Member, s) == PacketFault::None) {
            Check(EncodeStandingsPacket(s, keys.HubSecret) == bytes);
            for (const StandingsPlayer& p : s.Players) Check(p.Board < s.Boards.size());
        }
        break;
    }
    default: {
        MemberPacket p;
        StandingsPacket s;
        Check(DecodeMemberPacket(rest, keys.Hub, p) != PacketFault::None && p.Players.empty());
        Check(DecodeStandingsPacket(rest, keys.Member, s) != PacketFault::None &&
              s.Players.empty());
        break;
    }
    }
    return 0;
}
