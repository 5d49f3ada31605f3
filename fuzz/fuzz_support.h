// What the fuzz targets share: a check that stops the run with a message
// libFuzzer keeps next to the input, and the door's state made fresh for
// each input inside a directory of the target's own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/fakes.h"

// A property that must hold for every input; a failure aborts, so the
// fuzzer saves the input as a crash.
#define FUZZ_CHECK(cond, ...)                                                                      \
    do {                                                                                           \
        if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond, std::string(__VA_ARGS__));            \
    } while (0)

namespace fuzz {

[[noreturn]] void Fail(const char* file, int line, const char* cond, const std::string& note);

// Printable form of bytes for messages.
std::string Show(std::string_view bytes);

// ASCII letters in upper case, every other byte as it is: the targets'
// own, apart from the door's.
std::string Upper(std::string s);

// The input as bytes.
inline std::string_view Bytes(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Takes an input apart from the front: single bytes (0 once it is used
// up), fields with a length before them (one byte or two, low byte first;
// cut at the end of the input) and the rest.
class InputReader {
  public:
    InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string Field8() { return Take(Byte()); }
    std::string Field16() {
        std::size_t n = Byte();
        return Take(n | static_cast<std::size_t>(Byte()) << 8);
    }
    std::string Rest() { return Take(size_ - at_); }

  private:
    std::string Take(std::size_t n) {
        if (n > size_ - at_) n = size_ - at_;
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    const uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Makes a fresh temporary directory the current one (once per process,
// removed at exit) and empties it for each input.
void EnterScratchDirectory();
// For each input: the scratch directory entered (the first time) and
// emptied.
void FreshScratchDirectory();
void EmptyScratchDirectory();
void WriteFile(const std::string& name, std::string_view content);

// After the door is done with the data files: the node lock is let go,
// its file is gone, and no temporary file of a rewrite is left in data/.
void CheckNothingLeftBehind();

// The platform of the in-process visits, one per input: a fake clock at
// 2026-12-13 12:00, a scripted keyboard (on a descriptor of its own, so
// that only a wait that watches the keyboard wakes for a key), a fake
// caller's line, no view and no console echo; every subsystem's state
// reset.
struct FakePlatform {
    FakePlatform();
    ~FakePlatform();
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;
    fake::FakeClock clock;
    fake::ScriptedKeyboard keys{clock};
    fake::FakeLine line{clock};
};

// Plays a script of keys on the fakes: a byte 1 lets the next byte's
// worth of seconds pass before the keys after it, a byte 2 hangs the
// caller up there (nothing after it comes); with sysopKeys, a byte 0 puts
// the next byte on the sysop's keyboard as an extended key and a byte 3
// as a plain key (none for 0, the extended keys' prefix); every other byte is the caller's on the line. Unless it
// hung up before, the caller hangs up ten minutes after the last key:
// long after the inactivity limit has ended any prompt, and what ends a
// chat or output held at the caller's XOFF.
void PlayScript(FakePlatform& fakes, std::string_view keys, bool sysopKeys);

} // namespace fuzz
