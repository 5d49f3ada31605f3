#include "store/store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "door/session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "store/rules.h"
#include "store/visit_log.h"
#include "util/dates.h"
#include "util/helpers.h"
#include "util/journal.h"
#include "util/lock.h"

StoreProcess TheStore;

const char* const PlayerFileName = "data\\PIPSTACK.Dat";
const char* const StatsFileName = "data\\Stats.Dat";
const char* const HighScoreFileName = "data\\HighScor.Dat";
const char* const HallFameFileName = "data\\HallFame.Dat";

namespace {

// RecordNo is 16-bit: records 0 to 32,766.
constexpr int32_t kMostPlayers = 32767;

// The scans read the player file in blocks of this many records.
constexpr int32_t kBlockRecords = 400;

void Call(void (*hook)()) {
    if (hook != nullptr) hook();
}

// 0 when the file opens for reading, else why not: file not found when
// there is nothing of that name, access denied when something is there
// that cannot be opened (a directory, a file without permission).
int OpenError(const char* name) {
    if (!platform::PathExists(name)) return platform::DosFileNotFound;
    if (!platform::CanOpenForReading(name)) return platform::DosAccessDenied;
    return 0;
}

template <int N> ShortString<N> Text(std::string_view s) {
    return ShortString<N>(s);
}

uint64_t PlayerOffset(int64_t recordNo) {
    return static_cast<uint64_t>(recordNo * PlayerRecordSize);
}

// The player file held open for one scan; any failure is fatal.
class ScanFile {
  public:
    ScanFile() : file_(PlayerFileName) {
        if (file_.OpenError() != 0) RunTimeError(file_.OpenError(), "open", PlayerFileName);
    }
    // The whole records the file held when it was opened.
    int32_t Records() const {
        return static_cast<int32_t>(std::min<uint64_t>(file_.Size() / PlayerRecordSize, INT32_MAX));
    }
    // Exactly n bytes at the offset; anything less is a read error.
    void Read(uint64_t offset, uint8_t* buf, std::size_t n) {
        int rc = file_.ReadExact(offset, buf, n);
        if (rc != 0) RunTimeError(rc, "read", PlayerFileName);
    }

  private:
    platform::OpenedFile file_;
};

// Visits the records from..to-1 (counted from 0) of the player file, read
// in blocks through one open file, until visit returns true; returns that
// record's index, or -1. visit gets the index and the record's 160 bytes.
// A file that became shorter since it was counted (the sysop deleted a
// player) is read as far as it goes when opened.
template <class Visit> int32_t ScanPlayers(int32_t from, int32_t to, Visit visit) {
    if (from >= to) return -1;
    ScanFile file;
    to = std::min(to, file.Records());
    uint8_t block[kBlockRecords * PlayerRecordSize];
    for (int32_t first = from; first < to; first += kBlockRecords) {
        int32_t n = std::min(kBlockRecords, to - first);
        file.Read(PlayerOffset(first), block, static_cast<std::size_t>(n) * PlayerRecordSize);
        for (int32_t i = 0; i < n; ++i)
            if (visit(first + i, block + i * PlayerRecordSize)) return first + i;
    }
    return -1;
}

// The stored name against a name already upper-cased: ASCII letters match
// in either case, every other character exactly.
bool SameNameAnyCase(const uint8_t* record, std::string_view upper) {
    const uint8_t* name = record + PlayerField::PlayerName;
    std::size_t len = std::min<std::size_t>(name[0], kNameCapacity);
    if (len != upper.size()) return false;
    for (std::size_t i = 0; i < len; ++i) {
        uint8_t c = name[1 + i];
        if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
        if (c != static_cast<uint8_t>(upper[i])) return false;
    }
    return true;
}

bool SameNameExactly(const uint8_t* record, std::string_view text) {
    const uint8_t* name = record + PlayerField::PlayerName;
    std::size_t len = std::min<std::size_t>(name[0], kNameCapacity);
    return len == text.size() && std::memcmp(name + 1, text.data(), len) == 0;
}

// A record as read at its place in the file. The place is its number,
// whatever its number field holds (a damaged or hand-mended file can hold
// another there): every write of it goes back to that place, and the
// record written carries the right number.
void DecodePlayerAt(const uint8_t* rec, int32_t index, PlayerRecord& record) {
    DecodePlayer(rec, record);
    if (index >= 0 && index <= INT16_MAX) record.RecordNo = static_cast<int16_t>(index);
}

// Looks for the caller among records from..to-1. The match becomes the
// current record; without one the current record is left holding the last
// record looked at, as a record-by-record search leaves it.
bool FindCaller(StoreVisit& v, int32_t from, int32_t to, std::string_view upper) {
    int32_t hit = ScanPlayers(from, to, [&](int32_t index, const uint8_t* rec) {
        bool match = SameNameAnyCase(rec, upper);
        if (match || index == to - 1) DecodePlayerAt(rec, index, v.Player);
        return match;
    });
    if (hit >= 0) v.PlayerBase = v.Player;
    return hit >= 0;
}

// The caller's record as the file holds it: the balance without the
// stake of the game in progress.
PlayerRecord OnFile(const StoreVisit& v, const PlayerRecord& p) {
    PlayerRecord f = p;
    f.TotalScore = double(p.TotalScore) - v.Stake;
    return f;
}

// The caller's record in memory from the file's: the stake counted in.
void FromFile(StoreVisit& v, const PlayerRecord& f) {
    v.Player = f;
    v.Player.TotalScore = double(f.TotalScore) + v.Stake;
}

// The whole records the player file holds (0 without a file).
int32_t PlayerFileCount() {
    if (OpenError(PlayerFileName) != 0) return 0;
    uint64_t size = 0;
    if (platform::FileSize(PlayerFileName, size) != 0) return 0;
    return static_cast<int32_t>(std::min<uint64_t>(size / PlayerRecordSize, INT32_MAX));
}

// ---- Whole-file rewrites ----

// Replaces a data file whole under the node lock (held by the caller);
// a failure ends the program and leaves the old file as it was. A file
// that already holds exactly these bytes is left alone: most writes of
// the statistics during a game change nothing, and each rewrite waits
// for the disk.
void PutWhole(const char* name, const uint8_t* bytes, std::size_t n) {
    uint8_t current[StatsRecordSize + 1];
    std::size_t got = 0;
    if (n < sizeof current && platform::ReadSome(name, 0, current, n + 1, got) == 0 && got == n &&
        std::memcmp(current, bytes, n) == 0)
        return;
    int rc = platform::ReplaceWhole(name, bytes, n);
    if (rc != 0) RunTimeError(rc, "write", name);
}

// Puts a new file in place when still() holds under the lock (the file is
// still missing, or still damaged). The file is written and flushed before
// the lock is taken, so a node holds the lock only for the rename. False:
// another node was first, and nothing was changed.
bool PutWholeIf(const char* name, const uint8_t* bytes, std::size_t n,
                const std::function<bool()>& still) {
    std::string temp;
    int rc = platform::WriteTemporary(name, bytes, n, temp);
    if (rc != 0) RunTimeError(rc, "write", name);
    NodeLock hold;
    if (!still()) {
        platform::RemoveFile(temp);
        return false;
    }
    rc = platform::RenameOver(temp, name);
    if (rc != 0) RunTimeError(rc, "write", name);
    return true;
}

bool Missing(const char* name) {
    return !platform::PathExists(name);
}

// Replaces a data file whole with the lock held only for the rename: the
// new file is written and flushed first. Inside a locked scope it is all
// done there.
void PutWholeBrief(const char* name, const uint8_t* bytes, std::size_t n,
                   std::string_view notice) {
    if (HoldingNodeLock()) {
        PutWhole(name, bytes, n);
        return;
    }
    uint8_t current[StatsRecordSize + 1];
    std::size_t got = 0;
    if (n < sizeof current && platform::ReadSome(name, 0, current, n + 1, got) == 0 && got == n &&
        std::memcmp(current, bytes, n) == 0)
        return;
    std::string temp;
    int rc = platform::WriteTemporary(name, bytes, n, temp);
    if (rc != 0) RunTimeError(rc, "write", name);
    try {
        NodeLock hold(notice);
        rc = platform::RenameOver(temp, name);
    } catch (const ProgramEnd&) {
        platform::RemoveFile(temp); // ended while waiting for the lock
        throw;
    }
    if (rc != 0) RunTimeError(rc, "write", name);
}

enum class FileState { Good, Missing, Damaged, Unopenable };

// Whether a failure to open or read a score file ends the program.
enum class ReadErrors { Fatal, Tolerated };

// Reads a single-record file whole. Damaged: shorter than a record, or
// check says the bytes cannot be a record of this system.
template <int Size>
FileState ReadSingle(const char* name, uint8_t (&bytes)[Size], bool (*check)(const uint8_t*),
                     ReadErrors errors) {
    int rc = OpenError(name);
    if (rc == platform::DosFileNotFound) return FileState::Missing;
    if (rc != 0) {
        if (errors == ReadErrors::Fatal) RunTimeError(rc, "open", name);
        return FileState::Unopenable;
    }
    std::size_t got = 0;
    rc = platform::ReadSome(name, 0, bytes, Size, got);
    if (rc != 0) {
        if (errors == ReadErrors::Fatal) RunTimeError(rc, "read", name);
        return FileState::Unopenable;
    }
    if (got < static_cast<std::size_t>(Size)) return FileState::Damaged;
    return check(bytes) ? FileState::Good : FileState::Damaged;
}

// One of the three single-record score files: its name, the test of its
// bytes, its codecs and what a failed read does.
template <class Record, int Size> struct SingleFile {
    const char* Name;
    bool (*Plausible)(const uint8_t*);
    void (*Encode)(const Record&, uint8_t*);
    void (*Decode)(const uint8_t*, Record&);
    ReadErrors Errors;
};

// Reads the file into record when it holds a whole record (record is
// left alone otherwise); returns how the file was found.
template <class Record, int Size>
FileState LoadSingle(const SingleFile<Record, Size>& file, Record& record) {
    uint8_t bytes[Size];
    FileState state = ReadSingle(file.Name, bytes, file.Plausible, file.Errors);
    if (state == FileState::Good) file.Decode(bytes, record);
    return state;
}

// Puts record (the defaults) in place as the new file, when still() holds
// under the lock; when another node was first, reads that node's file
// into record instead. Returns Good when this node's record was put, else
// how the other node's file was found.
template <class Record, int Size>
FileState CreateSingle(const SingleFile<Record, Size>& file, Record& record,
                       const std::function<bool()>& still) {
    uint8_t bytes[Size];
    file.Encode(record, bytes);
    if (PutWholeIf(file.Name, bytes, Size, still)) return FileState::Good;
    return LoadSingle(file, record);
}

// Replaces the file with record (the lock is held).
template <class Record, int Size>
void PutSingle(const SingleFile<Record, Size>& file, const Record& record) {
    uint8_t bytes[Size];
    file.Encode(record, bytes);
    PutWhole(file.Name, bytes, Size);
}

// Puts the corrected record in place of the bytes it was read from, when
// the file still holds those bytes under the lock (another node that
// wrote meanwhile is left alone). False: the file had changed.
template <class Record, int Size>
bool PutCorrected(const SingleFile<Record, Size>& file, const uint8_t (&read)[Size],
                  const Record& record) {
    uint8_t bytes[Size];
    file.Encode(record, bytes);
    return PutWholeIf(file.Name, bytes, Size, [&] {
        uint8_t now[Size + 1];
        std::size_t got = 0;
        return platform::ReadSome(file.Name, 0, now, sizeof now, got) == 0 && got == Size &&
               std::memcmp(now, read, Size) == 0;
    });
}

// What is wrong with a file that ReadSingle found damaged or unopenable.
std::string Damage(const char* name, int size, FileState state) {
    if (state == FileState::Unopenable) {
        int rc = OpenError(name);
        if (rc == 0) {
            uint8_t first = 0;
            std::size_t got = 0;
            rc = platform::ReadSome(name, 0, &first, 1, got);
        }
        return std::string("cannot be read (") + DosErrorText(rc != 0 ? rc : platform::DosReadError) +
               ")";
    }
    uint64_t length = 0;
    platform::FileSize(name, length);
    if (length < static_cast<uint64_t>(size))
        return "is damaged (" + std::to_string(length) + " bytes, a record has " +
               std::to_string(size) + ")";
    return "is damaged (it holds what no record of the game holds)";
}

// ---- Statistics ----

// Brings the in-memory statistics up to the file's record (MergedStats);
// the file's record, with the load's corrections, is the new base. (A
// record the load could not take, or that was changed since, would
// otherwise bring back values the game cannot have.)
void MergeStats(StoreVisit& v, StatsRecord disk) {
    Corrections told; // at the load, or by the damage notice
    CorrectStats(disk, told);
    v.Stats = MergedStats(disk, v.Stats, v.StatsBase);
    v.StatsBase = disk;
}

const SingleFile<StatsRecord, StatsRecordSize> StatsFile{StatsFileName, PlausibleStats, EncodeStats,
                                                         DecodeStats, ReadErrors::Tolerated};

void TraceJackpot(const StoreVisit& v, double change) {
    if (change != 0)
        TraceLine("jackpot " + std::to_string(change) + " " +
                  std::to_string(double(v.Stats.Jackpot)));
}

// The statistics file as it is now, byte for byte (got: how many bytes;
// missing: no file at all).
struct StatsFileImage {
    uint8_t Bytes[StatsRecordSize + 1];
    std::size_t Got = 0;
    bool Missing = true;
    bool Read() {
        Got = 0;
        Missing = !platform::PathExists(StatsFileName);
        return Missing || platform::ReadSome(StatsFileName, 0, Bytes, sizeof Bytes, Got) == 0;
    }
    bool Whole() const { return !Missing && Got >= StatsRecordSize && PlausibleStats(Bytes); }
    bool Same(const StatsFileImage& o) const {
        return Missing == o.Missing && Got == o.Got && std::memcmp(Bytes, o.Bytes, Got) == 0;
    }
};

// Merges with the file as read into image, when it holds a whole record;
// a damaged or missing file is rewritten whole from memory.
void MergeStatsImage(StoreVisit& v, const StatsFileImage& image) {
    if (!image.Whole()) return;
    StatsRecord disk;
    DecodeStats(image.Bytes, disk);
    MergeStats(v, disk);
}

// Brings the in-memory statistics up to the file (the lock is held).
void SyncStats(StoreVisit& v) {
    StatsRecord disk;
    if (LoadSingle(StatsFile, disk) != FileState::Good) return; // rewritten whole
    MergeStats(v, disk);
}

// Writes the in-memory statistics (the lock is held).
void PutStats(StoreVisit& v) {
    double change = double(v.Stats.Jackpot) - double(v.StatsBase.Jackpot);
    PutSingle(StatsFile, v.Stats);
    TraceJackpot(v, change);
    v.StatsBase = v.Stats;
}

// ---- High scores ----

const SingleFile<HighScoreTable, HighScoreTableSize> HighScoreFile{
    HighScoreFileName, PlausibleHighScores, EncodeHighScores, DecodeHighScores, ReadErrors::Fatal};

// ---- Hall of fame ----

const SingleFile<HallOfFameRecord, HallOfFameRecordSize> HallOfFameFile{
    HallFameFileName, PlausibleHallOfFame, EncodeHallOfFame, DecodeHallOfFame,
    ReadErrors::Tolerated};

// The first visit date in the player file after today; empty when there
// is none.
std::string VisitAfterToday(StoreVisit& v) {
    const int32_t today = DayNumber(TodayDate());
    std::string found;
    CountPlayers(v);
    ScanPlayers(0, v.PlayerCount, [&](int32_t, const uint8_t* rec) {
        ShortString<8> played;
        std::memcpy(played.Bytes.data(), rec + PlayerField::LastPlayed, played.Bytes.size());
        if (DayNumber(played.View()) <= today) return false;
        found = played.Str();
        return true;
    });
    return found;
}

// ---- Players ----

// The stored record of this player (the lock is held): at its own record
// number, or, when the file changed under it (a new month started on
// another node), wherever the name is now, with the load's corrections
// (changes merge onto values the game can have). False: not in the file.
bool StoredPlayer(StoreVisit& v, PlayerRecord& record, PlayerRecord& stored) {
    CountPlayers(v);
    bool found = false;
    if (record.RecordNo >= 0 && record.RecordNo < v.PlayerCount) {
        uint8_t bytes[PlayerRecordSize];
        int rc =
            platform::ReadExact(PlayerFileName, PlayerOffset(record.RecordNo), bytes, sizeof bytes);
        if (rc != 0) RunTimeError(rc, "read", PlayerFileName);
        found = SameNameExactly(bytes, record.PlayerName.View());
        if (found) DecodePlayerAt(bytes, record.RecordNo, stored);
    }
    if (!found) {
        std::string upper = UpperCase(record.PlayerName.Str());
        int32_t hit = ScanPlayers(0, v.PlayerCount, [&](int32_t index, const uint8_t* rec) {
            if (!SameNameAnyCase(rec, upper)) return false;
            DecodePlayerAt(rec, index, stored);
            return true;
        });
        if (hit < 0) return false;
        record.RecordNo = static_cast<int16_t>(hit);
    }
    Corrections told; // at the caller's load
    CorrectPlayer(stored, told);
    return true;
}

// The caller (through the hook) and the sysop's console are told, and the
// visit ends: there is no room for another record.
[[noreturn]] void PlayerFileFull() {
    const std::string text = "The player file is full (32,767 players), so no new player can "
                             "join until the next month.";
    if (TheStore.Hooks.PlayerFileFull != nullptr) TheStore.Hooks.PlayerFileFull(text);
    platform::EchoConsole(text + "\r\n");
    platform::TheClock().Delay(2500);
    EndProgram(0);
}

// Appends the current record as a new player at the end of the file (the
// lock is held and PlayerCount is the file's count).
void AppendNewPlayer(StoreVisit& v) {
    if (v.PlayerCount >= kMostPlayers) PlayerFileFull();
    NewPlayer(v, static_cast<int16_t>(v.PlayerCount));
    uint8_t bytes[PlayerRecordSize];
    EncodePlayer(v.Player, bytes);
    int rc = platform::AppendAt(PlayerFileName, PlayerOffset(v.PlayerCount), bytes, sizeof bytes);
    if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
    v.PlayerBase = v.Player;
}

// Has another node started a new month since this node read the hall of
// fame? (Read without the lock; under it the answer holds.)
bool MonthTurnedOnDisk(const StoreVisit& v) {
    if (!IsMonthName(v.HallOfFame.CurrentMonth.Str())) return false; // not loaded
    HallOfFameRecord disk;
    if (LoadSingle(HallOfFameFile, disk) != FileState::Good) return false;
    return UpperCase(disk.CurrentMonth.Str()) != UpperCase(v.HallOfFame.CurrentMonth.Str());
}

// Under the lock: when another node started a new month while this
// caller plays, last month's record is gone for good; the caller goes on
// as a new player of the new month (its balance, today's points and
// turns as for a new player on a new day) or, when the caller's other node
// was there first, with that record. The stake of a game in progress is
// taken from the new record (as far as it has points), so that the game
// settles on it. True when the month had turned.
bool FollowMonthTurn(StoreVisit& v) {
    if (!MonthTurnedOnDisk(v)) return false;
    LoadSingle(HallOfFameFile, v.HallOfFame);
    std::string upper = UpperCase(v.Player.PlayerName.Str());
    CountPlayers(v);
    PlayerRecord fresh;
    int32_t hit = ScanPlayers(0, v.PlayerCount, [&](int32_t, const uint8_t* rec) {
        if (!SameNameAnyCase(rec, upper)) return false;
        DecodePlayer(rec, fresh);
        return true;
    });
    const bool added = hit < 0;
    if (added) {
        if (v.PlayerCount >= kMostPlayers) PlayerFileFull();
        fresh = v.Player;
        fresh.RecordNo = static_cast<int16_t>(v.PlayerCount);
        fresh.TotalScore = 1000;
        fresh.TodayScore = 0;
        fresh.TurnsUsedToday = 0;
        fresh.TurnsAllowedToday = v.Stats.TurnsPerDay;
        fresh.LastPlayed = TodayDate();
    } else {
        fresh.RecordNo = static_cast<int16_t>(hit);
    }
    v.Stake = std::clamp<double>(v.Stake, 0, std::max<double>(0, fresh.TotalScore));
    fresh.TotalScore = double(fresh.TotalScore) - v.Stake;
    uint8_t bytes[PlayerRecordSize];
    EncodePlayer(fresh, bytes);
    int rc = added ? platform::AppendAt(PlayerFileName, PlayerOffset(v.PlayerCount), bytes,
                                        sizeof bytes)
                   : platform::WriteAt(PlayerFileName, PlayerOffset(fresh.RecordNo), bytes,
                                       sizeof bytes);
    if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
    if (added) ++v.PlayerCount;
    v.PlayerBase = fresh;
    FromFile(v, fresh);
    TraceLine("newmonth " + fresh.PlayerName.Str());
    return true;
}

} // namespace

// ---- Player database ----

void CountPlayers(StoreVisit& v) {
    v.PlayerCount = PlayerFileCount();
}

void ReadPlayer(int32_t index, PlayerRecord& record) {
    uint8_t bytes[PlayerRecordSize];
    int rc =
        platform::ReadExact(PlayerFileName, PlayerOffset(int64_t{index} - 1), bytes, sizeof bytes);
    if (rc != 0) RunTimeError(rc, "read", PlayerFileName);
    DecodePlayerAt(bytes, index - 1, record);
}

void LoadPlayer(StoreVisit& v, int32_t index) {
    ReadPlayer(index, v.Player);
    v.PlayerBase = v.Player;
}

void NewPlayer(StoreVisit& v, int16_t recordNo) {
    v.Player.PlayerName = Text<30>(v.Caller.Name);
    v.Player.RecordNo = recordNo;
    v.Player.TodayScore = 0;
    v.Player.TotalScore = 1000;
    v.Player.TurnsUsedToday = 0;
    v.Player.TurnsAllowedToday = 0;
    v.Player.MinutesLeftToday = 30;
    v.Player.LastPlayed = Text<8>("Never");
}

void RefreshPlayer(StoreVisit& v) {
    NodeLock hold;
    FollowMonthTurn(v);
    PlayerRecord mine = OnFile(v, v.Player), stored;
    if (!StoredPlayer(v, mine, stored)) return;
    MergePlayer(stored, mine, v.PlayerBase);
    v.PlayerBase = stored;
    FromFile(v, mine);
}

namespace {
// Writes record under the lock. current: it is the caller's record
// (v.Player), which is then brought up to what was written.
void WriteRecord(StoreVisit& v, const PlayerRecord& record, bool current) {
    PlayerRecord copy = record;
    NodeLock hold;
    // Another player's record (the daily winner's) or a record that is
    // not where this node left it: the changes since it was read are
    // applied to the record in the file.
    bool own = current || copy.PlayerName == v.PlayerBase.PlayerName;
    if (own) {
        if (FollowMonthTurn(v) && current) copy = v.Player;
        copy = OnFile(v, copy); // the stake is not in the file's balance
    }
    if (own)
        TraceLine("player " +
                  std::to_string(double(copy.TotalScore) - double(v.PlayerBase.TotalScore)) + " " +
                  std::to_string(copy.TurnsUsedToday - v.PlayerBase.TurnsUsedToday) + " " +
                  copy.PlayerName.Str());
    PlayerRecord stored;
    if (StoredPlayer(v, copy, stored)) {
        if (own) MergePlayer(stored, copy, v.PlayerBase);
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(copy, bytes);
        int rc =
            platform::WriteAt(PlayerFileName, PlayerOffset(copy.RecordNo), bytes, sizeof bytes);
        if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
    } else {
        // Not in the file (it was replaced by other means than a new
        // month): the player is added again as the record stands.
        copy.RecordNo = static_cast<int16_t>(v.PlayerCount);
        if (v.PlayerCount >= kMostPlayers) PlayerFileFull();
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(copy, bytes);
        int rc = platform::AppendAt(PlayerFileName, PlayerOffset(v.PlayerCount), bytes, sizeof bytes);
        if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
    }
    if (own) {
        v.PlayerBase = copy;
        if (current) FromFile(v, copy);
    }
}
} // namespace

void WritePlayer(StoreVisit& v) {
    WriteRecord(v, v.Player, true);
}

void WriteOtherPlayer(StoreVisit& v, const PlayerRecord& record) {
    WriteRecord(v, record, false);
}

const char* const StakeFileName = "data\\Stake.$$$";

namespace {
// A stake record's file is first written under this name, then takes
// StakeFileName's in the change that takes the stake from the balance, so
// that only a stake taken has a record.
const char* const NewStakeFileName = "data\\StakeNew.$$$";
constexpr char kStakeMagic[] = "PIPSTACK STAKE 1\n";

struct StakeRecord {
    int32_t RecordNo = -1;
    std::string Name, Month;
    double Amount = 0;
};

// One line each: record number, name, amount, month, then the check sum
// of what comes before it.
std::string StakeText(const StakeRecord& r) {
    char amount[40];
    std::snprintf(amount, sizeof amount, "%.17g", r.Amount);
    std::string text = kStakeMagic + std::to_string(r.RecordNo) + "\n" + r.Name + "\n" + amount +
                       "\n" + r.Month + "\n";
    char sum[12];
    std::snprintf(sum, sizeof sum, "%08x\n", CheckSum(text));
    return text + sum;
}

bool ParseStake(const std::string& text, StakeRecord& r) {
    const std::size_t magic = sizeof kStakeMagic - 1;
    if (text.size() < magic + 10 || text.compare(0, magic, kStakeMagic) != 0 ||
        text.back() != '\n')
        return false;
    std::size_t sumAt = text.rfind('\n', text.size() - 2);
    if (sumAt == std::string::npos) return false;
    char sum[12];
    std::snprintf(sum, sizeof sum, "%08x\n", CheckSum(std::string_view(text).substr(0, sumAt + 1)));
    if (text.compare(sumAt + 1, std::string::npos, sum) != 0) return false;
    std::vector<std::string> lines;
    for (std::size_t at = magic; at <= sumAt;) {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.size() != 4) return false;
    char* end = nullptr;
    long no = std::strtol(lines[0].c_str(), &end, 10);
    if (lines[0].empty() || *end != '\0' || no < 0 || no > INT16_MAX) return false;
    double amount = std::strtod(lines[2].c_str(), &end);
    if (lines[2].empty() || *end != '\0' || !std::isfinite(amount) || amount <= 0) return false;
    r = {static_cast<int32_t>(no), lines[1], lines[3], amount};
    return true;
}

// The held record's name: the new one's, with StakeFileName's in place of
// NewStakeFileName's.
std::string HeldStakeName(const std::string& fresh) {
    const std::size_t slash = fresh.rfind('/') + 1;
    const std::string newBase = platform::HostPath(NewStakeFileName);
    const std::size_t stem = newBase.size() - newBase.rfind('/') - 1;
    const std::string heldBase = platform::HostPath(StakeFileName);
    return fresh.substr(0, slash) + heldBase.substr(heldBase.rfind('/') + 1) +
           fresh.substr(slash + stem);
}

// The stake record let go without the journal (the settlement could not
// be written as one change).
void DropStakeFile(StoreVisit& v) {
    if (v.StakeFile.empty()) return;
    platform::RemoveFile(v.StakeFile);
    v.StakeFile.clear();
}
} // namespace

bool TakeStake(StoreVisit& v, double bet) {
    for (int attempt = 0;; ++attempt) {
        // Inside another locked step, or the record keeps changing: all of
        // it under the lock.
        std::optional<NodeLock> outer;
        if (attempt >= 3 || HoldingNodeLock()) outer.emplace();
        // The record as it is before the merge: under the lock the stake
        // is taken only when it is still so.
        uint8_t before[PlayerRecordSize];
        bool read = platform::ReadExact(PlayerFileName, PlayerOffset(v.Player.RecordNo), before,
                                        sizeof before) == 0;
        RefreshPlayer(v);
        if (outer)
            read = platform::ReadExact(PlayerFileName, PlayerOffset(v.Player.RecordNo), before,
                                       sizeof before) == 0;
        if (bet > v.Player.TotalScore - v.Stake) return false;
        if (!read || !SameNameExactly(before, v.Player.PlayerName.View()) ||
            !v.StakeFile.empty()) {
            if (!outer) continue;
            // Not where a record can name it (the player is added again):
            // the plain write.
            v.Stake += bet;
            WritePlayer(v);
            return true;
        }
        PlayerRecord mine = OnFile(v, v.Player);
        mine.TotalScore = double(mine.TotalScore) - bet;
        // The balance less the stake and the stake's record land together;
        // both are written and flushed before the lock.
        StakeRecord record{mine.RecordNo, mine.PlayerName.Str(), v.HallOfFame.CurrentMonth.Str(), bet};
        const std::string text = StakeText(record);
        std::string fresh;
        int rc = platform::WriteTemporary(NewStakeFileName, text.data(), text.size(), fresh);
        if (rc != 0) RunTimeError(rc, "write", StakeFileName);
        const std::string held = HeldStakeName(fresh);
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(mine, bytes);
        Journal change("stake");
        change.WriteAt(PlayerFileName, PlayerOffset(mine.RecordNo), bytes, sizeof bytes);
        change.Move(fresh, held);
        change.Prepare();
        {
            NodeLock hold;
            uint8_t now[PlayerRecordSize];
            if (platform::ReadExact(PlayerFileName, PlayerOffset(mine.RecordNo), now, sizeof now) ==
                    0 &&
                std::memcmp(now, before, sizeof now) == 0 && !MonthTurnedOnDisk(v)) {
                change.Commit();
                TraceLine("player " +
                          std::to_string(double(mine.TotalScore) - double(v.PlayerBase.TotalScore)) +
                          " " + std::to_string(mine.TurnsUsedToday - v.PlayerBase.TurnsUsedToday) +
                          " " + mine.PlayerName.Str());
                v.Stake += bet;
                v.StakeFile = held;
                v.PlayerBase = mine;
                FromFile(v, mine);
                return true;
            }
        }
        change.Drop();
    }
}

double StakeHeld(const StoreVisit& v) {
    return v.Stake;
}

void ReturnStake(StoreVisit& v) {
    if (v.Stake == 0) return;
    // Back in the balance the file holds, and its record gone, together.
    WriteSettlement(v, [] {}, "return");
}

void ReturnLeftStakes() {
    for (const std::string& path : platform::TemporariesOfDeadWriters(DataDirectory, "Stake.$$$")) {
        std::string text;
        StakeRecord record;
        HallOfFameRecord fame;
        PlayerRecord p;
        uint8_t bytes[PlayerRecordSize];
        const int32_t count = PlayerFileCount();
        bool give = platform::ReadWhole(path, text) == 0 && ParseStake(text, record) &&
                    LoadSingle(HallOfFameFile, fame) == FileState::Good &&
                    UpperCase(fame.CurrentMonth.Str()) == UpperCase(record.Month);
        if (give && !(record.RecordNo < count &&
                      platform::ReadExact(PlayerFileName, PlayerOffset(record.RecordNo), bytes,
                                          sizeof bytes) == 0 &&
                      SameNameExactly(bytes, record.Name))) {
            // The record moved (the sysop deleted a player before it):
            // found by its name.
            record.RecordNo = ScanPlayers(0, count, [&](int32_t, const uint8_t* rec) {
                if (!SameNameExactly(rec, record.Name)) return false;
                std::memcpy(bytes, rec, sizeof bytes);
                return true;
            });
            give = record.RecordNo >= 0;
        }
        Journal change("recover");
        if (give) {
            DecodePlayerAt(bytes, record.RecordNo, p);
            p.TotalScore = double(p.TotalScore) + record.Amount;
            EncodePlayer(p, bytes);
            change.WriteAt(PlayerFileName, PlayerOffset(record.RecordNo), bytes, sizeof bytes);
        }
        change.Remove(path);
        change.Prepare();
        change.Commit();
        if (give)
            TraceLine("player " + std::to_string(record.Amount) + " 0 " + record.Name);
    }
}

namespace {
void FindOrAddCaller(StoreVisit& v) {
    // Names are stored with 30 characters, so a longer name is matched on
    // those.
    std::string upper = UpperCase(v.Caller.Name).substr(0, kNameCapacity);

    // Look without the lock first: most callers are already there.
    int32_t looked = 0;
    int rc = OpenError(PlayerFileName);
    if (rc == 0) {
        CountPlayers(v);
        if (FindCaller(v, 0, v.PlayerCount, upper)) return;
        looked = v.PlayerCount;
    } else if (rc != platform::DosFileNotFound) {
        RunTimeError(rc, "open", PlayerFileName);
    }

    if (rc == platform::DosFileNotFound) {
        // Created only when missing: a file that is there is never emptied.
        NewPlayer(v, 0);
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(v.Player, bytes);
        if (PutWholeIf(PlayerFileName, bytes, sizeof bytes,
                       [] { return Missing(PlayerFileName); })) {
            v.PlayerBase = v.Player;
            CountPlayers(v);
            return;
        }
    }

    // Adding: the count, a last look at records that other nodes added
    // meanwhile, and the append all run under the node lock, so that two
    // nodes adding callers at one moment never take the same record number.
    NodeLock hold;
    rc = OpenError(PlayerFileName);
    if (rc != 0) {
        RunTimeError(rc, "open", PlayerFileName);
    } else {
        CountPlayers(v);
        // A file that shrank was started anew by a monthly rollover.
        int32_t from = looked <= v.PlayerCount ? looked : 0;
        if (FindCaller(v, from, v.PlayerCount, upper)) return;
        AppendNewPlayer(v);
    }
    CountPlayers(v);
}
} // namespace

void FindOrAddPlayer(StoreVisit& v) {
    FindOrAddCaller(v);
    // Values the game cannot have written are set back, told and written.
    Corrections c;
    CorrectPlayer(v.Player, c);
    if (!c.Any()) return;
    SysopNotice(std::string(PlayerFileName) + ": record " + std::to_string(v.Player.RecordNo) + " (" +
                v.Player.PlayerName.Str() + "): " + c.Text());
    // Written as the whole record, not as a change to merge (the change
    // from a value near the format's top would be lost in rounding), and
    // only while the file holds the record as it was read.
    NodeLock hold;
    uint8_t read[PlayerRecordSize], now[PlayerRecordSize];
    EncodePlayer(v.PlayerBase, read);
    PlayerRecord stored;
    if (platform::ReadExact(PlayerFileName, PlayerOffset(v.Player.RecordNo), now, sizeof now) == 0) {
        DecodePlayerAt(now, v.Player.RecordNo, stored);
        EncodePlayer(stored, now);
        if (std::memcmp(now, read, sizeof now) == 0) {
            EncodePlayer(v.Player, now);
            int rc = platform::WriteAt(PlayerFileName, PlayerOffset(v.Player.RecordNo), now,
                                       sizeof now);
            if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
        }
    }
    v.PlayerBase = v.Player;
}

void DailyPlayerCheck(StoreVisit& v) {
    if (v.Player.TurnsAllowedToday < v.Stats.TurnsPerDay) v.Player.TurnsAllowedToday = v.Stats.TurnsPerDay;

    std::string today = TodayDate();
    if (!(v.Player.LastPlayed == today)) {
        // The new day starts once: under the lock, on the record as the
        // file holds it, in case the caller's other node started it.
        NodeLock hold;
        RefreshPlayer(v);
        if (!(v.Player.LastPlayed == today)) {
            StartNewDay(v.Player, today, v.Stats.TurnsPerDay);
            WritePlayer(v);
        }
    }

    // The sysop at the console always has the sysop menu; a remote caller
    // never on the strength of a damaged statistics file.
    v.SysopAccess = (int32_t{v.Caller.SecurityLevel} >= v.Stats.SysopSecLevel && !v.StatsDamaged) ||
                  v.Caller.LocalLogon;

    if (v.Player.MinutesLeftToday < 1) {
        v.MayPlay = false;
        v.Player.MinutesLeftToday = 2;
        Call(TheStore.Hooks.OutOfTime);
    }
    if (v.Player.TurnsUsedToday >= v.Player.TurnsAllowedToday) {
        v.MayPlay = false;
        Call(TheStore.Hooks.OutOfTurns);
    }
    if (v.Player.TotalScore < 1) {
        v.MayPlay = false;
        Call(TheStore.Hooks.OutOfPoints);
    }
    v.MinutesAtStart = v.Player.MinutesLeftToday;
}

void StoreMinutesLeft(StoreVisit& v, int16_t timeLeft) {
    int32_t left = int32_t{v.Player.MinutesLeftToday} + (int32_t{timeLeft} - v.MinutesAtStart);
    v.Player.MinutesLeftToday =
        static_cast<int16_t>(std::clamp<int32_t>(left, INT16_MIN, INT16_MAX));
    v.MinutesAtStart = timeLeft;
}

// ---- Score files ----

void LoadStats(StoreVisit& v) {
    v.StatsDamaged = false;
    uint8_t bytes[StatsRecordSize];
    FileState state = ReadSingle(StatsFileName, bytes, PlausibleStats, ReadErrors::Tolerated);
    if (state == FileState::Good) {
        DecodeStats(bytes, v.Stats);
        Corrections c;
        CorrectStats(v.Stats, c);
        if (c.Any()) {
            SysopNotice(std::string(StatsFileName) + ": " + c.Text());
            // Written at once unless another node wrote the file meanwhile.
            PutCorrected(StatsFile, bytes, v.Stats);
        }
        v.StatsBase = v.Stats;
        return;
    }
    if (state != FileState::Missing)
        SysopNotice(std::string(StatsFileName) + " " + Damage(StatsFileName, StatsRecordSize, state) +
                    "; the new-installation settings are used" +
                    (state == FileState::Damaged ? " and written at the next change" : ""));
    StatsDefaults(v.Stats);
    // Created by whichever node comes first; the others read that one.
    if (state == FileState::Missing)
        state = CreateSingle(StatsFile, v.Stats, [] { return Missing(StatsFileName); });
    v.StatsBase = v.Stats;
    // A damaged file is rewritten whole at the next write.
    if (state == FileState::Damaged) v.StatsDamaged = true;
}

// Applies this node's changes (and what decide then changes) to the
// statistics as the file holds them and writes the result. The new file
// is written and flushed to the disk before the lock is taken; under the
// lock it is put in place when the file is still the one it was merged
// with, so the lock is held for a rename, not for the disk. When another
// node wrote meanwhile, it is merged again.
void UpdateStats(StoreVisit& v, const std::function<void()>& decide) {
    for (int attempt = 0; attempt < 3 && !HoldingNodeLock(); ++attempt) {
        const StatsRecord mine = v.Stats, base = v.StatsBase;
        StatsFileImage before;
        if (!before.Read()) break;
        MergeStatsImage(v, before);
        decide();
        uint8_t bytes[StatsRecordSize];
        EncodeStats(v.Stats, bytes);
        double change = double(v.Stats.Jackpot) - double(v.StatsBase.Jackpot);
        if (before.Whole() && std::memcmp(before.Bytes, bytes, sizeof bytes) == 0) {
            v.StatsBase = v.Stats; // nothing to write
            return;
        }
        std::string temp;
        int rc = platform::WriteTemporary(StatsFileName, bytes, sizeof bytes, temp);
        if (rc != 0) RunTimeError(rc, "write", StatsFileName);
        try {
            NodeLock hold(StatsFileName);
            StatsFileImage now;
            if (now.Read() && now.Same(before)) {
                rc = platform::RenameOver(temp, StatsFileName);
                if (rc != 0) RunTimeError(rc, "write", StatsFileName);
                TraceJackpot(v, change);
                v.StatsBase = v.Stats;
                return;
            }
        } catch (const ProgramEnd&) {
            platform::RemoveFile(temp); // ended while waiting for the lock
            throw;
        }
        platform::RemoveFile(temp);
        v.Stats = mine;
        v.StatsBase = base;
    }
    // Inside another locked step, or the file keeps changing: all of it
    // under the lock.
    NodeLock hold(StatsFileName);
    SyncStats(v);
    decide();
    PutStats(v);
}

void WriteStats(StoreVisit& v) {
    UpdateStats(v, [] {});
}

void WriteSettlement(StoreVisit& v, const std::function<void()>& decide,
                     std::string_view tag) {
    for (int attempt = 0;; ++attempt) {
        // Inside another locked step, or the files keep changing: all of
        // it under the lock.
        std::optional<NodeLock> outer;
        if (attempt >= 3 || HoldingNodeLock()) outer.emplace(StatsFileName);
        const PlayerRecord mineP = v.Player, baseP = v.PlayerBase;
        const StatsRecord mineS = v.Stats, baseS = v.StatsBase;
        const double stake = v.Stake;

        if (MonthTurnedOnDisk(v)) {
            NodeLock hold;
            FollowMonthTurn(v);
        }
        PlayerRecord mine = OnFile(v, v.Player), stored;
        uint8_t playerBefore[PlayerRecordSize];
        if (!StoredPlayer(v, mine, stored) ||
            platform::ReadExact(PlayerFileName, PlayerOffset(mine.RecordNo), playerBefore,
                                sizeof playerBefore) != 0) {
            // The record is not in the file: written the plain way, which
            // adds it again.
            decide();
            v.Stake = 0;
            WriteStats(v);
            WritePlayer(v);
            DropStakeFile(v);
            return;
        }
        StatsFileImage statsBefore;
        statsBefore.Read();
        MergeStatsImage(v, statsBefore);
        MergePlayer(stored, mine, v.PlayerBase);
        v.PlayerBase = stored;
        FromFile(v, mine);

        decide();
        v.Stake = 0;

        uint8_t statsBytes[StatsRecordSize], playerBytes[PlayerRecordSize];
        EncodeStats(v.Stats, statsBytes);
        EncodePlayer(v.Player, playerBytes);
        const bool statsChanged =
            !(statsBefore.Whole() && std::memcmp(statsBefore.Bytes, statsBytes, StatsRecordSize) == 0);
        const bool playerChanged = std::memcmp(playerBefore, playerBytes, PlayerRecordSize) != 0;
        const double jackpotChange = double(v.Stats.Jackpot) - double(v.StatsBase.Jackpot);
        Journal change(tag);
        if (statsChanged) change.Replace(StatsFileName, statsBytes, sizeof statsBytes);
        if (playerChanged)
            change.WriteAt(PlayerFileName, PlayerOffset(v.Player.RecordNo), playerBytes,
                           sizeof playerBytes);
        // The stake's record goes in the same change: once settled, the
        // stake is never given back.
        if (!v.StakeFile.empty()) change.Remove(v.StakeFile);
        change.Prepare();
        {
            NodeLock hold(StatsFileName);
            StatsFileImage statsNow;
            uint8_t playerNow[PlayerRecordSize];
            if (statsNow.Read() && statsNow.Same(statsBefore) &&
                platform::ReadExact(PlayerFileName, PlayerOffset(v.Player.RecordNo), playerNow,
                                    sizeof playerNow) == 0 &&
                std::memcmp(playerNow, playerBefore, sizeof playerNow) == 0 &&
                !MonthTurnedOnDisk(v)) {
                change.Commit();
                v.StakeFile.clear();
                TraceJackpot(v, jackpotChange);
                TraceLine("player " +
                          std::to_string(double(v.Player.TotalScore) - double(stored.TotalScore)) +
                          " " + std::to_string(v.Player.TurnsUsedToday - stored.TurnsUsedToday) +
                          " " + v.Player.PlayerName.Str());
                v.StatsBase = v.Stats;
                v.PlayerBase = v.Player;
                return;
            }
        }
        change.Drop();
        v.Player = mineP;
        v.PlayerBase = baseP;
        v.Stats = mineS;
        v.StatsBase = baseS;
        v.Stake = stake;
    }
}

void LoadHighScores(StoreVisit& v) {
    FileState state = LoadSingle(HighScoreFile, v.HighScores);
    if (state == FileState::Good) return;
    if (state == FileState::Damaged) {
        // The table only ever repeats the player file: built again.
        SysopNotice(std::string(HighScoreFileName) + " " +
                    Damage(HighScoreFileName, HighScoreTableSize, state) +
                    "; built again from the player file");
        RebuildHighScores(v);
        return;
    }
    HighScoreDefaults(v.HighScores);
    CreateSingle(HighScoreFile, v.HighScores, [] { return Missing(HighScoreFileName); });
}

namespace {
// The table put in place; quiet: no "Waiting to access" line while the
// lock is waited for.
void PutHighScores(const HighScoreTable& table, bool quiet) {
    uint8_t bytes[HighScoreTableSize];
    EncodeHighScores(table, bytes);
    PutWholeBrief(HighScoreFileName, bytes, sizeof bytes, quiet ? "" : HighScoreFileName);
}
} // namespace

void WriteHighScores(StoreVisit& v) {
    PutHighScores(v.HighScores, false);
}

namespace {
// The table built in memory from one pass over the player file: the one
// a write per player would leave.
void BuildHighScores(StoreVisit& v) {
    HighScoreDefaults(v.HighScores);
    CountPlayers(v);
    int32_t impossible = 0, first = -1;
    ScanPlayers(0, v.PlayerCount, [&](int32_t index, const uint8_t* rec) {
        // Most balances do not reach the last entry: only those are decoded.
        double total = DecodeReal48(rec + PlayerField::TotalScore);
        if (!PossiblePoints(total) && impossible++ == 0) first = index;
        total = RankedBalance(total);
        if (total >= v.HighScores.HighScores[9]) {
            PlayerRecord p;
            DecodePlayer(rec, p);
            p.TotalScore = total;
            EnterHighScore(v.HighScores, p);
        }
        return false;
    });
    if (impossible > 0)
        SysopNotice(std::string(PlayerFileName) + ": " + std::to_string(impossible) +
                    (impossible == 1 ? " record holds" : " records hold") +
                    " an impossible balance (the first is record " + std::to_string(first) +
                    "); ranked as 1000 in the high scores");
}
} // namespace

void RebuildHighScores(StoreVisit& v) {
    // Built without the lock; the lock is held for the rename alone.
    BuildHighScores(v);
    PutHighScores(v.HighScores, true);
}

bool RefreshHighScores(StoreVisit& v) {
    uint8_t before[HighScoreTableSize], after[HighScoreTableSize];
    EncodeHighScores(v.HighScores, before);
    BuildHighScores(v);
    EncodeHighScores(v.HighScores, after);
    if (std::equal(before, before + sizeof before, after)) return false;
    PutHighScores(v.HighScores, true);
    return true;
}

void LoadHallOfFame(StoreVisit& v) {
    uint8_t bytes[HallOfFameRecordSize];
    FileState state =
        ReadSingle(HallFameFileName, bytes, PlausibleHallOfFame, ReadErrors::Tolerated);
    if (state == FileState::Good) {
        DecodeHallOfFame(bytes, v.HallOfFame);
        Corrections c;
        CorrectHallOfFame(v.HallOfFame, c);
        if (c.Any()) {
            SysopNotice(std::string(HallFameFileName) + ": " + c.Text());
            PutCorrected(HallOfFameFile, bytes, v.HallOfFame);
        }
        return;
    }
    std::string damage = Damage(HallFameFileName, HallOfFameRecordSize, state);
    HallOfFameDefaults(v.HallOfFame);
    if (state == FileState::Unopenable) {
        SysopNotice(std::string(HallFameFileName) + " " + damage + "; " + MonthName() +
                    " is taken as the month in progress for this visit");
        return;
    }
    // Missing or damaged: made anew for this month by one node; the others
    // read that one.
    FileState made = CreateSingle(HallOfFameFile, v.HallOfFame, [] {
        uint8_t now[HallOfFameRecordSize];
        FileState s = ReadSingle(HallFameFileName, now, PlausibleHallOfFame, ReadErrors::Tolerated);
        return s == FileState::Missing || s == FileState::Damaged;
    });
    if (state == FileState::Damaged && made == FileState::Good)
        SysopNotice(std::string(HallFameFileName) + " " + damage + "; made anew for " +
                    MonthName() + ", without the champions it held");
}

void WriteHallOfFame(StoreVisit& v) {
    uint8_t bytes[HallOfFameRecordSize];
    EncodeHallOfFame(v.HallOfFame, bytes);
    PutWholeBrief(HallFameFileName, bytes, sizeof bytes, HallFameFileName);
}

void MonthlyRollover(StoreVisit& v) {
    if (!MonthHasEnded(v.HallOfFame)) return;
    const std::string month = MonthName();
    bool noticed = false;
    for (int attempt = 0;; ++attempt) {
        // The files keep changing: all of it under the lock.
        std::optional<NodeLock> outer;
        if (attempt >= 2) outer.emplace(HallFameFileName);
        // The month ends once: a node that finds the new month in the file
        // takes the caller's record from the new player file.
        HallOfFameRecord disk = v.HallOfFame;
        if (LoadSingle(HallOfFameFile, disk) == FileState::Good && !MonthHasEnded(disk)) {
            v.HallOfFame = disk;
            FindOrAddPlayer(v);
            return;
        }
        // A player file that holds a visit after today says the clock is
        // behind the month named (set back, or the file is wrong): the
        // month in the file is later than this one, not over. Nothing is
        // deleted on such a word, and nothing is written.
        if (std::string later = VisitAfterToday(v); !later.empty()) {
            SysopNotice(std::string(HallFameFileName) + " names " + disk.CurrentMonth.Str() +
                        " as the month in progress, but " + PlayerFileName +
                        " holds a visit on " + later + ", after today (" + TodayDate() +
                        "); no new month started and nothing deleted: is the clock right?");
            return;
        }
        if (!noticed) {
            noticed = true;
            v.RolloverFlag = true;
            Call(TheStore.Hooks.RolloverNotice);
        }
        // Last month's champion from last month's file, read without the
        // lock; then the three new files, written and flushed.
        uint64_t playersBefore = 0;
        platform::FileSize(PlayerFileName, playersBefore);
        BuildHighScores(v);
        const int32_t cleared = v.PlayerCount;
        HallOfFameRecord next = v.HallOfFame;
        const std::string ended = next.CurrentMonth.Str();
        std::string champion = "no champion recorded";
        for (int m = 1; m <= 12; ++m) {
            if (next.CurrentMonth == MonthNameOf(m)) {
                next.ChampNames[m - 1] = v.HighScores.HighNames[0];
                next.ChampScores[m - 1] = v.HighScores.HighScores[0];
                champion = "champion " + v.HighScores.HighNames[0].Str() + " with " +
                           NumberText(v.HighScores.HighScores[0]) + " points";
                break;
            }
        }
        next.CurrentMonth = month;
        HighScoreDefaults(v.HighScores);
        NewPlayer(v, 0);
        v.Stake = 0;
        uint8_t fame[HallOfFameRecordSize], table[HighScoreTableSize], record[PlayerRecordSize];
        EncodeHallOfFame(next, fame);
        EncodeHighScores(v.HighScores, table);
        EncodePlayer(v.Player, record);
        // One change: the new month, its empty table and its player file
        // land together, or the old month stays whole.
        Journal change("rollover");
        change.Replace(HallFameFileName, fame, sizeof fame);
        change.Replace(HighScoreFileName, table, sizeof table);
        change.Replace(PlayerFileName, record, sizeof record);
        change.Prepare();
        bool made = false;
        {
            NodeLock hold(HallFameFileName);
            uint64_t playersNow = 0;
            platform::FileSize(PlayerFileName, playersNow);
            HallOfFameRecord now;
            if (LoadSingle(HallOfFameFile, now) != FileState::Good || MonthHasEnded(now)) {
                if (playersNow == playersBefore || outer) {
                    change.Commit();
                    made = true;
                }
            }
        }
        if (made) {
            v.HallOfFame = next;
            v.PlayerBase = v.Player;
            CountPlayers(v);
            SysopNotice(std::string(HallFameFileName) + ": the month " + ended + " ended, " +
                        month + " begins: " + champion + "; " + std::to_string(cleared) +
                        (cleared == 1 ? " player" : " players") + " cleared from " +
                        PlayerFileName);
            return;
        }
        change.Drop();
    }
}

namespace {
// The daily winner's bonus on the winner's record as read (the lock is
// held): the 5,000 points go onto the record as the file holds it.
void PayWinnerLocked(StoreVisit& v, PlayerRecord paid) {
    const PlayerRecord base = paid;
    paid.TotalScore += 5000;
    TraceLine("player " + std::to_string(double(paid.TotalScore) - double(base.TotalScore)) + " " +
              std::to_string(paid.TurnsUsedToday - base.TurnsUsedToday) + " " +
              paid.PlayerName.Str());
    PlayerRecord stored;
    uint8_t bytes[PlayerRecordSize];
    int rc;
    if (StoredPlayer(v, paid, stored)) {
        MergePlayer(stored, paid, base);
        EncodePlayer(paid, bytes);
        rc = platform::WriteAt(PlayerFileName, PlayerOffset(paid.RecordNo), bytes, sizeof bytes);
    } else {
        paid.RecordNo = static_cast<int16_t>(v.PlayerCount);
        if (v.PlayerCount >= kMostPlayers) PlayerFileFull();
        EncodePlayer(paid, bytes);
        rc = platform::AppendAt(PlayerFileName, PlayerOffset(v.PlayerCount), bytes, sizeof bytes);
    }
    if (rc != 0) RunTimeError(rc, "write", PlayerFileName);
}
} // namespace

void PayDailyWinner(StoreVisit& v) {
    std::string today = TodayDate();
    if (v.Stats.TodayHighDate == today || v.RolloverFlag) return;
    // The winner's bonus and the new day of the statistics are one change,
    // prepared without the lock; under it put in place when the files are
    // still as read, so that the bonus is paid once.
    for (int attempt = 0; attempt < 3; ++attempt) {
        StatsFileImage before;
        if (!before.Read() || !before.Whole()) break;
        StatsRecord disk;
        DecodeStats(before.Bytes, disk);
        if (disk.TodayHighDate == today) { // another node paid
            MergeStats(v, disk);
            FindOrAddPlayer(v);
            return;
        }
        CountPlayers(v);
        const std::string winner = disk.TodayHighName.Str();
        PlayerRecord paid;
        int32_t hit = ScanPlayers(0, v.PlayerCount, [&](int32_t index, const uint8_t* rec) {
            if (!SameNameExactly(rec, winner)) return false;
            DecodePlayerAt(rec, index, paid);
            return true;
        });
        if (hit < 0) { // nobody to pay: the old day stays
            MergeStats(v, disk);
            FindOrAddPlayer(v);
            return;
        }
        uint8_t recordBefore[PlayerRecordSize];
        if (platform::ReadExact(PlayerFileName, PlayerOffset(hit), recordBefore,
                                sizeof recordBefore) != 0)
            break;
        const StatsRecord mine = v.Stats, base = v.StatsBase;
        MergeStats(v, disk);
        OpenStatsDay(v.Stats, today);
        paid.RecordNo = static_cast<int16_t>(hit);
        paid.TotalScore += 5000;
        uint8_t statsBytes[StatsRecordSize], record[PlayerRecordSize];
        EncodeStats(v.Stats, statsBytes);
        EncodePlayer(paid, record);
        Journal change("daily");
        change.Replace(StatsFileName, statsBytes, sizeof statsBytes);
        change.WriteAt(PlayerFileName, PlayerOffset(hit), record, sizeof record);
        change.Prepare();
        {
            NodeLock hold(StatsFileName);
            StatsFileImage now;
            uint8_t recordNow[PlayerRecordSize];
            if (now.Read() && now.Same(before) &&
                platform::ReadExact(PlayerFileName, PlayerOffset(hit), recordNow,
                                    sizeof recordNow) == 0 &&
                std::memcmp(recordNow, recordBefore, sizeof recordNow) == 0) {
                change.Commit();
                TraceLine("player 5000.000000 0 " + paid.PlayerName.Str());
                v.StatsBase = v.Stats;
                FindOrAddPlayer(v);
                return;
            }
        }
        change.Drop();
        v.Stats = mine;
        v.StatsBase = base;
    }
    {
        // Paid once: the node that finds the old day still in the file
        // under the lock pays and opens the new day.
        NodeLock hold(StatsFileName);
        SyncStats(v);
        if (!(v.Stats.TodayHighDate == today)) {
            CountPlayers(v);
            std::string winner = v.Stats.TodayHighName.Str();
            PlayerRecord paid;
            int32_t hit = ScanPlayers(0, v.PlayerCount, [&](int32_t index, const uint8_t* rec) {
                if (!SameNameExactly(rec, winner)) return false;
                DecodePlayerAt(rec, index, paid);
                return true;
            });
            if (hit >= 0) {
                PayWinnerLocked(v, paid);
                OpenStatsDay(v.Stats, today);
                PutStats(v);
            }
        }
    }
    FindOrAddPlayer(v);
}

void RecordTodayHigh(StoreVisit& v) {
    // Against today's high as the file holds it when written.
    UpdateStats(v, [&v] {
        if (v.Player.TodayScore >= v.Stats.TodayHighScore) {
            v.Stats.TodayHighScore = v.Player.TodayScore;
            v.Stats.TodayHighName = v.Player.PlayerName.View();
        }
    });
    TraceLine("leaving " + std::to_string(double(v.Player.TodayScore)) + " " +
              v.Player.PlayerName.Str());
}

// ---- The sysop's changes ----

namespace {
// The records of the player file for a scan of the sysop's: none without
// a file; a file that is there and cannot be opened is an error. Else
// every record: ScanPlayers stops at the last whole one the file holds
// when it opens it.
int32_t RecordsToScan() {
    int rc = OpenError(PlayerFileName);
    if (rc == platform::DosFileNotFound) return 0;
    if (rc != 0) RunTimeError(rc, "open", PlayerFileName);
    return INT32_MAX;
}
} // namespace

std::vector<PlayerRecord> ReadAllPlayers() {
    std::vector<PlayerRecord> all;
    ScanPlayers(0, RecordsToScan(), [&](int32_t, const uint8_t* rec) {
        DecodePlayer(rec, all.emplace_back());
        return false;
    });
    return all;
}

namespace {
// The index of the player of that name, its record in record; -1 when
// there is none.
int32_t FindNamed(std::string_view name, PlayerRecord& record) {
    const std::string upper = UpperCase(name);
    return ScanPlayers(0, RecordsToScan(), [&](int32_t index, const uint8_t* rec) {
        if (!SameNameAnyCase(rec, upper)) return false;
        DecodePlayerAt(rec, index, record);
        return true;
    });
}

// The change of a player's record and, when today's high names the
// player, of the statistics as the file holds them (the lock is held):
// one change. high sets today's high on the statistics read.
void CommitPlayerChange(std::string_view tag, const std::string& name,
                        const std::function<void(Journal&)>& players,
                        const std::function<void(StatsRecord&)>& high) {
    Journal change(tag);
    players(change);
    StatsFileImage stats;
    if (stats.Read() && stats.Whole()) {
        StatsRecord s;
        DecodeStats(stats.Bytes, s);
        if (s.TodayHighName == name) {
            high(s);
            uint8_t bytes[StatsRecordSize];
            EncodeStats(s, bytes);
            change.Replace(StatsFileName, bytes, sizeof bytes);
        }
    }
    change.Prepare();
    change.Commit();
}
} // namespace

bool FindPlayerNamed(std::string_view name, PlayerRecord& record) {
    return FindNamed(name, record) >= 0;
}

PlayerChange ChangePlayer(StoreVisit& v, std::string_view name,
                          const std::function<void(PlayerRecord&)>& change) {
    NodeLock hold(PlayerFileName);
    PlayerRecord base;
    const int32_t hit = FindNamed(name, base);
    if (hit < 0) return PlayerChange::NoSuchPlayer;
    base.RecordNo = static_cast<int16_t>(hit);
    v.Stake = 0;
    v.PlayerBase = base;
    v.Player = base;
    change(v.Player);
    WritePlayer(v);
    return PlayerChange::Done;
}

PlayerChange RenamePlayer(StoreVisit& v, std::string_view name, std::string_view newName) {
    {
        NodeLock hold(PlayerFileName);
        // One scan: the player's record and the first record of the new
        // name (each as FindNamed finds it).
        const std::string upper = UpperCase(name), upperNew = UpperCase(newName);
        PlayerRecord record;
        int32_t hit = -1, taken = -1;
        ScanPlayers(0, RecordsToScan(), [&](int32_t index, const uint8_t* rec) {
            if (hit < 0 && SameNameAnyCase(rec, upper)) {
                hit = index;
                DecodePlayerAt(rec, index, record);
            }
            if (taken < 0 && SameNameAnyCase(rec, upperNew)) taken = index;
            return hit >= 0 && taken >= 0;
        });
        if (hit < 0) return PlayerChange::NoSuchPlayer;
        if (taken >= 0 && taken != hit) return PlayerChange::NameTaken;
        const std::string old = record.PlayerName.Str();
        record.PlayerName = newName;
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(record, bytes);
        CommitPlayerChange(
            "rename", old,
            [&](Journal& change) {
                change.WriteAt(PlayerFileName, PlayerOffset(hit), bytes, sizeof bytes);
            },
            [&](StatsRecord& s) { s.TodayHighName = newName; });
    }
    RebuildHighScores(v);
    return PlayerChange::Done;
}

PlayerChange DeletePlayer(StoreVisit& v, std::string_view name) {
    {
        NodeLock hold(PlayerFileName);
        // One scan: the player's record (the first of that name, as
        // FindNamed finds it), and every other record, byte for byte, each
        // with its new place as its record number.
        const std::string upper = UpperCase(name);
        PlayerRecord record;
        int32_t hit = -1;
        std::vector<uint8_t> rest;
        ScanPlayers(0, RecordsToScan(), [&](int32_t index, const uint8_t* rec) {
            if (hit < 0 && SameNameAnyCase(rec, upper)) {
                hit = index;
                DecodePlayerAt(rec, index, record);
                return false;
            }
            const std::size_t at = rest.size();
            rest.insert(rest.end(), rec, rec + PlayerRecordSize);
            record_codec::Codec<int16_t>::Put(static_cast<int16_t>(at / PlayerRecordSize),
                                              rest.data() + at + PlayerField::RecordNo);
            return false;
        });
        if (hit < 0) return PlayerChange::NoSuchPlayer;
        CommitPlayerChange(
            "delete", record.PlayerName.Str(),
            [&](Journal& change) { change.Replace(PlayerFileName, rest.data(), rest.size()); },
            [](StatsRecord& s) {
                s.TodayHighName = EmptyEntryName;
                s.TodayHighScore = 0;
            });
    }
    RebuildHighScores(v);
    return PlayerChange::Done;
}

void InstallStoreHooks(const StoreHooks& hooks) {
    TheStore.Hooks = hooks;
}

void ResetStoreState() {
    TheStore.Noted.clear();
}
