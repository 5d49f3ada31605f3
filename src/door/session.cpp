// The caller's session and the ends of the program: run-time errors, the
// start-up's failures, console text, the caller's name.
#include "door/session.h"

#include <string>

#include "door/local.h"
#include "door/state.h"
#include "door/visit_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen.h"

DoorSession& Session = DoorState.Session;

// Throws instead of exiting, so destructors run while the ProgramEnd unwinds to whoever catches
// it.
[[noreturn]] void EndProgram(int exitCode) {
    throw ProgramEnd{exitCode};
}

const char* DosErrorText(int code) {
    switch (code) {
    case 2: return "File not found";
    case 3: return "Path not found";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 6: return "Invalid file handle";
    case 80: return "File exists";
    case 100: return "Disk read error";
    case 101: return "Disk write error";
    default: return "I/O error";
    }
}

// For (101, "write", "data\Stats.Dat") this gives "Runtime error 101: Disk write error (write
// data\Stats.Dat)"; the symbolic-link note goes inside the parentheses.
std::string RunTimeErrorText(int dosError, std::string_view operation, std::string_view file) {
    std::string text = "Runtime error " + std::to_string(dosError) + ": " + DosErrorText(dosError) +
                       " (" + std::string(operation) + " " + std::string(file);
    // The door writes through no symbolic link: say so, as the sysop may
    // not know one is there.
    if (dosError == platform::DosAccessDenied && platform::IsSymbolicLink(std::string(file)))
        text += ": a symbolic link, which the door does not write through";
    return text + ")";
}

[[noreturn]] void RunTimeError(int dosError, std::string_view operation, std::string_view file) {
    DoorState.LastRunTimeError = RunTimeErrorText(dosError, operation, file);
    // The text is stored either way, so a keeping scope can read LastRunTimeError after catching;
    // it is shown only when no KeepRunTimeErrors lives and none was shown before.
    if (DoorState.KeptErrorScopes == 0 && !DoorState.RunTimeErrorShown) {
        DoorState.RunTimeErrorShown = true;
        // Plain attribute 7 and the window DoorPrepareScreen leaves, rows 1 to 23, so the message
        // lands in the output area.
        SetCurrentAttr(7);
        platform::TheScreen().SetWindow(1, 23);
        ConsoleWriteLn("");
        ConsoleWriteLn(DoorState.LastRunTimeError);
    }
    // The exit code is the DOS error number even when the message was kept.
    EndProgram(dosError);
}

bool RunTimeErrorShown() {
    return DoorState.RunTimeErrorShown;
}

const std::string& LastRunTimeError() {
    return DoorState.LastRunTimeError;
}

KeepRunTimeErrors::KeepRunTimeErrors() {
    // A count rather than a flag, so nested scopes keep errors until the outermost one ends.
    ++DoorState.KeptErrorScopes;
}

KeepRunTimeErrors::~KeepRunTimeErrors() {
    --DoorState.KeptErrorScopes;
}

// Local screen plus platform::EchoConsole; nothing goes to the caller's line.
void ConsoleWrite(std::string_view text) {
    LocalWrite(text);
    platform::EchoConsole(text);
}

void ConsoleWriteLn(std::string_view text) {
    ConsoleWrite(text);
    ConsoleWrite("\r\n");
}

[[noreturn]] void StartUpFailure(std::string_view message) {
    StartUpFailure(message, 0);
}

[[noreturn]] void StartUpFailure(std::string_view message, int exitCode) {
    NoteVisitEnd("start-up");
    // The log's reason: the message without its mark, on one line.
    std::string why(message);
    // "\xfe " is stripped before "ERROR: ", so "\xfe ERROR: Unable to open..." is logged as
    // "Unable to open..."; the next line cuts it at the first carriage return.
    for (std::string_view mark : {"\xfe ", "ERROR: "})
        if (why.compare(0, mark.size(), mark) == 0) why.erase(0, mark.size());
    NoteStartUpReason(why.substr(0, why.find('\r')));
    ConsoleWrite("\a\a");
    ConsoleWriteLn(message);
    // A nonzero code counts as the run-time error shown, so a later RunTimeError ends without a
    // second message.
    if (exitCode != 0) DoorState.RunTimeErrorShown = true;
    EndProgram(exitCode);
}

std::string UpperCaseText(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string CleanName(std::string_view name) {
    std::string s(name);
    for (char& c : s)
        if (static_cast<uint8_t>(c) < 32 || c == 127) c = ' ';
    return s;
}

// "\t Bob \r" becomes " Bob  " by CleanName, then "Bob"; a name of only blanks or control bytes
// gives an empty text, which LocalLogon asks again for.
std::string CallerName(std::string_view name) {
    std::string s = CleanName(name);
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}
