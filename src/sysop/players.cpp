/*
 * Runs the sysop commands "players" and "player" over the store's player records. PlayersCommand
 * reads every record with ReadAllPlayers and prints them as a fixed-width table, a JSON array or
 * CSV. PlayerCommand sends show, set, rename or delete to its handler. Each handler checks its
 * arguments first, turning the UTF-8 name given on the command line into code page 437 through
 * PlayerName. Only then does it require the data directory, so usage errors are reported even
 * outside a door directory. Changes go through the store's ChangePlayer, RenamePlayer and
 * DeletePlayer, each with a fresh StoreVisit.
 */
#include "sysop/players.h"

#include <ostream>

#include "store/rules.h"
#include "store/store.h"
#include "sysop/json.h"
#include "sysop/shared.h"
#include "util/helpers.h"

namespace {

// Pads UTF-8 text of count characters to width characters.
std::string Padded(const std::string& text, std::size_t count, std::size_t width) {
    // The caller passes the character count because text.size() counts UTF-8 bytes: text of 5
    // bytes holding 4 characters, padded to 10, gets 6 blanks. Text already at or over the width
    // comes back whole and is not cut.
    return count >= width ? text : text + std::string(width - count, ' ');
}

// Aligns by byte size, so it only lines up ASCII text such as numbers: "42" at width 5 becomes "
// 42". Wider text is not cut and pushes the column out.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

void Table(const std::vector<PlayerRecord>& players, std::ostream& out) {
    // The header uses the same widths as the rows below it; "Name" is passed a count of 4, its own
    // byte length.
    out << Right("No", 5) << "  " << Padded("Name", 4, kNameCapacity) << "  "
        << Right("Balance", 14) << "  " << Right("Today", 12) << "  " << Right("Turns", 11) << "  "
        << Right("Minutes", 7) << "  Last played\n";
    for (const PlayerRecord& p : players)
        out << Right(std::to_string(p.RecordNo), 5) << "  "
            << Padded(Shown(p.PlayerName), p.PlayerName.Length(), kNameCapacity) << "  "
            << Right(NumberText(p.TotalScore), 14) << "  " << Right(NumberText(p.TodayScore), 12)
            << "  "
            << Right(std::to_string(p.TurnsUsedToday) + "/" + std::to_string(p.TurnsAllowedToday),
                     11)
            << "  " << Right(std::to_string(p.MinutesLeftToday), 7) << "  " << Shown(p.LastPlayed)
            << "\n";
    // An empty list still prints the header, followed by "0 players".
    out << players.size() << (players.size() == 1 ? " player\n" : " players\n");
}

// A CSV field (RFC 4180): quoted when it holds a comma, a quote or a
// line end.
std::string CsvField(const std::string& text) {
    // For example, a,b becomes "a,b", and say "hi" becomes "say ""hi""", while plain text is
    // returned unquoted.
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos;
    if (!quote) return text;
    std::string out = "\"";
    for (char c : text) {
        // Each double quote is written twice, the extra one before the original.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void Csv(const std::vector<PlayerRecord>& players, std::ostream& out) {
    // CRLF line ends as RFC 4180 specifies; the column names are the same as the JSON keys in
    // PlayerJson.
    out << "record,name,balance,today,turns_used,turns_allowed,minutes_left,last_played\r\n";
    for (const PlayerRecord& p : players)
        out << p.RecordNo << "," << CsvField(Shown(p.PlayerName)) << "," << NumberText(p.TotalScore)
            << "," << NumberText(p.TodayScore) << "," << p.TurnsUsedToday << ","
            << p.TurnsAllowedToday << "," << p.MinutesLeftToday << ","
            << CsvField(Shown(p.LastPlayed)) << "\r\n";
}

json::Object PlayerJson(const PlayerRecord& p) {
    return json::Object()
        .Add("record", json::Number(p.RecordNo))
        .Add("name", json::String(Shown(p.PlayerName)))
        .Add("balance", json::Number(p.TotalScore))
        .Add("today", json::Number(p.TodayScore))
        .Add("turns_used", json::Number(p.TurnsUsedToday))
        .Add("turns_allowed", json::Number(p.TurnsAllowedToday))
        .Add("minutes_left", json::Number(p.MinutesLeftToday))
        .Add("last_played", json::String(Shown(p.LastPlayed)));
}

void Json(const std::vector<PlayerRecord>& players, std::ostream& out) {
    json::Array all;
    for (const PlayerRecord& p : players)
        all.Add(PlayerJson(p).Text());
    out << all.Text() << "\n";
}

void ShowOne(const PlayerRecord& p, std::ostream& out) {
    out << "Record:        " << p.RecordNo << "\n"
        << "Name:          " << Shown(p.PlayerName) << "\n"
        << "Balance:       " << NumberText(p.TotalScore) << "\n"
        << "Today's score: " << NumberText(p.TodayScore) << "\n"
        << "Turns today:   " << p.TurnsUsedToday << " of " << p.TurnsAllowedToday << "\n"
        << "Minutes left:  " << p.MinutesLeftToday << "\n"
        << "Last played:   " << Shown(p.LastPlayed) << "\n";
}

// The player named on the command line (UTF-8) in code page 437; empty
// after the error line.
std::string PlayerName(SysopIo& io, const std::string& command, const std::string& given) {
    std::string error;
    std::string name = NameArgument(given, error);
    // The usage error is printed here, so callers only test for an empty result and return
    // SysopUsage without printing again.
    if (name.empty()) Misused(io, command, "\"" + ShownArgument(given) + "\": " + error);
    return name;
}

int NoSuchPlayer(SysopIo& io, const std::string& name) {
    // The cp437 name is converted back to UTF-8 by ShownName for the message.
    return Fail(io, "no player " + ShownName(name) + " in " + PlayerFileName);
}

int Show(const std::vector<std::string>& args, SysopIo& io) {
    if (args.size() != 1) return Misused(io, "player show", "give one player's name");
    std::string name = PlayerName(io, "player show", args[0]);
    if (name.empty()) return SysopUsage;
    // The directory is checked only after the arguments pass.
    if (!NeedDataDirectory(io)) return SysopFailed;
    PlayerRecord p;
    if (!FindPlayerNamed(name, p)) return NoSuchPlayer(io, name);
    ShowOne(p, io.Out);
    return SysopOk;
}

int Set(const std::vector<std::string>& args, SysopIo& io) {
    const std::string command = "player set";
    ParsedArgs parsed;
    std::string error;
    // All three options take a value; this command has no flags.
    if (!ParseArgs(args, {"--balance", "--turns-used", "--turns-allowed"}, {}, parsed, error))
        return Misused(io, command, error);
    if (parsed.Positional.size() != 1) return Misused(io, command, "give one player's name");
    // At least one option is required, otherwise there would be nothing to change.
    if (parsed.Options.empty())
        return Misused(io, command, "give --balance, --turns-used or --turns-allowed");
    std::string name = PlayerName(io, command, parsed.Positional[0]);
    if (name.empty()) return SysopUsage;
    // Each optional stays empty unless its option was given, so the edit below touches only the
    // fields that were named.
    std::optional<int64_t> balance, used, allowed;
    if (const std::string* v = parsed.Value("--balance"))
        if (!(balance = PointsArgument(*v, error)))
            return Misused(io, command, "--balance: " + error);
    // The upper bound INT16_MAX keeps the int16_t cast below in range; turns allowed is bounded by
    // kMostTurnsPerDay, and the balance by PointsArgument's 0 to kMostPoints.
    if (const std::string* v = parsed.Value("--turns-used"))
        if (!(used = WholeArgument(*v, 0, INT16_MAX, error)))
            return Misused(io, command, "--turns-used: " + error);
    if (const std::string* v = parsed.Value("--turns-allowed"))
        if (!(allowed = WholeArgument(*v, 0, kMostTurnsPerDay, error)))
            return Misused(io, command, "--turns-allowed: " + error);
    if (!NeedDataDirectory(io)) return SysopFailed;
    StoreVisit v;
    // The edit is handed to ChangePlayer as a callback that runs on the stored record.
    PlayerChange done = ChangePlayer(v, name, [&](PlayerRecord& p) {
        if (balance) p.TotalScore = static_cast<double>(*balance);
        if (used) p.TurnsUsedToday = static_cast<int16_t>(*used);
        if (allowed) p.TurnsAllowedToday = static_cast<int16_t>(*allowed);
    });
    // Only NoSuchPlayer is reported; every other result continues to the display.
    if (done == PlayerChange::NoSuchPlayer) return NoSuchPlayer(io, name);
    PlayerRecord now;
    // The record is read again, so the output shows what was stored. If it is not found, nothing
    // is printed and the command still returns SysopOk.
    if (FindPlayerNamed(name, now)) ShowOne(now, io.Out);
    return SysopOk;
}

int Rename(const std::vector<std::string>& args, SysopIo& io) {
    const std::string command = "player rename";
    if (args.size() != 2) return Misused(io, command, "give the player's name and the new name");
    std::string name = PlayerName(io, command, args[0]);
    if (name.empty()) return SysopUsage;
    // Both names are validated before the data directory is needed.
    std::string fresh = PlayerName(io, command, args[1]);
    if (fresh.empty()) return SysopUsage;
    if (!NeedDataDirectory(io)) return SysopFailed;
    StoreVisit v;
    switch (RenamePlayer(v, name, fresh)) {
    case PlayerChange::NoSuchPlayer: return NoSuchPlayer(io, name);
    // NameTaken means the new name already belongs to another record.
    case PlayerChange::NameTaken:
        return Fail(io, "another player is named " + ShownName(fresh) + " in " + PlayerFileName);
    case PlayerChange::Done: break;
    }
    io.Out << "Renamed " << ShownName(name) << " to " << ShownName(fresh) << "\n";
    return SysopOk;
}

int Delete(const std::vector<std::string>& args, SysopIo& io) {
    const std::string command = "player delete";
    if (args.size() != 1) return Misused(io, command, "give one player's name");
    std::string name = PlayerName(io, command, args[0]);
    if (name.empty()) return SysopUsage;
    if (!NeedDataDirectory(io)) return SysopFailed;
    StoreVisit v;
    // Any result other than NoSuchPlayer counts as deleted.
    if (DeletePlayer(v, name) == PlayerChange::NoSuchPlayer) return NoSuchPlayer(io, name);
    io.Out << "Deleted " << ShownName(name) << "\n";
    return SysopOk;
}

} // namespace

int PlayersCommand(const std::vector<std::string>& args, SysopIo& io) {
    ParsedArgs parsed;
    std::string error;
    // This command takes no options with values, only the two output flags.
    if (!ParseArgs(args, {}, {"--json", "--csv"}, parsed, error))
        return Misused(io, "players", error);
    if (!parsed.Positional.empty())
        return Misused(io, "players", "unexpected argument " + ShownArgument(parsed.Positional[0]));
    // The two output formats exclude each other; with neither flag the table is printed.
    if (parsed.Has("--json") && parsed.Has("--csv"))
        return Misused(io, "players", "give --json or --csv, not both");
    if (!NeedDataDirectory(io)) return SysopFailed;
    const std::vector<PlayerRecord> players = ReadAllPlayers();
    if (parsed.Has("--json"))
        Json(players, io.Out);
    else if (parsed.Has("--csv"))
        Csv(players, io.Out);
    else
        Table(players, io.Out);
    return SysopOk;
}

int PlayerCommand(const std::vector<std::string>& args, SysopIo& io) {
    if (args.empty()) return Misused(io, "player", "give show, set, rename or delete");
    // The subcommand word is dropped, so "player rename Bob Rob" hands Rename just {"Bob", "Rob"}.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    const std::string& what = args[0];
    if (what == "show") return Show(rest, io);
    if (what == "set") return Set(rest, io);
    if (what == "rename") return Rename(rest, io);
    if (what == "delete") return Delete(rest, io);
    return Misused(io, "player", "no subcommand " + ShownArgument(what));
}
