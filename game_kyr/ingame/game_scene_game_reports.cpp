// The world's reports that need more than a window: experience and
// level-ups (client message 17), the combat log (20), kills (21) and
// achievements (27), and the casting flash that level-ups, achievements,
// summonings and legendary items spawn at an entity.
//
// Language texts used as formats are filled only when their conversions are
// the expected ones (FormatChecked below), else printed literally with one
// log line per key; names and paths go into the HTML log escaped.
//
// Sections:
//   checked formats
//   names and the casting flash
//   experience
//   combat log and kills
//   achievements
#include "game_scene_game.h"

#include "game_scene_character.h"
#include "game_scene_console.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_database_steam.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include "core_animation_system.h"
#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>

namespace
{
// Turns four kinds of world message into screen, console and log text and carries out what follows
// from them: level-ups, achievement counters, death visuals and stored stats. Language texts with
// arguments go through FormatChecked, which compares their conversions with the expected ones
// before a single argument is read. In the combat log the order is fixed: names are looked up,
// escaped for the HTML log, and coloured last, because colouring changes them in place. Level-ups
// and achievements share _SpawnCastingFlash, while kills use the victim's own death visuals. Hits
// and kills both feed the damage counters in the player data.
const unsigned long kTextLength = 2048;
// CreatureAttacks gives a null attacker this group, and a group of -1 becomes the same value in
// its 32-bit cast, so neither counts as a creature.
const unsigned long kNoGroup = 0xFFFFFFFF;
const unsigned long kMainHandSlot = 7;
// Valid achievement numbers run from 0 to 142; GetAchievementTitle turns higher ones away.
const unsigned long kNumAchievements = 143;
const unsigned long kDamageDealt = 6;
const unsigned long kDamageTaken = 5;
const wchar_t* const kFlashEntity = L"entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity";
const wchar_t* const kFlashAnimation = L"animations\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.animation";

// ---- Checked formats -------------------------------------------------------------

// 1 when the conversions of a format, one letter each, spell lpExpected:
// "s" for a string, "u" for an integer (d, i, u), anything else as it
// stands ("n", "l" for "%ls" and the like, "?" for a format ending inside a
// conversion); "%%" is none. Compared as they are read: no text is built.
int HasConversions(const wchar_t* p, const wchar_t* lpExpected)
{
    // Walks the expected letters in step with the conversions found. It can't run past their end:
    // c is never zero, so a surplus conversion differs from the terminator and returns 0. For
    // example "%s hits %5d%%" yields s and then u, which matches "su".
    const wchar_t* e = lpExpected;
    for (; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
            continue;
        // wcschr also finds the terminating zero of its set, so *p is tested first; otherwise a
        // text ending in "%5" would be read past its end. The star is not in the set, so "%*d"
        // reads as "*" and fails against "u".
        while (*p && wcschr(L"-+ #0123456789.", *p))
            ++p;
        const wchar_t c = !*p ? L'?' : ((*p == L'd' || *p == L'i' || *p == L'u') ? L'u' : *p);
        if (*e++ != c)
            return 0;
        // The text ended inside a conversion, and the loop's own ++p would step over the
        // terminator.
        if (!*p)
            break;
    }
    // Letters left over mean fewer conversions than arguments, which is a mismatch too: "%s"
    // against "ss" gives 0.
    return *e == 0;
}

// 1 when every conversion of the format is a plain "%s", "%d", "%i" or "%u"
// (no flags, width or precision).
int IsPlainFormat(const wchar_t* p)
{
    for (; *p; ++p)
        if (*p == L'%')
        {
            ++p;
            // The end of the text is tested before wcschr, which would find the zero in its set
            // and accept a lone percent sign at the end.
            if (*p != L'%' && (!*p || !wcschr(L"sdiu", *p)))
                return 0;
        }
    return 1;
}

// A plain format filled as _vsnwprintf fills it ("(null)" for a null
// string, "%d" and "%i" signed), cut at the capacity; gives the length.
// The game's formats are all plain, and this is several times quicker.
unsigned long FillPlainFormat(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* p, va_list k)
{
    // One place is kept for the terminator, so the capacity must be at least 1; FormatChecked
    // returns early on 0.
    const unsigned long dwMax = dwCapacity - 1;
    unsigned long n = 0;
    for (; *p && n < dwMax; ++p)
    {
        // The second test moves p onto the character after the percent sign. For "%%" that is the
        // second sign, copied as it stands; otherwise *p is now the conversion letter. The text
        // must have passed IsPlainFormat, because any letter but s and u is read below as a signed
        // integer.
        if (*p != L'%' || *++p == L'%')
        {
            lpBuffer[n++] = *p;
            continue;
        }
        if (*p == L's')
        {
            const wchar_t* s = va_arg(k, const wchar_t*);
            for (s = s ? s : L"(null)"; *s && n < dwMax; ++s)
                lpBuffer[n++] = *s;
            continue;
        }
        unsigned int v = 0;
        int bNegative = 0;
        if (*p == L'u')
            v = va_arg(k, unsigned int);
        else
        {
            const int i = va_arg(k, int);
            bNegative = i < 0;
            // Negated in unsigned arithmetic, since the smallest int has no positive counterpart:
            // -2147483648 becomes 2147483648 without a signed overflow.
            v = bNegative ? 0u - static_cast<unsigned int>(i) : static_cast<unsigned int>(i);
        }
        // A 32-bit number has at most ten digits. They come out lowest first, 120 as 0, 2, 1, and
        // are copied backwards below; the do-while gives zero its one digit.
        wchar_t szDigits[12];
        int m = 0;
        do
            szDigits[m++] = static_cast<wchar_t>(L'0' + v % 10);
        while (v /= 10);
        // The loop condition left at least one place free, so the sign needs no test of its own;
        // the digits do.
        if (bNegative)
            lpBuffer[n++] = L'-';
        while (m && n < dwMax)
            lpBuffer[n++] = szDigits[--m];
    }
    lpBuffer[n] = 0;
    return n;
}

// The text without its format: "%%" as "%", the rest as it stands.
void Literal(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpText)
{
    // Reads no arguments, which is why it serves for texts whose conversions don't match: "50%% of
    // %s" is shown as "50% of %s".
    unsigned long n = 0;
    for (const wchar_t* p = lpText; *p && n + 1 < dwCapacity; ++p)
    {
        if (p[0] == L'%' && p[1] == L'%')
            ++p;
        lpBuffer[n++] = *p;
    }
    lpBuffer[n] = 0;
}
} // namespace

// Gives the length written, or 0 for a missing buffer or text. lpExpected must describe the
// arguments the caller really passes, in order, since the check compares the language text with it
// and can't see the arguments. A translation with other conversions is written literally, so it
// can't make the formatter read arguments that are not there.
unsigned long CScene_Game::FormatChecked(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                         const wchar_t* lpText, const wchar_t* lpExpected, ...)
{
    if (!lpBuffer || dwCapacity == 0)
        return 0;
    lpBuffer[0] = 0;
    if (!lpText)
        return 0;
    if (HasConversions(lpText, lpExpected ? lpExpected : L""))
    {
        va_list k;
        va_start(k, lpExpected);
        unsigned long n = 0;
        // Texts with flags, width or precision, such as "%5u", pass the check as well but need the
        // library's formatter.
        if (IsPlainFormat(lpText))
            n = FillPlainFormat(lpBuffer, dwCapacity, lpText, k);
        else
        {
            _vsnwprintf(lpBuffer, dwCapacity, lpText, k);
            // _vsnwprintf leaves out the terminator when the text fills the buffer, and gives a
            // negative result when it is cut, so the end is set by hand and the length counted
            // afterwards.
            lpBuffer[dwCapacity - 1] = 0;
            n = static_cast<unsigned long>(wcslen(lpBuffer));
        }
        va_end(k);
        return n;
    }
    static std::set<std::wstring> s_kLogged;
    // insert tells whether the key is new, which limits the warning to one per key for the whole
    // run. A key met while there is no log is not recorded and can still be reported later; a null
    // key counts as the empty one.
    if (Log && s_kLogged.insert(lpKey ? lpKey : L"").second)
    {
        wchar_t szKey[512];
        EscapeHtml(lpKey ? lpKey : L"", szKey, 512);
        Log->Write(Log_Warning, L"language text [%s] has other conversions than [%s]: shown as it stands", szKey,
                   lpExpected);
    }
    Literal(lpBuffer, dwCapacity, lpText);
    return static_cast<unsigned long>(wcslen(lpBuffer));
}

// ---- Names and the casting flash ----------------------------------------------------

namespace
{
// The name a creature is shown by, into kOut (whose storage is reused): its
// language text when the name is a key of the language, else the name.
void ShownName(CSys_Language* lpLanguage, CKyr_DynamicEntity* e, std::wstring& kOut)
{
    // An entity that is null or has no creature data leaves the name empty, not the previous
    // content of the reused string.
    kOut.clear();
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    if (!d)
        return;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read correctly.
    kOut.assign(d->szName, wcsnlen(d->szName, CDataBase_CreatureData::NameLength));
    // A name that is no key is the usual case: looked up without the
    // language's missing-key line.
    CSys_String* s = lpLanguage && !kOut.empty() ? lpLanguage->GetTextTree()->GetNamedKey(kOut.c_str()) : nullptr;
    // A text that starts with a tilde is not taken as a name; the creature's own name stays.
    if (s && s->Get() && s->Get()[0] != L'~')
        kOut.assign(s->Get());
}
} // namespace

// Returns a fresh string for each call, which suits the rarer kills; _OnCombatLog calls ShownName
// itself to reuse its storage.
std::wstring CScene_Game::CreatureName(CKyr_DynamicEntity* e) const
{
    std::wstring kName;
    ShownName(GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr, e, kName);
    return kName;
}

// Loads the entity from its file on each call and places it at kAt. Gives null when there is no
// world, the file can't be loaded or the level adds no entity; the callers here ignore the result,
// so a failed flash costs nothing but the visual.
CKyr_DynamicEntity* CScene_Game::_SpawnCastingFlash(CKyr_World* lpWorld, const CMath_VectorSpace& kAt)
{
    if (!lpWorld)
        return nullptr;
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(kFlashEntity, nullptr) != Res_Ok)
        return nullptr;
    CKyr_Level* l = lpWorld->GetLevel();
    CEngine_AnimationSetRef hAnimation;
    if (CEngine_Animation_System* a = l->GetAnimationSystem())
        a->CreateResource(hAnimation, kFlashAnimation, 0, 3);
    CMath_VectorSpace vs = kAt;
    CKyr_DynamicEntity* e =
        l->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1, hAnimation.IsValid() ? &hAnimation : nullptr);
    // Released before the null test, so the local handle is let go on both outcomes.
    hAnimation.Destroy();
    if (!e)
        return nullptr;
    e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    e->SetCreationDelay(0.0f);
    e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    e->SetUpdatedEveryFrame(1);
    return e;
}

// ---- Experience -----------------------------------------------------------------------

void CScene_Game::_OnExperience(unsigned long dwGained)
{
    // The gained amount is used for the message alone. The level-up loop works from the experience
    // that already stands in the creature data.
    CKyrClient_Client* c = GetClient();
    wchar_t sz[kTextLength];
    FormatChecked(sz, kTextLength, L"player_gained_experience",
                  GetText(Text_GainedExperience) ? GetText(Text_GainedExperience)->Get() : L"", L"u", dwGained);
    if (GetCharacter())
        GetCharacter()->Refresh();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    if (!c || !d)
        return;
    CKyr_World* w = c->GetWorld();
    const CMath_Vector3 p = e->GetVS()->kPosition;
    // Shown half a unit above the level text below, so the two lines don't cover each other.
    w->AddSimpleMessage(sz, 3.0f, p + CMath_Vector3(0.0f, 3.0f, 0.0f), 0);
    const wchar_t* lpLevelText = GetText(Text_GainedLevel) ? GetText(Text_GainedLevel)->Get() : L"";
    CDataBase_PlayerData& kPlayer = *w->GetPlayerData();
    // The need is for the step from the current level, not a running total, because each level-up
    // subtracts it. With 250 experience and needs of 100 and then 120, two levels are gained and
    // 30 remains. Experience exactly equal to the need does not yet raise the level, and a need of
    // 0 ends the loop, which could otherwise never finish.
    unsigned long dwNeed = CDataBase_Rules::GetExpForLevel(static_cast<unsigned long>(d->iLevel), kPlayer);
    // Each round takes the need off, so the loop ends for any experience.
    while (static_cast<unsigned long>(d->iExperience) > dwNeed && dwNeed > 0)
    {
        w->AddSimpleMessage(lpLevelText, 3.0f, p + CMath_Vector3(0.0f, 2.5f, 0.0f), 0);
        d->iLevel += 1;
        d->iAbilityPoints += 1;
        d->wSkillPoints = static_cast<unsigned short>(d->wSkillPoints + 9);
        d->iExperience = static_cast<int>(static_cast<unsigned long>(d->iExperience) - dwNeed);
        // Asked after the level and the points are raised, so the call is given the new values. On
        // success the creature gets the new health maximum and is filled up with health and mana;
        // on failure the level still counts but nothing is refilled.
        CDataBase_CreatureData kModified;
        if (w->GetLevel()->GetModifiedCreatureData(e, kModified, d, kPlayer) == Res_Ok)
        {
            d->iHealthMax = kModified.iHealthMax;
            d->SetHealth(kModified.iHealthMax);
            d->SetMana(kModified.GetManaMax());
        }
        w->PlayGlobalSound(1);
        _SpawnCastingFlash(w, *e->GetVS());
        dwNeed = CDataBase_Rules::GetExpForLevel(static_cast<unsigned long>(d->iLevel), kPlayer);
    }
}

// ---- Combat log and kills ----------------------------------------------------------------

namespace
{
int IsLocalPlayer(CKyr_DynamicEntity* e) { return e && (e->GetFlags() & CKyr_Entity::Flag_LocalPlayer) ? 1 : 0; }

// A creature here is an attacker with an AI group other than 0 and kNoGroup. The answer picks the
// name colours and decides whether a hit may show the blood overlay.
int CreatureAttacks(CKyr_DynamicEntity* lpAttacker)
{
    const unsigned long g = lpAttacker ? static_cast<unsigned long>(lpAttacker->GetAIGroup()) : kNoGroup;
    return g != 0 && g != kNoGroup;
}

// The name between its colour and "<reset>", in place.
void Colour(const wchar_t* lpColour, std::wstring& kName)
{
    kName.insert(0, lpColour);
    kName.append(L"<reset>");
}

// The name as it stands inside the HTML log, into kOut (storage reused).
void EscapeInto(const std::wstring& k, std::wstring& kOut)
{
    if (k.find_first_of(L"<>&") == std::wstring::npos)
    {
        kOut.assign(k);
        return;
    }
    // Six places for each character and one for the terminator, so a name of 10 characters gets
    // 61. The string is then cut to the length EscapeHtml returns.
    kOut.assign(k.size() * 6 + 1, L'\0');
    kOut.resize(EscapeHtml(k.c_str(), &kOut[0], static_cast<unsigned long>(kOut.size())));
}

// The texts of one combat-log message. Hits come many a second, so they
// are kept from message to message and their storage is reused; the
// scene's messages are handled on the main thread only.
struct SCombatTexts
{
    std::wstring kAttacker, kDefender, kRawAttacker, kRawDefender, kCalc;
};
// References into this object hold one message's texts; the next combat-log message overwrites
// them.
SCombatTexts& CombatTexts()
{
    static SCombatTexts s_kTexts;
    return s_kTexts;
}
} // namespace

// Wraps both names in colour tags, in place, so they must already be filled and any plain copy
// already taken. The attacker alone decides: for a creature the attacker gets FFFF8000 and the
// defender FF00FF00, otherwise the other way round, whatever group the defender has.
void CScene_Game::_NamesOf(const SKyr_AttackResult& r, CKyr_DynamicEntity* lpColourBy, std::wstring& kAttacker,
                           std::wstring& kDefender) const
{
    const int bCreature = CreatureAttacks(lpColourBy);
    Colour(bCreature ? L"<color:#FFFF8000>" : L"<color:#FF00FF00>", kAttacker);
    Colour(bCreature ? L"<color:#FF00FF00>" : L"<color:#FFFF8000>", kDefender);
}

// Plays for the local player alone and for about one hit or miss in five: 0 to 19 out of 100 pass.
// The moans stand in one list, the female ones first, so a male index is offset by NumFemaleMoans.
// Another gender value plays nothing.
void CScene_Game::_PlayMoan(CKyr_DynamicEntity* lpDefender)
{
    if (!IsLocalPlayer(lpDefender) || rand() % 100 >= 20)
        return;
    CDataBase_CreatureData* d = lpDefender->GetCreatureData();
    if (!d)
        return;
    CAudio_Sound* s = nullptr;
    if (d->cGender == 1)
        s = GetMoan(static_cast<unsigned long>(rand() % NumFemaleMoans));
    else if (d->cGender == 0)
        s = GetMoan(NumFemaleMoans + static_cast<unsigned long>(rand() % NumMaleMoans));
    if (s)
        s->Play(0);
}

// Writes two console lines for each attack, the outcome and its calculation, plus one log line
// when a log exists. Damage of zero or below is treated as a miss.
void CScene_Game::_OnCombatLog(const SKyr_AttackResult& r)
{
    SCombatTexts& t = CombatTexts();
    std::wstring &kAttacker = t.kAttacker, &kDefender = t.kDefender;
    const std::wstring &kRawAttacker = t.kRawAttacker, &kRawDefender = t.kRawDefender;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    ShownName(lpLanguage, r.lpAttacker, kAttacker);
    ShownName(lpLanguage, r.lpDefender, kDefender);
    const unsigned long dwDamage = r.iDamage > 0 ? static_cast<unsigned long>(r.iDamage) : 0;
    wchar_t sz[kTextLength];
    t.kRawAttacker.clear();
    t.kRawDefender.clear();
    if (Log)
    {
        // Must come before _NamesOf, or the colour tags would be escaped into the log as part of
        // the names.
        EscapeInto(kAttacker, t.kRawAttacker);
        EscapeInto(kDefender, t.kRawDefender);
    }
    _NamesOf(r, r.lpAttacker, kAttacker, kDefender);
    if (dwDamage > 0)
    {
        wchar_t szDamage[64];
        // The tags take 24 characters and the number at most ten, so 64 is ample.
        _snwprintf(szDamage, 64, L"<color:#FF00FF00>%u<reset>", static_cast<unsigned>(dwDamage));
        szDamage[63] = 0;
        FormatChecked(sz, kTextLength, L"console_attack_successful",
                      GetText(Text_AttackSuccessful) ? GetText(Text_AttackSuccessful)->Get() : L"", L"sss",
                      kAttacker.c_str(), kDefender.c_str(), szDamage);
        // The finished text goes in as an argument, not as the format, because a name or literal
        // text may itself contain percent signs.
        WriteConsole(L"%s", sz);
        if (Log)
            Log->Write(Log_Normal, L"[%s] attacks [%s] and causes %u damage [attack %d, defense %d, chance to hit %d]",
                       kRawAttacker.c_str(), kRawDefender.c_str(), static_cast<unsigned>(dwDamage), r.iAttack,
                       r.iDefense, r.iChance);
        if (CreatureAttacks(r.lpAttacker) && IsLocalPlayer(r.lpDefender))
            fBloodOverlayTime = 2.0f;
    }
    else
    {
        FormatChecked(sz, kTextLength, L"console_attack_failed",
                      GetText(Text_AttackFailed) ? GetText(Text_AttackFailed)->Get() : L"", L"ss", kAttacker.c_str(),
                      kDefender.c_str());
        WriteConsole(L"%s", sz);
        if (Log)
            Log->Write(Log_Normal, L"[%s] attacks [%s] and misses [attack %d, defense %d, chance to hit %d]",
                       kRawAttacker.c_str(), kRawDefender.c_str(), r.iAttack, r.iDefense, r.iChance);
    }
    std::wstring& kCalc = t.kCalc;
    // The colour tag is joined to the text before the check; it holds no percent sign, so the
    // conversions compared are still those of the language text.
    kCalc.assign(L"<color:#FF808080>");
    kCalc.append(GetText(Text_AttackCalculations) ? GetText(Text_AttackCalculations)->Get() : L"");
    kCalc.append(L" ");
    FormatChecked(sz, kTextLength, L"console_attack_calculations", kCalc.c_str(), L"uuu",
                  static_cast<unsigned>(r.iAttack), static_cast<unsigned>(r.iDefense), static_cast<unsigned>(r.iChance));
    WriteConsole(L"%s", sz);
    _PlayMoan(r.lpDefender);
    CKyrClient_Client* c = GetClient();
    if (!c || dwDamage == 0)
        return;
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    // Two separate tests, so a player who damages himself adds to both counters.
    if (lpPlayer && r.lpAttacker == lpPlayer)
        p->IncreaseAchievementPoints(kDamageDealt, dwDamage, c->GetWorld());
    if (lpPlayer && r.lpDefender == lpPlayer)
        p->IncreaseAchievementPoints(kDamageTaken, dwDamage, c->GetWorld());
}

// Takes the creature's iFamily from _OnKill. The table is not in order: family 0 gives 80, 1 gives
// 77 and 4 gives 81. Values outside 0 to 7 give NoSlot.
unsigned long CScene_Game::GetKillAchievement(int iCreatureType)
{
    static const unsigned long kByType[8] = {80, 77, 78, 79, 81, 82, 83, 84};
    return iCreatureType >= 0 && iCreatureType < 8 ? kByType[iCreatureType] : NoSlot;
}

// Achievement 0 is a real result, so callers must compare with NoSlot and not test for zero.
// Templates 7, 8 and 13 share it; one that is not listed, such as 14, counts for none.
unsigned long CScene_Game::GetWeaponAchievement(unsigned long dwItemTemplate)
{
    switch (dwItemTemplate)
    {
    case 7:
    case 8:
    case 13:
        return 0;
    case 9:
    case 10:
        return 1;
    case 11:
    case 12:
        return 2;
    case 15:
    case 16:
    case 17:
        return 3;
    default:
        return NoSlot;
    }
}

// Applies to victims of AI group 1 with a valid creature resource that names a death entity. The
// camera shake is set last, so a victim without visuals doesn't shake the camera.
void CScene_Game::_SpawnDeathVisuals(CKyr_DynamicEntity* lpVictim)
{
    CKyrClient_Client* c = GetClient();
    if (!c || !lpVictim || lpVictim->GetAIGroup() != 1 || !lpVictim->GetCreatureHandle().IsValid())
        return;
    CDataBase_Creature::CDeathVisuals& v = lpVictim->GetCreatureHandle()->GetDeathVisuals();
    if (!v.szEntityFile[0])
        return;
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(v.szEntityFile, nullptr) != Res_Ok)
        return;
    CKyr_Level* l = c->GetWorld()->GetLevel();
    CMath_VectorSpace vs = *lpVictim->GetVS();
    CEngine_AnimationSetRef hAnimation;
    if (v.szEntityAnimation[0] && l->GetAnimationSystem())
        l->GetAnimationSystem()->CreateResource(hAnimation, v.szEntityAnimation, 0, 3);
    // Noted before Destroy empties the handle, since the lifetime below depends on it: an animated
    // entity ends with its animation, one without lives for fLife.
    const int bAnimated = hAnimation.IsValid() ? 1 : 0;
    CKyr_DynamicEntity* e = l->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1, bAnimated ? &hAnimation : nullptr);
    hAnimation.Destroy();
    if (!e)
        return;
    e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    e->SetCreationDelay(v.fCreationDelay);
    if (bAnimated)
        e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    else
        e->SetTime(v.fLife);
    e->SetUpdatedEveryFrame(1);
    c->GetWorld()->SetCameraShakeRadius(v.fCameraShake);
}

// Writes the console line, then counts for the player. A kill by the player can raise the family
// counter, the main-hand weapon's counter, counter 4 and the damage dealt; the player's own death
// adds the last blow to the damage taken.
void CScene_Game::_OnKill(const SKyr_AttackResult& r)
{
    std::wstring kKiller = CreatureName(r.lpAttacker), kVictim = CreatureName(r.lpDefender);
    _NamesOf(r, r.lpAttacker, kKiller, kVictim);
    wchar_t sz[kTextLength];
    FormatChecked(sz, kTextLength, L"console_combat_kill", GetText(Text_CombatKill) ? GetText(Text_CombatKill)->Get() : L"",
                  L"ss", kKiller.c_str(), kVictim.c_str());
    WriteConsole(L"%s", sz);
    CKyrClient_Client* c = GetClient();
    const unsigned long dwDamage = r.iDamage > 0 ? static_cast<unsigned long>(r.iDamage) : 0;
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    if (c && lpPlayer)
    {
        CKyr_World* w = c->GetWorld();
        CDataBase_PlayerData* p = w->GetPlayerData();
        if (r.lpAttacker == lpPlayer)
        {
            if (CDataBase_CreatureData* d = r.lpDefender ? r.lpDefender->GetCreatureData() : nullptr)
                if (GetKillAchievement(d->iFamily) != NoSlot)
                    p->IncreaseAchievementPoints(GetKillAchievement(d->iFamily), 1, w);
            if (CDataBase_CreatureData* d = lpPlayer->GetCreatureData())
            {
                const unsigned long a = GetWeaponAchievement(d->kActiveItems[kMainHandSlot].wItemTemplate);
                if (a != NoSlot)
                    p->IncreaseAchievementPoints(a, 1, w);
                // Raised whatever the weapon, also when the main hand gave NoSlot.
                p->IncreaseAchievementPoints(4, 1, w);
            }
            if (dwDamage > 0)
                p->IncreaseAchievementPoints(kDamageDealt, dwDamage, w);
        }
        if (r.lpDefender == lpPlayer && dwDamage > 0)
            p->IncreaseAchievementPoints(kDamageTaken, dwDamage, w);
    }
    // Outside the player block, so a death between other creatures shows its visuals too.
    _SpawnDeathVisuals(r.lpDefender);
}

// ---- Achievements ---------------------------------------------------------------------------

unsigned long CScene_Game::GetAchievementTitle(unsigned long dwAchievement)
{
    // Title number 109 is skipped: achievement 108 uses title 108, 109 uses 110 and 142 uses 143.
    if (dwAchievement >= kNumAchievements)
        return NoSlot;
    return dwAchievement < 109 ? dwAchievement : dwAchievement + 1;
}

// Needs the client, the player and a title text; when one is missing it returns with nothing shown
// and nothing stored.
void CScene_Game::_OnAchievement(unsigned long dwAchievement)
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    const unsigned long dwTitle = GetAchievementTitle(dwAchievement);
    if (!c || !e || dwTitle == NoSlot)
        return;
    wchar_t szKey[128];
    _snwprintf(szKey, 128, L"game\\game_ex\\achievements_panel\\achievement_title_%u", static_cast<unsigned>(dwTitle));
    szKey[127] = 0;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(szKey) : nullptr;
    if (!s || !s->Get())
        return;
    CKyr_World* w = c->GetWorld();
    w->SetTitle(0xFFFFFFFF, s->Get(), 10.0f);
    w->PlayGlobalSound(1);
    _SpawnCastingFlash(w, *e->GetVS());
    // Runs before SteamStoreStats, so whatever it changes is in place when the stats are stored.
    w->GetPlayerData()->SolveAchievements();
    SteamStoreStats();
}
