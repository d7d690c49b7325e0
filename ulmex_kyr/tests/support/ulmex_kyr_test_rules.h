// Tests of the rules: small hand-built rule books, a rules folder of
// fixtures under %TEMP% that the working folder is switched to, and the
// process-wide file manager for one test.
#pragma once

#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_test_filemanager.h"

#include "core_file_parser.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace kyrtest
{
// A variation of the given levels, gold and flags.
inline CDataBase_ItemCategory::CItem* AddVariation(CDataBase_ItemCategory& kTemplate, unsigned long dwMinLevel,
                                                   unsigned long dwMaxLevel, unsigned long dwFlags = 0,
                                                   unsigned long dwDamage = 0)
{
    CDataBase_ItemCategory::CItem* lpItem = kTemplate.kVariations.Add();
    lpItem->dwMinLevel = dwMinLevel;
    lpItem->dwMaxLevel = dwMaxLevel;
    lpItem->dwFlags = dwFlags;
    lpItem->dwDamage = dwDamage;
    return lpItem;
}

// A rule book with one template per category at its position and no
// variations; tests add what they need.
inline void FillEmptyCategories(CDataBase_Rules& kRules)
{
    kRules.Destroy();
    for (unsigned long c = 0; c < 37; ++c)
        kRules.GetBasicItemTemplate().Add()->dwType = c;
}

// A modifier template that applies to the categories between the levels.
template <class T> T* AddModifier(TPArray<T>& kTable, std::initializer_list<unsigned long> kCategories,
                                  unsigned long dwMinLevel = 0, unsigned long dwMaxLevel = 100)
{
    T* lpTemplate = kTable.Add();
    for (unsigned long c : kCategories)
        lpTemplate->kAppliesTo.SetBit(c, 1);
    lpTemplate->dwMinLevel = dwMinLevel;
    lpTemplate->dwMaxLevel = dwMaxLevel;
    return lpTemplate;
}

// The rules files as the tests find them in the run folder.
inline const wchar_t* RulesFolder() { return L"gamedata\\kyr\\game_rules\\"; }

// Every file of the sample rules, relative to the run folder.
inline std::vector<std::wstring> SampleRulesFiles()
{
    static const wchar_t* const s_kFiles[] = {L"set_items.txt", L"unique_items.txt", L"additional_items.txt",
                                              L"masteries.txt"};
    std::vector<std::wstring> k;
    for (const wchar_t* lpFile : s_kFiles)
        k.push_back(std::wstring(RulesFolder()) + lpFile);
    for (const wchar_t* lpName : Kyr_ItemCategoryNames)
        k.push_back(std::wstring(RulesFolder()) + L"items\\basic_items_" + lpName + L".txt");
    return k;
}

inline std::vector<unsigned char> ReadBytes(const std::wstring& kPath)
{
    std::vector<unsigned char> kBytes;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
    kBytes.resize(dwSize);
    if (dwSize)
        ReadFile(h, kBytes.data(), dwSize, &dwRead, nullptr);
    CloseHandle(h);
    return kBytes;
}

// The number of lines of a sample rules file (UTF-16 little-endian, relative
// to RulesFolder) that open with the key after their indentation: how many
// blocks of a kind the sample holds.
inline unsigned long CountSampleLines(const wchar_t* lpFile, const wchar_t* lpKey)
{
    const std::vector<unsigned char> kBytes = ReadBytes(std::wstring(RulesFolder()) + lpFile);
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText.push_back(static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8)));
    unsigned long n = 0;
    for (size_t p = 0; p < kText.size();)
    {
        const size_t e = std::min(kText.find(L'\n', p), kText.size());
        const size_t b = std::min(kText.find_first_not_of(L" \t", p), e);
        n += kText.compare(b, wcslen(lpKey), lpKey) == 0;
        p = e + 1;
    }
    return n;
}

inline void WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwWritten = 0;
    if (!kBytes.empty())
        WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
}

// A copy of the sample rules in a fresh folder under %TEMP%; the working
// folder is that folder while the object lives (files are given relative
// to it). Files can be removed or replaced before Create.
class CRulesFixtureFolder
{
public:
    explicit CRulesFixtureFolder(const wchar_t* lpName)
    {
        wchar_t szTemp[MAX_PATH], szOld[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        GetCurrentDirectoryW(MAX_PATH, szOld);
        kOld = szOld;
        kRoot = std::wstring(szTemp) + L"kyr_rules_" + std::to_wstring(GetCurrentProcessId()) + L"_" + lpName;
        const wchar_t* const lpFolders[] = {L"", L"\\gamedata", L"\\gamedata\\kyr", L"\\gamedata\\kyr\\game_rules",
                                            L"\\gamedata\\kyr\\game_rules\\items"};
        for (const wchar_t* lpFolder : lpFolders)
            CreateDirectoryW((kRoot + lpFolder).c_str(), nullptr);
        for (const std::wstring& kFile : SampleRulesFiles())
        {
            WriteBytes(kRoot + L"\\" + kFile, ReadBytes(kOld + L"\\" + kFile));
            kFiles.push_back(kFile);
        }
        SetCurrentDirectoryW(kRoot.c_str());
    }
    ~CRulesFixtureFolder()
    {
        SetCurrentDirectoryW(kOld.c_str());
        for (const std::wstring& kFile : kFiles)
            DeleteFileW((kRoot + L"\\" + kFile).c_str());
        const wchar_t* const lpFolders[] = {L"\\gamedata\\kyr\\game_rules\\items", L"\\gamedata\\kyr\\game_rules",
                                            L"\\gamedata\\kyr", L"\\gamedata", L""};
        for (const wchar_t* lpFolder : lpFolders)
            RemoveDirectoryW((kRoot + lpFolder).c_str());
    }
    CRulesFixtureFolder(const CRulesFixtureFolder&) = delete;
    CRulesFixtureFolder& operator=(const CRulesFixtureFolder&) = delete;

    void Remove(const std::wstring& kFile) { DeleteFileW(kFile.c_str()); }
    void Replace(const std::wstring& kFile, const std::vector<unsigned char>& kBytes) { WriteBytes(kFile, kBytes); }
    std::vector<unsigned char> Read(const std::wstring& kFile) const { return ReadBytes(kFile); }

private:
    std::wstring kRoot;
    std::wstring kOld;
    std::vector<std::wstring> kFiles;
};

// Whole-instance equality (the members the generators set), with the
// member that differs first.
inline std::string FirstDifference(const CDataBase_ItemInstance& a, const CDataBase_ItemInstance& b)
{
#define KYR_SAME(m)                                                                                                    \
    if (!(a.m == b.m))                                                                                                 \
        return #m " " + std::to_string(a.m) + " vs " + std::to_string(b.m);
    KYR_SAME(fSpeed)
    KYR_SAME(dwFlags)
    KYR_SAME(dwGold) KYR_SAME(wLevel) KYR_SAME(wItemTemplate) KYR_SAME(wVariation) KYR_SAME(wRaceMaterialTemplate)
        KYR_SAME(wSpecialModifierTemplate) KYR_SAME(wSetModifierTemplate) KYR_SAME(wArmor) KYR_SAME(wDefense)
            KYR_SAME(wMinDamage) KYR_SAME(wMaxDamage) KYR_SAME(dwCriticalChance) KYR_SAME(dwDurability)
                KYR_SAME(dwCharge) KYR_SAME(dwMaxCharge) KYR_SAME(dwChargeFlags) KYR_SAME(dwRelicIndex)
                    KYR_SAME(dwCurseType)
                        KYR_SAME(wNumItems) for (int i = 0; i < CDataBase_ItemInstance::NumRequirements; ++i)
                            KYR_SAME(dwRequirements[i])
#undef KYR_SAME
                                return std::string();
}
} // namespace kyrtest
