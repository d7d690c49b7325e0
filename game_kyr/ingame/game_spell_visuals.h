// The spell visuals: one table of 42 visual rows (spell, animation tag,
// aura, ward and missile names) in nine paths (folder, rows, the rule that
// picks a row, the casting sound group, the ward-end letter). A spell's row
// comes from its icon: p = icon - 366 (unsigned), path g = p / 10, h = p %
// 10; a path above 8 (icons below 366 or above 455) gives row 0 and group 0.
// Every asset path of a row is built by GetAssetPath.
//
// Pure data and arithmetic: any thread.
#pragma once

#include <string>

class CSpellVisuals
{
public:
    enum : unsigned long
    {
        NumRows = 42,
        NumPaths = 9,
        FirstIcon = 366,
        NoPath = 0xFFFFFFFF,
    };
    // The assets of a row.
    enum EAsset : unsigned long
    {
        Asset_Hands,
        Asset_Casting,
        Asset_CastingAnimation,
        Asset_Aura,
        Asset_Ward,
        Asset_Missile,  // level below 6
        Asset_MissileM, // 6 ... 11
        Asset_MissileH, // 12 and above
        Asset_Decals,
        NumAssets
    };

    struct SRow
    {
        const wchar_t* lpSpell;
        const wchar_t* lpTag; // the casting animation tag
        const wchar_t* lpAura;
        const wchar_t* lpWard;
        const wchar_t* lpMissile;
    };
    struct SPath
    {
        const wchar_t* lpFolder;
        unsigned long dwFirstRow;
        unsigned long dwNumRows;
        int bMask7;              // 1: first + (h & 7), 0: first + h % 3
        unsigned long dwSoundGroup; // 0 acid, 5 cold ... 30 poison
        wchar_t cWardLetter;     // of "loop_ward_?_end.wav"
    };
    // The icon's decomposition: the path (NoPath above 8), h and the row.
    struct SChoice
    {
        unsigned long dwPath;
        unsigned long dwH;
        unsigned long dwRow;
        unsigned long dwSoundGroup;
    };

    static const SRow& GetRow(unsigned long dwRow);  // row 0 past the table
    static const SPath& GetPath(unsigned long dwPath); // path 0 past the table
    static SChoice Choose(unsigned long dwIcon);
    // The path holding a row (NoPath past the table).
    static unsigned long GetPathOfRow(unsigned long dwRow);
    // The asset's file (relative to the run folder); empty past the table.
    static std::wstring GetAssetPath(unsigned long dwRow, EAsset eAsset);
    // The missile asset for a spell level.
    static EAsset GetMissileAsset(unsigned long dwLevel);
    // The casting sound of an icon: group + h % 5 (0 ... 34).
    static unsigned long GetCastingSound(unsigned long dwIcon);
    // The explosion sound of a row: its path's group + (row - first) % 5;
    // NoPath past the table.
    static unsigned long GetExplosionSound(unsigned long dwRow);
    // The ward-end letter of a row ('a' ... 'f'), 0 past the table.
    static wchar_t GetWardLetter(unsigned long dwRow);
    // The index 0 ... 5 of that letter's sound, NoPath for none.
    static unsigned long GetWardEndSound(unsigned long dwRow);

    // A missile's number: the spell level in the low 16 bits, the row in the
    // high 16 bits.
    static unsigned long MakeMissileNumber(unsigned long dwLevel, unsigned long dwRow)
    {
        return (dwLevel & 0xFFFF) | (dwRow & 0xFFFF) << 16;
    }
    static unsigned long MissileLevel(unsigned long dwNumber) { return dwNumber & 0xFFFF; }
    static unsigned long MissileRow(unsigned long dwNumber) { return dwNumber >> 16; }
};
