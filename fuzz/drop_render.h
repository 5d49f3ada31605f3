// Drop files built from a description the fuzzer chooses: the caller's
// fields, each line's end (CR LF, LF or a lone CR), blanks and words
// around the numbers, flags in other letter cases, junk lines after the
// fields and a missing final line end. The description says what a
// correct reader must make of the file; the targets compare the door's
// reading with it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "door/dropfile.h"
#include "fuzz_support.h"

namespace fuzz {

// The formats in the order the targets number them (0 to 7).
enum class DropFormat : uint8_t { Gap, Pcb, Sf, Rbbs, Wc, Tribbs, Wwiv, Door32 };
struct DropFormatNames {
    const char* Type; // the BBS type of the configuration file
    const char* File; // the file's name
};
const DropFormatNames& NamesOf(DropFormat format);

struct DropDescription {
    DropFormat Format = DropFormat::Gap;
    std::string File;  // the drop file's bytes
    std::string Users; // PCBoard's USERS file (PCB only)
    // What the door must read from it (the caller's name cleaned of
    // control bytes and trimmed, as the session holds it). Every file
    // described is a valid one.
    DropInfo Want;
};

// Takes the description from the input and renders the file.
DropDescription DescribeDropFile(InputReader& in, DropFormat format);

// The caller's name as the door keeps it: control bytes blanked, blanks
// at both ends dropped.
std::string CleanedName(const std::string& name);

// What the format's pure parser makes of a file (PCB: PCBOARD.SYS and
// USERS), and whether it accepts it.
struct PureParse {
    bool Ok = false;
    DropInfo Info;
};
PureParse ParseDropBytes(DropFormat format, std::string_view file, std::string_view users);

// A parse as the session holds it: the name cleaned, a port of 0 local.
DropInfo AsSession(DropInfo info, DropFormat format);

// The drop file's fields in the session.
DropInfo SessionDropInfo();

// Checks the fields a drop file gives: name, security level, minutes,
// ANSI flag, port, rate, node (and the DOOR32.SYS line).
void CheckDropInfo(const DropInfo& got, const DropInfo& want, const std::string& what);

} // namespace fuzz
