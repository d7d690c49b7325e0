// Mutated style, keyword and text files: the rich-text control's readers
// give a result (Res_Ok or Res_Error, and a log line for style lines that do
// not scan) and never crash or hang. Fixed seed; seeds are files of the
// forms the control reads and writes, plus fragments.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core_gui.h"
#include "core_test_fuzz.h"
#include "core_test_gui.h"

namespace
{
// In order: two good style lines beside a foreign one, text with all three line endings,
// little-endian UTF-16 with its mark, and UTF-8 with its mark and printf conversions.
const char* const kSeeds[] = {
    "setstyle: 5 0xFFFF0000\r\n  \tsetstyle:\t6 0x00112233\r\nother: 1\r\n",
    "alpha beta\r\ngamma\ndelta\r",
    "\xFF\xFE" "a\0b\0\r\0\n\0",
    "\xEF\xBB\xBF" "caf\xC3\xA9 %s %d %%\r\n",
};
// The last entry, index 21, is only a placeholder: the insert below puts a run of 2100 characters
// in its place. A piece added after it, or before it, means the 21 there has to be looked at
// again.
const char* const kPieces[] = {"setstyle:", " ", "\t", "0x", "0X", "FFFFFFFFFF", "999999999999", "256", "\r\n",
                               "\n", "\r", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "\xC3", "\x80", "%s", "%n",
                               "-1", "5", "g", "(long)"};
} // namespace

TEST(RichEditFuzz, MutatedFilesNeverCrash)
{
    guitest::CHost kHost(40, 40, 120, 80);
    guitest::CLogCapture kLog(L"richedit_fuzz_log.txt");
    CGui_RichEdit* e = kHost.lpWindow->AddRichEdit(3, 1, 0);
    ASSERT_NE(e, nullptr);
    std::mt19937 rng(fuzztest::Seeded(4242));
    std::string kLongPiece(2100, 'x');
    for (int it = 0; it < 400; ++it)
    {
        std::string s = kSeeds[rng() % 4];
        if (s.empty() || it % 4 == 2)
            s.assign(kSeeds[2], 12);
        int iMutations = static_cast<int>(rng() % 6);
        for (int m = 0; m < iMutations; ++m)
        {
            // The position may equal the size, which inserts at the end and erases nothing. The
            // overwrite takes the remainder to stay inside the string.
            size_t dwAt = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 3)
            {
            case 0:
            {
                unsigned dwPiece = rng() % (sizeof(kPieces) / sizeof(kPieces[0]));
                s.insert(dwAt, dwPiece == 21 ? kLongPiece : std::string(kPieces[dwPiece]));
                break;
            }
            case 1:
                if (!s.empty())
                    s.erase(dwAt, rng() % 8);
                break;
            default:
                if (!s.empty())
                    s[dwAt % s.size()] = static_cast<char>(rng() & 0xFF);
                break;
            }
        }
        // CREATE_ALWAYS drops the previous round's content. The handle is opened without sharing,
        // so it must be closed before the control can read the file.
        HANDLE h = CreateFileW(L"richedit_fuzz.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwDone = 0;
        WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &dwDone, nullptr);
        CloseHandle(h);
        EXPECT_EQ(e->LoadStylesFromFile(L"richedit_fuzz.txt"), Res_Ok);
        // The result is left open here, as either one is allowed for keywords; the call only has
        // to return.
        e->LoadKeywordsFromFile(0, L"richedit_fuzz.txt");
        EXPECT_EQ(e->LoadFromFile(L"richedit_fuzz.txt"), Res_Ok);
        // A zero inside the converted text would end it early for whoever reads it as a C string.
        std::string kText = CGui_RichEdit::FileBytesToText(reinterpret_cast<const unsigned char*>(s.data()),
                                                           static_cast<unsigned long>(s.size()));
        EXPECT_EQ(kText.find('\0'), std::string::npos);
    }
    DeleteFileW(L"richedit_fuzz.txt");
    // Checked once after all 400 rounds, since a single round may hold no bad style line.
    EXPECT_TRUE(kLog.Contains(L"style lines of a style file do not scan"));
}
