#include "platform/keyboard.h"

namespace platform {

namespace {
// No keyboard at all until one is installed.
class NoKeyboard : public Keyboard {
  public:
    bool Present() override { return false; }
    int Fd() override { return -1; }
    bool KeyPressed() override { return false; }
    uint8_t ReadKey() override { return 0; }
    bool ReadLine(std::string&, std::size_t) override { return false; }
};
NoKeyboard gNone;
Keyboard* gKeyboard = &gNone;
} // namespace

Keyboard& TheKeyboard() {
    return *gKeyboard;
}
void SetKeyboard(Keyboard* keyboard) {
    gKeyboard = keyboard ? keyboard : &gNone;
}

} // namespace platform
