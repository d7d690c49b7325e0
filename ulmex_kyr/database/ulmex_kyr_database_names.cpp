/*
 * Finds names in the shared tables and builds the entity paths of heads and hair. Find picks the
 * list for a race and gender, Suffix checks the index against that list, and WritePath puts race,
 * gender, part and suffix together. A race, gender or index out of range travels through this
 * chain as a null pointer, so the public functions need no checks of their own.
 */
#include "ulmex_kyr_database_names.h"

#include <cwchar>

namespace
{
// The count is kept beside the pointer so that several lists can use the start of one array, each
// with its own length.
struct SList
{
    const wchar_t* const* lpSuffixes;
    unsigned long dwCount;
};

// The index is four times the place of the first letter plus the place of the second: 5 is "b_b".
// Changing the order would change which head an index selects.
const wchar_t* const kHumanMaleHeads[] = {
    L"a_a", L"a_b", L"a_c", L"a_d", L"b_a", L"b_b", L"b_c", L"b_d", L"c_a", L"c_b", L"c_c", L"c_d", L"d_a", L"d_b",
    L"d_c", L"d_d", L"e_a", L"e_b", L"e_c", L"e_d", L"f_a", L"f_b", L"f_c", L"f_d", L"g_a", L"g_b", L"g_c", L"g_d",
    L"h_a", L"h_b", L"h_c", L"h_d", L"i_a", L"i_b", L"i_c", L"i_d", L"j_a", L"j_b", L"j_c", L"j_d"};
// Human female heads, and both elf lists.
const wchar_t* const kPairedHeads[] = {L"a", L"ab", L"b", L"bb", L"c", L"cb", L"d", L"db", L"e", L"eb",
                                       L"f", L"fb", L"g", L"gb", L"h", L"hb", L"i", L"ib", L"j", L"jb"};
// There is no "q", so index 16 is "r". Lists of 3, 7, 10, 12 and 18 entries start here, so an
// insertion in the middle would shift them all.
const wchar_t* const kLetters[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i",
                                   L"j", L"k", L"l", L"m", L"n", L"o", L"p", L"r", L"s"};
// The fourteenth entry is "h" again, as the game's files have it.
const wchar_t* const kHumanFemaleHair[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h", L"i",
                                           L"j", L"k", L"l", L"m", L"h", L"o", L"p", L"r"};

// [race][gender]
const SList kHeads[3][2] = {
    {{kHumanMaleHeads, 40}, {kPairedHeads, 20}},
    {{kLetters, 10}, {kLetters, 10}},
    {{kPairedHeads, 20}, {kPairedHeads, 20}},
};
// Suffix trusts these counts, so none may exceed the length of its array. The 3 for danian males
// means "a" to "c".
const SList kHairs[3][2] = {
    {{kLetters, 18}, {kHumanFemaleHair, 17}},
    {{kLetters, 3}, {kLetters, 7}},
    {{kLetters, 12}, {kLetters, 12}},
};

const SList* Find(const SList (&kTable)[3][2], unsigned long dwRace, unsigned long dwGender)
{
    // The tables have three rows, so Kyr_Race_Undead (3) and Kyr_NoRaceOrGender (0xFF) end here
    // with null.
    if (dwRace >= 3 || dwGender >= 2)
        return nullptr;
    return &kTable[dwRace][dwGender];
}

const wchar_t* Suffix(const SList* lpList, unsigned long dwIndex)
{
    return lpList && dwIndex < lpList->dwCount ? lpList->lpSuffixes[dwIndex] : nullptr;
}

Result WritePath(const wchar_t* lpSuffix, unsigned long dwRace, unsigned long dwGender, const wchar_t* lpPart,
                 wchar_t* lpPath, unsigned long dwSize)
{
    if (!lpPath || !dwSize)
        return Res_Error;
    lpPath[0] = 0;
    // This test also protects the name tables below: a suffix exists only if Find accepted race
    // and gender. The path was emptied before it, so a failure leaves an empty text.
    if (!lpSuffix)
        return Res_Error;
    _snwprintf(lpPath, dwSize, L"entities\\kyr\\characters\\%s\\%s\\%s%s.entity", Kyr_RaceNames[dwRace],
               Kyr_GenderNames[dwGender], lpPart, lpSuffix);
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is set
    // by hand. A path cut this way still gives Res_Ok.
    lpPath[dwSize - 1] = 0;
    return Res_Ok;
}
} // namespace

int Kyr_FindName(const wchar_t* const* lpTable, unsigned long dwCount, const wchar_t* lpText)
{
    int iFound = -1;
    if (!lpTable || !lpText)
        return iFound;
    // The loop has no early exit, which is what makes the last of several equal entries win. Null
    // entries are skipped.
    for (unsigned long i = 0; i < dwCount; ++i)
        if (lpTable[i] && std::wcscmp(lpTable[i], lpText) == 0)
            iFound = static_cast<int>(i);
    return iFound;
}

unsigned long Kyr_GetNumHeads(unsigned long dwRace, unsigned long dwGender)
{
    const SList* lpList = Find(kHeads, dwRace, dwGender);
    return lpList ? lpList->dwCount : 0;
}

unsigned long Kyr_GetNumHairs(unsigned long dwRace, unsigned long dwGender)
{
    const SList* lpList = Find(kHairs, dwRace, dwGender);
    return lpList ? lpList->dwCount : 0;
}

const wchar_t* Kyr_GetHeadSuffix(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex)
{
    return Suffix(Find(kHeads, dwRace, dwGender), dwIndex);
}

const wchar_t* Kyr_GetHairSuffix(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex)
{
    return Suffix(Find(kHairs, dwRace, dwGender), dwIndex);
}

Result Kyr_GetHeadPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex, wchar_t* lpPath,
                       unsigned long dwSize)
{
    // Race 0, gender 0 and index 5 give
    // entities\kyr\characters\human\male\head\normal\head_b_b.entity.
    return WritePath(Kyr_GetHeadSuffix(dwRace, dwGender, dwIndex), dwRace, dwGender, L"head\\normal\\head_", lpPath,
                     dwSize);
}

Result Kyr_GetHairPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex, wchar_t* lpPath,
                       unsigned long dwSize)
{
    // Race 1, gender 1 and index 2 end in danian\female\hair\hair_c.entity; index 7 is past that
    // list's end and gives Res_Error.
    return WritePath(Kyr_GetHairSuffix(dwRace, dwGender, dwIndex), dwRace, dwGender, L"hair\\hair_", lpPath, dwSize);
}
