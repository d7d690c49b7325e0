// The system's wide formats follow the Microsoft C runtime: %s in a wide
// format is a wide string, %S a narrow one. rand() is the Microsoft one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

TEST(PlatformFormatTest, WideFormatRules)
{
    wchar_t szBuffer[64];
    int n = _snwprintf(szBuffer, 64, L"%s|%S|%d", L"wide", "narrow", 42);
    EXPECT_EQ(n, 14);
    EXPECT_STREQ(szBuffer, L"wide|narrow|42");
    static_assert(sizeof(wchar_t) == 2, "wide text is UTF-16");
}

TEST(PlatformFormatTest, RandIsMicrosoftRuntime)
{
    srand(1);
    EXPECT_EQ(rand(), 41);
    EXPECT_EQ(RAND_MAX, 32767);
}
