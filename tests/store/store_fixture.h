// A door test with a data directory and helpers to lay out and read the
// store's files.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "store/golden.h"
#include "store/records.h"
#include "store/store.h"
#include "support/fakes.h"
#include "util/other_node_lock.h"

namespace storetest {

using golden::Bytes;

inline Bytes FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const Bytes& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline std::size_t FileLength(const std::string& path) {
    return FileBytes(path).size();
}

struct Seed {
    std::string Name;
    double Total = 1000;
    std::string LastPlayed = "12/13/26";
};

class StoreTest : public fake::DoorTest {
  protected:
    void SetUp() override {
        fake::DoorTest::SetUp();
        std::filesystem::create_directory("data");
    }

    static constexpr const char* kPlayers = "data/PIPSTACK.Dat";
    static constexpr const char* kStats = "data/Stats.Dat";
    static constexpr const char* kHigh = "data/HighScor.Dat";
    static constexpr const char* kFame = "data/HallFame.Dat";
    static constexpr const char* kLock = "data/busy.$$$";

    // Appends players to the player file, each with its own position as
    // record number.
    void AddPlayers(const std::vector<Seed>& seeds) {
        Bytes file = FileBytes(kPlayers);
        for (const Seed& s : seeds) {
            PlayerRecord r;
            r.RecordNo = static_cast<int16_t>(file.size() / PlayerRecordSize);
            r.PlayerName = s.Name;
            r.TotalScore = s.Total;
            r.TurnsAllowedToday = 50;
            r.MinutesLeftToday = 30;
            r.LastPlayed = s.LastPlayed;
            uint8_t b[PlayerRecordSize];
            EncodePlayer(r, b);
            file.insert(file.end(), b, b + PlayerRecordSize);
        }
        WriteFile(kPlayers, file);
    }

    PlayerRecord RecordAt(int index) {
        Bytes file = FileBytes(kPlayers);
        PlayerRecord r;
        EXPECT_GE(file.size(), static_cast<std::size_t>(PlayerRecordSize * (index + 1)));
        if (file.size() >= static_cast<std::size_t>(PlayerRecordSize * (index + 1)))
            DecodePlayer(file.data() + PlayerRecordSize * index, r);
        return r;
    }

    int RecordsInFile() { return static_cast<int>(FileLength(kPlayers) / PlayerRecordSize); }

    // A lock file that a node which died left behind: nobody holds it.
    void MakeDeadLock() { WriteFile(kLock, Bytes{'B', 'U', 'S', 'Y', '\r', '\n'}); }
    // Does a node hold the lock (the file itself stays once made)?
    bool LockThere() { return locktest::NodeLockHeld(); }
};

} // namespace storetest
