/*
 * Carries out a change of several files as a list of steps: Replace writes its temporary file at
 * once, while WriteAt, Move and Remove only record a step. Prepare serialises the steps into the
 * journal's temporary file, Commit renames that into place, carries the steps out in order and
 * removes it, and FinishJournal replays a journal left by a node that died. Drop throws the change
 * away instead. Every write, rename and step first passes a numbered point to the test fault hook.
 */
#include "util/journal.h"

#include <cstring>

#include "door/session.h"
#include "platform/files.h"
#include "platform/shared_files.h"
#include "util/state.h"

const char* const JournalName = "data\\Journal.$$$";

namespace {

constexpr char kMagic[8] = {'P', 'S', 'T', 'J', 'N', 'L', '1', '\n'};

// Little-endian: 0x01020304 goes out as the bytes 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, const std::string& s) {
    PutU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

// Reads little-endian numbers and length-prefixed text; a read past the end returns 0 or empty and
// clears Ok, which the caller checks after its reads.
struct Reader {
    std::string_view In;
    std::size_t At = 0;
    bool Ok = true;
    uint64_t Number(int bytes) {
        if (At + bytes > In.size()) {
            Ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t{static_cast<uint8_t>(In[At + i])} << (8 * i);
        At += bytes;
        return v;
    }
    std::string Text() {
        uint64_t n = Number(4);
        if (!Ok || At + n > In.size()) {
            Ok = false;
            return {};
        }
        std::string s(In.substr(At, n));
        At += n;
        return s;
    }
};

void Fatal(int rc, const std::string& name) {
    RunTimeError(rc, "write", name);
}

} // namespace

void SetJournalFaultHook(JournalFaultHook hook) {
    TheUtil.FaultHook = hook;
}

// A crash from the fault hook leaves the files where they are, as a real crash would.
Journal::~Journal() {
    if (!placed_ && !crashed_) Drop();
}

// Counted before the hook is called, so the first point of a change is 1; a throwing hook marks
// the change crashed before passing the exception on.
void Journal::Point() {
    ++point_;
    if (TheUtil.FaultHook != nullptr) {
        try {
            TheUtil.FaultHook(tag_, point_);
        } catch (...) {
            crashed_ = true;
            throw;
        }
    }
}

void Journal::Replace(const std::string& name, const uint8_t* bytes, std::size_t n) {
    Point();
    Step s{'R', name, {}, 0, {}};
    // WriteTemporary fills in the step's temporary name.
    int rc = platform::WriteTemporary(name, bytes, n, s.Temp);
    if (rc != 0) {
        // Earlier temporary files of this change go before the program ends.
        Drop();
        Fatal(rc, name);
    }
    steps_.push_back(std::move(s));
}

void Journal::WriteAt(const std::string& name, uint64_t offset, const uint8_t* bytes,
                      std::size_t n) {
    // The bytes are copied into the step; nothing is written before Commit.
    steps_.push_back(
        Step{'W', name, {}, offset, std::string(reinterpret_cast<const char*>(bytes), n)});
}

void Journal::Move(const std::string& temp, const std::string& newTemp) {
    steps_.push_back(Step{'M', newTemp, temp, 0, {}});
}

void Journal::Remove(const std::string& path) {
    steps_.push_back(Step{'D', path, {}, 0, {}});
}

void Journal::Prepare() {
    // One step is one write or one rename already: nothing to journal.
    if (steps_.size() < 2) return;
    // Layout: the magic, the step count, then for each step its kind byte, target, temp, offset
    // and bytes, then the check sum of everything before it.
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, static_cast<uint32_t>(steps_.size()));
    for (const Step& s : steps_) {
        out += s.Kind;
        PutText(out, s.Target);
        PutText(out, s.Temp);
        PutU64(out, s.Offset);
        PutText(out, s.Bytes);
    }
    PutU32(out, CheckSum(out));
    // Prepare writes no journal for a single step, so temp_ stays empty and Commit skips the
    // rename and the removal.
    Point();
    int rc = platform::WriteTemporary(JournalName, out.data(), out.size(), temp_);
    if (rc != 0) {
        Drop();
        Fatal(rc, JournalName);
    }
}

namespace {
void CarryOut(char kind, const std::string& target, const std::string& temp, uint64_t offset,
              const std::string& bytes) {
    int rc = 0;
    if (kind == 'R') {
        // Done already when the temporary file is gone.
        if (platform::PathExists(temp)) rc = platform::RenameOver(temp, target);
    } else if (kind == 'M') {
        if (platform::PathExists(temp)) rc = platform::MoveTemporary(temp, target);
    } else if (kind == 'D') {
        if (platform::PathExists(target)) rc = platform::RemoveFile(target);
    } else {
        rc = platform::WriteAt(target, offset, bytes.data(), bytes.size());
    }
    if (rc != 0) Fatal(rc, target);
}
} // namespace

void Journal::Commit() {
    // Once placed_ is set, the destructor no longer drops the temporary files: the journal now
    // names them.
    if (!temp_.empty()) {
        Point();
        int rc = platform::RenameOver(temp_, JournalName);
        if (rc != 0) {
            temp_.clear();
            Drop();
            Fatal(rc, JournalName);
        }
        temp_.clear();
        placed_ = true;
    }
    // Points follow the work: two Replace calls and one WriteAt give points 1 and 2 for the
    // temporary files, 3 for the journal, 4 for its rename, 5 to 7 for the steps and 8 for the
    // removal.
    for (const Step& s : steps_) {
        Point();
        CarryOut(s.Kind, s.Target, s.Temp, s.Offset, s.Bytes);
    }
    if (steps_.size() >= 2) {
        Point();
        // Its result is not checked; a journal left here would be carried out again by
        // FinishJournal, which the steps allow.
        platform::RemoveFile(JournalName);
    }
    steps_.clear();
}

// Clearing both lists makes a second Drop, or a Commit after it, do nothing.
void Journal::Drop() {
    for (const Step& s : steps_)
        if (!s.Temp.empty()) platform::RemoveFile(s.Temp);
    if (!temp_.empty()) platform::RemoveFile(temp_);
    steps_.clear();
    temp_.clear();
}

void FinishJournal() {
    if (!platform::PathExists(JournalName)) return;
    std::string in;
    // A journal that cannot be read stays where it is.
    if (platform::ReadWhole(JournalName, in) != 0) return;
    Reader r{in};
    // Needs the magic and at least a count and a check sum after it; the check sum covers every
    // byte but the last four.
    bool whole =
        in.size() >= sizeof kMagic + 8 && std::memcmp(in.data(), kMagic, sizeof kMagic) == 0;
    if (whole) {
        std::string_view body(in.data(), in.size() - 4);
        // The reader stops before the check sum, so a wrong count cannot read into it.
        r.In = body;
        r.At = sizeof kMagic;
        Reader tail{in, in.size() - 4};
        whole = static_cast<uint32_t>(tail.Number(4)) == CheckSum(body);
    }
    if (whole) {
        struct Step {
            char Kind;
            std::string Target, Temp, Bytes;
            uint64_t Offset;
        };
        std::vector<Step> steps;
        uint64_t n = r.Number(4);
        for (uint64_t i = 0; i < n && r.Ok; ++i) {
            Step s;
            s.Kind = static_cast<char>(r.Number(1));
            s.Target = r.Text();
            s.Temp = r.Text();
            s.Offset = r.Number(8);
            s.Bytes = r.Text();
            steps.push_back(std::move(s));
        }
        // Steps run only when every one was read whole; a bad magic, check sum or length leaves
        // nothing done but the removal below.
        if (r.Ok)
            for (const Step& s : steps)
                CarryOut(s.Kind, s.Target, s.Temp, s.Offset, s.Bytes);
    }
    platform::RemoveFile(JournalName);
}

uint32_t CheckSum(std::string_view bytes) {
    // Each byte is mixed in by exclusive or, then multiplied, wrapping modulo 2^32; empty input
    // returns the starting value.
    uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}
