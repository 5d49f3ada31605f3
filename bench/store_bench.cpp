// The store's scans over a full player file (32,767 records), each timed
// against one plain sequential read of the same file: finding the last
// caller, adding a new caller, rebuilding the high-score table and the
// daily-winner scan. Prints each as a ratio to that read (goal: at most 3)
// and the process's peak memory (goal: under 8 MB). Times are medians of
// seven repetitions, so a busy machine disturbs the ratios less.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "door/session.h"
#include "platform/linux_clock.h"
#include "store/records.h"
#include "store/store.h"
#include "util/dates.h"

namespace {

// The visit's store part the benchmarks work on.
StoreVisit StoreState;
PlayerRecord& Player = StoreState.Player;
StatsRecord& Stats = StoreState.Stats;
HighScoreTable& HighScores = StoreState.HighScores;

constexpr int kRecords = 32767;
constexpr const char* kFile = "data/PIPSTACK.Dat";
constexpr std::size_t kChunk = 64 * 1024;

std::string NameOf(int i) {
    return "Player Number " + std::to_string(i);
}

// Fills the player file block by block (never the whole file in memory).
void FillPlayerFile() {
    std::FILE* f = std::fopen(kFile, "wb");
    if (!f) std::abort();
    uint32_t seed = 12345;
    uint8_t bytes[PlayerRecordSize];
    for (int i = 0; i < kRecords; ++i) {
        PlayerRecord r;
        r.RecordNo = static_cast<int16_t>(i);
        r.PlayerName = NameOf(i);
        seed = seed * 1103515245u + 12345u;
        r.TotalScore = static_cast<double>((seed >> 8) % 200000);
        r.TurnsAllowedToday = 50;
        r.MinutesLeftToday = 30;
        r.LastPlayed = "01/01/26";
        EncodePlayer(r, bytes);
        std::fwrite(bytes, 1, sizeof bytes, f);
    }
    std::fclose(f);
}

void Truncate(int records) {
    if (::truncate(kFile, static_cast<off_t>(records) * PlayerRecordSize) != 0) std::abort();
}

// The floor: one plain sequential read of the whole file.
void BM_SequentialRead(benchmark::State& state) {
    static char buf[kChunk];
    for (auto _ : state) {
        int fd = ::open(kFile, O_RDONLY);
        uint64_t sum = 0;
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            sum += static_cast<uint8_t>(buf[n - 1]);
        ::close(fd);
        benchmark::DoNotOptimize(sum);
    }
}

void BM_FindLastPlayer(benchmark::State& state) {
    StoreState.Caller.Name = NameOf(kRecords - 1);
    for (auto _ : state) {
        FindOrAddPlayer(StoreState);
        if (Player.RecordNo != kRecords - 1) state.SkipWithError("wrong record");
    }
}

// The file holds one record less before each add, so the new caller
// becomes record 32,767 and the file is full again.
void BM_AddNewPlayer(benchmark::State& state) {
    StoreState.Caller.Name = "Somebody New";
    for (auto _ : state) {
        state.PauseTiming();
        Truncate(kRecords - 1);
        state.ResumeTiming();
        FindOrAddPlayer(StoreState);
        if (Player.RecordNo != kRecords - 1) state.SkipWithError("wrong record");
    }
    // Untimed: the loop is over. The other benchmarks want the file as filled.
    FillPlayerFile();
}

void BM_RebuildHighScores(benchmark::State& state) {
    for (auto _ : state) {
        RebuildHighScores(StoreState);
        benchmark::DoNotOptimize(HighScores.HighScores[0].Value);
    }
}

// Yesterday's high scorer is the last record: the scan reads the whole
// file, pays and finds the caller (the first record) again.
void BM_PayDailyWinner(benchmark::State& state) {
    StoreState.Caller.Name = NameOf(0);
    for (auto _ : state) {
        state.PauseTiming();
        Stats.TodayHighName = NameOf(kRecords - 1);
        Stats.TodayHighDate = "01/01/95";
        state.ResumeTiming();
        PayDailyWinner(StoreState);
        if (!(Stats.TodayHighName == "No-One")) state.SkipWithError("not paid");
    }
}

// Keeps each benchmark's median time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> Times, CpuTimes;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" &&
                !r.error_occurred) {
                Times[r.run_name.function_name] = r.GetAdjustedRealTime();
                CpuTimes[r.run_name.function_name] = r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    static platform::SystemClock clock;
    platform::SetClock(&clock);

    std::string dir =
        (std::filesystem::temp_directory_path() / "pipstack-store-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    std::filesystem::current_path(dir);
    std::filesystem::create_directory("data");

    FillPlayerFile();
    StoreState.Caller.Name = NameOf(0);
    LoadStats(StoreState);
    LoadHighScores(StoreState);

    benchmark::Initialize(&argc, argv);
    for (auto* b : {benchmark::RegisterBenchmark("SequentialRead", BM_SequentialRead),
                    benchmark::RegisterBenchmark("FindOrAddPlayer_Last", BM_FindLastPlayer),
                    benchmark::RegisterBenchmark("FindOrAddPlayer_New", BM_AddNewPlayer),
                    benchmark::RegisterBenchmark("RebuildHighScores", BM_RebuildHighScores),
                    benchmark::RegisterBenchmark("PayDailyWinner", BM_PayDailyWinner)})
        b->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\nPlayer file: %d records, %d bytes\n", kRecords, kRecords * PlayerRecordSize);
    bool ok = true;
    auto floor = reporter.Times.find("SequentialRead");
    if (floor == reporter.Times.end() || floor->second <= 0) {
        std::printf("no floor measured\n");
        ok = false;
    } else {
        // The goal is judged on wall time; CPU time is shown beside it
        // because other work on the machine stretches wall time.
        double cpuFloor = reporter.CpuTimes["SequentialRead"];
        std::printf("%-24s %12s %8s %12s %10s\n", "operation", "time (us)", "ratio", "cpu (us)",
                    "cpu ratio");
        for (const char* name : {"SequentialRead", "FindOrAddPlayer_Last", "FindOrAddPlayer_New",
                                 "RebuildHighScores", "PayDailyWinner"}) {
            auto it = reporter.Times.find(name);
            if (it == reporter.Times.end()) {
                std::printf("%-24s %12s\n", name, "not run");
                continue;
            }
            double ratio = it->second / floor->second;
            if (ratio > 3) ok = false;
            double cpu = reporter.CpuTimes[name];
            std::printf("%-24s %12.1f %8.2f %12.1f %10.2f%s\n", name, it->second, ratio, cpu,
                        cpuFloor > 0 ? cpu / cpuFloor : 0.0, ratio > 3 ? "  ratio > 3" : "");
        }
    }
    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    double peakMb = ru.ru_maxrss / 1024.0;
    if (peakMb >= 8) ok = false;
    std::printf("peak memory: %.1f MB (goal < 8 MB)\n", peakMb);
    std::printf("%s\n", ok ? "goals met" : "GOALS NOT MET");

    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
