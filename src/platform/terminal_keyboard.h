// The sysop's keyboard on a Linux terminal: the byte sequences that xterm
// and the Linux console send are turned into the PC's keys, extended keys
// as 0 followed by the scan code.
#pragma once
#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <termios.h>

#include "platform/keyboard.h"

namespace platform {

// Turns terminal input bytes into PC keys. Feed what arrives; a sequence
// cut short stays pending until more bytes come or Expire() says that
// none will (a lone ESC is then the ESC key).
class KeyDecoder {
  public:
    void Feed(std::string_view bytes);
    // An incomplete sequence is waiting for its next byte.
    bool Pending() const { return !pending_.empty() || discard_ != Discard::None; }
    // No further byte came in time: what is pending counts as typed.
    void Expire();
    bool Empty() const { return keys_.empty(); }
    std::size_t Size() const { return keys_.size(); }
    uint8_t Pop();
    void Clear();

  private:
    // Whether more bytes may still come for what is pending.
    enum class More : uint8_t { MayCome, WillNot };
    // Decodes from the front of pending_; false when more bytes are needed
    // (only while they may come).
    bool DecodeOne(More more);
    void Key(uint8_t k) { keys_.push_back(k); }
    void Extended(uint8_t code);
    // Takes the bytes of an overlong sequence off the front of pending_.
    bool DiscardOne();

    // An escape sequence too long to take apart is thrown away up to and
    // including its final byte, wherever the reads split it: where in the
    // sequence the bytes now arriving are.
    enum class Discard : uint8_t { None, CsiParams, CsiIntermediates, Ss3Params };
    Discard discard_ = Discard::None;
    std::string pending_;
    std::deque<uint8_t> keys_;
};

// Standard input as the local keyboard when it is a terminal: raw mode
// (no echo, no line editing, Ctrl-C is a key), reads that never block
// the door, the decoder above.
class TerminalKeyboard : public Keyboard {
  public:
    using Echo = std::function<void(std::string_view cp437)>;
    // How long the byte after an ESC may take before the ESC counts as
    // the ESC key alone.
    static constexpr int EscapeWaitMs = 50;

    // echo shows what ReadLine is given. Suspend and Resume put the modes
    // found back and take raw mode again; the view of the local screen is
    // handed over with them by SysopTerminal.
    TerminalKeyboard(int fd, Echo echo);
    ~TerminalKeyboard() override;

    // Raw mode on (remembers the modes found) / the modes found back.
    bool Open();
    void Close();
    // Puts the modes found back from a signal handler.
    void RestoreFromSignal() const;

    bool Present() override { return true; }
    int Fd() override { return gone_ ? -1 : fd_; }
    bool KeyPressed() override;
    uint8_t ReadKey() override;
    bool ReadLine(std::string& line, std::size_t max) override;
    void Suspend() override;
    void Resume() override;

    // The terminal hung up (no more keys will come).
    bool Gone() const { return gone_; }

  private:
    // Reads what is there into the decoder; waits for a key with
    // Wait::ForKey, and never longer than EscapeWaitMs for the rest of a
    // sequence.
    enum class Wait : uint8_t { ForKey, No };
    void Pump(Wait wait);
    bool SetRaw();

    int fd_;
    Echo echo_;
    KeyDecoder decoder_;
    struct termios saved_ {};
    volatile sig_atomic_t raw_ = 0;
    bool opened_ = false;
    bool gone_ = false;
    uint64_t lastByteMs_ = 0;
};

} // namespace platform
