// The choice of the way OpenGL buffers are shared with OpenCL, on descriptions of devices this
// machine does not have.

#include "particles/GlClSharing.h"

#include <gtest/gtest.h>

// Each row pairs a device description with the way glClSharingFor must pick. In this table
// ZeroCopy comes only for a CPU device that lacks the extension, has a current GL context and has
// persistent storage.
TEST(GlClSharingChoice, InPlaceOnlyOnACpuDevice)
{
    struct Row {
        const char* what;
        GlClDevice device;  // cpu, hostUnifiedMemory, listsGlSharing, glContextCurrent, persistentStorage
        GlClSharing way;
    };
    // Without a current GL context every row expects CopyThrough, even when the extension is
    // listed. With a context, a listed extension gives KhrGlSharing even without buffer storage.
    const Row table[] = {
        {"CPU device without the extension", {true, false, false, true, true}, GlClSharing::ZeroCopy},
        {"CPU device with host-unified memory", {true, true, false, true, true}, GlClSharing::ZeroCopy},
        {"integrated GPU with host-unified memory", {false, true, false, true, true}, GlClSharing::MappedBetweenRuns},
        {"integrated GPU with host-unified memory and the extension", {false, true, true, true, true},
         GlClSharing::KhrGlSharing},
        {"integrated GPU with host-unified memory, no buffer storage", {false, true, false, true, false},
         GlClSharing::CopyThrough},
        {"discrete GPU without the extension", {false, false, false, true, true}, GlClSharing::MappedBetweenRuns},
        {"discrete GPU with the extension", {false, false, true, true, true}, GlClSharing::KhrGlSharing},
        {"CPU device with the extension", {true, false, true, true, true}, GlClSharing::KhrGlSharing},
        {"extension without buffer storage", {false, false, true, true, false}, GlClSharing::KhrGlSharing},
        {"CPU device without buffer storage", {true, false, false, true, false}, GlClSharing::CopyThrough},
        {"discrete GPU without buffer storage", {false, false, false, true, false}, GlClSharing::CopyThrough},
        {"no GL context, extension listed", {false, false, true, false, false}, GlClSharing::CopyThrough},
        {"no GL context, CPU device", {true, false, false, false, false}, GlClSharing::CopyThrough},
    };
    // Comparing names rather than enum values makes a failing row print both ways readably, and
    // `what` says which row failed.
    for (const Row& row : table)
        EXPECT_STREQ(glClSharingName(glClSharingFor(row.device)), glClSharingName(row.way)) << row.what;
}
