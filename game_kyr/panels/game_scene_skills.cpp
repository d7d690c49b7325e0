// Sections: tables; resources and binding; slots and messages; the list;
// drawing; the raise.
#include "game_scene_skills.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_controlholder.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"

#include <cmath>
#include <cstdio>
#include <string>

// ---- Tables ---------------------------------------------------------------------------

namespace
{
// The enumerators up to G_Divine stand in the order of the kGroups entries. G_None marks an entry
// without a row; Create and RaiseSkill test for it.
enum : unsigned long { G_Weapon, G_Lore, G_Crafting, G_Gathering, G_Resistance, G_Divine, G_None };
// The position in this table is the skill's number everywhere: it indexes cSkills, is the row's
// window ID and gives the icon. Entries must not be moved or removed, so skill 20 keeps its place
// with a null key. The extra entry at the end is what GetSkill returns for a number out of range.
const CScene_Skills::SSkill kSkills[CScene_Skills::NumSkills + 1] = {
    {L"onehandedswords", L"1handed_swords", G_Weapon},
    {L"onehandedmaces", L"1handed_maces", G_Weapon},
    {L"onehandedaxes", L"1handed_axes", G_Weapon},
    {L"twohandedswords", L"2handed_swords", G_Weapon},
    {L"twohandedmaces", L"2handed_maces", G_Weapon},
    {L"twohandedaxes", L"2handed_axes", G_Weapon},
    {L"knives", L"knives", G_Weapon},
    {L"polearms", L"polearms", G_Weapon},
    {L"spears", L"spears", G_Weapon},
    {L"staves", L"staves", G_Weapon},
    {L"bows", L"bows", G_Weapon},
    {L"humanoidlore", L"humanoid_lore", G_Lore},
    {L"animallore", L"animal_lore", G_Lore},
    {L"elementallore", L"elemental_lore", G_Lore},
    {L"reptilelore", L"reptile_lore", G_Lore},
    {L"arachnidlore", L"arachnid_lore", G_Lore},
    {L"ancientbeastlore", L"ancient_beast_lore", G_Lore},
    {L"insectlore", L"insect_lore", G_Lore},
    {L"undeadlore", L"undead_lore", G_Lore},
    {L"armorsmithing", L"armorsmithing", G_Crafting},
    {L"brewing", nullptr, G_None},
    {L"cooking", L"cooking", G_Crafting},
    {L"herbalism", L"herbalism", G_Crafting},
    {L"jewelcrafting", L"jewelcrafting", G_Crafting},
    {L"leatherworking", L"leatherworking", G_Crafting},
    {L"metalworking", L"metalworking", G_Crafting},
    {L"weaponsmithing", L"weaponsmithing", G_Crafting},
    {L"mining", L"mining", G_Gathering},
    {L"lumbering", L"lumbering", G_Gathering},
    {L"tolerancetocold", L"tolerance_to_cold", G_Resistance},
    {L"tolerancetofire", L"tolerance_to_fire", G_Resistance},
    {L"tolerancetoelectricity", L"tolerance_to_electricity", G_Resistance},
    {L"tolerancetoacid", L"tolerance_to_acid", G_Resistance},
    {L"tolerancetopoison", L"tolerance_to_poison", G_Resistance},
    {L"tolerancetodisease", L"tolerance_to_disease", G_Resistance},
    {L"tolerancetomagic", L"tolerance_to_magic", G_Resistance},
    {L"devotion", L"devotion", G_Divine},
    {nullptr, nullptr, G_None},
};
// Display order, not skill order: each one-handed skill is followed by its two-handed partner
// (swords 0 and 3, axes 2 and 5, maces 1 and 4), then the rest in number order.
const unsigned long kWeaponRows[] = {0, 3, 2, 5, 1, 4, 6, 7, 8, 9, 10};
const unsigned long kLoreRows[] = {12, 13, 14, 11, 15, 16, 17, 18};
// Skill 20 is left out here and in the other row tables, so BuildSkillList never makes a row for
// it and GetRow(20) stays null.
const unsigned long kCraftingRows[] = {19, 21, 22, 23, 24, 25, 26};
const unsigned long kGatheringRows[] = {27, 28};
const unsigned long kResistanceRows[] = {29, 30, 31, 32, 33, 34, 35};
const unsigned long kDivineRows[] = {36};
struct SGroupRows
{
    const unsigned long* lpRows;
    unsigned long dwCount;
    const wchar_t* lpTitleKey;
};
// Gives the array and its length as two initializers. The argument must be a real array, since
// sizeof on a pointer would give a wrong count.
#define KYR_ROWS(a) a, sizeof(a) / sizeof(a[0])
const SGroupRows kGroups[CScene_Skills::NumGroups] = {
    {KYR_ROWS(kWeaponRows), L"game\\game_ex\\skillspanel_weaponskills"},
    {KYR_ROWS(kLoreRows), L"game\\game_ex\\skillspanel_creatureloreskills"},
    {KYR_ROWS(kCraftingRows), L"game\\game_ex\\skillspanel_craftingskills"},
    {KYR_ROWS(kGatheringRows), L"game\\game_ex\\skillspanel_gatheringskills"},
    {KYR_ROWS(kResistanceRows), L"game\\game_ex\\skillspanel_resistanceskills"},
    {KYR_ROWS(kDivineRows), L"game\\game_ex\\skillspanel_divineskills"},
};
#undef KYR_ROWS
// Indexed by the difficulty setting. GetSkillCap answers 15 for a setting past the end.
const unsigned long kCaps[4] = {10, 12, 15, 17};
} // namespace

// Numbers out of range are mapped to the closing entry, so the reference is valid for any input,
// but its keys are null and must be tested before use.
const CScene_Skills::SSkill& CScene_Skills::GetSkill(unsigned long s) { return kSkills[s < NumSkills ? s : NumSkills]; }

// The icons are contiguous although the skill numbers have a hole at 20, so skills after the hole
// move down by one: 19 gives 931, 21 gives 932 and 36 gives 947.
unsigned long CScene_Skills::GetSkillIcon(unsigned long s)
{
    if (s >= NumSkills || s == 20)
        return NoIcon;
    return s < 20 ? 912 + s : 911 + s;
}

unsigned long CScene_Skills::GetSkillCap(unsigned long dwSetting) { return dwSetting < 4 ? kCaps[dwSetting] : 15; }

// A group out of range returns 0 and leaves *lpRows untouched, so callers must look at the count
// first. A null lpRows asks for the count alone.
unsigned long CScene_Skills::GetGroupRows(unsigned long g, const unsigned long** lpRows)
{
    if (g >= NumGroups)
        return 0;
    if (lpRows)
        *lpRows = kGroups[g].lpRows;
    return kGroups[g].dwCount;
}

int CScene_Skills::IsUpgradable(unsigned long dwPoints, unsigned long dwValue, int iLevel, unsigned long dwCap)
{
    // The level is signed and the value unsigned; widening the value keeps a negative level from
    // turning into a huge limit. With level 12 and cap 10, a value of 9 may be raised and a value
    // of 10 may not.
    return dwPoints > 0 && static_cast<long long>(dwValue) < iLevel && dwValue < dwCap;
}

// Left and top edges are excluded, right and bottom included. The 25 x 22 area at (60, 5) is the
// rectangle where RenderSkillRow draws the button, and RaiseSkill tests clicks with it as well;
// the two must be changed together.
int CScene_Skills::IsInUpgradeButton(float x0, float y0, float mx, float my)
{
    return x0 + 60.0f < mx && mx <= x0 + 85.0f && y0 + 5.0f < my && my <= y0 + 27.0f;
}

void CScene_Skills::PlaceDescription(float mx, float my, float W, float H, float fViewW, float fViewH, float& X,
                                     float& Y)
{
    // The box starts at the mouse and is pushed left when it would come closer than 60 pixels to
    // the right edge. With mx 900, W 400 and a view of 1280, 1360 is too far, so X becomes 820.
    X = mx;
    if (fViewW < X + W + 60.0f)
        X = fViewW - W - 60.0f;
    // Normally 30 pixels below the mouse, moved up to keep 80 pixels free at the bottom: my 700, H
    // 150 and a view height of 768 give Y 538.
    Y = my + 30.0f;
    if (fViewH < Y + H + 80.0f)
        Y = fViewH - H - 80.0f;
}

// ---- Resources and binding -------------------------------------------------------

CScene_Skills::CScene_Skills()
    : lpClose(nullptr), lpPanelTitle(nullptr), lpPoints(nullptr), lpBack(nullptr), lpSkillList(nullptr),
      lpDescription(new CGraphics_FormattedText), dwDescriptionSkill(NoSkill), dwHoveredSkill(NoSkill),
      dwDescriptionLayouts(0), lpGroupTitles{}, lpNames{}, lpDescriptions{}, lpPointsText(L""), lpRows{},
      lpToggles{}, fLastNameX(0.0f)
{
    // Empty strings instead of null, so the texts can be passed on before Create has run. Skill 20
    // keeps them for good, as Create skips it.
    for (unsigned long i = 0; i < NumSkills; ++i)
        lpNames[i] = lpDescriptions[i] = L"";
    for (const wchar_t*& t : lpGroupTitles)
        t = L"";
}

// The text object lives as long as the panel. Destroy only empties it, so the panel can be created
// again afterwards.
CScene_Skills::~CScene_Skills() { delete lpDescription; }

// A missing graphics system or renderer only skips its own resources, and the result is still
// Res_Ok; the drawing methods therefore test what they use. The texts must be loaded before
// InitGui, which builds the rows from them.
Result CScene_Skills::Create()
{
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (lpFonts)
    {
        lpFonts->CreateResource(hTextFont, L">fonts\\minion_13.txt", 0, 3);
        lpFonts->CreateResource(hPointsFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (lpTextures)
    {
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    }
    CG_Renderer* r = GetGuiRenderer();
    if (r)
    {
        r->CreateResource(hBarLayout, L"gamedata\\kyr\\guielements\\progress\\friendly_progress.guielement", 0);
        r->CreateResource(hNameLayout, L"gamedata\\kyr\\guielements\\button\\static_button_left.guielement", 0);
        r->CreateResource(hBackLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
        r->CreateResource(hUpgradeLayout, L"gamedata\\kyr\\guielements\\button\\upgrade_skill.guielement", 0);
    }
    for (unsigned long g = 0; g < NumGroups; ++g)
        lpGroupTitles[g] = PanelList_Text(r, kGroups[g].lpTitleKey);
    for (unsigned long s = 0; s < NumSkills; ++s)
    {
        // Entries without a group have null keys, and building a std::wstring from a null pointer
        // is undefined.
        if (kSkills[s].dwGroup == G_None)
            continue;
        lpNames[s] = PanelList_Text(r, (std::wstring(L"game\\game_ex\\skillspanel_") + kSkills[s].lpNameKey).c_str());
        lpDescriptions[s] = PanelList_Text(
            r, (std::wstring(L"game\\game_ex\\skillspanel\\description\\") + kSkills[s].lpDescriptionKey).c_str());
    }
    lpPointsText = PanelList_Text(r, L"game\\game_ex\\skills_pointslefttodistribute");
    return Res_Ok;
}

Result CScene_Skills::Destroy()
{
    lpDescription->Destroy();
    // The layout is gone, so its skill must be forgotten too. Otherwise hovering the same skill
    // after a new Create would find a match and draw the emptied text.
    dwDescriptionSkill = NoSkill;
    for (CG_RendererLayoutHandle* h : {&hBarLayout, &hNameLayout, &hBackLayout, &hUpgradeLayout})
        h->Destroy();
    hTextFont = FontRef();
    hPointsFont = FontRef();
    hItemsTexture = TextureRef();
    hGuiTexture = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Skills::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpPanelTitle = FindControl<CG_Window>(L"panel_title");
    lpPoints = FindControl<CG_Window>(L"points");
    lpBack = FindControl<CG_Window>(L"back");
    // The list takes the titles and names as they are at this moment, which is why Create has to
    // come first.
    if (lpBack)
        BuildSkillList(lpBack);
    return Res_Ok;
}

// ---- Slots and messages ----------------------------------------------------------

Result CScene_Skills::MoveTime(float, DWORD)
{
    if (lpWindow && lpWindow->IsVisible())
        Refresh();
    // The hover lasts for one frame: it is cleared here, set by RenderSkillRow for the row under
    // the mouse, and read by RenderDescription after the rows. Without the reset the box would
    // stay after the mouse has left.
    dwHoveredSkill = NoSkill;
    return Res_Ok;
}

Result CScene_Skills::Activate(DWORD, void*)
{
    // Refreshed before the window shows, because MoveTime refreshes only a visible window and the
    // first frame would otherwise carry an old number of points.
    Refresh();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Skills::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

GuiResult CScene_Skills::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                            unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    // A control's message can also arrive wrapped in a record. The real message and its control
    // are then inside the record, so the close button is tested a second time here.
    if (const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData))
    {
        if (k->dwMessage == Message_Clicked && k->control && k->control == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    if (dwMessage == Message_Render)
    {
        // Drawn after the children, for two reasons: the rows have recorded the hovered skill by
        // then, and the description box lies on top of them.
        if (lpReceiver == lpWindow && (dwParam & GUIState_PostChildRender))
        {
            RenderPoints();
            const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
            const float my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
            // The last argument is not used by RenderDescription, which measures the height from
            // the text.
            RenderDescription(mx, my, static_cast<float>(DescriptionWidth), 1.0f);
        }
        return Processed;
    }
    return Unprocessed;
}

GuiResult CScene_Skills::StaticRowMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl,
                                                  unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    // The host's private data leads back to the panel. BuildSkillList sets it; a window without it
    // gets Unprocessed.
    CScene_Skills* lpThis = lpReceiver ? static_cast<CScene_Skills*>(lpReceiver->GetPrivateData()) : nullptr;
    return lpThis ? lpThis->RowMessageCallback(lpReceiver, lpControl, dwMessage, dwParam, lpData) : Unprocessed;
}

GuiResult CScene_Skills::RowMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                            void* lpData)
{
    if (dwMessage == Message_Clicked)
        return Processed;
    // Plain clicks and notifications with data are consumed before the record is looked up, so
    // only the copies of row messages go further.
    if (dwMessage == Message_Notify && lpData)
        return Processed;
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k)
        return Unprocessed;
    if (k->dwMessage == Message_Clicked)
    {
        // The click may be anywhere on the row. RaiseSkill itself checks whether the mouse is in
        // the upgrade button and does nothing otherwise.
        RaiseSkill(k->control);
        return Processed;
    }
    if (k->dwMessage == Message_Render)
    {
        // Only the copy sent before the children draws the row; the other one is consumed, so a
        // row is not painted twice in a frame.
        if (IsPreChildRenderCopy(dwMessage, lpData))
            RenderSkillRow(k->control);
        return Processed;
    }
    return Unprocessed;
}

// ---- The list ------------------------------------------------------------------------

Result CScene_Skills::BuildSkillList(CG_Window* lpHost)
{
    if (!lpHost)
        return Res_Error;
    lpHost->SetMessageCallback(&CScene_Skills::StaticRowMessageCallback);
    // Callback and private data are set before any row exists, because the rows are created with
    // this host as the window that hears their messages.
    lpHost->SetPrivateData(this);
    CG_Renderer* r = GetGuiRenderer();
    lpSkillList = PanelList_CreateHolder(r, lpHost);
    if (!lpSkillList)
        return Res_Error;
    for (unsigned long g = 0; g < NumGroups; ++g)
    {
        CG_Window* lpGroup = PanelList_AddGroup(r, lpSkillList, lpGroupTitles[g], &lpToggles[g]);
        for (unsigned long i = 0; i < kGroups[g].dwCount; ++i)
        {
            // The skill number goes along as the row's ID. RenderSkillRow and RaiseSkill read it
            // back with GetID, so the display order has no influence on which skill is drawn or
            // raised.
            const unsigned long s = kGroups[g].lpRows[i];
            lpRows[s] = PanelList_AddRow(lpSkillList, lpGroup, lpNames[s], s, lpHost);
        }
        PanelList_SetOpen(lpToggles[g], 1);
    }
    PanelList_Finish(lpSkillList, this);
    return Res_Ok;
}

Result CScene_Skills::Refresh()
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d)
        return Res_Error;
    if (lpPoints)
    {
        wchar_t sz[256];
        _snwprintf(sz, 255, L"%s: %d", lpPointsText, static_cast<int>(d->wSkillPoints));
        // _snwprintf writes no terminator when the text is cut at the limit, so the last place is
        // set by hand.
        sz[255] = 0;
        GameGui_SetCaption(lpPoints, sz);
    }
    return Res_Ok;
}

unsigned long CScene_Skills::CurrentCap() const
{
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    // Without player data the setting 0xFFFFFFFF is out of range on purpose and gives the default
    // cap of 15.
    return p ? GetSkillCap(p->GetMaxPlayerLevel()) : GetSkillCap(0xFFFFFFFF);
}

// ---- Drawing ---------------------------------------------------------------------------

Result CScene_Skills::RenderSkillRow(CG_Window* lpRow)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    if (!lpSR || !r || !lpRow || !GetClient())
        return Res_Error;
    const unsigned long s = lpRow->GetID();
    const float x = lpRow->GetScreenX(), y = lpRow->GetScreenY(), w = lpRow->GetWidth(), h = lpRow->GetHeight();
    SetWindowDrawStates(*lpSR);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    const float F = GetInheritedFade(lpWindow);
    const unsigned long C = CurrentCap();
    // One bar object serves all rows, so its range and, further down, its value are set anew for
    // each row.
    oBar.SetNumItems(C);
    TRectangle<float> kBack(x, y, w - 10.0f, h);
    if (!hBackLayout.IsEmpty())
        r->RenderLayout(hBackLayout, kBack, F, 0, L"", &oLabel);
    CGraphics_Texture* lpItems = hItemsTexture;
    SIconCell k;
    // Background and icon need no player data and come before that check, so a row without a
    // player still shows both.
    if (lpItems && lpItems->GetTexture() &&
        GetIconCell(GetSkillIcon(s), static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()),
                    k))
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(x + 6.0f, y + 5.0f, 44.0f, 44.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, F);
    }
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d || s >= NumSkills)
        return Res_Ok;
    const float L = x + 60.0f;
    const unsigned long v = d->cSkills[s];
    const int bUp = IsUpgradable(d->wSkillPoints, v, d->iLevel, C);
    // For a row 300 wide: floor(230) - 19 = 211. Starting at 60, the bar ends at 271, which is 19
    // pixels before the background's right edge at 290.
    const float fWidth = std::floor(w - 10.0f - 60.0f) - 19.0f;
    // An upgradable row moves its name 30 pixels to the right, making room for the 25 pixel button
    // and a gap of 5.
    fLastNameX = bUp ? L + 30.0f : L;
    TRectangle<float> kName(fLastNameX, y + 3.0f, fWidth, 22.0f);
    if (!hNameLayout.IsEmpty())
        r->RenderLayout(hNameLayout, kName, F, 0, GameGui_GetCaption(lpRow), &oLabel);
    // A value above the cap, such as 14 with a cap of 12, is shown as a full bar.
    oBar.SetCurrentItem(v < C ? v : C);
    TRectangle<float> kBar(L, y + 22.0f, fWidth, 22.0f);
    if (!hBarLayout.IsEmpty())
        r->RenderLayout(hBarLayout, kBar, F, 0, L"", &oBar);
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    const float my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    // Records the hover for this frame. The tested width matches the background, which ends 10
    // pixels before the row does.
    if (x < mx && mx <= x + w - 10.0f && y < my && my <= y + 44.0f)
        dwHoveredSkill = s;
    if (bUp && !hUpgradeLayout.IsEmpty())
    {
        const int bIn = IsInUpgradeButton(x, y, mx, my);
        // State 0 is the button at rest, 1 the mouse over it, 3 the mouse button held down on it.
        const unsigned long dwState = !bIn ? 0 : (GetMouse() && GetMouse()->IsLMBDown()) ? 3 : 1;
        TRectangle<float> kUp(L, y + 5.0f, 25.0f, 22.0f);
        r->RenderLayout(hUpgradeLayout, kUp, F, dwState, L"", &oLabel);
    }
    return Res_Ok;
}

Result CScene_Skills::RenderPoints()
{
    CGraphics_Font* lpFont = hPointsFont;
    CDataBase_CreatureData* d = GetPlayerData();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpPoints || !lpFont || !d || !lpSR)
        return Res_Error;
    lpSR->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (lpFont->Begin() != Res_Ok)
        return Res_Error;
    // The kerning belongs to the font object, so the old value is kept and put back for whoever
    // draws with the font next.
    const int k = lpFont->GetKerning();
    lpFont->SetKerning(-2);
    wchar_t sz[256];
    _snwprintf(sz, 255, L"%s: %u", lpPointsText, static_cast<unsigned>(d->wSkillPoints));
    sz[255] = 0;
    SFontData kData;
    kData.bRender = 1;
    kData.dwFlags = 48;
    kData.Color = CMath_Color(0.5f, 0.5f, 0.5f, GetInheritedFade(lpWindow));
    lpFont->RenderAligned(lpPoints->GetScreenX(), lpPoints->GetScreenY(), lpPoints->GetWidth(), lpPoints->GetHeight(),
                          &kData, sz);
    lpFont->SetKerning(k);
    lpFont->End();
    return Res_Ok;
}

Result CScene_Skills::RenderDescription(float x, float y, float W, float)
{
    if (dwHoveredSkill == NoSkill || !lpSkillList)
        return Res_Ok;
    const float x0 = lpSkillList->GetScreenX(), y0 = lpSkillList->GetScreenY();
    // A row's hover test knows nothing of the list's bounds. This check keeps the box away while
    // the mouse is outside the list, even if a row reaching past its edge recorded a hover.
    if (x < x0 || x > x0 + lpSkillList->GetWidth() || y < y0 || y > y0 + lpSkillList->GetHeight())
        return Res_Ok;
    CGraphics_Font* lpFont = hTextFont;
    if (!lpFont)
        return Res_Error;
    // The text is laid out again only when the hovered skill changes. The width is not compared,
    // which holds because the one caller here always passes DescriptionWidth.
    if (dwDescriptionSkill != dwHoveredSkill)
    {
        SFormattedTextData kData;
        kData.dwFlags = 2;
        kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = 0.0f;
        kData.fBorderBottom = 10.0f;
        kData.fLineSpacing = 2.0f;
        kData.fIndent = 0.0f;
        kData.dwIndentLines = 4;
        kData.Color = CMath_Color(1.0f, 0.4f, 0.4f, 1.0f);
        const int k = lpFont->GetKerning();
        // The kerning must be set before the layout, since it changes the glyph distances and with
        // them the line breaks.
        lpFont->SetKerning(-1);
        const wchar_t* lpText = dwHoveredSkill < NumSkills ? lpDescriptions[dwHoveredSkill] : L"";
        lpDescription->Create(lpFont, TRectangle<float>(0.0f, 0.0f, W - 20.0f, 1.0f), &kData, lpText);
        lpFont->SetKerning(k);
        dwDescriptionSkill = dwHoveredSkill;
        ++dwDescriptionLayouts;
    }
    // 27 pixels above the text, the offset used when it is drawn, and 10 below: a text 60 high
    // gives a box of 97.
    const float H = lpDescription->GetRect().height + 27.0f + 10.0f;
    CG_Window* lpView = GetGuiDesktop();
    float X = 0.0f, Y = 0.0f;
    PlaceDescription(x, y, W, H, lpView ? lpView->GetWidth() : 0.0f, lpView ? lpView->GetHeight() : 0.0f, X, Y);
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (!lpSR)
        return Res_Error;
    if (lpGui && lpGui->GetTexture())
    {
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        // The box is W + 20 wide. For W 400 that is 420: the text starts at 20, is 380 wide and
        // leaves 20 on the right.
        lpSR->RenderBitmap2x2(lpGui, X, Y, W + 20.0f, H, 791.0f, 533.0f, 0.9f, 32.0f, 33.0f, 33.0f, 33.0f);
    }
    if (lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(X + 20.0f, Y + 27.0f, lpDescription, 1.0f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

// ---- The raise ---------------------------------------------------------------------------

Result CScene_Skills::RaiseSkill(CG_Window* lpRow)
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d || !lpRow || !GetMouse() || d->wSkillPoints == 0)
        return Res_Error;
    const unsigned long s = lpRow->GetID();
    if (s >= NumSkills || kSkills[s].dwGroup == G_None)
        return Res_Error;
    // Rows report clicks on their whole area; only those in the button count.
    if (!IsInUpgradeButton(lpRow->GetScreenX(), lpRow->GetScreenY(), GetMouse()->GetMouseX(), GetMouse()->GetMouseY()))
        return Res_Error;
    // The same rule that decides whether the button is drawn, tested again against the current
    // data, so a click on a row showing no button changes nothing.
    if (!IsUpgradable(d->wSkillPoints, d->cSkills[s], d->iLevel, CurrentCap()))
        return Res_Error;
    // The value is below a cap of at most 17 and at least one point is left, so neither the
    // increment nor the decrement can wrap.
    d->cSkills[s] = static_cast<unsigned char>(d->cSkills[s] + 1);
    d->wSkillPoints = static_cast<unsigned short>(d->wSkillPoints - 1);
    // Reported after both numbers have changed, so the parent already sees the new state. The
    // points caption follows with the next Refresh.
    SendMessageToParent(Report_Raised, s, nullptr);
    return Res_Ok;
}
