/*
 * Wraps read, write and poll on a descriptor so that callers tell "nothing now" (0) from a line
 * that has gone (-1).
 */
#include "platform/line_fd.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform::linefd {

int ReadNow(int fd, uint8_t* buf, std::size_t max) {
    ssize_t r = ::read(fd, buf, max);
    if (r > 0) return static_cast<int>(r);
    if (r == 0) return -1; // end of file: a hung-up terminal or a closed pipe
    // A call that would block or was interrupted counts as nothing now, so the caller simply tries
    // again later.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

int WriteNow(int fd, const uint8_t* buf, std::size_t n) {
    ssize_t w = ::write(fd, buf, n);
    if (w >= 0) return static_cast<int>(w);
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
    return -1;
}

bool HungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    // Only the hang-up, error and invalid flags count; data waiting to be read is no hang-up.
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void WaitWritable(int fd, int ms) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, ms);
}

} // namespace platform::linefd
