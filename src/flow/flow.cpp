// The start-up's wiring of the lower layers to the screens above them, and
// the program-wide reset.
#include "flow/flow.h"

#include "dice/game.h"
#include "door/session.h"
#include "door/startup.h"
#include "platform/shared_files.h"
#include "platform/state.h"
#include "screens/screens.h"
#include "store/store.h"
#include "store/visit_log.h"
#include "util/lock.h"

void InstallHooks() {
    StoreHooks store;
    store.RolloverNotice = ShowRolloverNotice;
    store.OutOfTime = ShowOutOfTime;
    store.OutOfTurns = ShowOutOfTurns;
    store.OutOfPoints = ShowOutOfPoints;
    store.PlayerFileFull = ShowPlayerFileFull;
    store.Caller = [] { return LogCaller{Session.Node, Session.UserName}; };
    InstallStoreHooks(store);
    InstallLongWaitHook(NoteForSysop);
}

// Each layer keeps what is program-wide in one object, reset by one
// assignment; what one visit owns is in its Visit. The hooks are wiring,
// not state, and stay.
void ResetProgramState() {
    platform::RemovePendingTemporaries();
    platform::ResetPlatformState();
    ResetDoorState();
    ResetUtilState();
    ResetStoreState();
    ResetGameState();
}
