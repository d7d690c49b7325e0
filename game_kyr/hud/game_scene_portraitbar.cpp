/*
 * Keeps the player's status controls in step with the modified creature record, and draws curse
 * icons with tooltips straight through the sprite renderer. Create loads the atlases and fonts,
 * and InitGui binds the window and looks up the controls that RefreshPortrait fills on each tick
 * and on activation. Curse drawing is a separate path that the caller starts: RenderCurses walks
 * the equipment, RenderCurseIcon draws one icon and tests the mouse, and RenderCurseTooltip lays
 * out and draws the text. The three share IsCursedItem as their gate, so an item that fails it
 * draws nothing at any level.
 */
#include "game_scene_portraitbar.h"

#include "game_gui_controls.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_language.h"

#include <cwchar>

// The two text layouts are made once here and refilled by each tooltip. The position -1, -1 means
// that no tooltip has been drawn.
CScene_PortraitBar::CScene_PortraitBar()
    : lpName(nullptr), lpHealth(nullptr), lpMana(nullptr), lpLevel(nullptr),
      lpCurseName(new CGraphics_FormattedText), lpCurseDescription(new CGraphics_FormattedText), fLastTooltipX(-1.0f),
      fLastTooltipY(-1.0f)
{
}

CScene_PortraitBar::~CScene_PortraitBar()
{
    delete lpCurseName;
    delete lpCurseDescription;
}

// Succeeds even without graphics or managers; the drawing methods test each texture and font
// before they use it.
Result CScene_PortraitBar::Create()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (lpTextures)
    {
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    }
    if (lpFonts)
    {
        lpFonts->CreateResource(hNameFont, L">fonts\\minion_14.txt", 0, 3);
        lpFonts->CreateResource(hTextFont, L">fonts\\minion_12.txt", 0, 3);
        // This kerning stays on the text font, unlike that of the name font, which
        // RenderCurseTooltip changes only for its layout.
        if (hTextFont.IsValid())
            hTextFont->SetKerning(-2);
    }
    return Res_Ok;
}

// A control missing from the tree is tolerated, since RefreshPortrait tests each pointer before
// filling it.
Result CScene_PortraitBar::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    if (lpWindow)
        lpWindow->Hide();
    lpName = FindControl<CG_Window>(L"name");
    lpLevel = FindControl<CG_Window>(L"level");
    lpHealth = FindControl<CG_Progress>(L"health");
    lpMana = FindControl<CG_Progress>(L"mana");
    return Res_Ok;
}

// The refresh result is dropped on purpose: a tick without a player leaves the old values and is
// no error.
Result CScene_PortraitBar::MoveTime(float, DWORD)
{
    RefreshPortrait();
    return Res_Ok;
}

Result CScene_PortraitBar::Activate(DWORD, void*)
{
    // Filled before Show so the window does not appear with stale values; it is shown even when
    // the refresh fails.
    RefreshPortrait();
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

// Neither receiver nor control is looked at, so a click counts as handled wherever in the window
// it lands.
GuiResult CScene_PortraitBar::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void*)
{
    return dwMessage == Message_Clicked ? Processed : Unprocessed;
}

Result CScene_PortraitBar::RefreshPortrait()
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* p = GetPlayerEntity();
    if (!c || !p || !p->GetCreatureData())
        return Res_Error;
    // The record is filled into a local copy, and every failure returns before the first control
    // is written, so the bars never show a half-updated mix.
    CDataBase_CreatureData kModified;
    CKyr_World* w = c->GetWorld();
    if (w->GetLevel()->GetModifiedCreatureData(p, kModified, nullptr, *w->GetPlayerData()) != Res_Ok)
        return Res_Error;
    wchar_t sz[64];
    if (lpName)
        GameGui_SetCaption(lpName, kModified.szName);
    if (lpLevel)
    {
        _snwprintf(sz, 63, L"%d", kModified.iLevel);
        // _snwprintf writes no terminator when the text fills the count it was given, so the last
        // element is set by hand.
        sz[63] = 0;
        GameGui_SetCaption(lpLevel, sz);
    }
    // Clamps negatives before the unsigned conversion: -5 gives 0 rather than a count near four
    // billion.
    const auto Count = [](int v) { return static_cast<unsigned long>(v > 0 ? v : 0); };
    if (lpHealth)
    {
        lpHealth->SetNumItems(Count(kModified.iHealthMax));
        lpHealth->SetCurrentItem(Count(kModified.iHealth));
    }
    if (lpMana)
    {
        lpMana->SetNumItems(Count(kModified.iManaMax));
        lpMana->SetCurrentItem(Count(kModified.iMana));
    }
    return Res_Ok;
}

// ---- Curses ---------------------------------------------------------------------

const wchar_t* CScene_PortraitBar::GetCurseTextKey(const CDataBase_ItemInstance& kItem)
{
    return kItem.dwFlags & CDataBase_ItemInstance::Flag_CursedNotIdentified ? L"game\\curse_unknown\\description"
                                                                              : L"game\\curse_known\\description";
}

// Tests the item's own fields first and asks the rules only for a cursed, non-empty item with a
// variation. The icon is written only on success, so the caller's value survives a 0.
int CScene_PortraitBar::IsCursedItem(CDataBase_ItemInstance& kItem, unsigned long* lpIcon) const
{
    CKyrClient_Client* c = GetClient();
    if (!c || kItem.IsEmpty() || kItem.wVariation == 0xFFFF || !(kItem.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed))
        return 0;
    CDataBase_ItemCategory* lpCategory = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    if (c->GetWorld()->GetRules()->GetItemData(kItem, &lpCategory, &lpVariation, nullptr, nullptr, nullptr) != Res_Ok ||
        !lpCategory || !lpVariation)
        return 0;
    if (lpIcon)
        *lpIcon = lpVariation->wIcon;
    return 1;
}

Result CScene_PortraitBar::RenderCurses(unsigned long long qwEntityID, float x, float y, float* lpNextX,
                                        float* lpNextY)
{
    // Written before any check, so a caller that goes on drawing from these values gets its own
    // start position back on failure.
    if (lpNextX)
        *lpNextX = x;
    if (lpNextY)
        *lpNextY = y;
    // Reset on each call, so a position left from an earlier hover is not taken for a current one.
    fLastTooltipX = fLastTooltipY = -1.0f;
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = c ? c->GetWorld()->GetLevel()->GetDynamicEntityByID(qwEntityID) : nullptr;
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    if (!d || d->GetHealth() == 0 || !lpWindow)
        return Res_Error;
    const float x0 = x;
    int iInRow = 0;
    const unsigned long n = CDataBase_CreatureData::NumActiveItems;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (!IsCursedItem(d->kActiveItems[i], nullptr))
            continue;
        RenderCurseIcon(d->kActiveItems[i], x, y);
        // From (10, 20) the first four icons stand at x 10, 61, 112 and 163, and the fifth starts
        // the next row at (10, 71). The slot index, not the number of icons, ends the last row: if
        // the last slot holds no cursed item, the returned position can stay in mid-row.
        if (++iInRow == IconsPerRow || i == n - 1)
        {
            iInRow = 0;
            x = x0;
            y += IconStep;
        }
        else
            x += IconStep;
    }
    if (lpNextX)
        *lpNextX = x;
    if (lpNextY)
        *lpNextY = y;
    return Res_Ok;
}

Result CScene_PortraitBar::RenderCurseIcon(CDataBase_ItemInstance& kItem, float x, float y)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR || !IsCursedItem(kItem, nullptr))
        return Res_Error;
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    const float my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    const int bHovered = mx > x && mx < x + IconSize && my > y && my < y + IconSize;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        // The icon's frame: the store box cut of the GUI atlas.
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        lpSR->RenderBitmap2x2(lpGui, x, y, IconSize, IconSize, 578.0f, 553.0f, 1.0f, 14.0f, 14.0f, 16.0f, 16.0f);
    }
    CGraphics_Texture* lpItems = hItemsTexture;
    if (lpItems && lpItems->GetTexture() && lpItems->GetWidth() && lpItems->GetHeight())
    {
        const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        // Every curse shows the same atlas cell; the item's own icon appears only in the tooltip.
        // The 36 pixel picture is inset by 6 on each side of the 48 pixel frame, and is dimmed
        // until hovered.
        lpSR->AddTexturedAlphaQuad(x + 6.0f, y + 6.0f, 36.0f, 36.0f, 128.0f / tw, 832.0f / th, 64.0f / tw, 64.0f / th,
                                   bHovered ? 1.0f : 0.7f);
    }
    if (!bHovered)
        return Res_Ok;
    const float fView = GetGraphics()->GetViewWidth();
    // In a view 1280 wide, an icon at x 900 needs 1330, so the tooltip moves to 866; at 850 it
    // just fits and stays.
    return RenderCurseTooltip(fView < x + TooltipSpace ? fView - TooltipShift : x, y + IconStep, kItem);
}

Result CScene_PortraitBar::RenderCurseTooltip(float x, float y, CDataBase_ItemInstance& kItem)
{
    CKyrClient_Client* c = GetClient();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    unsigned long dwIcon = NoIcon;
    if (!c || !lpSR || !IsCursedItem(kItem, &dwIcon))
        return Res_Error;
    fLastTooltipX = x;
    fLastTooltipY = y;
    wchar_t szName[256] = L"";
    c->GetWorld()->GetFullItemName(kItem, szName, 256);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(GetCurseTextKey(kItem)) : nullptr;
    CGraphics_Font* lpNameFont = hNameFont;
    CGraphics_Font* lpTextFont = hTextFont;
    if (lpNameFont)
    {
        // The font comes from the shared manager, so its kerning is put back once the name is laid
        // out.
        const int iOld = lpNameFont->GetKerning();
        lpNameFont->SetKerning(-2);
        lpCurseName->Create(lpNameFont, TRectangle<float>(0.0f, 0.0f, 225.0f, 100.0f), nullptr, szName);
        lpNameFont->SetKerning(iOld);
    }
    if (lpTextFont)
        lpCurseDescription->Create(lpTextFont, TRectangle<float>(0.0f, 0.0f, 300.0f, 400.0f), nullptr,
                                   lpText && lpText->Get() ? lpText->Get() : L"");
    // Read after the layout, because the frame grows with the description. The text starts 84
    // down, so a height of 40 gives a frame of 154 with 30 left below it.
    const float hd = lpCurseDescription->GetRect().height;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        lpSR->RenderBitmap2x2(lpGui, x, y, 320.0f, hd + 114.0f, 578.0f, 553.0f, 0.9f, 14.0f, 14.0f, 16.0f, 16.0f);
    }
    CGraphics_Texture* lpItems = hItemsTexture;
    SIconCell k;
    if (lpItems && lpItems->GetTexture() &&
        GetIconCell(dwIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()), k))
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        // The cell holds two corners while the quad takes an origin and an extent, hence the
        // differences.
        lpSR->AddTexturedAlphaQuad(x + 10.0f, y + 10.0f, 64.0f, 64.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
    }
    // End is called only after a Begin that succeeded, here and for the description.
    if (lpNameFont && lpNameFont->Begin() == Res_Ok)
    {
        lpNameFont->RenderFormattedText(x + 85.0f, y + 10.0f, lpCurseName);
        lpNameFont->End();
    }
    if (lpTextFont && lpTextFont->Begin() == Res_Ok)
    {
        lpTextFont->RenderFormattedText(x + 10.0f, y + 84.0f, lpCurseDescription);
        lpTextFont->End();
    }
    return Res_Ok;
}
