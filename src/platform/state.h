// The platform layer's one process-wide object, PlatformState. There is one
// local screen, one sysop's terminal, one set of signal handlers and one
// exit per process, so what stands for them is process-wide; the signal
// handlers and the restore at exit reach it without a caller to pass it.
//
// PlatformReset is what a reset puts back (tests): the local screen and the
// stop request, so that a reset is one assignment (ResetPlatformState).
// The rest is not put back: what main or a test installs (the clock, the
// keyboard, the view, the console outputs, the file writes, the test hooks),
// what the Linux host owns while installed, and the temporary files this
// process is writing (open descriptors whose locks other nodes watch).
#pragma once
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/file_writes.h"
#include "platform/keyboard.h"
#include "platform/linux_clock.h"
#include "platform/screen.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_view.h"

namespace platform {

// No keyboard at all until one is installed.
class NoKeyboard : public Keyboard {
  public:
    bool Present() override { return false; }
    int Fd() override { return -1; }
    bool KeyPressed() override { return false; }
    uint8_t ReadKey() override { return 0; }
    bool ReadLine(std::string&, std::size_t) override { return false; }
};

// Plain input from standard input when it is not a terminal (linux.cpp).
// It reads nothing until the local logon has read its name from it; from
// then on standard input is the sysop's keyboard (what arrives is taken
// as keys), and its end (a pipe closed) ends the visit as a hangup does.
class StreamKeyboard : public Keyboard {
  public:
    bool Present() override { return watching_; }
    int Fd() override { return watching_ && !gone_ ? 0 : -1; }
    bool KeyPressed() override;
    uint8_t ReadKey() override;
    bool ReadLine(std::string& line, std::size_t max) override;

  private:
    // Reads what is there (waiting for it when wait): keys, or the end.
    void Take(bool wait);
    bool watching_ = false;
    bool gone_ = false;
    KeyDecoder decoder_;
};

// The temporary files this process has written and not yet put in place
// or removed, each with the descriptor whose record lock tells other
// nodes that its writer lives (shared_files.cpp). What is still here when
// the program ends is removed.
class PendingFiles {
  public:
    PendingFiles() = default;
    PendingFiles(const PendingFiles&) = delete;
    PendingFiles& operator=(const PendingFiles&) = delete;
    ~PendingFiles() { RemoveAll(); }
    void Add(const std::string& path, int fd) { files_.push_back({path, fd}); }
    bool Has(const std::string& path) const;
    // Closes the file's descriptor, which lets its lock go.
    void Release(const std::string& path);
    // Removes the file, still locked, then lets it go.
    void Remove(const std::string& path);
    // The file has another name now; its descriptor (and lock) stays.
    void Rename(const std::string& from, const std::string& to);
    // Lets every lock go, leaving the files.
    void ReleaseAll();
    void RemoveAll();

  private:
    struct Entry {
        std::string Path;
        int Fd;
    };
    std::vector<Entry> files_;
};

// What main or a test installs; a null pointer is "none installed" (for
// the keyboard and the file writes: the defaults below).
struct PlatformInstalled {
    Clock* InstalledClock = nullptr;
    std::optional<uint32_t> FixedSeed;
    ConsoleEcho Echo = nullptr;
    ConsoleEcho Log = nullptr;
    ConsoleEcho Note = nullptr;
    TestHooks Hooks;
    Keyboard* Keys = nullptr;
    NoKeyboard NoKeys;
    FileWrites* Writes = nullptr;
    SystemFileWrites SystemWrites;
    ScreenView* View = nullptr;
    ScreenWatcher Watcher = nullptr;
};

// What the Linux host owns while installed (linux.cpp).
struct LinuxHost {
    SystemClock System;
    std::optional<TerminalView> ViewStore;
    std::optional<TerminalKeyboard> KeyboardStore;
    // What the signal handlers give back; set before they are installed.
    TerminalView* volatile View = nullptr;
    TerminalKeyboard* volatile Keys = nullptr;
    bool Restored = false;
    // Shows what is typed at the local logon (the door's console output).
    ConsoleEcho TypedEcho = nullptr;
    // Console text that came while the terminal showed the local screen (a
    // fatal error's message, for one): written on the normal screen once
    // the terminal is given back, so that it can still be read there.
    std::string LateConsole;
    StreamKeyboard Stream;
    // The test screen dump: its file, and the screen generation last written.
    std::string DumpPath;
    uint64_t DumpedGeneration = ~uint64_t{0};
};

struct PlatformReset {
    LocalScreen Screen;
    // Set from a signal handler (see RequestStop).
    volatile std::sig_atomic_t Stop = 0;
};

struct PlatformGlobals : PlatformReset {
    PlatformInstalled Installed;
    LinuxHost Linux;
    PendingFiles Pending;
};

extern PlatformGlobals PlatformState;

// Puts back the PlatformReset part of PlatformState (= {}).
void ResetPlatformState();

} // namespace platform
