// The zone creature table of the AI tool: for the zones 20 to 43 and 50 the
// monster files that an emitter placed with the zone marker
// "gamedata\kyr\creatures\-.creature" may get, each with a weight. A file
// goes into the zone's pool weight x weight times and one entry is drawn
// with the random number modulo the pool size. Zones below 20, above 50 and
// 44 to 49 have no list.
#include <cwchar>
#include <string>
#include <vector>

#include "plugin_world.h" // the table is a member of the shell's system object

namespace
{
// Picks a weighted random creature file for a zone out of one constant table. The pool size and
// pool entry methods walk a zone's row and do the weighting by arithmetic, while
// GetZoneCreatureFile draws from lists of full paths that ZonePools expands once from the same
// rows. Both ways keep the table's order and count each entry equally often, so an index below the
// pool size means the same creature in either. A weight changed in the table therefore reaches
// both without further edits.
const wchar_t* const Prefix = L"gamedata\\kyr\\creatures\\level_a\\monsters\\";
const wchar_t* const Suffix = L".creature";
// Counted in wide characters with the terminator included. GetZoneCreatureFile is given no length,
// so a caller's buffer of this size holds whatever it may write.
const unsigned long BufferSize = 2048;

struct SEntry
{
    const wchar_t* lpPart;
    unsigned long dwWeight;
};

struct SZone
{
    unsigned long dwZone;
    // Filled from the front: the loops stop at the first null part, so an entry behind a gap would
    // not be seen. Zone 24 uses all seven slots and is ended by the i < 7 test instead, which has
    // to change together with this size.
    SEntry kEntries[7];
};

// Unused slots have a null part.
const SZone kZones[] = {
    {20, {{L"spirits\\weary_spirit", 1}, {L"zombie\\danian_dead", 4}, {L"skeleton\\fallen", 2}}},
    {21, {{L"phrinx\\phrinx", 4}, {L"noorka\\noorka", 3}, {L"noorka\\noorkala", 2}}},
    {22, {{L"garouar\\garouar", 3}, {L"mugadif\\mugadif", 5}, {L"kolpia\\swamp_kolpia", 2}}},
    {23,
     {{L"humanoids\\cultist_soldier", 5},
      {L"humanoids\\cultist_shaman", 2},
      {L"humanoids\\cultist_summoner", 2},
      {L"humanoids\\cultist_fanatic", 4},
      {L"humanoids\\cultist_cabal", 4},
      {L"humanoids\\cultist_commander", 1}}},
    {24,
     {{L"elementals\\zemla", 3},
      {L"skeleton\\skeleton_stalker", 5},
      {L"skeleton\\skeleton_archer", 3},
      {L"skeleton\\grey_stalker", 1},
      {L"spiders\\nightstalker", 5},
      {L"wolf\\swamp_wolf", 2},
      {L"wolf\\nightjaw", 3}}},
    {25, {{L"spiders\\spitting_spider", 5}, {L"spiders\\scytoder", 3}, {L"varr\\bah_varrus", 1}, {L"varr\\varret", 4}}},
    {26, {{L"mugadif\\mugamorph", 5}, {L"spiders\\big_scytoder", 2}, {L"mugadif\\morphos", 2}}},
    {27,
     {{L"ananta\\anantur", 4},
      {L"ananta\\great_ananta", 2},
      {L"moesmin\\moesmin", 5},
      {L"elementals\\frostgul", 3},
      {L"elementals\\great_frostgul", 2}}},
    {28,
     {{L"varr\\corrupted_varrca", 1},
      {L"varr\\corrupted_varluss", 2},
      {L"nekrach\\small_nekrach", 5},
      {L"nekrach\\diseased_nekrach", 3}}},
    {29,
     {{L"noorka\\cresnesias_noorka", 3}, {L"noorka\\big_noorka", 1}, {L"gorg\\vodeny_gorg", 5}, {L"gorg\\gorgor", 2}}},
    {30,
     {{L"spirits\\nocnica", 5},
      {L"elementals\\zrak", 3},
      {L"elementals\\white_zrak", 1},
      {L"skeleton\\great_skeleton", 4},
      {L"nekrach\\putrid_nekrach", 1}}},
    {31,
     {{L"nekrach\\corrupted_nekrach", 2},
      {L"nekrach\\red_nekrach", 5},
      {L"agul\\aghul", 4},
      {L"agul\\greater_aghular", 3}}},
    {32,
     {{L"ananta\\fetid_ironanta", 3},
      {L"humanoids\\vampire", 4},
      {L"elementals\\voda", 4},
      {L"spirits\\lost_soul", 2}}},
    {33, {{L"phrinx\\great_phrinx", 5}, {L"phrinx\\ancient_phrinx", 2}}},
    {34, {{L"gorg\\wild_gorg", 5}, {L"agul\\ancient_aghul", 2}, {L"gorg\\mountain_gorg", 3}}},
    {35, {{L"kogon\\kogon", 5}, {L"kogon\\great_kogon", 2}, {L"elementals\\evil_domach", 3}}},
    {36, {{L"varr\\thundering_varr", 2}, {L"elementals\\grand_zemlovir", 5}, {L"spirits\\ethereal", 4}}},
    {37, {{L"elementals\\domach", 3}, {L"spiders\\venomous_spider", 5}}},
    {38, {{L"garouar\\grand_garouar", 3}, {L"agul\\grand_aghul", 4}}},
    {39, {{L"zombie\\crumbling_nightmare", 4}, {L"zombie\\fire_evil", 3}, {L"elementals\\svar", 5}}},
    {40, {{L"wolf\\hellfiend", 4}, {L"wolf\\hellhound", 5}}},
    {41, {{L"elementals\\dvorlika", 5}, {L"skeleton\\bonelyte", 3}}},
    {42, {{L"wolf\\dire_wolf", 5}, {L"rakhean\\hunting_rakhean", 3}}},
    {43, {{L"kolpia\\red_kolpia", 5}, {L"spirits\\invisible_spirit", 3}}},
    {50,
     {{L"skeleton\\skeleton_archmage", 2},
      {L"skeleton\\skeleton_lord", 1},
      {L"skeleton\\burned_skeleton", 5},
      {L"zombie\\evil_corpse", 4},
      {L"zombie\\living_dead", 3}}},
};

// Returns a pointer into the constant table, or null for a zone without a row. The callers carry
// that null into their loop condition instead of testing it first.
const SZone* FindZone(unsigned long dwZone)
{
    for (const SZone& z : kZones)
        if (z.dwZone == dwZone)
            return &z;
    return nullptr;
}

// The zones' pools with their whole paths, built on first use: index zone - 20.
typedef std::vector<std::vector<std::wstring>> Pools;
const Pools& ZonePools()
{
    // Initialised once by the first caller and kept until the program ends, so references to a
    // pool stay valid.
    static const Pools s_kPools = [] {
        // The 31 slots stand for zones 20 to 50. Those of 44 to 49 stay empty, which
        // GetZoneCreatureFile answers with an error. A new row beyond zone 50 needs a larger
        // vector here.
        Pools k(31);
        // Zone 20 has the weights 1, 4 and 2, which gives 1 + 16 + 4 = 21 paths: index 0, then 1
        // to 16, then 17 to 20.
        for (const SZone& z : kZones)
            for (unsigned long i = 0; i < 7 && z.kEntries[i].lpPart; ++i)
                k[z.dwZone - 20].insert(k[z.dwZone - 20].end(), z.kEntries[i].dwWeight * z.kEntries[i].dwWeight,
                                        std::wstring(Prefix) + z.kEntries[i].lpPart + Suffix);
        return k;
    }();
    return s_kPools;
}
} // namespace

// Sums the squared weights without building the pools. Zone 21 gives 16 + 9 + 4 = 29, and a zone
// without a row gives 0.
unsigned long CPluginSystem::GetZonePoolSize(unsigned long dwZone)
{
    const SZone* z = FindZone(dwZone);
    unsigned long n = 0;
    for (unsigned long i = 0; z && i < 7 && z->kEntries[i].lpPart; ++i)
        n += z->kEntries[i].dwWeight * z->kEntries[i].dwWeight;
    return n;
}

// Gives the bare table part, without Prefix and Suffix, and null once the index reaches the pool
// size.
const wchar_t* CPluginSystem::GetZonePoolEntry(unsigned long dwZone, unsigned long dwIndex)
{
    const SZone* z = FindZone(dwZone);
    for (unsigned long i = 0; z && i < 7 && z->kEntries[i].lpPart; ++i)
    {
        const unsigned long w = z->kEntries[i].dwWeight * z->kEntries[i].dwWeight;
        if (dwIndex < w)
            return z->kEntries[i].lpPart;
        // Cannot wrap, since dwIndex is at least w here. In zone 21, index 20 passes the first 16
        // slots, becomes 4 and falls within the 9 of the second entry.
        dwIndex -= w;
    }
    return nullptr;
}

Result CPluginSystem::GetZoneCreatureFile(unsigned long dwZone, wchar_t* lpBuffer)
{
    // Has to come before dwZone - 20, which would wrap to a huge index for a lower zone.
    if (!lpBuffer || dwZone < 20 || dwZone > 50)
        return Res_Error;
    const std::vector<std::wstring>& kPool = ZonePools()[dwZone - 20];
    if (kPool.empty())
        return Res_Error;
    // Without a random function the draw is the first path of the pool.
    const int r = fRandom ? fRandom() : 0;
    // The cast keeps a negative random number from giving a negative remainder: -1 becomes
    // 4294967295, which modulo 21 is 3. The pool is known not to be empty, so there is no division
    // by zero.
    const std::wstring& k = kPool[static_cast<unsigned int>(r) % kPool.size()];
    // Leaves room for the terminator; a longer path would be cut to 2047 characters.
    const size_t n = k.size() < BufferSize - 1 ? k.size() : BufferSize - 1;
    wmemcpy(lpBuffer, k.c_str(), n);
    lpBuffer[n] = 0;
    return Res_Ok;
}
