// The check of a door directory's data (pipstack-sysop check [--repair]):
// what is wrong with data/, one finding per fault, and the repair of what
// can be mended.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sysop/command.h"

// What kind of fault a finding is.
enum class Fault {
    Unreadable,    // a data file that cannot be read
    LockFile,      // data/busy.$$$ is no plain file
    OddSize,       // the player file does not end with a whole record
    Short,         // a score file shorter than its record
    Long,          // a score file longer than its record
    Damaged,       // a score file holds what no record of the game holds
    RecordNumber,  // a player's RecordNo is not its position
    NameLength,    // a player's name longer than its capacity
    DuplicateName, // two players of one name (letter case aside)
    Impossible,    // numbers the game cannot produce
    BadDate,       // a last visit that is no date
    FutureDate,    // a last visit after today
    ScoreTable,    // a place of the month's table no rebuild makes
    StaleTable,    // the month's table lags behind the player file (a note)
    Journal,       // a change a node left half done
    Stake,         // the stake record of a game whose node died
    Temporary,     // a temporary file whose writer is gone
};

// One fault: the file (as the host names it), the record or place it is
// in, what is wrong and what --repair does about it.
struct CheckFinding {
    Fault Kind = Fault::Unreadable;
    std::string File;
    // The player file's record (counted from 0) or the score table's place
    // (from 1); -1 for the whole file.
    int32_t Record = -1;
    std::string Name; // the record's name, when it has one
    std::string What;
    // What the repair does; empty when it cannot mend this, and Advice
    // then says what the sysop can do.
    std::string Repair;
    std::string Advice;
};

// The findings of the door directory that is the current directory. The
// caller holds the node lock, so no node writes meanwhile; a journal left
// behind is looked at, not finished. Store errors end as ProgramEnd.
std::vector<CheckFinding> InspectDataDirectory();

// A note is no fault: it does not make the check fail, and the repair
// acts on it all the same.
bool IsNote(const CheckFinding& finding);

// One finding as one line: file, record, what is wrong, what the repair
// does (or that it cannot); "note: " before a note.
std::string FindingLine(const CheckFinding& finding);

// What the repair did: the copies kept of the files it changed (their
// host paths), and the findings it could not mend with the reason.
struct RepairOutcome {
    std::vector<std::string> Copies;
    std::vector<std::pair<CheckFinding, std::string>> NotDone;
};

// Mends the findings that can be mended (the node lock is held), each
// changed file copied first to <file>.bak-<stamp> (a name already there
// is never overwritten: -2, -3, ... are added). stamp: YYYYMMDD-HHMMSS.
RepairOutcome RepairDataDirectory(const std::vector<CheckFinding>& findings,
                                  const std::string& stamp);

// The command: check [--repair].
int RunCheck(const std::vector<std::string>& args, SysopIo& io);
