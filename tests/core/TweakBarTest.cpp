/*
 * Checks that a tweak bar keeps its entries in the order they were added, with each add returning
 * 1, and that removal and lookup go by exact name.
 */
#include "core/TweakBar.h"

#include <gtest/gtest.h>

TEST(TweakBar, RegistersEntriesInOrderAndRemovesByName)
{
    TwBar* bar = TwNewBar("Model Tweak Bar");
    float shininess = 1.0f;
    unsigned int selected = 0;
    EXPECT_EQ(TwAddButton(bar, "podlozel", nullptr, nullptr, "label='podloze - mat(1)'"), 1);
    EXPECT_EQ(TwAddVarRW(bar, "podlozes", TW_TYPE_UINT32, &selected, "label = 'Material no.'"), 1);
    EXPECT_EQ(TwAddVarRW(bar, "podlozesh", TW_TYPE_FLOAT, &shininess, "label = 'Shininess' step=0.10"), 1);
    EXPECT_EQ(TwAddSeparator(bar, "podlozese", nullptr), 1);
    ASSERT_EQ(bar->entries.size(), 4u);
    EXPECT_EQ(bar->entries[2].value, &shininess);
    EXPECT_EQ(bar->entries[3].kind, TW_ENTRY_SEPARATOR);

    // Removing the same name a second time finds nothing and returns 0, so the other three entries
    // stay in place.
    EXPECT_EQ(TwRemoveVar(bar, "podlozes"), 1);
    EXPECT_EQ(TwRemoveVar(bar, "podlozes"), 0);
    EXPECT_EQ(twFindEntry(bar, "podlozes"), nullptr);
    ASSERT_NE(twFindEntry(bar, "podlozesh"), nullptr);
    EXPECT_EQ(bar->entries.size(), 3u);
    // A variable with no value pointer is refused with 0.
    EXPECT_EQ(TwAddVarRW(bar, "nothing", TW_TYPE_FLOAT, nullptr, ""), 0);
}
