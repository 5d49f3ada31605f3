/*
 * Turns the month's top ten, today's high and the hall of fame into a web page or a JSON document
 * for the export command, and writes the top-ten bulletin for the bulletin command. ExportCommand
 * checks its arguments and the data directory, fills a StoreVisit through ReadScores, renders it
 * with ScoresHtml or ScoresJson, and sends the text to standard output or replaces the --output
 * file whole. Names, months and dates pass through Shown before they are escaped; the page shows
 * points through Points, while JSON carries the raw numbers.
 */
#include "sysop/export.h"

#include <ostream>

#include "door/session.h"
#include "platform/shared_files.h"
#include "screens/screens.h"
#include "store/rules.h"
#include "sysop/json.h"
#include "sysop/shared.h"
#include "util/helpers.h"
#include "values/dates.h"

namespace {

// Text for HTML: the five characters with a meaning there as references.
std::string Html(std::string_view utf8) {
    // Each byte is copied or replaced on its own; the bytes of a multibyte UTF-8 sequence are all
    // 128 or above, so they pass through unchanged.
    std::string out;
    for (char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        // The single quote is replaced too, so the text may stand inside an attribute quoted with
        // either mark.
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Only the text is escaped; the tag and the class go in as given, and every call here passes
// literals. The class "n" right-aligns a cell through the td.n rule of kStyle.
std::string HtmlCell(std::string_view tag, const std::string& text, const char* cls = nullptr) {
    std::string open = "<" + std::string(tag);
    if (cls != nullptr) open += std::string(" class=\"") + cls + "\"";
    return open + ">" + Html(text) + "</" + std::string(tag) + ">";
}

// Points as the door shows them: whole numbers with thousands separators.
std::string Points(double v) {
    // A value that PossiblePoints accepts is shown as PointsText gives it; any other value falls
    // back to NumberText.
    return PossiblePoints(v) ? PointsText(v) : NumberText(v);
}

const char* const kStyle = "body{font-family:sans-serif;background:#000;color:#ccc;margin:2em}"
                           "h1{color:#55f}h2{color:#ff5}"
                           "table{border-collapse:collapse;margin-bottom:2em}"
                           "th,td{padding:0.2em 1em;text-align:left}"
                           "td.n{text-align:right}th{color:#fff}";

} // namespace

std::string ScoresHtml(const StoreVisit& v) {
    const std::string game = ProgramName;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>" +
                       Html(game) + " scores</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n<h1>" + Html(game) + " scores</h1>\n";
    // The hall of fame's CurrentMonth names the month that the top ten belongs to.
    page += "<h2>Top ten of " + Html(Shown(v.HallOfFame.CurrentMonth)) + "</h2>\n";
    page += "<table>\n<thead><tr><th scope=\"col\">Place</th><th scope=\"col\">Name</th>"
            "<th scope=\"col\">Points</th></tr></thead>\n<tbody>\n";
    // The top ten has a fixed ten places and the hall of fame twelve months, indexed from 0 and
    // shown from 1: k = 0 is place 1, and m = 0 gives MonthNameOf(1).
    for (int k = 0; k < 10; ++k)
        page += "<tr>" + HtmlCell("td", std::to_string(k + 1), "n") +
                HtmlCell("td", Shown(v.HighScores.HighNames[k])) +
                HtmlCell("td", Points(v.HighScores.HighScores[k]), "n") + "</tr>\n";
    page += "</tbody>\n</table>\n";
    page += "<h2>Today's high</h2>\n<p>" + Html(Shown(v.Stats.TodayHighName)) + " with " +
            Html(Points(v.Stats.TodayHighScore)) + " points (" +
            Html(Shown(v.Stats.TodayHighDate)) + ")</p>\n";
    page += "<h2>Hall of fame</h2>\n<table>\n<thead><tr><th scope=\"col\">Month</th>"
            "<th scope=\"col\">Champion</th><th scope=\"col\">Points</th></tr></thead>\n<tbody>\n";
    for (int m = 0; m < 12; ++m)
        page += "<tr>" + HtmlCell("td", MonthNameOf(m + 1)) +
                HtmlCell("td", Shown(v.HallOfFame.ChampNames[m])) +
                HtmlCell("td", Points(v.HallOfFame.ChampScores[m]), "n") + "</tr>\n";
    page += "</tbody>\n</table>\n</body>\n</html>\n";
    return page;
}

// Each entry is rendered to text with Text() before it is added to its array. The outer object is
// put together by hand, with its keys in this order: month, top_ten, today_high, hall_of_fame.
std::string ScoresJson(const StoreVisit& v) {
    json::Array top, fame;
    for (int k = 0; k < 10; ++k)
        top.Add(json::Object()
                    .Add("place", json::Number(k + 1))
                    .Add("name", json::String(Shown(v.HighScores.HighNames[k])))
                    .Add("points", json::Number(v.HighScores.HighScores[k]))
                    .Text());
    for (int m = 0; m < 12; ++m)
        fame.Add(json::Object()
                     .Add("month", json::String(MonthNameOf(m + 1)))
                     .Add("name", json::String(Shown(v.HallOfFame.ChampNames[m])))
                     .Add("points", json::Number(v.HallOfFame.ChampScores[m]))
                     .Text());
    // Points here are json::Number values rather than Points() text, so a reader of the JSON gets
    // the number without thousands separators.
    const std::string high = json::Object()
                                 .Add("name", json::String(Shown(v.Stats.TodayHighName)))
                                 .Add("points", json::Number(v.Stats.TodayHighScore))
                                 .Add("date", json::String(Shown(v.Stats.TodayHighDate)))
                                 .Text();
    return "{\"month\": " + json::String(Shown(v.HallOfFame.CurrentMonth)) +
           ",\n\"top_ten\": " + top.Text() + ",\n\"today_high\": " + high +
           ",\n\"hall_of_fame\": " + fame.Text() + "}\n";
}

namespace {
// The top ten built from the player file as it is now (and put in place,
// as the door does when it shows them); the statistics and the hall of
// fame as their files hold them.
void ReadScores(StoreVisit& v) {
    ReadStatsForShow(v);
    ReadHallOfFameForShow(v);
    RebuildHighScores(v);
}
} // namespace

int ExportCommand(const std::vector<std::string>& args, SysopIo& io) {
    ParsedArgs parsed;
    std::string error;
    // --output is the only option that takes a value, and no flags are allowed; an unknown option
    // or a missing value ends as a usage error.
    if (!ParseArgs(args, {"--output"}, {}, parsed, error)) return Misused(io, "export", error);
    // Exactly one positional argument is allowed: none, two, or a word other than json or html is
    // a usage error.
    if (parsed.Positional.size() != 1 ||
        (parsed.Positional[0] != "json" && parsed.Positional[0] != "html"))
        return Misused(io, "export", "give json or html");
    // These checks come after the argument checks, so a wrong command line is reported as such
    // even outside a door directory.
    if (!NeedDataDirectory(io) || !NeedReadablePlayers(io)) return SysopFailed;
    StoreVisit v;
    ReadScores(v);
    // The whole text is built before anything is written, so a failure while reading the store
    // leaves the output file as it was.
    const std::string text = parsed.Positional[0] == "json" ? ScoresJson(v) : ScoresHtml(v);
    // Value gives null when --output was not on the command line; the text then goes to standard
    // output.
    const std::string* file = parsed.Value("--output");
    if (file == nullptr) {
        io.Out << text;
        return SysopOk;
    }
    // Whole or not at all: a web server reads the old page or the new one.
    if (int rc = platform::ReplaceWhole(*file, text.data(), text.size()); rc != 0)
        return Fail(io, "cannot write " + ShownArgument(*file) + " (" + DosErrorText(rc) + ")");
    return SysopOk;
}

// Unlike export, this reads only the players. The top ten is rebuilt from the player file and
// written as the bulletin; the statistics and the hall of fame are not read.
int BulletinCommand(const std::vector<std::string>& args, SysopIo& io) {
    // Any argument is refused, and only the first one is named in the error.
    if (!args.empty())
        return Misused(io, "bulletin", "unexpected argument " + ShownArgument(args[0]));
    if (!NeedDataDirectory(io) || !NeedReadablePlayers(io)) return SysopFailed;
    StoreVisit v;
    RebuildHighScores(v);
    WriteTopBulletin(v.HighScores);
    io.Out << "Wrote " << BulletinFileName << "\n";
    return SysopOk;
}
