// The sysop's terminal: the view of the local screen on it and the
// keyboard that reads it. The terminal is handed away and taken back only
// here: lent to a program the sysop runs (the shell), given for good to a
// caller whose line is standard input and output, and given back for good
// at the end.
#pragma once

namespace platform {

class SysopTerminal {
  public:
    // Lends the terminal to a program run in the foreground: the local
    // screen is brought up to date, then the view leaves the terminal and
    // the keyboard puts its modes back. Notes which process group has the
    // terminal in the foreground. True when a view showed the local screen
    // (it is out of sight now).
    bool Lend();
    // Takes it back after the program: the foreground back to the group
    // noted (a shell with job control may keep it, and the door could not
    // read the keyboard), the keyboard raw again, the local screen redrawn.
    void TakeBack();

    // The caller's line is standard input and output: the view and the
    // keyboard let go of the terminal and are detached, and the console's
    // text goes to the sysop's log from then on.
    static void GiveToCaller();
    // At the end: the view leaves its last picture on the normal screen,
    // the keyboard puts the modes it found back; both are detached.
    static void Release();

  private:
    int fd_ = -1;    // the terminal the keyboard reads (-1: none)
    int group_ = -1; // the group in the foreground there (-1: unknown)
};

} // namespace platform
