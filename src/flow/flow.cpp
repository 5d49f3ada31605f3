// The start-up's wiring of the lower layers to the screens above them.
#include "flow/flow.h"

#include "screens/screens.h"
#include "store/store.h"

void InstallHooks() {
    StoreHooks store;
    store.RolloverNotice = ShowRolloverNotice;
    store.OutOfTime = ShowOutOfTime;
    store.OutOfTurns = ShowOutOfTurns;
    store.OutOfPoints = ShowOutOfPoints;
    InstallStoreHooks(store);
}

// The visit's flags (MayPlay, SysopAccess) are the store's; flow keeps no
// program-wide state of its own.
void ResetFlowState() {}
