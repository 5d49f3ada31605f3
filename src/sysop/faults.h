// What the check finds in the bytes of each data file, as plain rules on
// bytes (no files): the findings, and the bytes the repair writes in their
// place. The check (sysop/check.cpp) reads the files and reports; the
// repair (sysop/repair.cpp) writes what these give.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "sysop/check.h"

// One data file judged: what is wrong with it, its bytes as read and as
// mended (the same bytes when nothing the repair can mend is wrong).
struct FileVerdict {
    std::vector<CheckFinding> Findings;
    std::string Original, Mended;
    bool Changed() const;
};

// The player file (file: its name as shown). today: MM/DD/YY.
FileVerdict JudgePlayerFile(const std::string& bytes, const std::string& file,
                            std::string_view today);
// The statistics.
FileVerdict JudgeStatsFile(const std::string& bytes, const std::string& file);
// The hall of fame; month: the month in progress ("Dec"), for a file
// whose own month is damaged.
FileVerdict JudgeHallOfFame(const std::string& bytes, const std::string& file,
                            std::string_view month);
// The month's score table against the player file's whole records
// (players: the player file's bytes); mended, it is the table a rebuild
// from them makes.
FileVerdict JudgeHighScores(const std::string& bytes, const std::string& file,
                            const std::string& players);
