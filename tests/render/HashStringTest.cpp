#include "render/HashString.h"

#include <gtest/gtest.h>

TEST(HashString, KnownValues)
{
    // The published vectors, plus tails whose last byte is 0x80 or above: these enter
    // sign-extended (reading them unsigned gives 1565270635, 1629428164 and 1842622118).
    const struct {
        std::string text;
        uint32_t hash;
    } cases[] = {
        {"", 0u},
        {"a", 291415938u},
        {"abc", 3535673738u},
        {"abcd", 3671636187u},
        {"\x80", 4077204420u},
        {"ab\xff", 3261008212u},
        {"abcd\xe9", 1866963971u},
        {"mvpMat", 3730888046u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hashString(c.text), c.hash) << "text of length " << c.text.size();
}

TEST(HashString, EmbeddedZeroBytesCount)
{
    EXPECT_NE(hashString(std::string("a\0", 2)), hashString("a"));
}
