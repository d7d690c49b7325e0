/*
 * Draws a map picture around the player with dots for nearby entities, a day dial and level-up
 * glows, and reports button clicks to its parent. MoveTime refreshes the captions; drawing is
 * driven by GuiMessageCallback, where a render copy of the compass leads to RenderMap, one of the
 * watchback to RenderDayDial, and the window's own post-child message to the glows. RenderMap
 * rebuilds the dot counts, the hovered entity and the tooltip text on each call. The zoom level
 * set by clicks scales both the picture and the dots. The player's last x and a reload flag decide
 * when another map picture is loaded.
 */
#include "game_scene_minimap.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace
{
const wchar_t* const kButtonNames[CScene_MiniMap::NumButtons] = {
    L"character", L"inventory", L"journal", L"reputation", L"spellbook", L"map",
    L"options",   L"legendary", L"questlog", L"bestiary", L"skill"};

typedef CGraphics_SpriteRenderer SR;

// A size of zero counts as not loaded because the drawing code divides by the width and height.
int IsLoaded(CGraphics_Texture* t) { return t && t->GetTexture() && t->GetWidth() && t->GetHeight(); }

// A quad of an atlas cell at screen (x, y), w x h texels at (sx, sy).
void AtlasQuad(SR& kSR, CGraphics_Texture& t, float x, float y, float sx, float sy, float w, float h)
{
    // Atlas positions are given in texels and turned into fractions here: x 1024 in a 2048 wide
    // atlas becomes 0.5.
    const float tw = static_cast<float>(t.GetWidth()), th = static_cast<float>(t.GetHeight());
    kSR.AddTexturedAlphaQuad(x, y, w, h, sx / tw, sy / th, w / tw, h / th, 1.0f);
}
} // namespace

const wchar_t* CScene_MiniMap::GetButtonName(unsigned long dwButton)
{
    return dwButton < NumButtons ? kButtonNames[dwButton] : nullptr;
}

// Zoom starts at the middle level, factor 1, and the raised reload flag makes the first RenderMap
// look for a picture without the player crossing the map's middle.
CScene_MiniMap::CScene_MiniMap()
    : lpLocation(nullptr), lpTime(nullptr), lpZoomIn(nullptr), lpZoomOut(nullptr), lpWatchback(nullptr),
      lpCompass(nullptr), dwZoomLevel(1), fLastPlayerX(0.0f), bReloadMap(1), dwDots{0, 0, 0}
{
    for (CG_Window*& b : lpButtons)
        b = nullptr;
}

Result CScene_MiniMap::Create()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    // Having no graphics is no error: the textures stay empty and the drawing methods test for
    // that themselves.
    if (!lpTextures)
        return Res_Ok;
    lpTextures->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    lpTextures->CreateResource(hMaskTexture, L">textures\\kyr\\minimap_mask.tga", 0, 3);
    lpTextures->CreateResource(hGlowTexture, L">textures\\kyr\\glow_level_up_a.tga", 0, 3);
    // Remains the picture for as long as ChooseMapPicture finds none that loads.
    lpTextures->CreateResource(hMapTexture, L">textures\\white.tga", 0, 3);
    if (GetGuiRenderer())
    {
        GetGuiRenderer()->CreateResource(hButtonLayout, L"gamedata\\kyr\\guielements\\button\\static_button.guielement", 0);
        GetGuiRenderer()->CreateResource(hBoxLayout, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
    }
    return Res_Ok;
}

Result CScene_MiniMap::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    // A name missing from the tree leaves null, which the message handling tests before it
    // compares.
    for (unsigned long i = 0; i < NumButtons; ++i)
        lpButtons[i] = FindControl<CG_Window>(kButtonNames[i]);
    lpLocation = FindControl<CG_Window>(L"location");
    lpTime = FindControl<CG_Window>(L"time");
    lpZoomIn = FindControl<CG_Window>(L"zoom_in");
    lpZoomOut = FindControl<CG_Window>(L"zoom_out");
    lpWatchback = FindControl<CG_Window>(L"watchback");
    lpCompass = FindControl<CG_Window>(L"compass");
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_MiniMap::MoveTime(float, DWORD)
{
    UpdateCaptions();
    return Res_Ok;
}

Result CScene_MiniMap::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Show();
    // Puts the remembered position near the western edge, so a player in the eastern half counts
    // as having crossed the middle and gets that half's picture at the next draw.
    if (lpSystemData && lpSystemData->lpClient)
        fLastPlayerX = 1.0f;
    return Res_Ok;
}

GuiResult CScene_MiniMap::GuiMessageCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage,
                                             unsigned long dwParam, void* lpData)
{
    // Waits for the message after the children, so that the glows lie over the buttons.
    if (dwMessage == Message_Render && lpReceiver == lpWindow && (dwParam & GUIState_PostChildRender))
    {
        RenderLevelUpGlows();
        return Unprocessed;
    }
    CG_Window* lpControl = GetCopiedControl(dwMessage, lpData);
    if (!lpControl)
        return Unprocessed;
    const unsigned long dwCopied = static_cast<SG_CommandNotify*>(lpData)->dwMessage;
    if (dwCopied == Message_Clicked)
    {
        // The parent receives the button's place plus one: "character" reports 1 and "skill" 11.
        for (unsigned long i = 0; i < NumButtons; ++i)
            if (lpButtons[i] && lpControl == lpButtons[i])
                SendMessageToParent(i + 1, 0, nullptr);
        // A higher level means a smaller factor and so a closer view. The level stays within 0 to
        // 2: further clicks at either end change nothing.
        if (lpZoomIn && lpControl == lpZoomIn)
            dwZoomLevel = dwZoomLevel < 2 ? dwZoomLevel + 1 : 2;
        if (lpZoomOut && lpControl == lpZoomOut && dwZoomLevel > 0)
            --dwZoomLevel;
    }
    else if (TakePreChildRenderCopy(dwMessage, lpData))
    {
        // One draw per render step matters here, since the quads are blended and a second pass
        // would make them denser.
        if (lpCompass && lpControl == lpCompass)
            RenderMap();
        else if (lpWatchback && lpControl == lpWatchback)
            RenderDayDial();
    }
    return Unprocessed;
}

Result CScene_MiniMap::UpdateCaptions()
{
    CKyrClient_Client* c = GetClient();
    // Without a client the captions keep their last texts.
    if (!c)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    if (lpTime)
    {
        const float fHour = w->GetCurrentHour();
        const int iHour = static_cast<int>(std::floor(fHour));
        // The fraction of the hour becomes minutes, without a leading zero: 13.75 shows as 13:45
        // and 13.125 as 13:7.
        const int iMinute = static_cast<int>(std::floor((fHour - std::floor(fHour)) * 60.0f));
        wchar_t sz[96];
        _snwprintf(sz, 95, L"%d:%d %d.%d.%d", iHour, iMinute, static_cast<int>(w->GetCurrentDay()),
                   static_cast<int>(w->GetCurrentMonth()), static_cast<int>(w->GetCurrentYear()));
        // _snwprintf writes no terminator when the text fills the given count, so the last place
        // is set by hand.
        sz[95] = 0;
        GameGui_SetCaption(lpTime, sz);
    }
    // For any other title type the caption keeps the last title of type 0.
    if (lpLocation && w->GetTitleType() == 0)
        GameGui_SetCaption(lpLocation, w->GetTitle().Get() ? w->GetTitle().Get() : L"");
    return Res_Ok;
}

Result CScene_MiniMap::ResetMapTexture()
{
    // Both steps are needed: with the handle emptied alone, no picture would be loaded until the
    // player next crossed the middle of the map.
    bReloadMap = 1;
    hMapTexture = TextureRef();
    return Res_Ok;
}

// ---- Rules ------------------------------------------------------------------------

float CScene_MiniMap::GetZoomFactor(unsigned long dwZoom)
{
    // The factor is the number of picture texels per screen pixel: 1.5 at level 0 shows more of
    // the map, 0.66 at level 2 less, and any other level counts as 1.
    return dwZoom == 0 ? 1.5f : (dwZoom == 2 ? 0.66f : 1.0f);
}

float CScene_MiniMap::GetDotScale(float fAtlasWidth, float fMapWidth, float fZoomFactor)
{
    // Gives screen pixels per world unit. An atlas of 2048 and a map 4096 wide give 2048 / 2048 =
    // 1 at factor 1, and about 0.67 at factor 1.5. A result of 0 tells RenderDots to draw nothing.
    const float d = fMapWidth * 0.5f * fZoomFactor;
    const float s = d > 0.0f ? fAtlasWidth / d : 0.0f;
    return std::isfinite(s) && s > 0.0f ? s : 0.0f;
}

CScene_MiniMap::EDot CScene_MiniMap::ClassifyDot(float dx, float dz, int bIsPlayer, int iAIGroup, int bHidden,
                                                 int iFamily, int iLore, int iLevel)
{
    // The offsets are already in pixels. Comparing squares saves the root, and the negated form
    // drops NaN offsets too.
    if (!(dx * dx + dz * dz <= static_cast<float>(DotRadiusSquared)))
        return Dot_None;
    // Decided before the tests below, so the hidden flag, family and lore play no part for group
    // 0.
    if (iAIGroup == 0)
        return Dot_NonCombatant;
    // A lore of 5 reveals creatures up to level 8; level 9 gets no dot.
    if (!bIsPlayer && !bHidden && iFamily >= 0 && iFamily <= 7 && iLore + 3 >= iLevel)
        return Dot_Creature;
    return Dot_None;
}

unsigned long CScene_MiniMap::GetDialStep(float fHour)
{
    // Maps a day onto 1000 steps, a quarter turn ahead: hour 0 gives 250, hour 12 gives 750, and
    // hour 18 reaches 1000 and wraps to 0. Negative or non-finite hours give 0.
    const float f = (fHour / 24.0f + 0.25f) * 1000.0f;
    return std::isfinite(f) && f >= 0.0f ? static_cast<unsigned long>(f) % 1000 : 0;
}

float CScene_MiniMap::GetGlowAlpha(unsigned long t)
{
    // Swings between 0.5 and 1 over 30 seconds: 1 at 7500 ms, 0.5 at 22500 ms. The remainder is
    // taken before the conversion because a float cannot hold a large millisecond count exactly.
    return 0.75f + 0.25f * std::sin(6.28318530718f * static_cast<float>(t % 30000) / 30000.0f);
}

// Runs from 0 to 999 every ten seconds, the same range as GetDialStep; 12345 ms gives 2345 / 10 =
// 234.
unsigned long CScene_MiniMap::GetGlowStep(unsigned long t) { return (t % 10000) / 10; }

// ---- Drawing ------------------------------------------------------------------------

int CScene_MiniMap::IsHiddenOnMiniMap(CKyr_DynamicEntity& e)
{
    CDataBase_CreatureHandle& h = e.GetCreatureHandle();
    // Validity is tested before the handle is followed; an entity without a valid creature record
    // is not hidden.
    return h.IsValid() && (h->GetSpawnFlags() & CDataBase_Creature::Spawn_NotOnMiniMap) != 0;
}

Result CScene_MiniMap::RenderMap()
{
    // Cleared before the early return, so a call that cannot draw leaves no counts, hovered entity
    // or tooltip of an earlier frame.
    for (unsigned long& n : dwDots)
        n = 0;
    lpHovered = nullptr;
    kTooltipText.clear();
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* p = GetPlayerEntity();
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (!c || !p || !lpSR)
        return Res_Error;
    SetWindowDrawStates(*lpSR);
    const CMath_Vector3& v = p->GetVS()->kPosition;
    const float fMapWidth = c->GetWorld()->GetWorldInitData()->GetMapFloatWidth();
    const float fMapHeight = c->GetWorld()->GetWorldInitData()->GetMapFloatHeight();
    const float fZoom = GetZoomFactor(dwZoomLevel);
    const CMath_Vector3 r = c->GetWorld()->GetCamera()->GetRight();
    // Length of the camera's right vector on the ground plane; it is 0 when that vector is
    // vertical, and the ring is then skipped because its direction divides by it.
    const float fLen = std::sqrt(r.x * r.x + r.z * r.z);
    const int bGui = IsLoaded(lpGui);
    const float tw = bGui ? static_cast<float>(lpGui->GetWidth()) : 1.0f;
    const float th = bGui ? static_cast<float>(lpGui->GetHeight()) : 1.0f;
    if (bGui && fLen > 0.0f)
    {
        // The ring turns with the camera: d = right, p = d x (0, 1, 0).
        const CMath_Vector3 d(r.x / fLen * 0.972f, 0.0f, r.z / fLen * 0.972f);
        // Perpendicular to d on the ground. The z parts change sign when handed to the quad
        // because screen y grows downwards while z grows up the map.
        const CMath_Vector3 q(-d.z, 0.0f, d.x);
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        lpSR->SetTexture(lpGui->GetTexture(), 1);
        lpSR->AddRotatedTexturedAlphaQuad(79.0f, 83.0f, 71.0f, 71.0f, 61.0f / tw, 18.0f / th, 142.0f / tw, 142.0f / th,
                                          1.0f, CMath_Vector3(d.x * 71.0f, -d.z * 71.0f, 0.0f),
                                          CMath_Vector3(-q.x * 71.0f, q.z * 71.0f, 0.0f));
    }
    // Has to precede RenderMapPicture, which draws whatever picture this call leaves in
    // hMapTexture.
    ChooseMapPicture(v.x, fMapWidth);
    RenderMapPicture(*lpSR, v, fMapWidth, fMapHeight, fZoom);
    // The map picture has its own textures and is drawn even without the atlas; everything from
    // here on is cut from the atlas.
    if (!bGui)
        return Res_Ok;
    // Set again because RenderMapPicture leaves its own blend mode and texture behind.
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetTexture(lpGui->GetTexture(), 0);
    // The camera arrow: a = (r.x, -r.z, 0), q = a x (0, 0, 1).
    const CMath_Vector3 a(r.x, -r.z, 0.0f);
    const CMath_Vector3 qa(a.y, -a.x, 0.0f);
    const float fQ = std::sqrt(qa.x * qa.x + qa.y * qa.y);
    if (fQ > 0.0f)
        lpSR->AddRotatedTexturedAlphaQuad(79.0f, 84.0f, 64.0f, 64.0f, 1920.0f / tw, 1920.0f / th, 128.0f / tw,
                                          128.0f / th, 1.0f, CMath_Vector3(a.x * 64.0f, a.y * 64.0f, 0.0f),
                                          CMath_Vector3(-qa.x / fQ * 64.0f, -qa.y / fQ * 64.0f, 0.0f));
    // Drawn before the player's dot, which therefore lies on top. This call may set lpHovered, and
    // the mouse test at the centre below then overrides it in favour of the player.
    RenderDots(*lpSR, *p, GetDotScale(tw, fMapWidth, fZoom));
    // The player's dot.
    AtlasQuad(*lpSR, *lpGui, 75.0f, 80.0f, 1030.0f, 768.0f, 8.0f, 8.0f);
    // With no mouse the position of -100 fails the centre test below.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -100.0f;
    const float my = GetMouse() ? GetMouse()->GetMouseY() : -100.0f;
    if (mx > 65.0f && mx < 85.0f && my > 70.0f && my < 90.0f)
        lpHovered = p;
    RenderNameTooltip();
    return Res_Ok;
}

void CScene_MiniMap::RenderNameTooltip()
{
    // The hovered creature's name serves as the key of a language text. A missing or empty name, a
    // missing text or one beginning with "~" shows no tooltip and leaves kTooltipText empty.
    CDataBase_CreatureData* d = lpHovered ? lpHovered->GetCreatureData() : nullptr;
    CG_Renderer* lpRenderer = GetGuiRenderer();
    CSys_Language* lpLanguage = lpRenderer ? lpRenderer->GetLanguage() : nullptr;
    if (!d || !d->szName[0] || !lpLanguage)
        return;
    CSys_String* lpText = lpLanguage->GetText(d->szName);
    if (!lpText || !lpText->Get() || lpText->Get()[0] == L'~')
        return;
    kTooltipText = lpText->Get();
    const float x = GetMouse()->GetMouseX() + 10.0f, y = GetMouse()->GetMouseY() - 10.0f;
    TRectangle<float> kBox(x, y, 200.0f, 32.0f);
    // Inset by 10 pixels on both sides of the 200 pixel box, and drawn after it so the name lies
    // on top.
    TRectangle<float> kLine(x + 10.0f, y, 180.0f, 32.0f);
    lpRenderer->RenderLayout(hBoxLayout, kBox, 1.0f, 0, nullptr);
    lpRenderer->RenderLayout(hButtonLayout, kLine, 1.0f, 0, kTooltipText.c_str());
}

// The map comes as two half pictures, west and east, and another is loaded when the player crosses
// the middle or a reload is wanted. On a map 4096 wide, moving from 2000 to 2100 sets bEast and
// takes the entry starting at sector 32.
void CScene_MiniMap::ChooseMapPicture(float x, float fMapWidth)
{
    const float fHalf = fMapWidth * 0.5f;
    // The middle itself belongs to the east. Both tests set it against the position of the last
    // draw, so standing still in one half triggers nothing, and the two can never hold together.
    const int bWest = x < fHalf && fHalf <= fLastPlayerX;
    const int bEast = x >= fHalf && fHalf > fLastPlayerX;
    CKyrClient_Client* c = GetClient();
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    TPArray<CDataBase_MapData>* lpMaps = c ? c->GetWorld()->GetMapList() : nullptr;
    for (unsigned long i = 0; lpMaps && lpTextures && i < lpMaps->GetNumItems(); ++i)
    {
        CDataBase_MapData* m = (*lpMaps)[i];
        // Passes over missing entries and those that are not a priority 0 picture of 32 x 32
        // sectors.
        if (!m || m->dwPriority != 0 || m->dwSectorSizeX != 32 || m->dwSectorSizeY != 32)
            continue;
        const int bTake = (m->dwSectorX == 0 && (bWest || bReloadMap)) || (m->dwSectorX == 32 && (bEast || bReloadMap));
        if (!bTake)
            continue;
        const std::wstring kPath = std::wstring(L">") + (m->kImage.Get() ? m->kImage.Get() : L"");
        TextureRef hPicture;
        lpTextures->CreateResource(hPicture, kPath.c_str(), 0, 3);
        // The new picture replaces the old one only after it has loaded; on failure the picture
        // and the reload flag stay as they were.
        if (IsLoaded(hPicture))
        {
            hMapTexture = hPicture;
            bReloadMap = 0;
        }
        else
            GameLog()->Write(Log_Warning, L"Game::CScene_MiniMap: the map picture %s of %s does not load",
                             kPath.c_str() + 1, m->kName.Get() ? m->kName.Get() : L"");
    }
    // Updated after the loop because the crossing tests above need the previous position.
    fLastPlayerX = x;
}

void CScene_MiniMap::RenderMapPicture(SR& kSR, const CMath_Vector3& v, float W, float H, float c)
{
    CGraphics_Texture* lpMap = hMapTexture;
    CGraphics_Texture* lpMask = hMaskTexture;
    if (!IsLoaded(lpMap) || !(W > 0.0f) || !(H > 0.0f))
        return;
    const float tw = static_cast<float>(lpMap->GetWidth()), th = static_cast<float>(lpMap->GetHeight());
    const float fHalf = W * 0.5f;
    // The player's x in texels of the half picture: with W = 4096, x = 3072 and a picture 1024
    // wide, (3072 - 2048) * 1024 / 2048 = 512.
    const float lx = (v.x - (v.x > fHalf ? fHalf : 0.0f)) * tw / fHalf;
    // Near an edge the source rectangle reaches beyond the picture, at x = 0 for instance to a
    // negative u. Border addressing covers this quad, and clamping is set again after it.
    kSR.SetRenderState(SR::RDS_BorderAddress, 1);
    kSR.SetRenderState(SR::RDS_BlendMode, 5);
    kSR.SetTexture(lpMap->GetTexture(), 0);
    if (IsLoaded(lpMask))
        kSR.SetTexture(lpMask->GetTexture(), 1);
    // Cuts c texels per pixel around the player into a 141 x 132 area. Picture rows run against z,
    // so z at a quarter of H lies three quarters down the picture. The second set of coordinates,
    // 0 to 1, spans the whole mask.
    kSR.AddTexturedAlphaQuad(11.0f, 18.0f, 141.0f, 132.0f, (lx - c * 141.0f / 2.0f) / tw,
                             (th - c * 132.0f / 2.0f - th * v.z / H) / th, c * 141.0f / tw, c * 132.0f / th, 0.0f,
                             0.0f, 1.0f, 1.0f, 1.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    kSR.SetRenderState(SR::RDS_ClampAddress, 1);
    fLastMapU = (lx - c * 141.0f / 2.0f) / tw;
    fLastMapDU = c * 141.0f / tw;
}

void CScene_MiniMap::RenderDots(SR& kSR, CKyr_DynamicEntity& kPlayer, float s)
{
    if (!(s > 0.0f))
        return;
    // Client and atlas are used untested here: RenderMap has checked both before it calls.
    CKyr_Level* lpLevel = GetClient()->GetWorld()->GetLevel();
    CDataBase_CreatureData* lpPlayerData = kPlayer.GetCreatureData();
    const CMath_Vector3& vPlayer = kPlayer.GetVS()->kPosition;
    CGraphics_Texture& t = *static_cast<CGraphics_Texture*>(hGuiTexture);
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -100.0f;
    const float my = GetMouse() ? GetMouse()->GetMouseY() : -100.0f;
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
        CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
        // Entities without a creature record or with health below 1 get no dot.
        if (!d || d->GetHealth() < 1)
            continue;
        const float dx = (e->GetVS()->kPosition.x - vPlayer.x) * s;
        const float dz = (e->GetVS()->kPosition.z - vPlayer.z) * s;
        const int iFamily = d->iFamily;
        // Limits the index to skills 11 to 18, one for each family from 0 to 7; other families
        // read nothing and count as lore 0.
        const int iLore = lpPlayerData && iFamily >= 0 && iFamily <= 7 ? lpPlayerData->cSkills[11 + iFamily] : 0;
        const EDot eDot = ClassifyDot(dx, dz, e == &kPlayer, e->GetAIGroup(), IsHiddenOnMiniMap(*e), iFamily, iLore,
                                      d->iLevel);
        if (eDot == Dot_None)
            continue;
        // The dot kind is the index into the counts, so Dot_None has to be filtered out first.
        ++dwDots[eDot];
        // (75, 80) is the player's place on the map. An entity 10 pixels further along z appears
        // at y = 70, higher on the screen.
        const float fDotX = 75.0f + dx, fDotY = 80.0f - dz;
        if (eDot == Dot_Creature)
            AtlasQuad(kSR, t, fDotX, fDotY, 1027.0f, 797.0f, 8.0f, 8.0f);
        else
            AtlasQuad(kSR, t, fDotX, fDotY, 1050.0f, 782.0f, 8.0f, 8.0f);
        // Where dots overlap, the later entity wins, which is also the one drawn on top.
        if (std::fabs(mx - fDotX) < 10.0f && std::fabs(my - fDotY) < 10.0f)
            lpHovered = e;
    }
}

Result CScene_MiniMap::RenderDayDial()
{
    CKyrClient_Client* c = GetClient();
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (!c || !lpSR || !lpWatchback || !IsLoaded(lpGui))
        return Res_Error;
    const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetTexture(lpGui->GetTexture(), 0);
    // Placed relative to the watchback control, so the dial moves with it, and turned by the hour
    // of the day.
    lpSR->AddRotatedTexturedAlphaQuad(lpWatchback->GetScreenX() + 39.0f, lpWatchback->GetScreenY() + 38.0f, 39.0f,
                                      39.0f, 474.0f / tw, 1180.0f / th, 102.0f / tw, 102.0f / th, 1.0f,
                                      GetDialStep(c->GetWorld()->GetCurrentHour()));
    return Res_Ok;
}

Result CScene_MiniMap::RenderLevelUpGlows()
{
    CDataBase_CreatureData* d = GetPlayerData();
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpGlow = hGlowTexture;
    // With neither ability points nor skill points to spend there is nothing to draw, and this too
    // is answered with Res_Error.
    if (!d || !lpSR || !IsLoaded(lpGlow) || (d->iAbilityPoints <= 0 && d->wSkillPoints == 0))
        return Res_Error;
    // Read once for both glows, so they pulse and turn in step.
    const unsigned long t = Sys_GetTimerMilliseconds();
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetTexture(lpGlow->GetTexture(), 0);
    if (d->iAbilityPoints > 0)
        lpSR->AddRotatedTexturedAlphaQuad(26.0f, 166.0f, 64.0f, 64.0f, 0.0f, 0.0f, 1.0f, 1.0f, GetGlowAlpha(t),
                                          GetGlowStep(t));
    if (d->wSkillPoints > 0)
        lpSR->AddRotatedTexturedAlphaQuad(70.0f, 270.0f, 64.0f, 64.0f, 0.0f, 0.0f, 1.0f, 1.0f, GetGlowAlpha(t),
                                          GetGlowStep(t));
    return Res_Ok;
}
