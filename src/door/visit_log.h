// How the visit is ending, for the sysop's visit log (written by the data
// store, store/visit_log.h): the door notes the first end it decides.
#pragma once
#include <string>
#include <string_view>

// Records how the visit is ending ("quit", "time", "inactivity",
// "carrier", "F9", "signal", "start-up", "error 101"); the first note of a
// visit holds.
void NoteVisitEnd(std::string_view how);
// How the visit ended: the note, else "error N" for a non-zero exit code,
// else "quit".
std::string VisitEnd(int exitCode);
// Why the start-up failed, for the visit log: which file and which error
// where the failure knows them. The first note holds; StartUpFailure notes
// its message when nothing more precise was noted before it.
void NoteStartUpReason(std::string_view why);
const std::string& StartUpReason();
