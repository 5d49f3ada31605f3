/*
 * Shared support for the fuzz targets: failed checks abort with a message, bytes are shown
 * printably, and each input runs in a per-process temporary directory. EnterScratchDirectory
 * creates and enters that directory once, arranges its removal at exit, and empties it;
 * FreshScratchDirectory does the same on its first call and only empties on later ones.
 * FakePlatform installs the fake clock, keyboard and line, and PlayScript feeds them a script of
 * timed keys.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>

#include "platform/keyboard.h"
#include "util/lock.h"

namespace fuzz {

namespace fs = std::filesystem;

void Fail(const char* file, int line, const char* cond, const std::string& note) {
    std::fprintf(stderr, "%s:%d: property failed: %s %s\n", file, line, cond, note.c_str());
    std::abort();
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Show(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so a literal "\x41" in the bytes can't be mistaken for an
        // escaped byte.
        if (c >= 32 && c < 127 && c != '\\') {
            s += static_cast<char>(c);
        } else {
            // "\xNN" is four characters plus the terminating NUL.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

namespace {
// Empty until EnterScratchDirectory first runs; RemoveScratch then deletes the directory at exit.
std::string gScratch;

void RemoveScratch() {
    std::error_code ec;
    if (!gScratch.empty()) fs::remove_all(gScratch, ec);
}
} // namespace

void EnterScratchDirectory() {
    if (gScratch.empty()) {
        char tmpl[] = "/tmp/pipstack-fuzz-XXXXXX";
        if (!mkdtemp(tmpl)) Fail(__FILE__, __LINE__, "mkdtemp", "");
        gScratch = tmpl;
        std::atexit(RemoveScratch);
    }
    fs::current_path(gScratch);
    EmptyScratchDirectory();
}

void FreshScratchDirectory() {
    // The static's initialiser enters the directory on the first call only, so the first call
    // empties it twice.
    static const bool entered = (EnterScratchDirectory(), true);
    (void)entered;
    EmptyScratchDirectory();
}

void EmptyScratchDirectory() {
    std::error_code ec;
    // Errors go to ec, so a missing directory gives an empty loop rather than an exception.
    for (const auto& entry : fs::directory_iterator(gScratch, ec)) {
        // A directory left without access by a visit is opened up first.
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(entry.path(), ec);
    }
}

void WriteFile(const std::string& name, std::string_view content) {
    std::ofstream(name, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
}

void CheckNothingLeftBehind() {
    FUZZ_CHECK(!HoldingNodeLock(), "the node lock is still held");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("data", ec)) {
        const std::string name = entry.path().filename().string();
        // Names under four characters can't end in ".tmp".
        FUZZ_CHECK(name.size() < 4 || name.compare(name.size() - 4, 4, ".tmp") != 0,
                   "a rewrite left " + name + " behind");
    }
}

FakePlatform::FakePlatform() {
    // A wait wakes for the sysop's key only when it watches the keyboard
    // (a wait for the caller's answer alone does not), so the keyboard has
    // a descriptor of its own: one on /dev/null, never read.
    static const int keyboardFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    keys.fd = keyboardFd;
    fake::InstallFakePlatform(clock, keys, line);
}

void PlayScript(FakePlatform& fakes, std::string_view keys, bool sysopKeys) {
    uint64_t at = 0;
    std::string caller;
    auto sendCaller = [&] {
        if (!caller.empty()) fakes.line.Send(caller, at);
        caller.clear();
    };
    bool hungUp = false;
    for (std::size_t i = 0; i < keys.size() && !hungUp; ++i) {
        const auto b = static_cast<uint8_t>(keys[i]);
        // Bytes 1 and 2 are always control bytes; 0 and 3 are control bytes only with sysopKeys.
        if (b != 1 && b != 2 && (!sysopKeys || (b != 0 && b != 3))) {
            caller += static_cast<char>(b);
            continue;
        }
        sendCaller();
        hungUp = b == 2;
        if (hungUp) break;
        // The argument byte is consumed; at the end of input it reads as 0. For "ab\x01\x05c",
        // "ab" is sent at 0, time moves to 5000, "c" is sent at 5000, and the hang-up falls at
        // 605000.
        const uint8_t arg = i + 1 < keys.size() ? static_cast<uint8_t>(keys[++i]) : 0;
        if (b == 0)
            fakes.keys.Extended(arg, at);
        else if (b == 3 && arg != 0) // a key 0 always comes with an extended key's code
            fakes.keys.Type(std::string(1, static_cast<char>(arg)), at);
        else
            at += arg * 1000ull;
    }
    sendCaller();
    // 600000 is ten minutes on the scale of at, which gains 1000 per second.
    fakes.line.hangUpAt = hungUp ? at : at + 600000;
}

FakePlatform::~FakePlatform() {
    platform::SetKeyboard(nullptr);
}

} // namespace fuzz
