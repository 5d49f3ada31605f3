// The data files as another node, an old version or a damaged disk may
// have left them, through the loading of a visit (statistics, the
// caller's record found or added, high scores, hall of fame, the monthly
// rollover, the daily winner and the caller's daily check) and the writes
// that follow. A load works, whatever the files hold: no run-time error
// (those are for a disk that fails, not for what a file holds); what is
// written has the exact size of its record, and the lock is gone after.
// The record codecs alone: a record read and written again gives back
// the bytes read (see CheckCodec).
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "door/session.h"
#include "door/time_keeping.h"
#include "flow/flow.h"
#include "fuzz_support.h"
#include "platform/shared_files.h"
#include "store/records.h"
#include "store/store.h"
#include "util/helpers.h"
#include "util/lock.h"

namespace {

namespace fs = std::filesystem;

// Where a record holds values whose bytes have more than one spelling:
// Real48 numbers (an exponent byte of 0 is the value 0, whatever the other
// five bytes hold) and a boolean byte (anything but 0 is true).
struct Layout {
    std::vector<int> reals;
    int boolean = -1;
};

// A record read and written again gives back the bytes read, except that
// a zero Real48 is written as six zero bytes and a true boolean as 1:
// texts (with what follows them up to their capacity), whole numbers and
// the reserved bytes stay exactly as they were.
template <int Size, class Record>
void CheckCodec(const std::string& bytes, void (*decode)(const uint8_t*, Record&),
                void (*encode)(const Record&, uint8_t*), const Layout& layout, const char* what) {
    if (bytes.size() < static_cast<std::size_t>(Size)) return;
    std::array<uint8_t, Size> want;
    std::copy_n(bytes.begin(), Size, want.begin());
    for (int at : layout.reals)
        if (want[at] == 0) std::fill_n(want.begin() + at, 6, 0);
    if (layout.boolean >= 0) want[layout.boolean] = want[layout.boolean] != 0;
    Record r;
    decode(reinterpret_cast<const uint8_t*>(bytes.data()), r);
    std::array<uint8_t, Size> got;
    encode(r, got.data());
    for (int i = 0; i < Size; ++i)
        FUZZ_CHECK(got[i] == want[i], std::string(what) + ": byte " + std::to_string(i) +
                                          " written back as " + std::to_string(got[i]) +
                                          ", read as " + std::to_string(want[i]));
}

Layout Every6(int from, int count) {
    Layout l;
    for (int k = 0; k < count; ++k)
        l.reals.push_back(from + 6 * k);
    return l;
}

struct DataFile {
    const char* name;
    std::uintmax_t size; // of one record
};
constexpr DataFile kFiles[] = {{"data/Stats.Dat", StatsRecordSize},
                               {"data/HighScor.Dat", HighScoreTableSize},
                               {"data/HallFame.Dat", HallOfFameRecordSize},
                               {"data/PIPSTACK.Dat", PlayerRecordSize}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FreshScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);

    // The day of the visit (a new month or day brings the rollovers), the
    // files there (bits 0 to 3), the caller's name, the three single-record
    // files; the player file is the rest.
    const int month = 1 + in.Byte() % 12, day = 1 + in.Byte() % 28, hour = in.Byte() % 24;
    fakes.clock.SetNow(2026, month, day, hour);
    const uint8_t present = in.Byte();
    Session.UserName = in.Field8();
    Session.AnsiEnabled = true;
    fs::create_directory("data");
    std::string contents[4];
    for (int i = 0; i < 4; ++i) {
        contents[i] = i < 3 ? in.Field16() : in.Rest();
        if (present & (1 << i)) fuzz::WriteFile(kFiles[i].name, contents[i]);
    }
    static const Layout stats{{StatsField::TodayHighScore, StatsField::Holder1Score,
                               StatsField::Holder2Score, StatsField::Jackpot},
                              StatsField::BellsOn};
    CheckCodec<StatsRecordSize, StatsRecord>(contents[0], DecodeStats, EncodeStats, stats,
                                             "Stats.Dat");
    CheckCodec<HighScoreTableSize, HighScoreTable>(contents[1], DecodeHighScores, EncodeHighScores,
                                                   Every6(HighScoreField::Scores, 10),
                                                   "HighScor.Dat");
    CheckCodec<HallOfFameRecordSize, HallOfFameRecord>(
        contents[2], DecodeHallOfFame, EncodeHallOfFame, Every6(HallOfFameField::Scores, 12),
        "HallFame.Dat");
    CheckCodec<PlayerRecordSize, PlayerRecord>(contents[3], DecodePlayer, EncodePlayer,
                                               Every6(PlayerField::TotalScore, 2), "PIPSTACK.Dat");

    fakes.keys.Type(" "); // past the title screen, should it wait
    int code = -1;
    try {
        platform::RemoveLeftoverTemporaries(DataDirectory);
        LoadAtStart(TestVisit);
        // Whatever the files held, what loaded is what the game can
        // produce (a value it cannot loads as a new installation's).
        auto possible = [](double points) { return points >= 0 && points <= 1099511627776.0; };
        FUZZ_CHECK(Stats.TurnsPerDay >= 1 && Stats.TurnsPerDay <= 500,
                   "turns per day " + std::to_string(Stats.TurnsPerDay));
        FUZZ_CHECK(possible(Stats.Jackpot) && possible(Stats.TodayHighScore),
                   "jackpot " + std::to_string(double(Stats.Jackpot)));
        FUZZ_CHECK(possible(Player.TotalScore) && possible(Player.TodayScore),
                   "balance " + std::to_string(double(Player.TotalScore)));
        FUZZ_CHECK(Player.TurnsUsedToday >= 0, "turns used " + std::to_string(Player.TurnsUsedToday));
        RecordTodayHigh(StoreState);
        StoreMinutesLeft(StoreState, TimeLeft());
        WritePlayer(StoreState);
        RebuildHighScores(StoreState);
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
    } catch (const Real48RangeError& e) {
        FUZZ_CHECK(false, std::string("a value beyond what a record holds: ") + e.what());
    }
    // Damaged contents are never a reason for a run-time error: a record
    // that cannot be read is made anew or corrected, and told to the
    // sysop (a run-time error is for a disk the door cannot open, read or
    // write, which these regular files in a writable directory never are).
    // A load ends early only at a limit (exit code 0: waiting for a key
    // that never comes ends at the inactivity limit).
    FUZZ_CHECK(code == -1 || code == 0,
               "ended with " + std::to_string(code) + ": " + LastRunTimeError());
    fuzz::CheckNothingLeftBehind();
    // A file is as it was, or it holds whole records: one for the single
    // record files.
    for (int i = 0; i < 4; ++i) {
        std::error_code ec;
        const auto now = fs::file_size(kFiles[i].name, ec);
        if (ec || ((present & (1 << i)) && now == contents[i].size())) continue;
        const bool whole = i < 3 ? now == kFiles[i].size : now % kFiles[i].size == 0;
        FUZZ_CHECK(whole, std::string(kFiles[i].name) + " is " + std::to_string(now) + " bytes");
    }
    return 0;
}
