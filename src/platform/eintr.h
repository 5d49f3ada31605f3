// The one retry of a system call a signal interrupted.
#pragma once
#include <cerrno>

namespace platform {

// Calls call() again as long as it fails with EINTR (returns -1 and sets
// errno to EINTR); returns its last result, errno as that call left it.
template <typename Call> auto RetryOnEintr(Call call) -> decltype(call()) {
    for (;;) {
        auto r = call();
        if (!(r == -1 && errno == EINTR)) return r;
    }
}

} // namespace platform
