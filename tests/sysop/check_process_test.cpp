// The real pipstack-sysop checks and repairs a damaged door directory
// given with --dir: the faults on standard output with exit code 1, the
// repair with its copy and exit code 0, then a clean check.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/store_fixture.h"
#include "support/process.h"

namespace {

using namespace storetest;
namespace fs = std::filesystem;

// Reuses StoreTest's temporary door directory (dir) and its record helpers: AddPlayers, FileBytes,
// RecordAt.
class CheckProcessTest : public StoreTest {};

TEST_F(CheckProcessTest, RealProgramFindsRepairsAndPasses) {
    AddPlayers({{"Alice", 2500}, {"Bob", 1500}});
    Bytes players = FileBytes(kPlayers);
    // The byte at offset PlayerRecordSize is the first byte of record 1. The expected message
    // reads it as Bob's RecordNo.
    players[PlayerRecordSize] = 5; // Bob's RecordNo
    // Two records plus 10 stray bytes make the 330 bytes the check reports, so each record here is
    // 160 bytes.
    players.resize(players.size() + 10, 0xAA);
    WriteFile(kPlayers, players);
    fs::create_directory("elsewhere");

    // The program runs from another working directory, so the door directory can come only from
    // --dir.
    fake::ProcessResult check = fake::RunPipstackSysop({"--dir", dir, "check"}, dir + "/elsewhere");
    EXPECT_EQ(check.ExitCode, 1) << check.Output << check.Errors;
    EXPECT_NE(check.Output.find("data/PIPSTACK.Dat record 1 (Bob): RecordNo is 5, not its "
                                "position 1; --repair sets it to 1\n"),
              std::string::npos)
        << check.Output;
    EXPECT_NE(check.Output.find("data/PIPSTACK.Dat: 330 bytes is no whole number"),
              std::string::npos);
    EXPECT_NE(check.Output.find("2 faults in data/: 2 --repair can mend, 0 it cannot\n"),
              std::string::npos)
        << check.Output;
    EXPECT_EQ(check.Errors, "");

    // No --dir here: the program runs in the door directory itself.
    fake::ProcessResult repair = fake::RunPipstackSysop({"check", "--repair"}, dir);
    EXPECT_EQ(repair.ExitCode, 0) << repair.Output << repair.Errors;
    EXPECT_NE(repair.Output.find("RecordNo is 5, not its position 1; --repair sets it to 1: "
                                 "mended\n"),
              std::string::npos)
        << repair.Output;
    std::size_t at = repair.Output.find("copy kept: data/PIPSTACK.Dat.bak-");
    ASSERT_NE(at, std::string::npos) << repair.Output;
    // Offset 11 skips "copy kept: " (11 characters), so copy is the kept file's path, up to the
    // end of that line.
    std::string copy = repair.Output.substr(at + 11, repair.Output.find('\n', at) - at - 11);
    // The copy holds the damaged file exactly as it was, including the wrong RecordNo and the 10
    // stray bytes.
    EXPECT_EQ(FileBytes(copy), players);
    // The repair drops the 10 stray bytes, leaving the two whole records.
    EXPECT_EQ(FileLength(kPlayers), 2u * PlayerRecordSize);
    EXPECT_EQ(RecordAt(1).RecordNo, 1);

    fake::ProcessResult again = fake::RunPipstackSysop({"check"}, dir);
    EXPECT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_EQ(again.Output, "no faults in data/\n");
}

TEST_F(CheckProcessTest, RealProgramSaysWhatItCannotDo) {
    fs::remove_all("data");
    fake::ProcessResult r = fake::RunPipstackSysop({"check"}, dir);
    EXPECT_EQ(r.ExitCode, 1);
    // The refusal goes to standard error only; nothing is printed to standard output.
    EXPECT_EQ(r.Output, "");
    EXPECT_NE(r.Errors.find("pipstack-sysop: no data/ directory in "), std::string::npos)
        << r.Errors;
}

} // namespace
