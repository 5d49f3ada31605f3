/*
 * Checks that platform::RetryOnEintr repeats a call only while it fails with EINTR. Three
 * interrupted failures and then a success give 7 after four calls, while an EIO failure returns -1
 * at once and leaves errno as EIO.
 */
#include "platform/eintr.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// A call that fails with the given errno `failures` times, then returns 7.
struct FailingCall {
    int failures;
    int err;
    int calls = 0;
    long operator()() {
        ++calls;
        if (calls <= failures) {
            errno = err;
            return -1;
        }
        return 7;
    }
};

TEST(RetryOnEintr, RetriesOnlyAnInterruptedCall) {
    FailingCall interrupted{3, EINTR};
    EXPECT_EQ(platform::RetryOnEintr([&] { return interrupted(); }), 7);
    EXPECT_EQ(interrupted.calls, 4);

    FailingCall failed{1, EIO};
    EXPECT_EQ(platform::RetryOnEintr([&] { return failed(); }), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(failed.calls, 1);
}

} // namespace
