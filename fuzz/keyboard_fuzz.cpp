// The sysop's keyboard decoder over any bytes a terminal may send: the
// keys do not depend on how the reads split the bytes, nothing stays
// pending once the wait for more has run out, and no byte makes more than
// two keys (an extended key is two).
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/terminal_keyboard.h"

namespace {

std::string Drain(platform::KeyDecoder& d) {
    std::string keys;
    while (!d.Empty())
        keys += static_cast<char>(d.Pop());
    return keys;
}

struct Keys {
    std::string beforeExpire, afterExpire;
};

// Feeds the bytes in reads of the sizes given (cycled; 0 for one read).
Keys Decode(std::string_view bytes, const std::vector<std::size_t>& reads) {
    platform::KeyDecoder d;
    if (reads.empty()) {
        d.Feed(bytes);
    } else {
        std::size_t at = 0;
        for (std::size_t r = 0; at < bytes.size(); ++r) {
            std::size_t n = reads[r % reads.size()];
            d.Feed(bytes.substr(at, n));
            at += n;
        }
    }
    Keys k;
    k.beforeExpire = Drain(d);
    d.Expire();
    FUZZ_CHECK(!d.Pending(), "pending after the escape wait ran out");
    k.afterExpire = Drain(d);
    return k;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string_view bytes = fuzz::Bytes(data, size);
    Keys whole = Decode(bytes, {});
    FUZZ_CHECK(whole.beforeExpire.size() + whole.afterExpire.size() <= 2 * size,
               "more than two keys a byte");

    // Byte by byte, and in reads of uneven sizes taken from the input.
    std::vector<std::size_t> uneven;
    for (std::size_t i = 0; i < size && i < 8; ++i)
        uneven.push_back(1 + data[i] % 40);
    for (const auto& reads : {std::vector<std::size_t>{1}, uneven}) {
        Keys split = Decode(bytes, reads);
        FUZZ_CHECK(split.beforeExpire == whole.beforeExpire,
                   fuzz::Show(bytes) + ": keys before the wait ran out differ: " +
                       fuzz::Show(whole.beforeExpire) + " / " + fuzz::Show(split.beforeExpire));
        FUZZ_CHECK(split.afterExpire == whole.afterExpire,
                   fuzz::Show(bytes) + ": keys after the wait ran out differ: " +
                       fuzz::Show(whole.afterExpire) + " / " + fuzz::Show(split.afterExpire));
    }
    return 0;
}
