// The check of a door directory's data: every file read once under the
// node lock and judged (sysop/faults.cpp); the command's report and its
// exit code; with --repair, the repair (sysop/repair.cpp) and a check
// again.
#include "sysop/check.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "door/session.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "store/store.h"
#include "sysop/faults.h"
#include "sysop/shared.h"
#include "util/dates.h"
#include "util/helpers.h"
#include "util/journal.h"
#include "util/lock.h"

namespace {

// The most a data file may hold to be read whole: every record the player
// file may have, and then some.
constexpr std::size_t kMostBytes = 64u << 20;

std::string Shown(const char* name) {
    return platform::HostPath(name);
}

// A data file read whole; a finding when it is there and cannot be read.
// False when it is missing or unreadable.
bool ReadDataFile(const char* name, std::string& bytes, const std::string& consequence,
                  std::vector<CheckFinding>& findings) {
    if (!platform::PathExists(name) && !platform::IsSymbolicLink(name)) return false;
    platform::OpenedFile file(name);
    int rc = file.OpenError();
    std::string why;
    if (platform::IsSymbolicLink(name))
        why = "is a symbolic link, which no node writes through";
    else if (rc == 0 && file.IsDirectory())
        why = "is a directory";
    else if (rc == 0 && !file.IsRegular())
        why = "is no regular file";
    else if (uint64_t size = 0;
             rc == 0 && (platform::FileSize(name, size) != 0 || size > kMostBytes))
        why = "is too large for a data file of the door";
    else if (rc == 0 && (rc = file.ReadAll(size, bytes)) != 0)
        why = "cannot be read (" + std::string(DosErrorText(rc)) + ")";
    else if (rc != 0)
        why = "cannot be opened (" + std::string(DosErrorText(rc)) + ")";
    if (why.empty()) return true;
    CheckFinding f;
    f.Kind = Fault::Unreadable;
    f.File = Shown(name);
    f.What = why + ": " + consequence;
    f.Advice = "put a file the door's user may read and write in its place (see the manual "
               "page)";
    findings.push_back(std::move(f));
    return false;
}

void Add(std::vector<CheckFinding>& to, const FileVerdict& v) {
    to.insert(to.end(), v.Findings.begin(), v.Findings.end());
}

bool StartsWithAnyCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           UpperCase(text.substr(0, prefix.size())) == UpperCase(prefix);
}

// The base name of a path ("data/Stake.$$$" gives "Stake.$$$").
std::string BaseName(const std::string& path) {
    return path.substr(path.find_last_of("/\\") + 1);
}

// The lock file as a node finds it: a symbolic link is refused, a
// directory cannot be locked. A finding for either.
void InspectLockFile(std::vector<CheckFinding>& findings) {
    CheckFinding f;
    f.Kind = Fault::LockFile;
    f.File = Shown(LockFileName);
    if (platform::IsSymbolicLink(LockFileName)) {
        f.What = "is a symbolic link: no node takes the node lock through one, so every visit "
                 "that writes ends with a run-time error";
        f.Repair = "removes the link (the next node makes the lock file anew)";
    } else if (platform::IsDirectory(LockFileName)) {
        f.What = "is a directory: no node can take the node lock, so every visit that writes "
                 "ends with a run-time error";
        f.Advice = "remove the directory";
    } else {
        return;
    }
    findings.push_back(std::move(f));
}

// What nodes that ended in the middle of a change left: a journal, the
// stake records of games, temporary files.
void InspectLeftovers(std::vector<CheckFinding>& findings) {
    if (platform::PathExists(JournalName)) {
        CheckFinding f;
        f.Kind = Fault::Journal;
        f.File = Shown(JournalName);
        f.What = "a change of the data files that a node left half done (it ended in the "
                 "middle); the next node to take the node lock finishes it";
        f.Repair = "finishes it now, as that node would";
        findings.push_back(std::move(f));
    }
    const std::string stakes = BaseName(StakeFileName);
    const std::vector<std::string> dead = platform::TemporariesOfDeadWriters(DataDirectory, stakes);
    for (const std::string& path : platform::LeftoverTemporaries(DataDirectory)) {
        CheckFinding f;
        f.File = path;
        if (StartsWithAnyCase(BaseName(path), stakes + ".") &&
            std::find(dead.begin(), dead.end(), path) != dead.end()) {
            f.Kind = Fault::Stake;
            f.What = "the stake of a game whose node ended in the middle of it; the next start "
                     "of the door gives it back";
            f.Repair = "gives the stake back to the player's balance and removes the record, as "
                       "that start would";
        } else {
            f.Kind = Fault::Temporary;
            f.What = "a temporary file whose writer is gone";
            f.Repair = "removes it, as the next start of the door would";
        }
        findings.push_back(std::move(f));
    }
}

const char* const kNoticePlayers = "every visit ends with a run-time error until it can be read";

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The node lock can be taken (no link, no directory at its name).
bool LockUsable() {
    return !platform::IsSymbolicLink(LockFileName) && !platform::IsDirectory(LockFileName);
}

// The findings, read under the node lock when it can be taken (a journal
// left behind stays for the check to see).
std::vector<CheckFinding> InspectLocked() {
    if (!LockUsable()) return InspectDataDirectory();
    NodeLock hold(Leftovers::Leave);
    return InspectDataDirectory();
}

// The repair's stamp: the local date and time, YYYYMMDD-HHMMSS.
std::string Stamp() {
    platform::DateTime now = platform::TheClock().Now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", now.Year, now.Month, now.Day,
                  now.Hour, now.Minute, now.Second);
    return text;
}

bool SameFault(const CheckFinding& a, const CheckFinding& b) {
    return a.Kind == b.Kind && a.File == b.File && a.Record == b.Record;
}

// The last line (after prefix): the faults and notes found. SysopOk when
// no fault was found.
int Summary(std::ostream& out, const std::vector<CheckFinding>& findings, const char* prefix) {
    std::size_t faults = 0, mendable = 0, notes = 0;
    for (const CheckFinding& f : findings) {
        if (IsNote(f)) {
            ++notes;
        } else {
            ++faults;
            if (!f.Repair.empty()) ++mendable;
        }
    }
    const std::string noted = notes == 0 ? "" : " (" + Plural(notes, "note", "notes") + ")";
    out << prefix;
    if (faults == 0) {
        out << "no faults in " << DataDirectory << "/" << noted << "\n";
        return SysopOk;
    }
    out << Plural(faults, "fault", "faults") << " in " << DataDirectory << "/: " << mendable
        << " --repair can mend, " << faults - mendable << " it cannot" << noted << "\n";
    return SysopFailed;
}

int Check(SysopIo& io) {
    std::vector<CheckFinding> findings = InspectLocked();
    for (const CheckFinding& f : findings)
        io.Out << FindingLine(f) << "\n";
    return Summary(io.Out, findings, "");
}

int Repair(SysopIo& io) {
    const std::vector<CheckFinding> before = InspectLocked();
    if (before.empty()) {
        io.Out << "no faults in " << DataDirectory << "/: nothing to repair\n";
        return SysopOk;
    }
    const RepairOutcome outcome = RepairDataDirectory(before, Stamp());
    const std::vector<CheckFinding> after = InspectLocked();
    for (const CheckFinding& f : before) {
        // Mended: its step was done and the check no longer finds it.
        std::string why;
        for (const auto& [g, reason] : outcome.NotDone)
            if (SameFault(f, g)) why = reason;
        if (why.empty())
            for (const CheckFinding& g : after)
                if (SameFault(f, g)) why = "still found after the repair";
        io.Out << FindingLine(f)
               << (f.Repair.empty() ? ": not mended"
                   : why.empty()    ? ": mended"
                                    : ": not mended (" + why + ")")
               << "\n";
    }
    for (const std::string& copy : outcome.Copies)
        io.Out << "copy kept: " << copy << "\n";
    if (!after.empty()) io.Out << "after the repair:\n";
    for (const CheckFinding& f : after)
        io.Out << FindingLine(f) << "\n";
    return Summary(io.Out, after, "after the repair: ");
}

} // namespace

std::vector<CheckFinding> InspectDataDirectory() {
    std::vector<CheckFinding> findings;
    InspectLockFile(findings);
    InspectLeftovers(findings);
    std::string players, bytes;
    const std::size_t before = findings.size();
    if (ReadDataFile(PlayerFileName, players, kNoticePlayers, findings))
        Add(findings, JudgePlayerFile(players, Shown(PlayerFileName), TodayDate()));
    // The score table is judged against the players only when they could
    // be read (a missing player file has none).
    const bool playersKnown =
        findings.size() == before || findings[before].Kind != Fault::Unreadable;
    if (ReadDataFile(StatsFileName, bytes, "the nodes use the new-installation settings", findings))
        Add(findings, JudgeStatsFile(bytes, Shown(StatsFileName)));
    if (ReadDataFile(HighScoreFileName, bytes, kNoticePlayers, findings) && playersKnown)
        Add(findings, JudgeHighScores(bytes, Shown(HighScoreFileName), players));
    if (ReadDataFile(HallFameFileName, bytes,
                     "each visit takes this month as the month in progress", findings))
        Add(findings, JudgeHallOfFame(bytes, Shown(HallFameFileName), MonthName()));
    return findings;
}

bool IsNote(const CheckFinding& f) {
    return f.Kind == Fault::StaleTable;
}

std::string FindingLine(const CheckFinding& f) {
    std::string line = (IsNote(f) ? "note: " : "") + f.File;
    const bool place = f.Kind == Fault::ScoreTable || f.Kind == Fault::StaleTable;
    if (f.Record >= 0) line += (place ? " place " : " record ") + std::to_string(f.Record);
    if (!f.Name.empty()) line += " (" + f.Name + ")";
    line += ": " + f.What + "; ";
    line += f.Repair.empty() ? "--repair cannot mend this: " + f.Advice : "--repair " + f.Repair;
    return line;
}

int RunCheck(const std::vector<std::string>& args, SysopIo& io) {
    bool repair = false;
    for (const std::string& a : args) {
        if (a != "--repair") return Misused(io, "check", "no option " + ShownArgument(a));
        repair = true;
    }
    if (!NeedDataDirectory(io)) return SysopFailed;
    // A failure of the store ends as the command's error line (RunSysop).
    return repair ? Repair(io) : Check(io);
}
