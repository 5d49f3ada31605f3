/*
 * Holds the installed local keyboard in the shared platform state; with none installed,
 * TheKeyboard falls back to NoKeys.
 */
#include "platform/keyboard.h"

#include "platform/state.h"

namespace platform {

Keyboard& TheKeyboard() {
    PlatformInstalled& in = PlatformState.Installed;
    return in.Keys != nullptr ? *in.Keys : in.NoKeys;
}
void SetKeyboard(Keyboard* keyboard) {
    PlatformState.Installed.Keys = keyboard;
}

} // namespace platform
