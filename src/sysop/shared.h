// What the maintenance program's commands share: their errors, the
// arguments they take (names, numbers, options), names shown on the
// sysop's terminal and in the exports, and the records they read.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"
#include "store/store.h"
#include "sysop/command.h"

extern const char* const SysopProgram; // "pipstack-sysop"

// One line on standard error, "pipstack-sysop: " and the text; returns
// code (SysopFailed unless told).
int Fail(SysopIo& io, std::string_view text, int code = SysopFailed);
// A command line the command cannot take: the line, then a pointer to
// the usage; returns SysopUsage.
int Misused(SysopIo& io, std::string_view command, std::string_view text);

// A name from the data files (code page 437) as UTF-8 for a terminal, a
// web page or a JSON or CSV file: each byte as its glyph, so no control
// byte of the file reaches the output (ESC shows as its arrow).
std::string ShownName(std::string_view cp437);
template <int N> std::string Shown(const ShortString<N>& text) {
    return ShownName(text.View());
}
// Text of the command line or a path (UTF-8) in a message: a control
// character or a byte that is no UTF-8 as U+FFFD.
std::string ShownArgument(std::string_view utf8);
// A player's name given on the command line (UTF-8) in code page 437:
// empty when it is not one, why in error. A name is 1 to 30 characters
// of code page 437, no control character, no blank at either end.
std::string NameArgument(std::string_view utf8, std::string& error);
// A whole number of the command line within least..most; empty when the
// text is not one (why in error).
std::optional<int64_t> WholeArgument(std::string_view text, int64_t least, int64_t most,
                                     std::string& error);
// A point amount: a whole number the game can hold (0 to 2^40).
std::optional<int64_t> PointsArgument(std::string_view text, std::string& error);

// The options of a command: "--name VALUE" pairs and flags, in any order,
// each at most once; what is not an option is a positional argument.
struct ParsedArgs {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::string>> Options; // name, value ("" for a flag)
    bool Has(std::string_view name) const;
    const std::string* Value(std::string_view name) const;
};
// valueOptions take a value, flags none; anything else starting with "--"
// is an error (returns false, error says which).
bool ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flags, ParsedArgs& out, std::string& error);

// The door directory's data/ is there (else the error line, false).
bool NeedDataDirectory(SysopIo& io);
// The player file can be read, or is not there yet (else the error line,
// false): a top ten built from a file that cannot be read would be empty.
bool NeedReadablePlayers(SysopIo& io);

// The records as the files hold them, for reading: a file that is not
// there yet reads as a new installation's record (nothing is written); a
// damaged one as the door would load it.
void ReadStatsForShow(StoreVisit& v);
void ReadHallOfFameForShow(StoreVisit& v);
