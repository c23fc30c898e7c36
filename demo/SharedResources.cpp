#include "demo/Demo.h"

#include "core/timeline/SyncDevice.h"

void Demo::initSharedResources()
{
    // The main loop's tracks; the shared framebuffers, passes and the rest of the tracks join them here.
    partTrack = engine.syncDevice->getTrack("Part");
    exposureTrack = engine.syncDevice->getTrack("Exposure");
    engine.accumulatedTime = 0.0f;
}
