// How the visit ended, as the door notes it for the sysop's visit log.

#include <gtest/gtest.h>

#include "door/com.h"
#include "door/input.h"
#include "door/session.h"
#include "door/startup.h"
#include "door/visit_log.h"
#include "flow/flow.h"
#include "platform/keyboard.h"
#include "support/fakes.h"

namespace {

// Each case below starts from a reset program state, so an end noted by one visit does not leak
// into the next; VisitEnd(0) names the noted end, and with no note it gives "quit", while a
// nonzero code gives "error" and the code, as 101 gives "error 101".
class VisitLogTest : public fake::DoorTest {};

TEST_F(VisitLogTest, EachEndIsNamedAndTheFirstNoteHolds) {
    EXPECT_EQ(VisitEnd(0), "quit");
    EXPECT_EQ(VisitEnd(101), "error 101");

    StartRemote("Ann One");
    line.carrier = false;
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_EQ(VisitEnd(0), "carrier");
    // A second note is ignored once an end is recorded: the lost carrier stays the reason.
    NoteVisitEnd("F9");
    EXPECT_EQ(VisitEnd(0), "carrier");

    ResetProgramState();
    StartLocal();
    // F9 comes as the extended-key pair, a zero byte followed by its scan code 0x43.
    keys.Type(std::string("\0\x43", 2)); // F9
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_EQ(VisitEnd(0), "F9");

    ResetProgramState();
    StartLocal();
    Session.MinutesLeft = 0;
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0);
    EXPECT_EQ(VisitEnd(0), "time");

    ResetProgramState();
    StartLocal();
    EXPECT_EQ(RunUntilEnd([] { DoorReadKey(); }), 0); // nothing typed for 3 minutes
    EXPECT_EQ(VisitEnd(0), "inactivity");

    ResetProgramState();
    // A configuration file that does not exist ends the visit during start-up.
    EXPECT_EQ(RunUntilEnd([] { DoorStartUp({"missing.cfg"}, {}); }), 0);
    EXPECT_EQ(VisitEnd(0), "start-up");
}

} // namespace
