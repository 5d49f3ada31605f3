// The repair of what the check found: under the node lock, with the
// store's own procedures where the door has one (finishing a journal,
// giving dead nodes' stakes back, removing leftovers, rebuilding the
// score table) and otherwise by writing each file whole as its verdict
// mends it; a copy of every file first.
#include <functional>
#include <initializer_list>

#include "door/session.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "store/store.h"
#include "sysop/check.h"
#include "sysop/faults.h"
#include "util/dates.h"
#include "util/helpers.h"
#include "util/journal.h"
#include "util/lock.h"

namespace {

// The copies of the files a repair changes: each file copied once, before
// its first change, to <file>.bak-<stamp> (or -2, -3, ... after it when
// that name is taken: an earlier copy is never overwritten).
class Copies {
  public:
    explicit Copies(std::string stamp) : stamp_(std::move(stamp)) {}

    // Empty when the file is copied (or there is no file to copy), else
    // why no copy could be made.
    std::string Keep(const std::string& name) {
        const std::string file = platform::HostPath(name);
        for (const Kept& k : kept_)
            if (k.File == file) return "";
        if (!platform::PathExists(file)) return "";
        Kept k{file, "", ""};
        if (int rc = platform::ReadWhole(file, k.Bytes); rc != 0)
            return "no copy of " + file + " could be made (" + DosErrorText(rc) + ")";
        for (int n = 1;; ++n) {
            k.Copy = file + ".bak-" + stamp_ + (n == 1 ? "" : "-" + std::to_string(n));
            int rc = platform::WriteNew(k.Copy, k.Bytes.data(), k.Bytes.size());
            if (rc == platform::DosFileExists) continue;
            if (rc != 0) return "no copy of " + file + " could be made (" + DosErrorText(rc) + ")";
            break;
        }
        kept_.push_back(std::move(k));
        return "";
    }
    std::string KeepAll(std::initializer_list<std::string> names) {
        for (const std::string& name : names)
            if (std::string why = Keep(name); !why.empty()) return why;
        return "";
    }

    // The copies of files the repair changed or removed; a copy of a file
    // that is as it was goes again.
    std::vector<std::string> Finish() {
        std::vector<std::string> kept;
        for (const Kept& k : kept_) {
            std::string now;
            if (platform::PathExists(k.File) && platform::ReadWhole(k.File, now) == 0 &&
                now == k.Bytes)
                platform::RemoveFile(k.Copy);
            else
                kept.push_back(k.Copy);
        }
        return kept;
    }

  private:
    struct Kept {
        std::string File, Copy, Bytes;
    };
    std::string stamp_;
    std::vector<Kept> kept_;
};

using Belongs = std::function<bool(const CheckFinding&)>;

Belongs OfKinds(std::initializer_list<Fault> kinds) {
    std::vector<Fault> list(kinds);
    return [list](const CheckFinding& f) {
        for (Fault k : list)
            if (f.Kind == k) return true;
        return false;
    };
}

Belongs OfFile(const char* name) {
    std::string file = platform::HostPath(name);
    return [file](const CheckFinding& f) { return f.File == file; };
}

} // namespace

RepairOutcome RepairDataDirectory(const std::vector<CheckFinding>& findings,
                                  const std::string& stamp) {
    RepairOutcome out;
    Copies copies(stamp);
    auto mendable = [&](const Belongs& belongs) {
        for (const CheckFinding& f : findings)
            if (!f.Repair.empty() && belongs(f)) return true;
        return false;
    };
    auto failed = [&](const Belongs& belongs, const std::string& why) {
        for (const CheckFinding& f : findings)
            if (!f.Repair.empty() && belongs(f)) out.NotDone.emplace_back(f, why);
    };

    // The lock file first: a link at its name keeps the lock from every
    // node, this one too.
    const Belongs lockFile = OfKinds({Fault::LockFile});
    if (mendable(lockFile))
        if (int rc = platform::RemoveFile(LockFileName); rc != 0)
            failed(lockFile, std::string("it could not be removed (") + DosErrorText(rc) + ")");
    if (platform::IsSymbolicLink(LockFileName) || platform::IsDirectory(LockFileName)) {
        failed([](const CheckFinding& f) { return f.Kind != Fault::LockFile; },
               std::string("the node lock cannot be taken at ") + LockFileName);
        return out;
    }

    NodeLock hold(Leftovers::Leave);

    // What nodes that ended in the middle of a change left, finished as
    // the next node to start would: the journal, then the stakes, then
    // the temporary files.
    const Belongs journal = OfKinds({Fault::Journal});
    if (mendable(journal)) {
        std::string why = copies.KeepAll(
            {PlayerFileName, StatsFileName, HighScoreFileName, HallFameFileName, JournalName});
        if (why.empty())
            FinishJournal();
        else
            failed(journal, why);
    }
    const Belongs leftovers = OfKinds({Fault::Stake, Fault::Temporary});
    if (mendable(leftovers)) {
        std::string why = copies.Keep(PlayerFileName);
        for (const std::string& path : platform::LeftoverTemporaries(DataDirectory))
            if (why.empty()) why = copies.Keep(path);
        if (why.empty()) {
            ReturnLeftStakes();
            platform::RemoveLeftoverTemporaries(DataDirectory);
        } else {
            failed(leftovers, why);
        }
    }

    // The files the check judges, each judged again as it is now (the
    // steps above may have changed the player file, and the score table
    // follows it) and written whole as mended.
    auto rewrite = [&](const char* name,
                       const std::function<FileVerdict(const std::string&)>& judge) {
        const Belongs ofFile = OfFile(name);
        if (!platform::PathExists(name)) return;
        std::string bytes;
        int rc = platform::ReadWhole(name, bytes);
        if (rc != 0) {
            failed(ofFile, std::string("it could not be read (") + DosErrorText(rc) + ")");
            return;
        }
        FileVerdict v = judge(bytes);
        bool mend = false;
        for (const CheckFinding& f : v.Findings)
            if (!f.Repair.empty()) mend = true;
        if (!mend || !v.Changed()) return;
        if (std::string why = copies.Keep(name); !why.empty()) {
            failed(ofFile, why);
            return;
        }
        if (name == HighScoreFileName) {
            // The store's own rebuild, from the player file as it is now.
            StoreVisit scratch;
            RebuildHighScores(scratch);
            return;
        }
        rc = platform::ReplaceWhole(name, v.Mended.data(), v.Mended.size());
        if (rc != 0)
            failed(ofFile, std::string("it could not be written (") + DosErrorText(rc) + ")");
    };
    rewrite(PlayerFileName, [](const std::string& b) {
        return JudgePlayerFile(b, platform::HostPath(PlayerFileName), TodayDate());
    });
    rewrite(StatsFileName, [](const std::string& b) {
        return JudgeStatsFile(b, platform::HostPath(StatsFileName));
    });
    rewrite(HallFameFileName, [](const std::string& b) {
        return JudgeHallOfFame(b, platform::HostPath(HallFameFileName), MonthName());
    });
    // The table follows the player file: never rebuilt from one that is
    // there and cannot be read.
    std::string players;
    if (!platform::PathExists(PlayerFileName) || platform::ReadWhole(PlayerFileName, players) == 0)
        rewrite(HighScoreFileName, [&players](const std::string& b) {
            return JudgeHighScores(b, platform::HostPath(HighScoreFileName), players);
        });
    else
        failed(OfFile(HighScoreFileName), "the player file it is built from cannot be read");
    out.Copies = copies.Finish();
    return out;
}
