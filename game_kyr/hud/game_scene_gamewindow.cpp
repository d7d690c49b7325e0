/*
 * Gives window scenes shared lookups, calculations and resource helpers, most of which keep
 * nothing between calls. Controls are searched from the bound window, and the player's record is
 * reached anew from the system data each time, with null passed along from the first missing link.
 * Two things are remembered: the control and rectangle of the last render copy drawn on, and the
 * keys of language texts already logged. Sounds made by LoadOwnSound belong to the caller's slots
 * until DeleteOwnSounds frees them. Language texts are compared with the expected conversions
 * before they reach the formatter.
 */
#include "game_scene_gamewindow.h"

#include "game_log.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_format.h"

#include <cmath>
#include <cwchar>
#include <set>
#include <string>

// ---- Named controls ---------------------------------------------------------------

CG_Window* CScene_GameWindow::OfKind(CG_Window* lpControl, unsigned long dwType)
{
    if (!lpControl)
        return nullptr;
    // The named lookups cast the result to the asked class without a further test, so a control of
    // another type has to become null here.
    return dwType == 0xFFFFFFFF || lpControl->GetType() == dwType ? lpControl : nullptr;
}

CG_Window* CScene_GameWindow::FindInHierarchy(const wchar_t* lpName) const
{
    return lpWindow && lpName ? lpWindow->GetNamedControlInHierarchy(lpName, lpWindow) : nullptr;
}

CG_Window* CScene_GameWindow::FindDirect(const wchar_t* lpName) const
{
    return lpWindow && lpName ? lpWindow->GetNamedControl(lpName) : nullptr;
}

// ---- The player chain ---------------------------------------------------------------

CKyrClient_Client* CScene_GameWindow::GetClient() const
{
    CKyrClient_Client* c = lpSystemData ? lpSystemData->lpClient : nullptr;
    // A world that is not initialised counts as no client, which lets callers use GetWorld() on
    // the result without testing it again.
    return c && c->GetWorld() && c->GetWorld()->IsInitialized() ? c : nullptr;
}

CKyr_DynamicEntity* CScene_GameWindow::GetPlayerEntity() const
{
    CKyrClient_Client* c = GetClient();
    CKyr_Level* lpLevel = c ? c->GetWorld()->GetLevel() : nullptr;
    return lpLevel ? lpLevel->GetDynamicEntityByID(c->GetControlledEntityID()) : nullptr;
}

CDataBase_CreatureData* CScene_GameWindow::GetPlayerData() const
{
    CKyr_DynamicEntity* p = GetPlayerEntity();
    return p ? p->GetCreatureData() : nullptr;
}

CDataBase_ItemInstance* CScene_GameWindow::GetHeldBagItem(const SItemSlotRecord& kHeld, unsigned long* lpPlace,
                                                          CDataBase_ItemCategory** lpTemplate,
                                                          CDataBase_ItemCategory::CItem** lpVariation) const
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    // The pointers are tested before they are read, and the place before it indexes kItems; a
    // place equal to NumItems is refused.
    if (!c || !d || !kHeld.lpIndex || !kHeld.lpKind || *kHeld.lpKind != 0 ||
        *kHeld.lpIndex >= CDataBase_CreatureData::NumItems)
        return nullptr;
    CDataBase_ItemInstance& kItem = d->kItems[*kHeld.lpIndex];
    if (kItem.IsEmpty() ||
        c->GetWorld()->GetRules()->GetItemData(kItem, lpTemplate, lpVariation, nullptr, nullptr, nullptr) != Res_Ok)
        return nullptr;
    // Written after all checks have passed, so a null return leaves the caller's place unchanged.
    if (lpPlace)
        *lpPlace = *kHeld.lpIndex;
    // Points into the player's own record: the caller does not own it, and changes through it
    // change the bag.
    return &kItem;
}

// ---- Fades ------------------------------------------------------------------------

float CScene_GameWindow::GetStateFade(const CG_Window* lpWindow)
{
    if (!lpWindow)
        return 1.0f;
    // At a fraction of 0.3 a showing window yields 0.3 and a hiding one 0.7.
    switch (lpWindow->GetWindowState())
    {
    case CG_Window::State_Showing:
        return lpWindow->GetCurrentStatePercentage();
    case CG_Window::State_Hiding:
        return 1.0f - lpWindow->GetCurrentStatePercentage();
    default:
        return 1.0f;
    }
}

float CScene_GameWindow::GetInheritedFade(const CG_Window* lpWindow)
{
    return lpWindow ? GetStateFade(lpWindow->GetInherited()) : 1.0f;
}

float CScene_GameWindow::GetAncestorFade(const CG_Window* lpWindow)
{
    // The search starts with the window itself and the first fading one decides; fades are not
    // multiplied. A child at 0.5 inside a parent at 0.2 gives 0.5.
    for (const CG_Window* w = lpWindow; w; w = w->GetParent())
    {
        const unsigned long s = w->GetWindowState();
        if (s == CG_Window::State_Showing || s == CG_Window::State_Hiding)
            return GetStateFade(w);
    }
    return 1.0f;
}

// ---- Drawing ------------------------------------------------------------------------

int CScene_GameWindow::GetIconCell(unsigned long dwIcon, float fTextureWidth, float fTextureHeight, SIconCell& kCell)
{
    // Written as negated comparisons so that NaN sizes are refused as well as zero, which would be
    // divided by below. kCell is left untouched on 0.
    if (dwIcon == NoIcon || !(fTextureWidth > 0.0f) || !(fTextureHeight > 0.0f))
        return 0;
    const float c = static_cast<float>(IconCellTexels);
    // Icon 70 on a 2048 x 2048 texture is column 6, row 2: u0 = 384 / 2048 = 0.1875, v0 = 128 /
    // 2048 = 0.0625, and each side spans 0.03125.
    kCell.u0 = (dwIcon % IconColumns) * c / fTextureWidth;
    kCell.v0 = (dwIcon / IconColumns) * c / fTextureHeight;
    kCell.u1 = kCell.u0 + c / fTextureWidth;
    kCell.v1 = kCell.v0 + c / fTextureHeight;
    return 1;
}

CG_Window* CScene_GameWindow::GetCopiedControl(unsigned long dwMessage, void* lpData)
{
    if (dwMessage != Message_CopyMessage || !lpData)
        return nullptr;
    return static_cast<SG_CommandNotify*>(lpData)->control;
}

int CScene_GameWindow::IsPreChildRenderCopy(unsigned long dwMessage, void* lpData)
{
    if (dwMessage != Message_CopyMessage || !lpData)
        return 0;
    const SG_CommandNotify* n = static_cast<const SG_CommandNotify*>(lpData);
    return n->dwMessage == Message_Render && !(n->dwParam & GUIState_PostChildRender);
}

int CScene_GameWindow::TakePreChildRenderCopy(unsigned long dwMessage, void* lpData)
{
    const CG_Window* c = GetCopiedControl(dwMessage, lpData);
    const SG_CommandNotify* n = static_cast<const SG_CommandNotify*>(lpData);
    // The control is tested first: it is null for a message that is no copy or has no data, and n
    // may not be read then.
    if (!c || n->dwMessage != Message_Render)
        return 0;
    if (!IsPreChildRenderCopy(dwMessage, lpData))
    {
        // Forgetting the pair lets the next frame's first copy draw even if its rectangle has the
        // same address. The post-child copy of another control leaves the pair alone.
        if (c == lpDrawnCopyControl)
            lpDrawnCopyControl = nullptr, lpDrawnCopyRect = nullptr;
        return 0;
    }
    // The rectangle serves as an identity here: its address is compared, its contents are not
    // read.
    const int bSecond = n->lpParam && c == lpDrawnCopyControl && n->lpParam == lpDrawnCopyRect;
    lpDrawnCopyControl = c;
    lpDrawnCopyRect = n->lpParam;
    return !bSecond;
}

unsigned long CScene_GameWindow::GetCooldownFrame(float fLength, float fRemaining)
{
    if (!(fRemaining > 0.1f))
        return NoCooldownFrame;
    // 0.015625 is 1/64, so this is the elapsed time in 64ths of the length: length 10 with 7.5
    // left gives 2.5 / 0.15625 = frame 16. More time left than the length gives a negative value
    // and ends at 63.
    const float f = (fLength - fRemaining) / (fLength * 0.015625f);
    if (!std::isfinite(f) || f < 0.0f || f >= 64.0f)
        return 63;
    return static_cast<unsigned long>(f);
}

CScene_GameWindow::SMoney CScene_GameWindow::SplitMoney(unsigned long dwCopper)
{
    // 123456 copper splits into 12 gold, 34 silver and 56 copper.
    return SMoney{dwCopper / 10000, (dwCopper % 10000) / 100, dwCopper % 100};
}

void CScene_GameWindow::SetWindowDrawStates(CGraphics_SpriteRenderer& kSR)
{
    typedef CGraphics_SpriteRenderer SR;
    kSR.SetRenderState(SR::RDS_MagFilter, 10);
    kSR.SetRenderState(SR::RDS_MinFilter, 10);
    kSR.SetRenderState(SR::RDS_MipFilter, 10);
    kSR.SetRenderState(SR::RDS_ZWrite, 0);
}

// ---- Sounds ------------------------------------------------------------------------

void CScene_GameWindow::LoadOwnSound(CAudio_Sound*& lpSlot, const wchar_t* lpPath)
{
    auto* lpManager = GetAudio() ? GetAudio()->GetSoundManager() : nullptr;
    CAudio_Sound* lpSource = lpManager ? lpManager->CreateResource(lpPath, 0) : nullptr;
    // A filled slot keeps its sound, so loading again neither replaces nor leaks it.
    if (!lpSource || lpSlot)
        return;
    lpSlot = new CAudio_Sound;
    if (lpSlot->CreateDuplicate(*lpSource) != Res_Ok)
    {
        // A failed duplicate is removed at once, so a slot holds either a usable copy or null.
        delete lpSlot;
        lpSlot = nullptr;
    }
}

void CScene_GameWindow::LoadOwnSounds(CAudio_Sound** lpSlots, const wchar_t* const* lpPaths, unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        LoadOwnSound(lpSlots[i], lpPaths[i]);
}

void CScene_GameWindow::DeleteOwnSounds(CAudio_Sound** lpSlots, unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        delete lpSlots[i];
        // With the slot null again, a second call deletes nothing and LoadOwnSound can refill it.
        lpSlots[i] = nullptr;
    }
}

// ---- Texts ------------------------------------------------------------------------

void CScene_GameWindow::GetConversions(const wchar_t* lpFormat, wchar_t* lpLetters, unsigned long dwCapacity)
{
    // Without room for even the terminator nothing is written; otherwise the result is terminated,
    // and a null format gives an empty string.
    if (!lpLetters || !dwCapacity)
        return;
    unsigned long n = 0;
    for (const wchar_t* p = lpFormat; p && *p; ++p)
    {
        if (*p != L'%')
            continue;
        // Steps past the percent sign to what follows it. "%-5.2f of %lu%%" gives "fu": the
        // modifiers are skipped, and the closing pair counts as no conversion.
        ++p;
        if (*p == L'%')
            continue;
        // Flags, width, precision and length modifiers up to the letter.
        while (*p && std::wcschr(L"-+ #0123456789.*hlLIjzt", *p))
            ++p;
        // The format ended inside a conversion; leaving here keeps the loop's increment from
        // stepping over the terminator.
        if (!*p)
            break;
        if (n + 1 < dwCapacity)
            lpLetters[n++] = *p;
    }
    lpLetters[n] = 0;
}

namespace
{
// Copies a text without formatting it, folding each pair of percent signs into one: "50%% off"
// becomes "50% off". A single percent sign is copied as it is, and one place is kept for the
// terminator.
unsigned long CopyLiteral(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpText)
{
    unsigned long n = 0;
    for (const wchar_t* p = lpText; p && *p && n + 1 < dwCapacity; ++p)
    {
        if (p[0] == L'%' && p[1] == L'%')
            ++p;
        lpBuffer[n++] = *p;
    }
    lpBuffer[n] = 0;
    return n;
}
} // namespace

unsigned long CScene_GameWindow::FormatLanguageTextV(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                                     const wchar_t* lpText, const wchar_t* lpExpected, va_list kArgs)
{
    if (!lpBuffer || !dwCapacity)
        return 0;
    lpBuffer[0] = 0;
    if (!lpText)
        return 0;
    wchar_t szFound[64];
    GetConversions(lpText, szFound, 64);
    // The text is used as a format only on an exact match, since a "%s" where the caller passed a
    // number would make the formatter read that number as a pointer.
    if (std::wcscmp(szFound, lpExpected ? lpExpected : L"") == 0)
        return FormatBounded(lpBuffer, dwCapacity, lpText, kArgs);
    static std::set<std::wstring> s_kLogged;
    const std::wstring kKey = lpKey ? lpKey : L"";
    // The insertion reports whether the key is new, so a text shown every frame logs once. The key
    // is stored even while there is no log, and null keys share the empty one.
    if (s_kLogged.insert(kKey).second && GameLog())
        GameLog()->Write(Log_Warning, L"Game::CScene_GameWindow: the text %s is no format of \"%s\"; shown as it is",
                         kKey.c_str(), lpExpected ? lpExpected : L"");
    return CopyLiteral(lpBuffer, dwCapacity, lpText);
}

unsigned long CScene_GameWindow::FormatLanguageText(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpKey,
                                                    const wchar_t* lpText, const wchar_t* lpExpected, ...)
{
    va_list k;
    va_start(k, lpExpected);
    const unsigned long n = FormatLanguageTextV(lpBuffer, dwCapacity, lpKey, lpText, lpExpected, k);
    va_end(k);
    return n;
}
