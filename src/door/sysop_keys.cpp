// The sysop keys: what an extended key typed at the sysop's console does.
#include "door/sysop_keys.h"

#include "door/chat.h"
#include "door/session.h"
#include "door/shell.h"
#include "door/state.h"
#include "door/status.h"
#include "door/visit_log.h"
#include "platform/keyboard.h"

void SysopCommand(uint8_t code) {
    switch (code) {
    case platform::KeyAltD: DropToDos(); break;
    case platform::KeyF6:
        // There is no lower bound. The Keep redraw shows Time Left as MinutesLeft minus TimeUsed,
        // so with 30 allowed and 10 used it shows 20, then 15.
        Session.MinutesLeft = static_cast<int16_t>(Session.MinutesLeft - 5);
        DrawStatusLine(StatusRows::Keep);
        break;
    case platform::KeyF7:
        Session.MinutesLeft = static_cast<int16_t>(Session.MinutesLeft + 5);
        DrawStatusLine(StatusRows::Keep);
        break;
    // The end is noted before exiting, so the visit log says F9 unless an earlier end was noted.
    case platform::KeyF9: NoteVisitEnd("F9"); EndProgram(0);
    case platform::KeyF10:
        if (!ChatActive) ChatMode();
        break;
    case platform::KeyHome:
        // Clear blanks both rows so no text of the other layout remains.
        StatusHelpShown = !StatusHelpShown;
        DrawStatusLine(StatusRows::Clear);
        break;
    default: break; // other extended keys are discarded
    }
}
