/*
 * Judges the bytes of the player file, the statistics, the hall of fame and the month's score
 * table, without touching any file. Each Judge function keeps the bytes read as Original and first
 * sets Mended to what the repair falls back on: defaults, a rebuilt table, or the whole player
 * records. It then checks the length and plausibility before any decoding, adds findings through
 * FileFinding, and re-encodes the corrected record as Mended. JudgeHighScores also takes the
 * player file's bytes, because it rebuilds the table from them and compares the stored one against
 * that rebuild.
 */
#include "sysop/faults.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

#include "store/records.h"
#include "store/rules.h"
#include "sysop/shared.h"
#include "util/helpers.h"
#include "values/dates.h"

namespace {

// Points at the bytes from offset as the unsigned bytes the store's decoders take; callers keep
// offset plus the record's size within bytes.
const uint8_t* At(const std::string& bytes, std::size_t offset = 0) {
    return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
}

// Size must be the number of bytes encode writes, because the buffer holds exactly that many.
template <int Size, class R> std::string Encoded(void (*encode)(const R&, uint8_t*), const R& r) {
    uint8_t out[Size];
    encode(r, out);
    return std::string(reinterpret_cast<const char*>(out), Size);
}

std::string Bytes(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

// A finding about the whole file (a record's finding adds its place).
CheckFinding FileFinding(Fault kind, const std::string& file, std::string what,
                         std::string repair) {
    // Record, Name and Advice keep their defaults; a record's finding sets them afterwards.
    CheckFinding f;
    f.Kind = kind;
    f.File = file;
    f.What = std::move(what);
    f.Repair = std::move(repair);
    return f;
}

// A single-record file's length against its record's: a finding when it
// is shorter (consequence: what the nodes then do) or longer (the bytes
// after the record are never read). False: too short to hold a record.
bool JudgeLength(const std::string& bytes, int size, const std::string& file,
                 const std::string& consequence, const std::string& mend, FileVerdict& v) {
    // With a 100-byte record, 103 bytes read gives "103 bytes, a record has 100: the 3 bytes after
    // it are never read". A short file returns false, so no caller decodes past the end of the
    // bytes.
    const std::string record = ", a record has " + std::to_string(size) + ": ";
    if (bytes.size() < static_cast<std::size_t>(size)) {
        v.Findings.push_back(
            FileFinding(Fault::Short, file, Bytes(bytes.size()) + record + consequence, mend));
        return false;
    }
    if (bytes.size() > static_cast<std::size_t>(size))
        v.Findings.push_back(FileFinding(Fault::Long, file,
                                         Bytes(bytes.size()) + record + "the " +
                                             Bytes(bytes.size() - size) +
                                             " after it are never read",
                                         "cuts them off"));
    return true;
}

// As JudgeLength, and a finding when the store's test of the bytes
// (plausible) says no record of the game holds them (damaged: what is
// wrong; the nodes then do as for a file too short). False: the record
// cannot be read from the file.
bool JudgeRecord(const std::string& bytes, int size, bool (*plausible)(const uint8_t*),
                 const std::string& file, const std::string& consequence,
                 const std::string& damaged, const std::string& mend, FileVerdict& v) {
    if (!JudgeLength(bytes, size, file, consequence, mend, v)) return false;
    // Only reached once the length check has shown that size bytes exist, so plausible reads no
    // further than the bytes.
    if (plausible(At(bytes))) return true;
    v.Findings.push_back(FileFinding(Fault::Damaged, file, damaged + ": " + consequence, mend));
    return false;
}

const char* const kLoadedValues = "writes the values the nodes load it with";

// The record's values the game cannot produce set as the nodes load them
// (a finding when there were any), and the record as the mended bytes.
template <int Size, class R>
void CorrectAndMend(R& r, void (*correct)(R&, Corrections&), void (*encode)(const R&, uint8_t*),
                    const std::string& file, FileVerdict& v) {
    // correct changes r in place and gathers what it changed. Mended is always the re-encoded
    // record, so a Long file loses its trailing bytes here.
    Corrections c;
    correct(r, c);
    if (c.Any())
        v.Findings.push_back(FileFinding(Fault::Impossible, file, c.Text(), kLoadedValues));
    v.Mended = Encoded<Size>(encode, r);
}

} // namespace

bool FileVerdict::Changed() const {
    // A verdict can hold findings with no repair, such as a duplicate name or a future date, and
    // still be unchanged.
    return Mended != Original;
}

FileVerdict JudgePlayerFile(const std::string& bytes, const std::string& file,
                            std::string_view today) {
    FileVerdict v;
    v.Original = bytes;
    // With 100-byte records, 250 bytes gives whole 2 and rest 50. Mended starts as the first 200
    // bytes, and each of those records is then overwritten in place.
    const std::size_t whole = bytes.size() / PlayerRecordSize;
    const std::size_t rest = bytes.size() % PlayerRecordSize;
    v.Mended = bytes.substr(0, whole * PlayerRecordSize);
    if (rest != 0)
        v.Findings.push_back(FileFinding(Fault::OddSize, file,
                                         Bytes(bytes.size()) + " is no whole number of " +
                                             std::to_string(PlayerRecordSize) +
                                             "-byte records: the last " + Bytes(rest) +
                                             " are a record cut short, which the nodes never read",
                                         "cuts those " + Bytes(rest) + " off"));
    const int32_t todayNumber = DayNumber(today);
    // Maps each upper-cased name to its first record. Because emplace keeps the first entry, every
    // later duplicate is reported against that first record.
    std::map<std::string, int32_t> firstOfName;
    for (std::size_t i = 0; i < whole; ++i) {
        const auto index = static_cast<int32_t>(i);
        // The record number is stored in 16 bits (see the cast below). From index 32768 the loop
        // stops, and those records stay in Mended exactly as read.
        if (index > INT16_MAX) {
            // RecordNo cannot name these: the door never writes so many.
            CheckFinding f = FileFinding(Fault::OddSize, file,
                                         std::to_string(whole) +
                                             " records, more than a record number can name: this "
                                             "one and those after it are never found",
                                         "");
            f.Record = index;
            f.Advice = "delete players, or let the next month start";
            v.Findings.push_back(std::move(f));
            break;
        }
        PlayerRecord p;
        DecodePlayer(At(bytes, i * PlayerRecordSize), p);
        // Captures p by reference, so each finding shows the name as decoded before its length
        // byte is capped below.
        auto finding = [&](Fault kind, std::string what, std::string repair,
                           std::string advice = "") {
            CheckFinding f = FileFinding(kind, file, std::move(what), std::move(repair));
            f.Record = index;
            f.Name = ShownName(p.PlayerName.View());
            f.Advice = std::move(advice);
            v.Findings.push_back(std::move(f));
        };
        if (p.RecordNo != index)
            finding(Fault::RecordNumber,
                    "RecordNo is " + std::to_string(p.RecordNo) + ", not its position " +
                        std::to_string(index),
                    "sets it to " + std::to_string(index));
        // Byte 0 is the name's length; the cap is applied only after all findings so that they
        // report the stored value.
        if (p.PlayerName.Bytes[0] > kNameCapacity)
            finding(Fault::NameLength,
                    "the name's length byte is " + std::to_string(p.PlayerName.Bytes[0]) +
                        ", beyond its " + std::to_string(kNameCapacity) + " characters",
                    "cuts the name to the " + std::to_string(kNameCapacity) +
                        " characters the nodes read");
        const std::string upper = UpperCase(p.PlayerName.View());
        if (auto [it, added] = firstOfName.emplace(upper, index); !added)
            finding(
                Fault::DuplicateName,
                "the name is record " + std::to_string(it->second) +
                    "'s too (letter case aside): a caller of that name only ever gets "
                    "record " +
                    std::to_string(it->second),
                "",
                "rename or delete one of the two (pipstack-sysop player rename, player delete)");
        Corrections c;
        CorrectPlayer(p, c);
        if (c.Any()) finding(Fault::Impossible, c.Text(), kLoadedValues);
        const std::string played = p.LastPlayed.Str();
        // A length byte above 8 cannot hold MM/DD/YY or Never. A bad date is replaced by Never so
        // the record encodes cleanly.
        if (p.LastPlayed.Bytes[0] > 8 || (played != "Never" && !IsDateText(played))) {
            finding(Fault::BadDate,
                    "the last visit \"" + ShownName(played) + "\" is neither a date nor Never",
                    "sets it to Never (the next visit starts a new day either way)");
            p.LastPlayed = "Never";
        } else if (played != "Never" && DayNumber(played) > todayNumber) {
            finding(Fault::FutureDate,
                    "the last visit " + played + " is after today (" + std::string(today) + ")", "",
                    "is the clock right? No node starts a new month while the player file holds "
                    "a visit after today");
        }
        // Applies the repairs the findings describe, then writes the record back at its own
        // offset.
        p.RecordNo = static_cast<int16_t>(index);
        if (p.PlayerName.Bytes[0] > kNameCapacity) p.PlayerName.Bytes[0] = kNameCapacity;
        v.Mended.replace(i * PlayerRecordSize, PlayerRecordSize,
                         Encoded<PlayerRecordSize>(EncodePlayer, p));
    }
    return v;
}

FileVerdict JudgeStatsFile(const std::string& bytes, const std::string& file) {
    FileVerdict v;
    v.Original = bytes;
    StatsRecord s;
    // The defaults become Mended, so a file that is short or implausible is replaced by the
    // new-installation record.
    StatsDefaults(s);
    v.Mended = Encoded<StatsRecordSize>(EncodeStats, s);
    if (!JudgeRecord(bytes, StatsRecordSize, PlausibleStats, file,
                     "the nodes use the new-installation settings and jackpot",
                     "holds what no statistics record holds (the bells byte or a text's length "
                     "beyond its capacity)",
                     "writes the new-installation settings and jackpot, as the next change on a "
                     "node would",
                     v))
        return v;
    DecodeStats(At(bytes), s);
    CorrectAndMend<StatsRecordSize>(s, CorrectStats, EncodeStats, file, v);
    return v;
}

FileVerdict JudgeHallOfFame(const std::string& bytes, const std::string& file,
                            std::string_view month) {
    FileVerdict v;
    v.Original = bytes;
    HallOfFameRecord h;
    HallOfFameDefaults(h);
    h.CurrentMonth = month;
    if (!JudgeLength(bytes, HallOfFameRecordSize, file,
                     "the next node makes it anew, without the champions",
                     "makes it anew for " + std::string(month) +
                         ", without champions, as the next node would",
                     v)) {
        // A file too short for the record is replaced whole by a fresh one for month.
        v.Mended = Encoded<HallOfFameRecordSize>(EncodeHallOfFame, h);
        return v;
    }
    const bool monthGood = PlausibleHallOfFame(At(bytes));
    // Shows at most 3 characters of the stored month text, whatever its length byte says: a length
    // byte of 7 shows only bytes 1 to 3.
    const std::string stored = ShownName(std::string_view(
        reinterpret_cast<const char*>(At(bytes, 1)), std::min<std::size_t>(At(bytes)[0], 3)));
    DecodeHallOfFame(At(bytes), h);
    if (!monthGood) {
        v.Findings.push_back(FileFinding(Fault::Damaged, file,
                                         "the month in progress \"" + stored +
                                             "\" is no month name: the next node makes the file "
                                             "anew, without the champions",
                                         "sets the month in progress to " + std::string(month) +
                                             " and keeps the champions"));
        // Only the month is replaced; the champions decoded above are kept.
        h.CurrentMonth = month;
    }
    CorrectAndMend<HallOfFameRecordSize>(h, CorrectHallOfFame, EncodeHallOfFame, file, v);
    return v;
}

FileVerdict JudgeHighScores(const std::string& bytes, const std::string& file,
                            const std::string& players) {
    FileVerdict v;
    v.Original = bytes;
    // The table a rebuild makes: every whole record in file order; and
    // the names the player file holds.
    HighScoreTable built;
    HighScoreDefaults(built);
    std::set<std::string> names;
    // Only whole player records count; a trailing partial record is ignored, as JudgePlayerFile
    // cuts it off.
    for (std::size_t at = 0; at + PlayerRecordSize <= players.size(); at += PlayerRecordSize) {
        PlayerRecord p;
        DecodePlayer(At(players, at), p);
        // These names are compared exactly, letter case included, unlike the duplicate check in
        // the player file.
        names.insert(p.PlayerName.Str());
        p.TotalScore = RankedBalance(p.TotalScore);
        EnterHighScore(built, p);
    }
    // The rebuilt table is the mend both for bytes that cannot be read and for any finding below.
    v.Mended = Encoded<HighScoreTableSize>(EncodeHighScores, built);
    const std::string rebuild = "builds the table again from the player file, as the door does";
    if (!JudgeRecord(bytes, HighScoreTableSize, PlausibleHighScores, file,
                     "the next node builds it again",
                     "holds what no score table holds (a name beyond 30 characters, a score the "
                     "game cannot produce, or a score above the one before it)",
                     rebuild, v))
        return v;
    HighScoreTable table;
    DecodeHighScores(At(bytes), table);
    // A place naming someone the player file does not hold, or naming a
    // player a second time, no rebuild makes. A table that only lags
    // behind the balances is no fault: the door builds it at the high
    // scores' listing and at the month's end, and a visit that ends by a
    // hang-up leaves it as it was.
    std::set<std::string> placed;
    // Index of the first place that is neither faulty nor equal to the rebuild; only that one
    // StaleTable finding is reported.
    int lagging = -1;
    for (int k = 0; k < 10; ++k) {
        const std::string name = table.HighNames[k].Str();
        std::string wrong;
        // Empty places are not entered in placed, so several of them never count as a repeated
        // name.
        if (table.HighNames[k] == EmptyEntryName && double(table.HighScores[k]) == 0)
            ; // an empty place
        else if (!placed.insert(name).second)
            wrong = "names " + ShownName(name) + " a second time";
        else if (!names.count(name))
            wrong = "names " + ShownName(name) + ", who is not in the player file";
        if (!wrong.empty()) {
            CheckFinding f = FileFinding(Fault::ScoreTable, file, wrong, rebuild);
            // Places are numbered 1 to 10 for display.
            f.Record = k + 1;
            v.Findings.push_back(std::move(f));
        } else if (lagging < 0 && !(table.HighNames[k] == built.HighNames[k] &&
                                    double(table.HighScores[k]) == double(built.HighScores[k]))) {
            lagging = k;
        }
    }
    if (lagging >= 0) {
        CheckFinding f = FileFinding(Fault::StaleTable, file,
                                     "lags behind the player file: it holds " +
                                         ShownName(table.HighNames[lagging].View()) + " with " +
                                         PointsText(table.HighScores[lagging]) +
                                         " points where the player file gives " +
                                         ShownName(built.HighNames[lagging].View()) + " with " +
                                         PointsText(built.HighScores[lagging]) +
                                         " (the next listing of the high scores builds it again)",
                                     "builds it again now");
        f.Record = lagging + 1;
        v.Findings.push_back(std::move(f));
    }
    // Any finding, even a stale table alone, leaves Mended as the rebuild.
    if (v.Findings.empty()) v.Mended = bytes; // a table that agrees stays as it is
    return v;
}
