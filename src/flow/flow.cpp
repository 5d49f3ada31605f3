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

// Each subsystem keeps its program-wide state in one struct, reset by one
// assignment; screens and flow keep none (the visit's flags MayPlay and
// SysopAccess are the store's). The hooks are wiring, not state, and stay.
void ResetProgramState() {
    platform::RemovePendingTemporaries();
    platform::ResetPlatformState();
    ResetDoorState();
    ResetUtilState();
    ResetStoreState();
    ResetGameState();
}
