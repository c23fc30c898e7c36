/*
 * Checks how the arrays of a GL debug-message log become text lines, each giving the source, type,
 * id and severity in decimal and then the message text. It also checks how dumpGlDebugLog prints
 * and removes a live context's pending messages, at most 40 per call.
 */
#include "core/GlDebugLog.h"

#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

TEST(GlDebugLogLines, EachTextStartsAfterThePreviousOnesAndTheirZeros)
{
    const unsigned int sources[] = {0x8246, 0x824A};
    const unsigned int types[] = {0x824C, 0x8251};
    const unsigned int ids[] = {7, 4000000000u};
    const unsigned int severities[] = {0x9146, 0x826B};
    const char text[] = "first\0second one";
    // Each length counts its text's terminating zero, so "first" (5 plus 1) puts the second text
    // at offset 6.
    const int lengths[] = {6, 11};
    auto lines = glDebugLogLines(2, sources, types, ids, severities, lengths, text, sizeof text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "33350 33356 7 37190 first");
    EXPECT_EQ(lines[1], "33354 33361 4000000000 33387 second one");
    EXPECT_TRUE(glDebugLogLines(0, sources, types, ids, severities, lengths, text, sizeof text).empty());
}

TEST(GlDebugLogLines, LengthsBeyondTheBufferGiveEmptyTexts)
{
    const unsigned int four[] = {1, 2};
    const char text[] = "abc";
    // The first length overruns the 4-byte buffer, yet its text stops at "abc"; the second text
    // would start at 4000, past the end, so it is empty.
    const int lengths[] = {4000, 4};
    auto lines = glDebugLogLines(2, four, four, four, four, lengths, text, sizeof text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1 1 1 1 abc");
    EXPECT_EQ(lines[1], "2 2 2 2 ");
}

TEST(GlDebugLog, DumpsAtMostFortyPendingMessagesAndEmptiesTheLog)
{
    REQUIRE_GL_CONTEXT();
    ASSERT_NE(glDebugMessageInsert, nullptr);
    // Drains earlier messages so that only this test's messages are counted.
    while (glGetDebugMessageLog(100, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) > 0) {
    }
    glEnable(GL_DEBUG_OUTPUT);
    GLint logged = 0;
    glGetIntegerv(GL_MAX_DEBUG_LOGGED_MESSAGES, &logged);
    // The log may hold fewer than 45 messages; with room for 64, 45 go in, 40 are printed and 5
    // remain for the second dump.
    const int inserted = std::min(45, logged);
    for (int i = 0; i < inserted; ++i) {
        std::string text = "message " + std::to_string(i);
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, static_cast<GLuint>(i),
                             GL_DEBUG_SEVERITY_NOTIFICATION, -1, text.c_str());
    }
    testing::internal::CaptureStdout();
    dumpGlDebugLog();
    std::string out = testing::internal::GetCapturedStdout();
    const int expected = std::min(inserted, 40);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), expected);
    EXPECT_NE(out.find("33354 33384 0 33387 message 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("message " + std::to_string(expected - 1) + "\n"), std::string::npos) << out;
    testing::internal::CaptureStdout();
    dumpGlDebugLog();
    std::string rest = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), inserted - expected) << "the dump took what it logged";
}
