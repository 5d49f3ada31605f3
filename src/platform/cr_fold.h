// Enter as terminal and telnet clients send it: CR LF and CR NUL arrive as
// one CR; a lone LF stays as it is. The state lasts across reads, so a CR
// at the end of one read and its LF or NUL at the start of the next are
// still one key.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

class CrFold {
  public:
    // Folds n bytes of buf in place; returns the count kept.
    std::size_t Filter(uint8_t* buf, std::size_t n) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t b = buf[i];
            bool follows = afterCr_ && (b == '\n' || b == 0);
            afterCr_ = b == '\r';
            if (!follows) buf[k++] = b;
        }
        return k;
    }
    void Reset() { afterCr_ = false; }

  private:
    bool afterCr_ = false;
};

} // namespace platform
