// The sysop's local keyboard. Extended keys (function keys, Home, Alt
// combinations) arrive as two reads: first 0, then the PC scan code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

enum ExtendedKey : uint8_t {
    KeyAltD = 32,
    KeyF6 = 64,
    KeyF7 = 65,
    KeyF9 = 67,
    KeyF10 = 68,
    KeyHome = 71,
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;
    // False when there is no local keyboard (standard input not a terminal).
    virtual bool Present() = 0;
    // Descriptor to wait on, or -1.
    virtual int Fd() = 0;
    // A key is waiting (never blocks).
    virtual bool KeyPressed() = 0;
    // The next key; blocks when none is waiting.
    virtual uint8_t ReadKey() = 0;
    // Reads one line of plain input for the local logon, echoing through
    // the console. Returns false at end of input.
    virtual bool ReadLine(std::string& line, std::size_t max) = 0;
    // Hands the terminal back in its normal mode (shell) and takes it again.
    virtual void Suspend() {}
    virtual void Resume() {}
};

Keyboard& TheKeyboard();
void SetKeyboard(Keyboard* keyboard);

} // namespace platform
