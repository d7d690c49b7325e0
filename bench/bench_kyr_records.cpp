// Accounts in memory: one of 100 and one of 200 full characters (every item
// slot filled) saved through the account record and loaded back, beside the
// bare block writer and reader on the same text. The bare writer writes the
// same lines with the same formats from flat arrays (keywords, integers,
// floats, texts); the bare reader reads them back with GetBlockLine, one
// RecognizeWord and the same number scan per line. Saving and loading must
// stay within 1.25 times the bare pass and grow linearly with the count.
// Then the time of one SetPassword (100,000 rounds of PBKDF2). Best of two
// rounds (one SetPassword: best of three).
#include "bench_clock.h"

#include "game_kyr_server_user.h"

#include "game_kyr_common_test_characters.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

// Characters of the smaller account (a quick check may build with fewer).
#ifndef KYR_BENCH_CHARACTERS
#define KYR_BENCH_CHARACTERS 100
#endif

namespace
{
// Best of two: a pass over 200 characters moves 600 MB of text.
const int kRounds = 2;

// One line of the text: a brace, or a keyword with its values of one kind.
struct SLine
{
    enum Kind
    {
        Open,
        Close,
        Word,
        Ints,
        Floats,
        Text
    };
    Kind eKind;
    unsigned long dwKey;   // index into the keywords
    unsigned long dwFirst; // first value in its array
    unsigned long dwCount; // number of values
};

// The account's text as flat arrays.
struct SFlatText
{
    std::vector<SLine> kLines;
    std::vector<std::wstring> kKeys;
    std::vector<int> kInts;
    std::vector<float> kFloats;
    std::vector<std::wstring> kTexts;
    std::vector<std::wstring> kIntFormats, kFloatFormats; // "%s %d %d" ... by count
};

bool AllTokens(const std::vector<std::wstring>& kTokens, bool bFloat)
{
    for (const std::wstring& k : kTokens)
    {
        const bool bDot = k.find(L'.') != std::wstring::npos;
        if (k.empty() || bDot != bFloat || k.find_first_not_of(L"-0123456789.") != std::wstring::npos)
            return false;
    }
    return !kTokens.empty() && kTokens.size() <= 12;
}

std::vector<std::wstring> Tokens(const std::wstring& kRest)
{
    std::vector<std::wstring> k;
    size_t i = 0;
    while (i < kRest.size())
    {
        const size_t j = std::min(kRest.find(L' ', i), kRest.size());
        k.push_back(kRest.substr(i, j - i));
        i = j + 1;
    }
    return k;
}

void AddLine(SFlatText& kFlat, std::wstring kLine)
{
    kLine.erase(0, kLine.find_first_not_of(L"\t"));
    if (kLine == L"{" || kLine == L"}")
    {
        kFlat.kLines.push_back({kLine == L"{" ? SLine::Open : SLine::Close, 0, 0, 0});
        return;
    }
    const size_t dwBlank = kLine.find(L' ');
    const std::wstring kKey = kLine.substr(0, dwBlank);
    const std::wstring kRest = dwBlank == std::wstring::npos ? L"" : kLine.substr(dwBlank + 1);
    auto lpKey = std::find(kFlat.kKeys.begin(), kFlat.kKeys.end(), kKey);
    const unsigned long dwKey = static_cast<unsigned long>(lpKey - kFlat.kKeys.begin());
    if (lpKey == kFlat.kKeys.end())
        kFlat.kKeys.push_back(kKey);
    const std::vector<std::wstring> kTokens = Tokens(kRest);
    SLine k = {SLine::Word, dwKey, 0, static_cast<unsigned long>(kTokens.size())};
    if (dwBlank == std::wstring::npos)
        k.dwCount = 0;
    else if (AllTokens(kTokens, false))
    {
        k.eKind = SLine::Ints;
        k.dwFirst = static_cast<unsigned long>(kFlat.kInts.size());
        for (const std::wstring& t : kTokens)
            kFlat.kInts.push_back(std::stoi(t));
    }
    else if (AllTokens(kTokens, true))
    {
        k.eKind = SLine::Floats;
        k.dwFirst = static_cast<unsigned long>(kFlat.kFloats.size());
        for (const std::wstring& t : kTokens)
            kFlat.kFloats.push_back(std::stof(t));
    }
    else
    {
        k.eKind = SLine::Text;
        k.dwFirst = static_cast<unsigned long>(kFlat.kTexts.size());
        kFlat.kTexts.push_back(kRest);
    }
    kFlat.kLines.push_back(k);
}

SFlatText Flatten(CFile_Parser& kText)
{
    SFlatText kFlat;
    std::wstring kInt = L"%s", kFloat = L"%s";
    for (int i = 0; i <= 12; ++i)
    {
        kFlat.kIntFormats.push_back(kInt);
        kFlat.kFloatFormats.push_back(kFloat);
        kInt += L" %d";
        kFloat += L" %f";
    }
    wchar_t szLine[Parser_LineSize];
    kText.SetOffset(0);
    while (kText.GetLine(szLine, Parser_LineSize) == Res_Ok)
        if (szLine[0]) // the reader gives the LF of each CR LF as an empty line
            AddLine(kFlat, szLine);
    return kFlat;
}

std::unique_ptr<CKyrServer_User> MakeAccount(unsigned long dwCharacters)
{
    std::unique_ptr<CKyrServer_User> lpUser(new CKyrServer_User);
    lpUser->SetLogin(L"Bench Account");
    for (unsigned long i = 0; i < dwCharacters; ++i)
        *lpUser->Add() = *kyrcommontest::FullCharacter(L"Bench Character", i);
    return lpUser;
}

double SaveOurs(CKyrServer_User& kUser, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kUser.Save(&kSaver);
    kSaver.Close();
    return Now() - t0;
}

void WriteBare(CFile_Saver& kSaver, const SFlatText& k, const SLine& kLine)
{
    const wchar_t* lpKey = k.kKeys[kLine.dwKey].c_str();
    switch (kLine.eKind)
    {
        case SLine::Open: kSaver.StartBlock(); break;
        case SLine::Close: kSaver.EndBlock(); break;
        case SLine::Word: kSaver.Write(0, L"%s", lpKey); break;
        case SLine::Ints: {
            const int* v = &k.kInts[kLine.dwFirst];
            int a[12] = {};
            std::copy(v, v + kLine.dwCount, a);
            kSaver.Write(0, k.kIntFormats[kLine.dwCount].c_str(), lpKey, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                         a[8], a[9], a[10], a[11]);
            break;
        }
        case SLine::Floats: {
            const float* v = &k.kFloats[kLine.dwFirst];
            double a[12] = {};
            std::copy(v, v + kLine.dwCount, a);
            kSaver.Write(0, k.kFloatFormats[kLine.dwCount].c_str(), lpKey, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                         a[7], a[8], a[9], a[10], a[11]);
            break;
        }
        case SLine::Text: kSaver.Write(0, L"%s %s", lpKey, k.kTexts[kLine.dwFirst].c_str()); break;
    }
}

double SaveBare(const SFlatText& kFlat, CFile_Parser& kTarget)
{
    kTarget.DestroyData();
    const double t0 = Now();
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    // The saver indents the first block one level in: so does the record.
    for (const SLine& kLine : kFlat.kLines)
        WriteBare(kSaver, kFlat, kLine);
    kSaver.Close();
    return Now() - t0;
}

double LoadOurs(CFile_Parser& kSource, CKyrServer_User& kInto)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    kInto.Load(&kSource, nullptr);
    return Now() - t0;
}

void ReadBare(const SFlatText& k, const SLine& kLine, const wchar_t* lpLine, long long& qwSink)
{
    const wchar_t* lpKey = k.kKeys[kLine.dwKey].c_str();
    if (!RecognizeWord(lpKey, lpLine))
        return;
    const wchar_t* lpRest = lpLine + k.kKeys[kLine.dwKey].size();
    if (kLine.eKind == SLine::Ints)
    {
        int a[12] = {};
        qwSink += swscanf(lpRest, k.kIntFormats[kLine.dwCount].c_str() + 2, a + 0, a + 1, a + 2, a + 3, a + 4, a + 5,
                          a + 6, a + 7, a + 8, a + 9, a + 10, a + 11);
        qwSink += a[0];
    }
    else if (kLine.eKind == SLine::Floats)
    {
        float a[12] = {};
        qwSink += swscanf(lpRest, k.kFloatFormats[kLine.dwCount].c_str() + 2, a + 0, a + 1, a + 2, a + 3, a + 4, a + 5,
                          a + 6, a + 7, a + 8, a + 9, a + 10, a + 11);
        qwSink += static_cast<long long>(a[0]);
    }
    else if (kLine.eKind == SLine::Text)
    {
        wchar_t szValue[Parser_LineSize];
        std::wcscpy(szValue, lpRest + 1);
        qwSink += szValue[0];
    }
}

double LoadBare(CFile_Parser& kSource, const SFlatText& kFlat, long long& qwSink)
{
    kSource.SetOffset(0);
    const double t0 = Now();
    wchar_t szLine[Parser_LineSize];
    for (const SLine& kLine : kFlat.kLines)
    {
        // Each line, then the empty line its CR LF leaves (as the records meet it).
        if (kSource.GetBlockLine(szLine) == Res_Ok)
            ReadBare(kFlat, kLine, szLine, qwSink);
        kSource.GetBlockLine(szLine);
    }
    return Now() - t0;
}

// The first line where the two texts differ, for the report.
std::wstring FirstDifference(CFile_Parser& kA, CFile_Parser& kB)
{
    wchar_t szA[Parser_LineSize], szB[Parser_LineSize];
    kA.SetOffset(0);
    kB.SetOffset(0);
    for (;;)
    {
        const Result eA = kA.GetLine(szA, Parser_LineSize);
        const Result eB = kB.GetLine(szB, Parser_LineSize);
        if (eA != Res_Ok || eB != Res_Ok)
            return eA == eB ? L"" : L"(one text ends first)";
        if (std::wcscmp(szA, szB) != 0)
            return std::wstring(szA) + L" | " + szB;
    }
}

struct SFigures
{
    double dSaveOurs = 1e9, dSaveBare = 1e9, dLoadOurs = 1e9, dLoadBare = 1e9;
    double dBytes = 0;
    bool bSameText = false;
    std::wstring kDifference;
};

SFigures Measure(unsigned long dwCharacters, long long& qwSink)
{
    std::unique_ptr<CKyrServer_User> lpUser = MakeAccount(dwCharacters);
    CFile_Parser kOurs, kBare;
    SaveOurs(*lpUser, kOurs);
    const SFlatText kFlat = Flatten(kOurs);
    std::unique_ptr<CKyrServer_User> lpInto(new CKyrServer_User);
    SFigures k;
    for (int r = 0; r < kRounds; ++r)
    {
        k.dSaveOurs = std::min(k.dSaveOurs, SaveOurs(*lpUser, kOurs));
        k.dSaveBare = std::min(k.dSaveBare, SaveBare(kFlat, kBare));
        k.dLoadOurs = std::min(k.dLoadOurs, LoadOurs(kOurs, *lpInto));
        k.dLoadBare = std::min(k.dLoadBare, LoadBare(kOurs, kFlat, qwSink));
    }
    k.dBytes = kOurs.GetSize();
    k.bSameText = kOurs.GetSize() == kBare.GetSize() &&
                  std::equal(kOurs.GetData(), kOurs.GetData() + kOurs.GetSize(), kBare.GetData());
    if (!k.bSameText)
        k.kDifference = FirstDifference(kOurs, kBare);
    qwSink += lpInto->GetNumItems();
    return k;
}

void Print(unsigned long n, const SFigures& k)
{
    std::printf("%lu characters (%.1f MB of text, bare text %s):\n", n, k.dBytes / 1048576.0,
                k.bSameText ? "the same" : "DIFFERENT");
    if (!k.bSameText)
        std::printf("  first difference: %ls\n", k.kDifference.c_str());
    std::printf("  %lu characters, save %.1f ms, bare writer %.1f ms: ours / bare = %.2f (target <= 1.25)\n", n,
                k.dSaveOurs * 1000.0, k.dSaveBare * 1000.0, k.dSaveOurs / k.dSaveBare);
    std::printf("  %lu characters, load %.1f ms, bare reader %.1f ms: ours / bare = %.2f (target <= 1.25)\n", n,
                k.dLoadOurs * 1000.0, k.dLoadBare * 1000.0, k.dLoadOurs / k.dLoadBare);
}
} // namespace

int main()
{
    long long qwSink = 0;
    const SFigures k1 = Measure(KYR_BENCH_CHARACTERS, qwSink);
    const SFigures k2 = Measure(2 * KYR_BENCH_CHARACTERS, qwSink);
    Print(KYR_BENCH_CHARACTERS, k1);
    Print(2 * KYR_BENCH_CHARACTERS, k2);
    std::printf("200 characters beside 100: save %.2f x (target <= 2.2)\n", k2.dSaveOurs / k1.dSaveOurs);
    std::printf("200 characters beside 100: load %.2f x (target <= 2.2)\n", k2.dLoadOurs / k1.dLoadOurs);
    CKyrServer_User kUser;
    double dHash = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        const double t0 = Now();
        kUser.SetPassword(L"bench password");
        dHash = std::min(dHash, Now() - t0);
    }
    std::printf("one SetPassword (PBKDF2-HMAC-SHA-256, 100,000 rounds): %.1f ms\n", dHash * 1000.0);
    std::printf("(checksum %lld)\n", qwSink);
    return 0;
}
