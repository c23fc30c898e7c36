/*
 * Checks that createFbxManager fills an empty slot with a manager whose I/O settings are named
 * IOSRoot and prints the version line, and that a second call leaves the slot and stdout
 * untouched.
 */
#include "scene/fbx/FbxManager.h"

#include <gtest/gtest.h>

TEST(FbxManager, CreatesOnceWithSettingsAndLogsVersion)
{
    FbxManager* slot = nullptr;
    testing::internal::CaptureStdout();
    createFbxManager(slot);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(slot->ioSettings, nullptr);
    EXPECT_EQ(slot->ioSettings->name, "IOSRoot");
    EXPECT_EQ(out, std::string("FBX SDK version ") + FbxManager::fullVersionText() + "\n");

    FbxManager* first = slot;
    testing::internal::CaptureStdout();
    createFbxManager(slot);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(slot, first);
    delete slot;
}
