// The sysop's visit log, data/Visits.Log: one line per visit telling who
// called on which node and how the visit ended (door/visit_log.h), and a
// line for each note about the data (a damaged file, a new month).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "store/store.h"

extern const char* const VisitLogName; // "data\Visits.Log"

// What a visit's line tells beyond who and how it ended.
struct VisitFacts {
    bool LocalLogon = false; // started with /L
    uint64_t Seconds = 0;    // from the start to the end
    int Games = 0;           // games dealt
    double Points = 0;       // the caller's balance at the end less at the start
};

// The log line: the time, the node ("-" when unknown), the caller's name
// (control bytes as blanks, code page 437 as UTF-8) and how the visit
// ended, separated by tabs, with a line end. A note's line has these
// four fields.
std::string VisitLogLine(const platform::DateTime& when, int node, std::string_view name,
                         std::string_view how);
// A visit's line: the four fields, then "local" for a local logon or
// "bbs", the visit's length in seconds, the games dealt, the points won
// ("+250") or lost ("-100") or "0", and why a start-up failed or a fatal
// file error ended the visit (which file, which error), "-" when neither.
std::string VisitLogLine(const platform::DateTime& when, int node, std::string_view name,
                         std::string_view how, const VisitFacts& facts, std::string_view why);
// Appends the visit's line under the data directory's lock. Nothing is
// written when the data directory does not exist (a start-up failure
// before the door made it). A failure to write is told on standard error
// (unless the visit already ended with a run-time error, which was told)
// and never changes how the visit ends.
void WriteVisitLog(int exitCode, const LogCaller& caller, const VisitFacts& facts = {});

// Text from a data file made safe to show: every control byte (below 32,
// and 127) as \xNN; other bytes as they are (code page 437).
std::string ShownText(std::string_view cp437);
// A note for the sysop about the data: one line in the visit log (its
// last field "note: " and the text) and one on standard error
// ("Pipstack: " and the text). The same text is noted once per run. A
// failure to log it is added to the standard-error line; it never ends
// the visit.
void SysopNotice(std::string_view text);
// A line for the sysop in the middle of a visit (a long wait for another
// node): appended to the visit log in the place of how the visit ended,
// and written to the sysop's log (standard error). Appended without the
// node lock (one append, which never mixes with another's); a failure to
// write the log is ignored.
void NoteForSysop(std::string_view text);
