/*
 * Keeps the visit's end and the start-up failure reason in the door's state; each note is taken
 * only while none is stored.
 */
#include "door/visit_log.h"

#include "door/state.h"

void NoteVisitEnd(std::string_view how) {
    if (DoorState.VisitEnd.empty()) DoorState.VisitEnd = how;
}

std::string VisitEnd(int exitCode) {
    if (!DoorState.VisitEnd.empty()) return DoorState.VisitEnd;
    // With no note, exit code 5 gives "error 5".
    if (exitCode != 0) return "error " + std::to_string(exitCode);
    return "quit";
}

void NoteStartUpReason(std::string_view why) {
    if (DoorState.StartUpReason.empty()) DoorState.StartUpReason = why;
}

const std::string& StartUpReason() {
    return DoorState.StartUpReason;
}
