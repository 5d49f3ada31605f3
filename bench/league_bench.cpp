// The league's hub at full size: 1,000 member boards of 100 players each.
// Times the whole `pipstack-sysop league hub-import` (each packet read from
// the secure inbound, its signature checked, kept, and the standings merged,
// signed and written) and the merge alone, then prints the process's peak
// memory. Goals: the hub-import under a second, peak memory under 50 MB.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/environment.h"
#include "platform/clock.h"
#include "platform/linux.h"
#include "store/league_config.h"
#include "store/league_packet.h"
#include "sysop/command.h"

namespace {

constexpr int kMembers = 1000, kPlayers = 100;

std::vector<std::string> Secrets; // each member's secret key
std::vector<MemberPacket> Packets;
LeagueMonth Month;
uint64_t Sequence = 0;

FtnAddress MemberAddress(int i) {
    return {2, static_cast<uint16_t>(100 + i / 500), static_cast<uint16_t>(1 + i % 500), 0};
}

void MakeHub() {
    std::filesystem::create_directories("data");
    std::filesystem::create_directories("in");
    std::string hubSecret;
    LeagueKey hubPublic;
    MakeLeagueKeys(hubSecret, hubPublic);
    std::ofstream key("hub.key");
    key << LeagueKeyText(LeagueKey(hubSecret.begin(), hubSecret.end())) << "\n";
    std::ofstream cfg("league.cfg");
    cfg << "league = Bench\naddress = 2:1/1\nboard = Hub\nhub = 2:1/1\noutbound = out\n"
           "inbound = in\nsecret-key = hub.key\n";
    for (int i = 0; i < kMembers; ++i) {
        std::string secret;
        LeagueKey pub;
        MakeLeagueKeys(secret, pub);
        Secrets.push_back(secret);
        cfg << "member = " << MemberAddress(i).Text() << " " << LeagueKeyText(pub) << "\n";
        MemberPacket p;
        p.Header = {"Bench", MemberAddress(i), Month, 0};
        p.Board = "Board " + std::to_string(i);
        for (int k = 0; k < kPlayers; ++k)
            p.Players.push_back({"Player " + std::to_string(i) + "-" + std::to_string(k),
                                 static_cast<double>((i * 7919 + k * 104729) % 1000000)});
        std::sort(p.Players.begin(), p.Players.end(),
                  [](const LeaguePlayer& a, const LeaguePlayer& b) { return a.Points > b.Points; });
        Packets.push_back(std::move(p));
    }
}

// A fresh month of every member in the inbound, each newer than the last.
void FillInbound() {
    ++Sequence;
    for (int i = 0; i < kMembers; ++i) {
        Packets[static_cast<std::size_t>(i)].Header.Sequence = Sequence;
        std::ofstream f("in/pslg-m-" + std::to_string(i) + ".psl", std::ios::binary);
        f << EncodeMemberPacket(Packets[static_cast<std::size_t>(i)],
                                Secrets[static_cast<std::size_t>(i)]);
    }
}

void BM_HubImport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        FillInbound();
        state.ResumeTiming();
        std::ostringstream out, err;
        SysopIo io{out, err};
        const int code = RunSysop({"league", "hub-import"}, io);
        if (code != 0 || out.str() != "Applied 1000 member packets\n") {
            state.SkipWithError(("hub-import failed: " + out.str() + err.str()).c_str());
            break;
        }
    }
}

void BM_Merge(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MergeStandings(Packets, Month));
}

} // namespace

int main(int argc, char** argv) {
    platform::InstallMaintenancePlatform(platform::ReadEnvironment());
    std::string dir =
        (std::filesystem::temp_directory_path() / "pipstack-league-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return 1;
    std::filesystem::current_path(dir);
    {
        // The month as the program's own clock tells it.
        platform::DateTime d = platform::TheClock().Now();
        Month = {static_cast<uint16_t>(d.Year), static_cast<uint8_t>(d.Month)};
    }
    MakeHub();

    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("HubImport_1000x100", BM_HubImport)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("Merge_1000x100", BM_Merge)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    struct rusage ru {};
    ::getrusage(RUSAGE_SELF, &ru);
    const double peakMb = ru.ru_maxrss / 1024.0;
    std::printf("peak memory: %.1f MB (goal < 50 MB)\n", peakMb);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    return peakMb < 50 ? 0 : 1;
}
