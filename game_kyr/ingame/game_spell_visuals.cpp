// The spell visual table (see the header).
#include "game_spell_visuals.h"

namespace
{
typedef CSpellVisuals V;

// Choose and GetAssetPath index this table by position, and kPaths describes each path as a first
// row plus a count, so the rows of a path must stay together and an inserted row shifts every
// dwFirstRow behind it. The strings go into file paths as they stand. Spellings differ between
// columns (row 22 has freoras_war_chant as spell but froeras_war_chant as aura), so evening them
// out would change the paths.
const V::SRow kRows[V::NumRows] = {
    {L"pestilence", L"fwd_a", L"pestilence", L"ward_of_pain", L"pestilence"}, // 0
    {L"misfortune", L"omni_b", L"misfortune", L"ward_of_pain", L"misfortune"}, // 1
    {L"vaes_command", L"fwd_c", L"vaes_command", L"ward_of_pain", L"vaes_command"}, // 2
    {L"shadow_nova", L"omni_c", L"varunajs_embrace", L"ward_of_pain", L"strands_of_shadow"}, // 3
    {L"oath_of_blood", L"omni_b", L"oath_of_blood", L"ward_of_pain", L"oath_of_blood"}, // 4
    {L"lash_of_velunas", L"omni_b", L"lash_of_velunas", L"ward_of_pain", L"lash_of_velunas"}, // 5
    {L"strands_of_shadow", L"fwd_a", L"blessing_of_pain", L"ward_of_pain", L"strands_of_shadow"}, // 6
    {L"varunajs_bargain", L"omni_d", L"blessing_of_pain", L"ward_of_pain", L"varunajs_bargain"}, // 7
    {L"wither_strength", L"omni_c", L"wither_strength", L"ward_of_secrets", L"wither_strength"}, // 8
    {L"lament_of_velunas", L"fwd_c", L"lament_of_velunas", L"ward_of_secrets", L"wither_strength"}, // 9
    {L"varunajs_spite", L"omni_c", L"veles_shadow_visions", L"ward_of_secrets", L"varunajs_spite"}, // 10
    {L"weaponry_of_dreams", L"omni_a", L"blessing_of_vae", L"velunas_breath", L"crippling_grasp"}, // 11
    {L"velunas_guise", L"omni_a", L"blessing_of_harmony", L"ward_of_discord", L"curse_of_discord"}, // 12
    {L"numb_intelligence", L"omni_b", L"numb_intelligence", L"velunas_breath", L"numb_intelligence"}, // 13
    {L"runes_of_froeras", L"omni_b", L"paruns_charge", L"ward_of_the_aegis", L"pa-runs_touch"}, // 14
    {L"song_of_strength", L"omni_a", L"song_of_strength", L"ward_of_the_aegis", L"berouns_thunder"}, // 15
    {L"lightning_nova", L"fwd_c", L"song_of_strength", L"ward_of_the_aegis", L"pa-runs_touch"}, // 16
    {L"pa-runs_touch", L"omni_b", L"paruns_guise", L"ward_of_the_aegis", L"pa-runs_touch"}, // 17
    {L"pa-runs_vigilance", L"omni_b", L"paruns_vigilance", L"ward_of_the_aegis", L"berouns_thunder"}, // 18
    {L"berouns_thunder", L"omni_b", L"paruns_guise", L"ward_of_the_aegis", L"berouns_thunder"}, // 19
    {L"pa-runs_charge", L"omni_a", L"paruns_charge", L"ward_of_the_aegis", L"pa-runs_touch"}, // 20
    {L"berouns_cover", L"omni_d", L"berouns_cover", L"ward_of_the_aegis", L"berouns_thunder"}, // 21
    {L"freoras_war_chant", L"omni_b", L"froeras_war_chant", L"pa-runs_ward", L"freoras_war_chant"}, // 22
    {L"blessing_of_pa-run", L"omni_a", L"blessing_of_parun", L"pa-runs_ward", L"lightning_arc"}, // 23
    {L"froeras_chosen", L"omni_a", L"froeras_chosen", L"pa-runs_ward", L"freoras_war_chant"}, // 24
    {L"pa-runs_ward", L"omni_a", L"froeras_chosen", L"pa-runs_ward", L"berouns_piercing_stare"}, // 25
    {L"chant_of_agility", L"fwd_c", L"chant_of_agility", L"pa-runs_ward", L"lightning_arc"}, // 26
    {L"cloak_of_pa-run", L"omni_a", L"cloak_of_parun", L"pa-runs_ward", L"freoras_war_chant"}, // 27
    {L"misty_haze", L"omni_a", L"misty_haze", L"pa-runs_ward", L"berouns_piercing_stare"}, // 28
    {L"blessing_of_the_wind", L"omni_a", L"berouns_piercing_stare", L"pa-runs_ward", L"lightning_arc"}, // 29
    {L"pa-runs_gaze", L"fwd_e", L"paruns_gaze", L"ward_of_the_titans", L"pa-runs_gaze"}, // 30
    {L"incantations_of_pa-run", L"omni_a", L"righteous_might_of_parun", L"ward_of_the_titans", L"pa-runs_gaze"}, // 31
    {L"lightning", L"omni_b", L"paruns_bastion", L"ward_of_the_titans", L"lightning"}, // 32
    {L"smorogs_scale", L"omni_a", L"smorogs_scale", L"smorogs_ward", L"smorogs_searing_light"}, // 33
    {L"breath_of_smorog", L"fwd_d", L"smorogs_searing_light", L"smorogs_ward", L"breath_of_smorog"}, // 34
    {L"smorogs_strike", L"fwd_d", L"word_of_slumber", L"smorogs_ward", L"smorogs_strike"}, // 35
    {L"smorogs_mark", L"omni_a", L"smorogs_burning_curse", L"ward_of_spite", L"smorogs_mark"}, // 36
    {L"tongues_of_smorog", L"fwd_e", L"tongues_of_smorog", L"ward_of_spite", L"smorogs_burning_curse"}, // 37
    {L"smorogs_command", L"fwd_c", L"smorogs_command", L"ward_of_spite", L"smorogs_command"}, // 38
    {L"cripple_agility", L"fwd_a", L"cripple_agility", L"ward_of_the_harbinger", L"cripple_agility"}, // 39
    {L"illusionary_shield", L"omni_c", L"illusionary_shield", L"smorogs_frost_rune", L"cripple_agility"}, // 40
    {L"zvar-rons_embrace", L"fwd_e", L"zvarrons_bliss", L"ward_of_the_harbinger", L"ksvargas_glance"}, // 41
};

// Position here is the icon's p / 10, not row order: path_of_pain is entry 3 yet owns rows 0 to 7.
// Together the ranges cover rows 0 to 41 once each. Paths with bMask7 set have eight rows and the
// others three, which keeps the row picked by Choose inside its own path.
const V::SPath kPaths[V::NumPaths] = {
    {L"path_of_aegis", 14, 8, 1, 25, L'd'},
    {L"path_of_discipline", 33, 3, 0, 5, L'a'},
    {L"path_of_harmony", 11, 3, 0, 10, L'c'},
    {L"path_of_pain", 0, 8, 1, 15, L'a'},
    {L"path_of_secrets", 8, 3, 0, 20, L'b'},
    {L"path_of_spiteful", 36, 3, 0, 0, L'b'},
    {L"path_of_harbinger", 39, 3, 0, 15, L'd'},
    {L"path_of_tempest", 22, 8, 1, 30, L'e'},
    {L"path_of_titan", 30, 3, 0, 20, L'f'},
};
} // namespace

// The reference has to name a real row, so a caller that must tell an index past the table from a
// true row 0 should ask GetPathOfRow first.
const V::SRow& CSpellVisuals::GetRow(unsigned long dwRow) { return kRows[dwRow < NumRows ? dwRow : 0]; }

// NoPath from Choose also counts as past the table and yields entry 0, path_of_aegis.
const V::SPath& CSpellVisuals::GetPath(unsigned long dwPath) { return kPaths[dwPath < NumPaths ? dwPath : 0]; }

// Icon 399 gives p = 33, so path 3 and h = 3; path_of_pain uses the mask, hence row 0 + 3 = 3 and
// sound group 15. Icon 385 gives p = 19, path 1 and h = 9; 9 % 3 = 0, hence row 33.
V::SChoice CSpellVisuals::Choose(unsigned long dwIcon)
{
    // Unsigned wrap replaces a lower bound check: icon 365 becomes 0xFFFFFFFF, whose tenth is far
    // above NumPaths.
    const unsigned long p = static_cast<unsigned long>(dwIcon - FirstIcon);
    // dwH is filled in even when no path is found, so GetCastingSound still varies with the icon
    // there: icon 460 gives h = 4 and sound 4.
    SChoice k = {NoPath, p % 10, 0, 0};
    const unsigned long g = p / 10;
    if (g >= NumPaths)
        return k;
    const SPath& s = kPaths[g];
    k.dwPath = g;
    // h runs from 0 to 9, so in an eight-row path 8 and 9 fold back onto the first two rows.
    k.dwRow = s.dwFirstRow + (s.bMask7 ? (k.dwH & 7) : k.dwH % 3);
    k.dwSoundGroup = s.dwSoundGroup;
    return k;
}

unsigned long CSpellVisuals::GetPathOfRow(unsigned long dwRow)
{
    // A plain scan, because the paths are not sorted by first row; the ranges do not overlap, so
    // the first hit is the sole one.
    for (unsigned long g = 0; g < NumPaths; ++g)
        if (dwRow >= kPaths[g].dwFirstRow && dwRow < kPaths[g].dwFirstRow + kPaths[g].dwNumRows)
            return g;
    return NoPath;
}

// Row 0 with Asset_Missile gives entities\kyr\spells\path_of_pain\pestilence\missile.entity. Auras
// and casting animations have roots of their own, materials and animations.
std::wstring CSpellVisuals::GetAssetPath(unsigned long dwRow, EAsset eAsset)
{
    const unsigned long g = GetPathOfRow(dwRow);
    if (g == NoPath || eAsset >= NumAssets)
        return std::wstring();
    // The hands of this row lie directly under spells, without the path_of_tempest folder that the
    // general rule would insert.
    if (dwRow == 24 && eAsset == Asset_Hands)
        return L"entities\\kyr\\spells\\froeras_chosen\\hands.entity";
    // The general rule would look in breath_of_smorog, the row's missile; its decals come from
    // word_of_slumber instead.
    if (dwRow == 34 && eAsset == Asset_Decals)
        return L"entities\\kyr\\spells\\path_of_discipline\\word_of_slumber\\decals.entity";
    // No range check is needed here, since GetPathOfRow has found a path and no path reaches
    // beyond row 41.
    const SRow& r = kRows[dwRow];
    const std::wstring f = kPaths[g].lpFolder;
    const std::wstring e = L"entities\\kyr\\spells\\" + f + L"\\";
    switch (eAsset)
    {
    case Asset_Hands:
        return e + r.lpSpell + L"\\hands.entity";
    case Asset_Casting:
        return e + r.lpSpell + L"\\casting.entity";
    case Asset_CastingAnimation:
        return L"animations\\kyr\\spells\\" + f + L"\\" + r.lpSpell + L"\\casting.animation";
    case Asset_Aura:
        return L"materials\\kyr\\auras\\spells\\" + f + L"\\" + r.lpAura + L".material";
    case Asset_Ward:
        return e + r.lpWard + L"\\ward.entity";
    case Asset_Missile:
        return e + r.lpMissile + L"\\missile.entity";
    case Asset_MissileM:
        return e + r.lpMissile + L"\\missile_m.entity";
    case Asset_MissileH:
        return e + r.lpMissile + L"\\missile_h.entity";
    // Only Asset_Decals arrives here. An asset added to the enum without its own case would
    // silently get the decals path.
    default:
        return e + r.lpMissile + L"\\decals.entity";
    }
}

V::EAsset CSpellVisuals::GetMissileAsset(unsigned long dwLevel)
{
    return dwLevel < 6 ? Asset_Missile : dwLevel < 12 ? Asset_MissileM : Asset_MissileH;
}

// Icon 399 has group 15 and h = 3, so sound 18.
unsigned long CSpellVisuals::GetCastingSound(unsigned long dwIcon)
{
    const SChoice k = Choose(dwIcon);
    return k.dwSoundGroup + k.dwH % 5;
}

// Row 24 is the third of path_of_tempest (first row 22, group 30), so sound 32. In an eight-row
// path the last three rows reuse the first three sounds.
unsigned long CSpellVisuals::GetExplosionSound(unsigned long dwRow)
{
    const unsigned long g = GetPathOfRow(dwRow);
    return g == NoPath ? NoPath : kPaths[g].dwSoundGroup + (dwRow - kPaths[g].dwFirstRow) % 5;
}

wchar_t CSpellVisuals::GetWardLetter(unsigned long dwRow)
{
    const unsigned long g = GetPathOfRow(dwRow);
    return g == NoPath ? 0 : kPaths[g].cWardLetter;
}

// Row 14 has letter 'd' and so index 3. The zero that GetWardLetter returns for an unknown row is
// tested first, since subtracting from it would give a meaningless index.
unsigned long CSpellVisuals::GetWardEndSound(unsigned long dwRow)
{
    const wchar_t c = GetWardLetter(dwRow);
    return c ? static_cast<unsigned long>(c - L'a') : NoPath;
}
