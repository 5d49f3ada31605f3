#include "store/visit_log.h"

#include <cstdio>

#include "door/door.h"
#include "door/visit_log.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "util/lock.h"

const char* const VisitLogName = "data\\Visits.Log";

std::string VisitLogLine(const platform::DateTime& when, int node, std::string_view name,
                         std::string_view how) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", when.Year, when.Month,
                  when.Day, when.Hour, when.Minute, when.Second);
    std::string line = stamp;
    line += '\t';
    line += node > 0 ? std::to_string(node) : "-";
    line += '\t';
    for (char c : CleanName(name)) {
        auto b = static_cast<uint8_t>(c);
        if (b < 128)
            line += c;
        else
            platform::AppendUtf8(line, platform::Cp437Glyph(b));
    }
    line += '\t';
    line += how;
    line += '\n';
    return line;
}

void WriteVisitLog(int exitCode) {
    if (!platform::IsDirectory("data")) return;
    std::string line = VisitLogLine(platform::TheClock().Now(), Session.Node, Session.UserName,
                                    VisitEnd(exitCode));
    try {
        NodeLock lock;
        platform::AppendTo(VisitLogName, line.data(), line.size());
    } catch (const ProgramEnd&) {
        // The lock could not be taken (already named on the console).
    }
}

void NoteForSysop(std::string_view text) {
    std::string line =
        VisitLogLine(platform::TheClock().Now(), Session.Node, Session.UserName, text);
    if (platform::IsDirectory("data")) platform::AppendTo(VisitLogName, line.data(), line.size());
    platform::WriteSysopLog(line);
}
