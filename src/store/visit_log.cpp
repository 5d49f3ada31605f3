#include "store/visit_log.h"

#include <cmath>
#include <cstdio>

#include "door/session.h"
#include "door/visit_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "store/store.h"
#include "util/lock.h"
#include "values/cp437.h"

const char* const VisitLogName = "data\\Visits.Log";

namespace {

// Code page 437 text as UTF-8 for the log file.
void AppendAsUtf8(std::string& line, std::string_view cp437) {
    for (char c : cp437) {
        auto b = static_cast<uint8_t>(c);
        if (b < 128)
            line += c;
        else
            AppendUtf8(line, Cp437Glyph(b));
    }
}

// A run-time error's text without its "Runtime error N: ": this failure
// ends nothing.
std::string Cause(const std::string& error) {
    std::size_t colon = error.find(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

// Appends one line to the log under the node lock; empty, or why not
// ("Disk write error (write data\Visits.Log)"). A failure (the lock or
// the write) is kept from the console: the caller tells of it.
std::string AppendLine(const std::string& line) {
    KeepRunTimeErrors keep;
    try {
        NodeLock lock;
        int rc = platform::AppendTo(VisitLogName, line.data(), line.size());
        if (rc != 0) return Cause(RunTimeErrorText(rc, "write", VisitLogName));
    } catch (const ProgramEnd&) {
        return Cause(LastRunTimeError());
    }
    return "";
}

// Who the visit's lines name, as the hook says.
LogCaller Caller() {
    return TheStore.Hooks.Caller != nullptr ? TheStore.Hooks.Caller() : LogCaller{};
}

} // namespace

std::string VisitLogLine(const platform::DateTime& when, int node, std::string_view name,
                         std::string_view how) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.Year, when.Month,
                  when.Day, when.Hour, when.Minute, when.Second);
    std::string line = stamp;
    line += '\t';
    line += node > 0 ? std::to_string(node) : "-";
    line += '\t';
    AppendAsUtf8(line, CleanName(name));
    line += '\t';
    AppendAsUtf8(line, how);
    line += '\n';
    return line;
}

std::string VisitLogLine(const platform::DateTime& when, int node, std::string_view name,
                         std::string_view how, const VisitFacts& facts, std::string_view why) {
    std::string line = VisitLogLine(when, node, name, how);
    line.pop_back(); // the line end comes after the fields added here
    line += facts.LocalLogon ? "\tlocal\t" : "\tbbs\t";
    line += std::to_string(facts.Seconds) + '\t' + std::to_string(facts.Games) + '\t';
    long long points = std::llround(facts.Points);
    line += (points > 0 ? "+" : "") + std::to_string(points) + '\t';
    std::string reason = CleanName(why);
    if (reason.empty()) reason = "-";
    AppendAsUtf8(line, reason);
    line += '\n';
    return line;
}

void WriteVisitLog(int exitCode, const LogCaller& caller, const VisitFacts& facts) {
    if (!platform::IsDirectory("data")) return;
    const std::string how = VisitEnd(exitCode);
    std::string reason;
    if (how == "start-up")
        reason = StartUpReason();
    else if (exitCode != 0)
        reason = Cause(LastRunTimeError());
    std::string line =
        VisitLogLine(platform::TheClock().Now(), caller.Node, caller.Name, how, facts, reason);
    std::string why = AppendLine(line);
    // A visit that ended with a run-time error has told the sysop why:
    // the log fails for the same reason (a full disk), once is enough.
    if (!why.empty() && !RunTimeErrorShown())
        platform::SysopNote("Pipstack: the visit's line was not added to " +
                            std::string(VisitLogName) + ": " + why + "\r\n");
}

std::string ShownText(std::string_view cp437) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : cp437) {
        auto b = static_cast<uint8_t>(c);
        if (b < 32 || b == 127) {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

void SysopNotice(std::string_view text) {
    const LogCaller caller = Caller();
    std::string shown = ShownText(text);
    auto& noted = TheStore.Noted;
    for (const std::string& n : noted)
        if (n == shown) return;
    noted.push_back(shown);
    std::string why;
    if (platform::IsDirectory("data"))
        why = AppendLine(VisitLogLine(platform::TheClock().Now(), caller.Node, caller.Name,
                                      "note: " + shown));
    std::string line = "Pipstack: " + shown;
    if (!why.empty()) line += " (not in " + std::string(VisitLogName) + ": " + why + ")";
    platform::SysopNote(line + "\r\n");
}

void NoteForSysop(std::string_view text) {
    const LogCaller caller = Caller();
    std::string line = VisitLogLine(platform::TheClock().Now(), caller.Node, caller.Name, text);
    if (platform::IsDirectory("data")) platform::AppendTo(VisitLogName, line.data(), line.size());
    platform::WriteSysopLog(line);
}
