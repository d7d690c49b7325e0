/*
 * Answers three questions about achievement counters from two constant tables: how high a counter
 * goes, which counter a creature template's path feeds, and which path belongs to a counter. The
 * two path lookups are inverses that share one array, where a slot's position plus
 * Kyr_FirstKillCounter is the counter number. The maxima come from a separate list of ranges, so
 * moving or adding a kill counter means changing both tables and the enum in step. Nothing here is
 * modified at run time, so calls need no order and keep no state.
 */
#include "ulmex_kyr_database_achievements.h"

#include "core_system_text.h"

namespace
{
// Ends in a backslash and joins with the literal that follows it at compile time, so each entry is
// one complete path. The position of an entry is its counter: the first is 7, forest_wolf at index
// 24 is 31, and kolpia at index 68 is 75. Inserting a line in the middle would shift every later
// creature to another counter.
#define KYR_MONSTERS L"gamedata\\kyr\\creatures\\level_a\\monsters\\"
// The templates of kill counters 7 ... 75, in counter order.
const wchar_t* const s_lpKillPaths[Kyr_NumKillCounters] = {
    KYR_MONSTERS L"spiders\\black_widow\\young_a.creature",
    KYR_MONSTERS L"spiders\\deepcave\\adult_a.creature",
    KYR_MONSTERS L"spiders\\deepcave\\unique_a.creature",
    KYR_MONSTERS L"spiders\\deepcave\\young_a.creature",
    KYR_MONSTERS L"spiders\\deepcave_storm_tormentor\\adult_a.creature",
    KYR_MONSTERS L"spiders\\deepcave_storm_tormentor\\unique_a.creature",
    KYR_MONSTERS L"spiders\\deepcave_storm_tormentor\\young_a.creature",
    KYR_MONSTERS L"stone_elemental\\earth_elemental_a.creature",
    KYR_MONSTERS L"stone_elemental\\stone_elemental_a.creature",
    KYR_MONSTERS L"stone_elemental\\terran_elemental_a.creature",
    KYR_MONSTERS L"ice_elemental\\crystal_elemental_a.creature",
    KYR_MONSTERS L"ice_elemental\\glacial_elemental_a.creature",
    KYR_MONSTERS L"ice_elemental\\glacial_elemental_b.creature",
    KYR_MONSTERS L"ice_elemental\\ice_elemental_a.creature",
    KYR_MONSTERS L"fire_elemental\\fire_elemental_a.creature",
    KYR_MONSTERS L"fire_elemental\\glow_elemental_a.creature",
    KYR_MONSTERS L"fire_elemental\\magma_elemental_a.creature",
    KYR_MONSTERS L"fire_elemental\\volcano_elemental_a.creature",
    KYR_MONSTERS L"deert\\deert\\male_a.creature",
    KYR_MONSTERS L"deert\\deert\\shrine_deert.creature",
    KYR_MONSTERS L"deert\\deert\\young_a.creature",
    KYR_MONSTERS L"deert\\mountain\\female_a.creature",
    KYR_MONSTERS L"deert\\mountain\\male_a.creature",
    KYR_MONSTERS L"deert\\mountain\\young_a.creature",
    KYR_MONSTERS L"forest_wolf\\male_a.creature",
    KYR_MONSTERS L"bear\\black\\female_a.creature",
    KYR_MONSTERS L"bear\\black\\young_a.creature",
    KYR_MONSTERS L"bear\\black\\male_a.creature",
    KYR_MONSTERS L"bear\\brown\\female_a.creature",
    KYR_MONSTERS L"bear\\brown\\young_a.creature",
    KYR_MONSTERS L"bear\\brown\\male_a.creature",
    KYR_MONSTERS L"ananta\\ananta\\female_a.creature",
    KYR_MONSTERS L"ananta\\ananta\\male_a.creature",
    KYR_MONSTERS L"ananta\\ananta\\unique_a.creature",
    KYR_MONSTERS L"ananta\\iroananta\\female_a.creature",
    KYR_MONSTERS L"ananta\\iroananta\\male_a.creature",
    KYR_MONSTERS L"nightrider\\nightrider\\female_b.creature",
    KYR_MONSTERS L"nightrider\\nightrider\\male_b.creature",
    KYR_MONSTERS L"nightrider\\nightrider\\young_a.creature",
    KYR_MONSTERS L"nightrider\\darkrider\\female_a.creature",
    KYR_MONSTERS L"nightrider\\darkrider\\female_b.creature",
    KYR_MONSTERS L"nightrider\\darkrider\\male_a.creature",
    KYR_MONSTERS L"nightrider\\darkrider\\young_a.creature",
    KYR_MONSTERS L"rakhean\\deliric\\male_a.creature",
    KYR_MONSTERS L"rakhean\\deliric\\female_a.creature",
    KYR_MONSTERS L"rakhean\\deliric\\male_b.creature",
    KYR_MONSTERS L"rakhean\\deliric\\male_c.creature",
    KYR_MONSTERS L"rakhean\\deliric\\young_a.creature",
    KYR_MONSTERS L"rakhean\\rakhean\\female_a.creature",
    KYR_MONSTERS L"rakhean\\rakhean\\male_a.creature",
    KYR_MONSTERS L"rakhean\\rakhean\\male_b.creature",
    KYR_MONSTERS L"rakhean\\rakhean\\male_c.creature",
    KYR_MONSTERS L"rakhean\\rakhean\\young_a.creature",
    KYR_MONSTERS L"skittler\\flasheater\\young_a.creature",
    KYR_MONSTERS L"skittler\\flasheater\\unique_a.creature",
    KYR_MONSTERS L"skittler\\flasheater\\adult_a.creature",
    KYR_MONSTERS L"skittler\\skittler\\adult_a.creature",
    KYR_MONSTERS L"skittler\\skittler\\adult_b.creature",
    KYR_MONSTERS L"skittler\\skittler\\unique_a.creature",
    KYR_MONSTERS L"skittler\\skittler\\young_a.creature",
    KYR_MONSTERS L"varr\\varr\\male_a.creature",
    KYR_MONSTERS L"varr\\varr\\female_a.creature",
    KYR_MONSTERS L"varr\\varr\\alpha_male_a.creature",
    KYR_MONSTERS L"varr\\varr\\unique_a.creature",
    KYR_MONSTERS L"varr\\varr\\young_a.creature",
    KYR_MONSTERS L"zombie\\crumbling_zombie_b.creature",
    KYR_MONSTERS L"zombie\\crumbling_zombie.creature",
    KYR_MONSTERS L"zombie\\fire_zombie.creature",
    KYR_MONSTERS L"kolpia\\kolpia.creature",
};
#undef KYR_MONSTERS

// Counter ranges and their maximum; a counter in no range has maximum 1.
struct SMaximum
{
    // Both bounds belong to the range, so a single counter is written with the same number twice,
    // as in {142, 142, 200}.
    unsigned long dwFirst;
    unsigned long dwLast;
    unsigned long dwMaximum;
};
// The ranges do not overlap and together cover 0 to 142, so their order has no effect on the
// result. A new range must keep clear of the others, because the search stops at the first hit.
const SMaximum s_kMaxima[] = {
    {0, 3, 200},   {7, 75, 200},  {142, 142, 200}, {4, 4, 1000},    {112, 112, 1000}, {139, 139, 1000},
    {5, 5, 20000}, {6, 6, 50000}, {76, 84, 500},   {85, 85, 10},    {113, 117, 10},   {86, 86, 30},
    {87, 87, 50},  {88, 88, 12},  {89, 89, 4},     {120, 120, 4},   {125, 125, 4},    {90, 90, 7},
    {124, 124, 7}, {91, 91, 101}, {92, 106, 750},  {107, 107, 350}, {109, 111, 350},  {108, 108, 666},
    {118, 118, 8}, {119, 119, 3}, {122, 122, 3},   {121, 121, 6},   {127, 127, 6},    {123, 123, 1},
    {128, 128, 1}, {126, 126, 2}, {129, 135, 100}, {140, 140, 100}, {136, 138, 2000}, {141, 141, 1000000},
};
} // namespace

unsigned long Kyr_GetMaxAchievementPoints(unsigned long dwCounter)
{
    // For example, counter 100 fails the earlier ranges and stops at {92, 106, 750}, which gives
    // 750.
    for (const SMaximum& k : s_kMaxima)
        if (dwCounter >= k.dwFirst && dwCounter <= k.dwLast)
            return k.dwMaximum;
    // Also reached by the 0xFFFFFFFF that a failed path lookup returns, so a maximum of 1 does not
    // prove that the counter exists.
    return 1;
}

// A linear search over the 69 paths. Callers must test for 0xFFFFFFFF before they use the result
// as an index.
unsigned long Kyr_GetKillAchievementCounter(const wchar_t* lpFile)
{
    // Keeps a null path away from CompareStrings.
    if (!lpFile)
        return 0xFFFFFFFF;
    // The slot number becomes a counter by adding 7: a match at index 2 returns 9.
    for (unsigned long i = 0; i < Kyr_NumKillCounters; ++i)
        if (CompareStrings(s_lpKillPaths[i], lpFile))
            return Kyr_FirstKillCounter + i;
    return 0xFFFFFFFF;
}

const wchar_t* Kyr_GetKillAchievementPath(unsigned long dwCounter)
{
    // The lower bound has to be tested before the subtraction below, since an unsigned counter of
    // 3 minus 7 would wrap to a huge index. The upper bound is exclusive: 75 passes and 76 gives
    // null.
    if (dwCounter < Kyr_FirstKillCounter || dwCounter >= Kyr_FirstKillCounter + Kyr_NumKillCounters)
        return nullptr;
    // Points to a string literal in the table, so it stays valid for as long as the module is
    // loaded and must not be freed.
    return s_lpKillPaths[dwCounter - Kyr_FirstKillCounter];
}
