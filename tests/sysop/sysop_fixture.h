// A door directory for the maintenance program's tests: the store's test
// directory, with the program run in-process on string streams.
#pragma once
#include <sstream>
#include <string>
#include <vector>

#include "store/rules.h"
#include "store/store_fixture.h"
#include "sysop/command.h"

namespace sysoptest {

struct SysopRun {
    int Code = -1;
    std::string Out, Err;
};

class SysopTest : public storetest::StoreTest {
  protected:
    SysopRun Sysop(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        SysopIo io{out, err};
        SysopRun run;
        run.Code = RunSysop(args, io);
        run.Out = out.str();
        run.Err = err.str();
        return run;
    }

    // Today's high in a statistics file of the new installation.
    void StatsWithHigh(const std::string& name, double score, double jackpot = 10000) {
        StatsRecord s;
        StatsDefaults(s);
        s.TodayHighName = name;
        s.TodayHighScore = score;
        s.TodayHighDate = "12/13/26";
        s.Jackpot = jackpot;
        uint8_t b[StatsRecordSize];
        EncodeStats(s, b);
        storetest::WriteFile(kStats, storetest::Bytes(b, b + StatsRecordSize));
    }

    StatsRecord StatsInFile() {
        storetest::Bytes b = storetest::FileBytes(kStats);
        StatsRecord s;
        EXPECT_EQ(b.size(), static_cast<std::size_t>(StatsRecordSize));
        if (b.size() == static_cast<std::size_t>(StatsRecordSize)) DecodeStats(b.data(), s);
        return s;
    }
};

} // namespace sysoptest
