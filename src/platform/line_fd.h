// Descriptor helpers shared by the line devices: non-blocking reads and
// writes that tell "nothing now" from "the other side has gone", and the
// hang-up test for lines without a carrier-detect wire.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform::linefd {

// read(2) without waiting. Returns the count, 0 when nothing is there,
// -1 when the other side has gone (end of file, hang-up or an error).
int ReadNow(int fd, uint8_t* buf, std::size_t max);
// write(2) of what the descriptor takes now. Returns the count, 0 when it
// takes nothing now, -1 when the line is gone.
int WriteNow(int fd, const uint8_t* buf, std::size_t n);
// True when poll reports the descriptor hung up or in error.
bool HungUp(int fd);
// Blocks until the descriptor is writable, hung up, or ms have passed.
void WaitWritable(int fd, int ms);

} // namespace platform::linefd
