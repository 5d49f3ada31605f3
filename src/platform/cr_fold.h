// Enter as terminal and telnet clients send it: CR LF and CR NUL arrive as
// one CR. Only a LF or NUL that comes with its CR is folded: in the same
// read, or in the next read within a few tens of milliseconds of the CR's
// (a pair cut between two reads). A LF typed as a key of its own (Ctrl-J)
// stays, however soon after an Enter it comes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class CrFold {
  public:
    // How long after a read that ended in CR the LF or NUL of the pair may
    // still come.
    static constexpr uint64_t kPairMs = 50;

    // Folds n bytes of buf, read at nowMs (a monotonic clock), in place;
    // returns the count kept.
    std::size_t Filter(uint8_t* buf, std::size_t n, uint64_t nowMs) {
        bool afterCr = endedInCr_ && nowMs - crAtMs_ <= kPairMs;
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t b = buf[i];
            bool follows = afterCr && (b == '\n' || b == 0);
            afterCr = b == '\r';
            if (!follows) buf[k++] = b;
        }
        if (n > 0) {
            endedInCr_ = afterCr;
            crAtMs_ = nowMs;
        }
        return k;
    }
    void Reset() { endedInCr_ = false; }

  private:
    bool endedInCr_ = false;
    uint64_t crAtMs_ = 0;
};

} // namespace platform
