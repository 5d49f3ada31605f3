/*
 * Runs the sysop commands "settings" and "jackpot" on the statistics record. Reads go through
 * ReadStatsForShow, which falls back to defaults when the statistics file is missing. Writes go
 * through Change, which passes the edit to UpdateStats. After a set, the values are read back from
 * the file and shown, so the output reflects what was stored. Every argument is validated before
 * the data directory is required.
 */
#include "sysop/settings.h"

#include <ostream>

#include "platform/files.h"
#include "store/rules.h"
#include "store/store.h"
#include "sysop/shared.h"

namespace {

void ShowSettings(const StatsRecord& s, std::ostream& out) {
    out << "Bells:          " << (s.BellsOn ? "on" : "off") << "\n"
        << "Sysop level:    " << s.SysopSecLevel << "\n"
        << "Turns per day:  " << s.TurnsPerDay << "\n"
        << "Jackpot:        " << NumberText(s.Jackpot) << "\n";
}

// The statistics as the file holds them now, for showing; a note when
// there is no file yet.
void ShowFromFile(SysopIo& io, void (*show)(const StatsRecord&, std::ostream&)) {
    StoreVisit v;
    // When the file is missing, the values shown are the defaults, and the note below says so.
    ReadStatsForShow(v);
    show(v.Stats, io.Out);
    if (!platform::PathExists(StatsFileName))
        io.Out << "(no " << StatsFileName << " yet: the door starts with these)\n";
}

// decide changes the statistics as the file holds them at that moment
// (the door's own write: UpdateStats, under the node lock).
void Change(const std::function<void(StatsRecord&)>& decide) {
    // LoadStats fills v first; the edit then runs only inside UpdateStats's callback, on v.Stats.
    StoreVisit v;
    LoadStats(v);
    UpdateStats(v, [&] { decide(v.Stats); });
}

int SetSettings(const std::vector<std::string>& args, SysopIo& io) {
    const std::string command = "settings set";
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, {"--bells", "--sysop-level", "--turns-per-day"}, {}, parsed, error))
        return Misused(io, command, error);
    if (!parsed.Positional.empty())
        return Misused(io, command, "unexpected argument " + ShownArgument(parsed.Positional[0]));
    if (parsed.Options.empty())
        return Misused(io, command, "give --bells, --sysop-level or --turns-per-day");
    std::optional<bool> bells;
    std::optional<int64_t> level, turns;
    // Only the exact words "on" and "off" are accepted, so "ON" is a usage error.
    if (const std::string* v = parsed.Value("--bells")) {
        if (*v != "on" && *v != "off")
            return Misused(io, command,
                           "--bells: give on or off, not \"" + ShownArgument(*v) + "\"");
        bells = *v == "on";
    }
    // The bounds keep the int32_t cast below in range; turns per day, bounded by kMostTurnsPerDay,
    // fits the int16_t cast.
    if (const std::string* v = parsed.Value("--sysop-level"))
        if (!(level = WholeArgument(*v, kLeastSysopLevel, kMostSysopLevel, error)))
            return Misused(io, command, "--sysop-level: " + error);
    if (const std::string* v = parsed.Value("--turns-per-day"))
        if (!(turns = WholeArgument(*v, kLeastTurnsPerDay, kMostTurnsPerDay, error)))
            return Misused(io, command, "--turns-per-day: " + error);
    if (!NeedDataDirectory(io)) return SysopFailed;
    Change([&](StatsRecord& s) {
        if (bells) s.BellsOn = *bells;
        if (level) s.SysopSecLevel = static_cast<int32_t>(*level);
        if (turns) s.TurnsPerDay = static_cast<int16_t>(*turns);
    });
    // All four settings are shown again after the change, not just the ones that were set.
    ShowFromFile(io, ShowSettings);
    return SysopOk;
}

void ShowJackpot(const StatsRecord& s, std::ostream& out) {
    out << NumberText(s.Jackpot) << "\n";
}

} // namespace

int SettingsCommand(const std::vector<std::string>& args, SysopIo& io) {
    // Any arguments after "set" go to SetSettings. Otherwise only no arguments, or the single word
    // "show", shows the settings.
    if (!args.empty() && args[0] == "set")
        return SetSettings(std::vector<std::string>(args.begin() + 1, args.end()), io);
    if (!args.empty() && !(args.size() == 1 && args[0] == "show"))
        return Misused(io, "settings", "give show or set, not \"" + ShownArgument(args[0]) + "\"");
    if (!NeedDataDirectory(io)) return SysopFailed;
    ShowFromFile(io, ShowSettings);
    return SysopOk;
}

int JackpotCommand(const std::vector<std::string>& args, SysopIo& io) {
    if (args.empty() || (args.size() == 1 && args[0] == "show")) {
        if (!NeedDataDirectory(io)) return SysopFailed;
        ShowFromFile(io, ShowJackpot);
        return SysopOk;
    }
    if (args[0] != "set")
        return Misused(io, "jackpot", "give show or set, not \"" + ShownArgument(args[0]) + "\"");
    if (args.size() != 2) return Misused(io, "jackpot set", "give the jackpot's new amount");
    std::string error;
    // PointsArgument allows 0 to kMostPoints, so "-5" passes the digit check but is refused as out
    // of range. "jackpot set 5000" stores 5000.0.
    std::optional<int64_t> amount = PointsArgument(args[1], error);
    if (!amount) return Misused(io, "jackpot set", error);
    if (!NeedDataDirectory(io)) return SysopFailed;
    Change([&](StatsRecord& s) { s.Jackpot = static_cast<double>(*amount); });
    ShowFromFile(io, ShowJackpot);
    return SysopOk;
}
