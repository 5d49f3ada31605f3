#pragma once
#include "platform/clock.h"

namespace platform {

class SystemClock : public Clock {
  public:
    DateTime Now() override;
    uint64_t Millis() override;
    void Delay(uint32_t ms) override;
    void WaitReadable(std::span<const int> fds, int ms) override;
};

} // namespace platform
