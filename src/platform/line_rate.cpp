// Any line rate through the kernel's termios2 interface (kept apart: its
// header clashes with the C library's termios).
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "platform/line_serial.h"

namespace platform {

bool SetLineRate(int fd, int32_t rate) {
    struct termios2 t;
    if (::ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(rate);
    t.c_ospeed = static_cast<speed_t>(rate);
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

} // namespace platform
