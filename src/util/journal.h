// A change of several data files that lands whole or not at all: the new
// content is written and flushed first (temporary files and the journal
// itself, before the node lock is taken); under the lock the journal is
// put in place with one rename, then the steps are carried out and the
// journal removed. A node that dies in between leaves the journal, and
// the next node that takes the lock carries the steps out again
// (FinishJournal). Every step can be done twice without harm.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// FNV-1a: the check sum of the journal and of other small records the
// door must know whole.
uint32_t CheckSum(std::string_view bytes);

extern const char* const JournalName; // "data\Journal.$$$"

class Journal {
  public:
    // tag names the change for the test hooks ("settle", "rollover").
    explicit Journal(std::string_view tag) : tag_(tag) {}
    // A change left before its journal was in place (the program ends
    // meanwhile, a hang-up while waiting for the lock) takes its temporary
    // files along; once the journal is in place they are the next node's
    // to finish with.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    // The whole file's new content, written and flushed to a temporary
    // file now; a failure removes this change's temporary files and ends
    // the program.
    void Replace(const std::string& name, const uint8_t* bytes, std::size_t n);
    // n bytes at the offset of an existing file (a record in place).
    void WriteAt(const std::string& name, uint64_t offset, const uint8_t* bytes, std::size_t n);
    // A temporary file of this change (written and flushed already, now
    // the change's to remove when it is dropped) takes another temporary
    // file's name; its writer keeps its lock on it.
    void Move(const std::string& temp, const std::string& newTemp);
    // A file removed (a path as the platform names it); done when it is
    // gone already.
    void Remove(const std::string& path);
    // Writes and flushes the journal (when the change has more than one
    // step). Before the lock.
    void Prepare();
    // Under the node lock: puts the journal in place, carries the steps
    // out and removes it.
    void Commit();
    // The change is not made: its temporary files go.
    void Drop();
    bool Empty() const { return steps_.empty(); }

  private:
    struct Step {
        // 'R' rename Temp over Target, 'W' Bytes at Offset of Target,
        // 'M' Temp renamed to the temporary name Target, 'D' remove Target
        char Kind;
        std::string Target, Temp;
        uint64_t Offset = 0;
        std::string Bytes;
    };
    void Point();
    std::string tag_;
    std::vector<Step> steps_;
    std::string temp_; // the journal's own temporary file
    int point_ = 0;
    bool placed_ = false;  // the journal is in place: nothing is dropped
    bool crashed_ = false; // a test hook's crash: nothing is cleaned up
};

// Under the node lock: a journal left by a node that died is carried out
// and removed; one that cannot be read (never put in place whole) is
// removed. Any failure to carry it out ends the program.
void FinishJournal();

// Test hook. An in-process fault at numbered points of a change: before
// each write of a temporary file, of the journal, its rename, each step
// and its removal, point 1, 2, ... of the change is passed to the hook,
// which may end the program there as a crash would (nothing is cleaned
// up): by throwing, or by ending the process.
using JournalFaultHook = void (*)(std::string_view tag, int point);
void SetJournalFaultHook(JournalFaultHook hook);
