#include "store/store.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "door/door.h"
#include "flow/flow.h"
#include "platform/files.h"
#include "screens/screens.h"
#include "util/dates.h"
#include "util/helpers.h"
#include "util/lock.h"

PlayerRecord Player;
PlayerRecord ScratchPlayer;
int32_t PlayerCount = 0;
StatsRecord Stats;
HighScoreTable HighScores;
HallOfFameRecord HallOfFame;
bool RolloverFlag = false;
bool QuietWrite = false;

const char* const PlayerFileName = "data\\PIPSTACK.Dat";
const char* const StatsFileName = "data\\Stats.Dat";
const char* const HighScoreFileName = "data\\HighScor.Dat";
const char* const HallFameFileName = "data\\HallFame.Dat";

namespace {

constexpr std::size_t kNameCapacity = 30;

// The scans read the player file in blocks of this many records.
constexpr int32_t kBlockRecords = 400;
uint8_t ScanBuffer[kBlockRecords * PlayerRecordSize];

// 0 when the file opens for reading, else why not: file not found when
// there is nothing of that name, access denied when something is there
// that cannot be opened (a directory, a file without permission).
int OpenError(const char* name) {
    if (!platform::PathExists(name)) return platform::DosFileNotFound;
    if (!platform::CanOpenForReading(name)) return platform::DosAccessDenied;
    return 0;
}

int CreateEmpty(const char* name) {
    return platform::WriteAt(name, 0, nullptr, 0, true);
}

// A fatal error of a file written under the node lock: the lock goes
// first so the other nodes need not wait for it.
[[noreturn]] void FatalWhileLocked(int rc, std::string_view op, const char* name) {
    ReleaseLock();
    RunTimeError(rc, op, name);
}

template <int N> ShortString<N> Text(std::string_view s) {
    return ShortString<N>(s);
}

uint64_t PlayerOffset(int64_t recordNo) {
    return static_cast<uint64_t>(recordNo * PlayerRecordSize);
}

// Writes the record at its own position; the caller holds the lock.
void PutPlayer(const PlayerRecord& record) {
    uint8_t bytes[PlayerRecordSize];
    EncodePlayer(record, bytes);
    int rc = platform::WriteAt(PlayerFileName, PlayerOffset(record.RecordNo), bytes, sizeof bytes);
    if (rc != 0) FatalWhileLocked(rc, "write", PlayerFileName);
}

// The player file held open for one scan; any failure is fatal.
class ScanFile {
  public:
    ScanFile() : file_(PlayerFileName) {
        if (file_.OpenError() != 0) RunTimeError(file_.OpenError(), "open", PlayerFileName);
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
template <class Visit> int32_t ScanPlayers(int32_t from, int32_t to, Visit visit) {
    if (from >= to) return -1;
    ScanFile file;
    for (int32_t first = from; first < to; first += kBlockRecords) {
        int32_t n = std::min(kBlockRecords, to - first);
        file.Read(PlayerOffset(first), ScanBuffer, static_cast<std::size_t>(n) * PlayerRecordSize);
        for (int32_t i = 0; i < n; ++i)
            if (visit(first + i, ScanBuffer + i * PlayerRecordSize)) return first + i;
    }
    return -1;
}

// The stored name (length byte and text at offset 2) against a name
// already upper-cased: ASCII letters match in either case, every other
// character exactly.
bool SameNameAnyCase(const uint8_t* record, std::string_view upper) {
    const uint8_t* name = record + 2;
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
    const uint8_t* name = record + 2;
    std::size_t len = std::min<std::size_t>(name[0], kNameCapacity);
    return len == text.size() && std::memcmp(name + 1, text.data(), len) == 0;
}

// Looks for the caller among records from..to-1. The match becomes the
// current record; without one the current record is left holding the last
// record looked at, as a record-by-record search leaves it.
bool FindCaller(int32_t from, int32_t to, std::string_view upper) {
    int32_t hit = ScanPlayers(from, to, [&](int32_t index, const uint8_t* rec) {
        bool match = SameNameAnyCase(rec, upper);
        if (match || index == to - 1) DecodePlayer(rec, Player);
        return match;
    });
    return hit >= 0;
}

// One locked write of a single-record file at position 0.
void WriteSingle(const char* name, const uint8_t* bytes, std::size_t n, std::string_view notice,
                 bool wait, bool fatal) {
    LockForWrite(notice, wait);
    int rc = platform::WriteAt(name, 0, bytes, n);
    if (rc != 0 && fatal) FatalWhileLocked(rc, "write", name);
    ReleaseLock();
}

void StatsDefaults() {
    Stats.Reserved1 = Text<255>("");
    Stats.Reserved2 = Text<255>("");
    Stats.Reserved3 = Text<255>("");
    Stats.BellsOn = true;
    // No remote caller reaches the sysop menu until the sysop, logged on
    // at the console, sets a level.
    Stats.SysopSecLevel = 32000;
    Stats.TurnsPerDay = 50;
    Stats.TodayHighScore = 0;
    Stats.TodayHighName = Text<255>("No-One");
    Stats.CreatedMonth = Text<10>(MonthName());
    Stats.DataVersion = 10;
    Stats.Holder1Name = Text<30>("No-One");
    Stats.Holder1Score = 0;
    Stats.Holder1Date = Text<10>("00/00/00");
    Stats.Holder2Name = Text<30>("No-One");
    Stats.Holder2Score = 0;
    Stats.Holder2Date = Text<10>("00/00/00");
    Stats.Jackpot = 10000;
    Stats.Reserved.fill(0);
}

void HighScoreDefaults() {
    for (int k = 0; k < 10; ++k) {
        HighScores.HighNames[k] = Text<30>("No-One");
        HighScores.HighScores[k] = 0;
    }
    HighScores.Reserved.fill(0);
}

void HallOfFameDefaults() {
    HallOfFame.CurrentMonth = Text<3>(MonthName());
    for (int m = 0; m < 12; ++m) {
        HallOfFame.ChampNames[m] = Text<30>("No-one");
        HallOfFame.ChampScores[m] = 0;
    }
    HallOfFame.Reserved.fill(0);
}

// Puts a player into the table at the first place whose score it reaches;
// the entries below move down one and the last falls out.
void EnterHighScore(const PlayerRecord& p) {
    double s = p.TotalScore;
    for (int k = 0; k < 10; ++k) {
        if (s >= HighScores.HighScores[k]) {
            for (int j = 9; j > k; --j) {
                HighScores.HighNames[j] = HighScores.HighNames[j - 1];
                HighScores.HighScores[j] = HighScores.HighScores[j - 1];
            }
            HighScores.HighNames[k] = p.PlayerName;
            HighScores.HighScores[k] = p.TotalScore;
            return;
        }
    }
}

// Loads a file whose failures are not fatal (statistics, hall of fame): a
// failed read leaves the record in memory as it was; a missing file gets
// the defaults and is created; one that is there but cannot be opened gets
// the defaults in memory only.
template <int Size, class Record>
void LoadLenient(const char* name, Record& record, void (*decode)(const uint8_t*, Record&),
                 void (*defaults)(), void (*write)()) {
    int rc = OpenError(name);
    if (rc == 0) {
        uint8_t bytes[Size];
        if (platform::ReadExact(name, 0, bytes, sizeof bytes) == 0) decode(bytes, record);
        return;
    }
    defaults();
    if (rc == platform::DosFileNotFound && CreateEmpty(name) == 0) write();
}

} // namespace

// ---- Player database ----

void CountPlayers() {
    PlayerCount = 0;
    if (OpenError(PlayerFileName) != 0) return;
    uint64_t size = 0;
    if (platform::FileSize(PlayerFileName, size) != 0) return;
    PlayerCount = static_cast<int32_t>(std::min<uint64_t>(size / PlayerRecordSize, INT32_MAX));
}

void ReadPlayer(int32_t index, PlayerRecord& record) {
    uint8_t bytes[PlayerRecordSize];
    int rc =
        platform::ReadExact(PlayerFileName, PlayerOffset(int64_t{index} - 1), bytes, sizeof bytes);
    if (rc != 0) RunTimeError(rc, "read", PlayerFileName);
    DecodePlayer(bytes, record);
}

void NewPlayer(int16_t recordNo) {
    Player.PlayerName = Text<30>(Session.UserName);
    Player.RecordNo = recordNo;
    Player.TodayScore = 0;
    Player.TotalScore = 1000;
    Player.TurnsUsedToday = 0;
    Player.TurnsAllowedToday = 0;
    Player.MinutesLeftToday = 30;
    Player.LastPlayed = Text<8>("Never");
}

void WritePlayer(const PlayerRecord& record) {
    PlayerRecord copy = record;
    LockForWrite("", true);
    PutPlayer(copy);
    ReleaseLock();
}

void FindOrAddPlayer() {
    // Names are stored with 30 characters, so a longer name is matched on
    // those.
    std::string upper = UpperCase(Session.UserName).substr(0, kNameCapacity);

    // Look without the lock first: most callers are already there.
    int32_t looked = 0;
    int rc = OpenError(PlayerFileName);
    if (rc == 0) {
        CountPlayers();
        if (FindCaller(0, PlayerCount, upper)) return;
        looked = PlayerCount;
    } else if (rc != platform::DosFileNotFound) {
        RunTimeError(rc, "open", PlayerFileName);
    }

    // Adding: the count, a last look at records that other nodes added
    // meanwhile, and the append all run under the node lock, so that two
    // nodes adding callers at one moment never take the same record number.
    LockForWrite("", true);
    rc = OpenError(PlayerFileName);
    if (rc == platform::DosFileNotFound) {
        // Created only when missing: a file that is there is never emptied.
        rc = CreateEmpty(PlayerFileName);
        if (rc != 0) FatalWhileLocked(rc, "create", PlayerFileName);
        PlayerCount = 0;
    } else if (rc != 0) {
        FatalWhileLocked(rc, "open", PlayerFileName);
    } else {
        CountPlayers();
        // A file that shrank was started anew by a monthly rollover.
        int32_t from = looked <= PlayerCount ? looked : 0;
        if (FindCaller(from, PlayerCount, upper)) {
            ReleaseLock();
            return;
        }
    }
    NewPlayer(static_cast<int16_t>(PlayerCount));
    PutPlayer(Player);
    ReleaseLock();
    CountPlayers();
}

void DailyPlayerCheck() {
    if (Player.TurnsAllowedToday < Stats.TurnsPerDay) Player.TurnsAllowedToday = Stats.TurnsPerDay;

    std::string today = TodayDate();
    if (!(Player.LastPlayed == today)) {
        Player.TurnsUsedToday = 0;
        Player.LastPlayed = today;
        Player.MinutesLeftToday = 30;
        Player.TodayScore = 0;
        if (Player.TotalScore < 1) Player.TotalScore = 1000;
        Player.TurnsAllowedToday = Stats.TurnsPerDay;
        WritePlayer(Player);
    }

    // The sysop at the console always has the sysop menu.
    SysopAccess = int32_t{Session.SecurityLevel} >= Stats.SysopSecLevel || Session.LocalLogon;

    if (Player.MinutesLeftToday < 1) {
        MayPlay = false;
        Player.MinutesLeftToday = 2;
        ShowOutOfTime();
    }
    if (Player.TurnsUsedToday >= Player.TurnsAllowedToday) {
        MayPlay = false;
        ShowOutOfTurns();
    }
    if (Player.TotalScore < 1) {
        MayPlay = false;
        ShowOutOfPoints();
    }
}

// ---- Score files ----

void LoadStats() {
    LoadLenient<StatsRecordSize>(StatsFileName, Stats, DecodeStats, StatsDefaults, WriteStats);
}

void WriteStats() {
    uint8_t bytes[StatsRecordSize];
    EncodeStats(Stats, bytes);
    WriteSingle(StatsFileName, bytes, sizeof bytes, StatsFileName, true, false);
}

void LoadHighScores() {
    int rc = OpenError(HighScoreFileName);
    if (rc == 0) {
        uint8_t bytes[HighScoreTableSize];
        rc = platform::ReadExact(HighScoreFileName, 0, bytes, sizeof bytes);
        if (rc != 0) RunTimeError(rc, "read", HighScoreFileName);
        DecodeHighScores(bytes, HighScores);
        return;
    }
    if (rc != platform::DosFileNotFound) RunTimeError(rc, "open", HighScoreFileName);
    HighScoreDefaults();
    rc = CreateEmpty(HighScoreFileName);
    if (rc != 0) RunTimeError(rc, "create", HighScoreFileName);
    WriteHighScores();
}

void WriteHighScores() {
    uint8_t bytes[HighScoreTableSize];
    EncodeHighScores(HighScores, bytes);
    // While the table is rebuilt a held lock is taken over at once, silently.
    WriteSingle(HighScoreFileName, bytes, sizeof bytes, QuietWrite ? "" : HighScoreFileName,
                !QuietWrite, true);
}

void RebuildHighScores() {
    DeleteIfExists(HighScoreFileName);
    QuietWrite = true;
    // The table is built in memory from one pass over the player file and
    // written once at the end; the file is the one a write per player
    // would leave.
    HighScoreDefaults();
    CountPlayers();
    ScanPlayers(0, PlayerCount, [](int32_t, const uint8_t* rec) {
        // Most balances do not reach the last entry: only those are decoded.
        if (DecodeReal48(rec + 33) >= HighScores.HighScores[9]) {
            DecodePlayer(rec, ScratchPlayer);
            EnterHighScore(ScratchPlayer);
        }
        return false;
    });
    int rc = CreateEmpty(HighScoreFileName);
    if (rc != 0) RunTimeError(rc, "create", HighScoreFileName);
    WriteHighScores();
    QuietWrite = false;
}

void LoadHallOfFame() {
    LoadLenient<HallOfFameRecordSize>(HallFameFileName, HallOfFame, DecodeHallOfFame,
                                      HallOfFameDefaults, WriteHallOfFame);
}

void WriteHallOfFame() {
    uint8_t bytes[HallOfFameRecordSize];
    EncodeHallOfFame(HallOfFame, bytes);
    WriteSingle(HallFameFileName, bytes, sizeof bytes, HallFameFileName, true, false);
}

void MonthlyRollover() {
    std::string month = MonthName();
    if (UpperCase(HallOfFame.CurrentMonth.Str()) == UpperCase(month)) return;
    RolloverFlag = true;
    ShowRolloverNotice();
    RebuildHighScores();
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m) {
        if (HallOfFame.CurrentMonth == kMonths[m]) {
            HallOfFame.ChampNames[m] = HighScores.HighNames[0];
            HallOfFame.ChampScores[m] = HighScores.HighScores[0];
            break;
        }
    }
    HallOfFame.CurrentMonth = month;
    WriteHallOfFame();
    DeleteIfExists(HighScoreFileName);
    DeleteIfExists(PlayerFileName);
    LoadHighScores();
    FindOrAddPlayer();
}

void PayDailyWinner() {
    std::string today = TodayDate();
    if (Stats.TodayHighDate == today || RolloverFlag) return;
    CountPlayers();
    std::string winner = Stats.TodayHighName.Str();
    int32_t hit = ScanPlayers(0, PlayerCount, [&](int32_t, const uint8_t* rec) {
        if (!SameNameExactly(rec, winner)) return false;
        DecodePlayer(rec, Player);
        return true;
    });
    if (hit >= 0) {
        Player.TotalScore += 5000;
        WritePlayer(Player);
        Stats.TodayHighName = "No-One";
        Stats.TodayHighDate = today;
        Stats.TodayHighScore = 0;
        WriteStats();
    }
    FindOrAddPlayer();
}

void RecordTodayHigh() {
    if (Player.TodayScore >= Stats.TodayHighScore) {
        Stats.TodayHighScore = Player.TodayScore;
        Stats.TodayHighName = Player.PlayerName.View();
        WriteStats();
    }
}

void ResetStoreState() {
    Player = PlayerRecord{};
    ScratchPlayer = PlayerRecord{};
    PlayerCount = 0;
    Stats = StatsRecord{};
    HighScores = HighScoreTable{};
    HallOfFame = HallOfFameRecord{};
    RolloverFlag = false;
    QuietWrite = false;
}
