// A visit on this node while another node, driven by the input, writes
// the shared data files and holds the node lock at chosen moments: while
// this node waits for the lock, between its read and its write of the
// statistics (the write is then merged again), and across a new month (the
// caller is then added again to the new month's player file). Afterwards
// the ledger must hold: every player of the file once, and every balance,
// turn count and the jackpot equal to the start plus both nodes' changes;
// no lock and no temporary file left; the visit ended the way a visit
// ends (exit code 0: the caller hung up or a limit ended it), never with a
// run-time error.
//
// This node's changes are the game's own account of its decisions (the
// trace's "game" lines: what each settlement changed on the records it
// ran on), the other node's are what it wrote; both go to one trace in
// the order they were made, and the ledger is replayed from it.
//
// The input: the players of the file (a count byte, then for each two
// bytes of balance and a byte of turns used today); which of them calls
// (a byte; past the last: a new caller); the jackpot (two bytes, times
// 10); the other node's steps (a count byte, then five bytes each: the
// wait of this node it comes at (two bytes), what it does, two arguments);
// then the caller's keys (a byte 1: the next byte's worth of seconds
// pass; a byte 2: the caller hangs up there; else the caller's byte).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "door/input.h"
#include "door/session.h"
#include "door/startup.h"
#include "flow/flow.h"
#include "fuzz_support.h"
#include "platform/environment.h"
#include "store/records.h"
#include "store/rules.h"
#include "store/store.h"
#include "util/dates.h"
#include "util/lock.h"
#include "util/other_node_lock.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPlayers = "data/PIPSTACK.Dat";
constexpr const char* kStats = "data/Stats.Dat";
constexpr const char* kFame = "data/HallFame.Dat";
const std::string kOtherCaller = "Other Node Caller";

using fuzz::Upper;

std::string ReadAll(const char* name) {
    std::string s;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return s;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        s.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return s;
}

// A whole file replaced as a node does: written aside, then renamed over.
void Replace(const char* name, const uint8_t* bytes, std::size_t n) {
    const std::string aside = std::string(name) + ".other";
    fuzz::WriteFile(aside, std::string_view(reinterpret_cast<const char*>(bytes), n));
    FUZZ_CHECK(::rename(aside.c_str(), name) == 0, std::string("rename over ") + name);
}

std::vector<PlayerRecord> ReadPlayers() {
    const std::string bytes = ReadAll(kPlayers);
    std::vector<PlayerRecord> players(bytes.size() / PlayerRecordSize);
    for (std::size_t i = 0; i < players.size(); ++i)
        DecodePlayer(reinterpret_cast<const uint8_t*>(bytes.data()) + i * PlayerRecordSize,
                     players[i]);
    return players;
}

void WritePlayers(const std::vector<PlayerRecord>& players) {
    std::string bytes(players.size() * PlayerRecordSize, '\0');
    for (std::size_t i = 0; i < players.size(); ++i)
        EncodePlayer(players[i], reinterpret_cast<uint8_t*>(bytes.data()) + i * PlayerRecordSize);
    Replace(kPlayers, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

PlayerRecord MakePlayer(const std::string& name, int16_t recordNo, double total, int16_t turns) {
    PlayerRecord p;
    p.RecordNo = recordNo;
    p.PlayerName = name;
    p.TotalScore = total;
    p.TodayScore = 0;
    p.TurnsUsedToday = turns;
    p.TurnsAllowedToday = 50;
    p.MinutesLeftToday = 60;
    p.LastPlayed = TodayDate();
    return p;
}

void Trace(const std::string& line) {
    platform::AppendTrace(line + "\n");
}

// The other node: what it does at which of this node's waits. A step that
// writes takes the lock for its write, unless it holds it already; while
// this node holds it the step waits for the next wait.
struct OtherNode {
    struct Step {
        uint32_t at;
        uint8_t kind, a, b;
    };
    OtherNode() { lock.Release(); }
    std::deque<Step> steps;
    locktest::OtherNodeLock lock;
    int holdFor = 0; // waits the lock is still held for
    uint32_t waits = 0;
    int added = 0;

    void OnWait() {
        ++waits;
        if (lock.Held() && holdFor > 0 && --holdFor == 0) lock.Release();
        while (!steps.empty() && steps.front().at <= waits) {
            if (!Do(steps.front())) return; // not yet: at a later wait
            steps.pop_front();
        }
    }

    bool Do(const Step& s) {
        // The month ends on the other node once this node has loaded it
        // (before, this node would start the same month again itself).
        if (s.kind % 5 == 3 && !IsMonthName(TestVisit.Store.HallOfFame.CurrentMonth.Str()))
            return false;
        const bool had = lock.Held();
        if (!had) {
            lock.Take();
            if (!lock.Held()) return false;
        }
        switch (s.kind % 5) {
        case 0: holdFor = 1 + s.a % 64; return true; // keeps it
        case 1: AddToPlayer(s.a, s.b); break;
        case 2: AddToJackpot(s.b); break;
        case 3: NewMonth(); break;
        case 4: AddPlayer(); break;
        }
        if (!had) lock.Release();
        return true;
    }

    // A game of a player on the other node, won or lost.
    void AddToPlayer(uint8_t which, uint8_t amount) {
        std::vector<PlayerRecord> players = ReadPlayers();
        if (players.empty()) return;
        PlayerRecord& p = players[which % players.size()];
        double points = (static_cast<int8_t>(amount)) * 10.0;
        points = std::max(points, -double(p.TotalScore));
        p.TotalScore = double(p.TotalScore) + points;
        p.TurnsUsedToday = static_cast<int16_t>(p.TurnsUsedToday + 1);
        uint8_t bytes[PlayerRecordSize];
        EncodePlayer(p, bytes);
        int fd = ::open(kPlayers, O_WRONLY | O_CLOEXEC);
        FUZZ_CHECK(fd >= 0 && ::pwrite(fd, bytes, sizeof bytes,
                                        static_cast<off_t>(p.RecordNo) * PlayerRecordSize) ==
                                  static_cast<ssize_t>(sizeof bytes),
                   "the other node's write");
        ::close(fd);
        Trace("other player " + std::to_string(points) + " 1 " + p.PlayerName.Str());
    }

    void AddToJackpot(uint8_t amount) {
        const std::string bytes = ReadAll(kStats);
        if (bytes.size() < static_cast<std::size_t>(StatsRecordSize)) return;
        StatsRecord s;
        DecodeStats(reinterpret_cast<const uint8_t*>(bytes.data()), s);
        const double points = amount * 10.0;
        s.Jackpot = double(s.Jackpot) + points;
        uint8_t out[StatsRecordSize];
        EncodeStats(s, out);
        Replace(kStats, out, sizeof out);
        Trace("other jackpot " + std::to_string(points));
    }

    // The month ends on the other node: its caller alone in the new
    // player file, the hall of fame on the next month.
    void NewMonth() {
        const std::string bytes = ReadAll(kFame);
        if (bytes.size() < static_cast<std::size_t>(HallOfFameRecordSize)) return;
        HallOfFameRecord fame;
        DecodeHallOfFame(reinterpret_cast<const uint8_t*>(bytes.data()), fame);
        int month = 0;
        for (int m = 1; m <= 12; ++m)
            if (Upper(fame.CurrentMonth.Str()) == Upper(MonthNameOf(m))) month = m;
        fame.CurrentMonth = MonthNameOf(month % 12 + 1);
        uint8_t out[HallOfFameRecordSize];
        EncodeHallOfFame(fame, out);
        PlayerRecord first = MakePlayer(kOtherCaller, 0, 1000, 0);
        first.LastPlayed = "01/01/27"; // the other node's clock is in the new month
        WritePlayers({first});
        Replace(kFame, out, sizeof out);
        Trace("other newmonth");
    }

    // A new caller on the other node.
    void AddPlayer() {
        std::vector<PlayerRecord> players = ReadPlayers();
        const std::string name = "Other Caller " + std::to_string(++added);
        players.push_back(MakePlayer(name, static_cast<int16_t>(players.size()), 1000, 0));
        WritePlayers(players);
        Trace("other added " + name);
    }
};

struct Ledger {
    std::map<std::string, std::pair<double, int>> players; // upper name: points, turns
    double jackpot = 0;

    std::pair<double, int>& Player(const std::string& name) {
        // A player the file did not hold at the start joined as a new
        // player: 1,000 points, no turns.
        return players.try_emplace(Upper(name), 1000.0, 0).first->second;
    }

    void Apply(const std::string& line) {
        std::istringstream in(line);
        std::string word, name;
        in >> word;
        if (word == "game") {
            double points = 0, jack = 0;
            int turns = 0;
            in >> points >> turns >> jack;
            std::getline(in >> std::ws, name);
            jackpot += jack;
            // A decision on the jackpot alone names a caller who may not be
            // in the file (a new month began on the other node).
            if (points == 0 && turns == 0) return;
            auto& p = Player(name);
            p.first += points;
            p.second += turns;
        } else if (word == "newmonth") {
            // This node's caller, added again to the new month's file.
            std::getline(in >> std::ws, name);
            Player(name);
        } else if (word == "other") {
            in >> word;
            if (word == "player") {
                double points = 0;
                int turns = 0;
                in >> points >> turns;
                std::getline(in >> std::ws, name);
                auto& p = Player(name);
                p.first += points;
                p.second += turns;
            } else if (word == "jackpot") {
                double points = 0;
                in >> points;
                jackpot += points;
            } else if (word == "newmonth") {
                players.clear();
                Player(kOtherCaller);
            } else if (word == "added") {
                std::getline(in >> std::ws, name);
                Player(name);
            }
        }
    }
};

bool Near(double got, double want) {
    return std::fabs(got - want) <= 1e-6 * std::max(1.0, std::fabs(want));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::FreshScratchDirectory();
    fuzz::FakePlatform fakes;
    fuzz::InputReader in(data, size);
    const std::string trace = fs::current_path().string() + "/trace.txt";
    platform::InstallTestHooks({trace});

    // The last minutes of a month: the other node may start the next one.
    fakes.clock.SetNow(2026, 12, 31, 23, 50);
    fs::create_directory("data");
    Ledger start;
    std::vector<PlayerRecord> players;
    const int count = 1 + in.Byte() % 6;
    for (int i = 0; i < count; ++i) {
        const double total = in.Byte() | in.Byte() << 8;
        const int16_t turns = in.Byte() % 4;
        const std::string name = "Player " + std::to_string(i + 1);
        players.push_back(MakePlayer(name, static_cast<int16_t>(i), total, turns));
        start.players[Upper(name)] = {total, turns};
    }
    WritePlayers(players);
    const uint8_t caller = in.Byte();
    Session.UserName = caller < count ? "Player " + std::to_string(caller + 1) : "New Caller";
    StatsRecord stats;
    StatsDefaults(stats);
    stats.TurnsPerDay = 50;
    stats.TodayHighDate = TodayDate(); // the day's winner is paid already
    stats.Jackpot = (in.Byte() | in.Byte() << 8) * 10.0;
    start.jackpot = stats.Jackpot;
    uint8_t bytes[StatsRecordSize > HallOfFameRecordSize ? StatsRecordSize : HallOfFameRecordSize];
    EncodeStats(stats, bytes);
    Replace(kStats, bytes, StatsRecordSize);
    HallOfFameRecord fame;
    HallOfFameDefaults(fame);
    EncodeHallOfFame(fame, bytes);
    Replace(kFame, bytes, HallOfFameRecordSize);

    OtherNode other;
    for (int n = in.Byte() % 17; n > 0; --n) {
        OtherNode::Step s;
        s.at = in.Byte() | in.Byte() << 8;
        s.kind = in.Byte();
        s.a = in.Byte();
        s.b = in.Byte();
        other.steps.push_back(s);
    }
    std::stable_sort(other.steps.begin(), other.steps.end(),
                     [](const auto& x, const auto& y) { return x.at < y.at; });
    // The other node acts whenever this node waits (for a key, the lock, a
    // pause).
    fakes.clock.OnWait = [&other] { other.OnWait(); };

    Session.SecurityLevel = 10;
    Session.MinutesLeft = 60;
    Session.AnsiEnabled = true;
    fake::ConnectRemote(fakes.line, 38400);
    DoorPrepareScreen();

    fuzz::PlayScript(fakes, in.Rest(), false);

    int code = -1;
    try {
        code = RunProgram(TestVisit);
    } catch (const ProgramEnd& end) {
        code = end.ExitCode;
    }
    FUZZ_CHECK(code == 0, "the visit ended with " + std::to_string(code));
    DoorExit();
    try {
        ReturnStake(StoreState);
    } catch (const ProgramEnd& end) {
        FUZZ_CHECK(false, "giving the stake back ended with " + std::to_string(end.ExitCode));
    }
    other.lock.Release();
    fakes.clock.OnWait = nullptr;
    fuzz::CheckNothingLeftBehind();

    // The ledger, replayed in the order the changes were made.
    Ledger want = start;
    const std::string told = ReadAll(trace.c_str());
    // TWONODE_TRACE=1 shows what both nodes did (to read a finding).
    if (std::getenv("TWONODE_TRACE") != nullptr) std::fprintf(stderr, "%s", told.c_str());
    std::istringstream lines(told);
    for (std::string line; std::getline(lines, line);)
        want.Apply(line);

    std::map<std::string, int> seen;
    for (const PlayerRecord& p : ReadPlayers()) {
        const std::string name = Upper(p.PlayerName.Str());
        FUZZ_CHECK(++seen[name] == 1, "player " + name + " is in the file twice");
        // The new caller is added at the visit's start (no trace of it).
        if (name == "NEW CALLER") want.Player(name);
        auto found = want.players.find(name);
        FUZZ_CHECK(found != want.players.end(), "player " + name + " is not in the ledger");
        FUZZ_CHECK(Near(p.TotalScore, found->second.first),
                   name + " has " + std::to_string(double(p.TotalScore)) + " points, the ledger " +
                       std::to_string(found->second.first));
        FUZZ_CHECK(p.TurnsUsedToday == found->second.second,
                   name + " used " + std::to_string(p.TurnsUsedToday) + " turns, the ledger " +
                       std::to_string(found->second.second));
    }
    for (const auto& [name, value] : want.players)
        FUZZ_CHECK(seen.count(name) == 1, "player " + name + " was lost");
    const std::string statsNow = ReadAll(kStats);
    FUZZ_CHECK(statsNow.size() == static_cast<std::size_t>(StatsRecordSize),
               "Stats.Dat is " + std::to_string(statsNow.size()) + " bytes");
    StatsRecord end;
    DecodeStats(reinterpret_cast<const uint8_t*>(statsNow.data()), end);
    FUZZ_CHECK(Near(end.Jackpot, want.jackpot), "the jackpot is " +
                                                   std::to_string(double(end.Jackpot)) +
                                                   ", the ledger " + std::to_string(want.jackpot));
    return 0;
}
