/*
 * Lets the player choose head, hair style, skin colour and hair colour for the preview level's
 * creature. Activate loads two palettes, each as a texture to draw and as a frame buffer to read
 * colours from, and Deactivate lets them go. GuiMessageCallback unpacks copied records and
 * HandleRecord sorts them: clicks step a style and rebuild the character, render records draw the
 * palettes, and mouse records move a picker and recolour the character. The choices are stored in
 * the creature data, while the pickers stay in the page and keep their places between visits.
 */
#include "game_scene_chargen_appearance.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_preview_level.h"

#include "core_ggui_renderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cmath>

namespace
{
typedef CScene_CharGen_Appearance P;
typedef CGraphics_SpriteRenderer SR;

// [race][gender]: heads, hair styles (the level's attachment tables).
const unsigned long kCounts[3][2][2] = {
    {{40, 18}, {20, 17}},
    {{10, 3}, {10, 7}},
    {{20, 12}, {20, 12}},
};

// Indexed by the creature's race, in the same order as the first index of kCounts.
const wchar_t* const kSkinPalettes[3] = {L"human_palette_a.tga", L"danian_palette_a.tga", L"elven_palette_a.tga"};
const wchar_t* const kHairPalette = L"hair_palette_a.tga";

const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Sets the texture for the quads that follow. On 0 nothing was set, and the caller must skip its
// quads, or they would be drawn with whichever texture was set before.
int UseTexture(SR* lpSR, CGraphics_Texture* lpTexture)
{
    if (!lpTexture || !lpTexture->GetTexture())
        return 0;
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    return 1;
}
} // namespace

unsigned long CScene_CharGen_Appearance::GetNumHeads(unsigned char cRace, unsigned char cGender)
{
    // An unknown race or gender gives 0 styles, which StepIndex turns into index 0, so the table
    // is not read out of bounds.
    return cRace < 3 && cGender < 2 ? kCounts[cRace][cGender][0] : 0;
}

unsigned long CScene_CharGen_Appearance::GetNumHairs(unsigned char cRace, unsigned char cGender)
{
    return cRace < 3 && cGender < 2 ? kCounts[cRace][cGender][1] : 0;
}

int CScene_CharGen_Appearance::StepIndex(int iIndex, unsigned long n, int iDirection)
{
    if (!n)
        return 0;
    const int iCount = static_cast<int>(n);
    // Forward wraps from the last style to the first: with 40 heads, 39 gives 40 % 40 = 0. A
    // negative index starts at 0.
    if (iDirection > 0)
        return iIndex < 0 ? 0 : (iIndex + 1) % iCount;
    // Backward wraps from 0 to the last style, and an index beyond the count also lands there. A
    // direction of 0 counts as backward.
    return iIndex <= 0 || iIndex > iCount ? iCount - 1 : iIndex - 1;
}

int CScene_CharGen_Appearance::PickerFromMouse(float fMouse, float fStart, float fSize)
{
    // Written as a negation so that a NaN size is refused together with zero and negative ones,
    // before the division.
    if (!(fSize > 0.0f))
        return 0;
    // Maps the mouse from the area to palette cells: in an area starting at 20 and 100 wide, a
    // mouse at 70 is halfway, PaletteSize / 2. The far edge at 120 would give PaletteSize, one too
    // many, so the limits below bring it back to the last cell.
    float f = std::floor((fMouse - fStart) * static_cast<float>(PaletteSize) / fSize);
    if (!(f >= 0.0f)) // also NaN
        f = 0.0f;
    if (f > static_cast<float>(PaletteSize - 1))
        f = static_cast<float>(PaletteSize - 1);
    return static_cast<int>(f);
}

const wchar_t* CScene_CharGen_Appearance::GetSkinPaletteName(unsigned char cRace)
{
    return kSkinPalettes[cRace < 3 ? cRace : 0];
}

const wchar_t* CScene_CharGen_Appearance::GetHairPaletteName() { return kHairPalette; }

Result CScene_CharGen_Appearance::SetPaletteFolder(const wchar_t* lpFolder)
{
    // The folder is read when a palette is loaded, so a change has no effect on palettes already
    // in memory.
    return kPaletteFolder.Write(L"%s", lpFolder ? lpFolder : L"");
}

CScene_CharGen_Appearance::CScene_CharGen_Appearance()
    : lpAreas{}, lpPrevHair(nullptr), lpNextHair(nullptr), lpPrevHead(nullptr), lpNextHead(nullptr)
{
    // Both pickers start in the middle of their palettes. Activate does not move them back.
    for (SPicker& k : kPickers)
        k = {PaletteSize / 2, PaletteSize / 2};
    SetPaletteFolder(L"textures\\kyr\\color_palettes");
}

CScene_CharGen_Appearance::~CScene_CharGen_Appearance() = default;

Result CScene_CharGen_Appearance::Create()
{
    // Each resource is made only when its manager exists. DrawPalette tests the handles again and
    // leaves out the parts it has no resource for.
    if (GetGraphics() && GetGraphics()->GetTextureManager())
    {
        GetGraphics()->GetTextureManager()->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
        GetGraphics()->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
    }
    if (GetGuiRenderer())
        GetGuiRenderer()->CreateResource(hMarker, L"gamedata\\kyr\\guielements\\craft\\list_box_button_a.guielement",
                                         0);
    return Res_Ok;
}

Result CScene_CharGen_Appearance::Destroy()
{
    // The palettes may still be loaded here when the page is destroyed without a Deactivate.
    ReleasePalettes();
    hWhite.Destroy();
    hGui.Destroy();
    hMarker.Destroy();
    return CScene_Window::Destroy();
}

Result CScene_CharGen_Appearance::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    kFrame.Bind(lpWindow);
    lpPrevHair = GameGui_BindControl(lpWindow, L"prev_hair");
    lpNextHair = GameGui_BindControl(lpWindow, L"next_hair");
    lpPrevHead = GameGui_BindControl(lpWindow, L"prev_head");
    lpNextHead = GameGui_BindControl(lpWindow, L"next_head");
    // The areas are stored by palette number, which lets HandleRecord use one index for area,
    // picker and buffer.
    lpAreas[Palette_Skin] = GameGui_BindControl(lpWindow, L"headcolor");
    lpAreas[Palette_Hair] = GameGui_BindControl(lpWindow, L"haircolor");
    return Res_Ok;
}

Result CScene_CharGen_Appearance::Activate(DWORD dwParam, void* lpData)
{
    // Loaded on every visit because the skin palette depends on the race, which may have changed
    // since the last one.
    LoadPalettes();
    if (lpLevel)
    {
        // Styles are counted per race and gender, so an old index may not exist any more: head 35
        // is valid among 40 heads but not among 10. The rebuild then makes the character match the
        // data.
        lpLevel->GetCreatureData()->iHead = 0;
        lpLevel->GetCreatureData()->iHair = 0;
        lpLevel->RebuildCharacter();
    }
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_CharGen_Appearance::Deactivate(DWORD dwParam, void* lpData)
{
    ReleasePalettes();
    return CScene_Window::Deactivate(dwParam, lpData);
}

Result CScene_CharGen_Appearance::LoadPalette(Palette ePalette, const wchar_t* lpName)
{
    // The old palette goes first, so a failed load cannot leave another race's colours behind.
    kBuffers[ePalette].Destroy();
    hPalettes[ePalette].Destroy();
    wchar_t szPath[260], szTexture[262];
    _snwprintf(szPath, 259, L"%s\\%s", kPaletteFolder.Get(), lpName);
    szPath[259] = 0;
    // Two elements longer than szPath, so the added sign fits even when the path was cut at 259
    // characters.
    _snwprintf(szTexture, 261, L">%s", szPath);
    szTexture[261] = 0;
    const wchar_t* lpPath = szPath;
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hPalettes[ePalette], szTexture, 0, 3);
    // Only the frame buffer decides the result, since colours are read from it. A buffer that
    // failed or has no width is dropped, and the texture can still be drawn without it.
    if (kBuffers[ePalette].LoadFile(lpPath, FrameBuffer_FormatTGA) != Res_Ok || !kBuffers[ePalette].GetWidth())
    {
        kBuffers[ePalette].Destroy();
        GameLog()->Write(Log_Warning, L"Game::CScene_CharGen_Appearance: cannot read the palette %s", lpPath);
        return Res_Error;
    }
    return Res_Ok;
}

Result CScene_CharGen_Appearance::LoadPalettes()
{
    // Failures are only logged by LoadPalette, so the page opens even without its palettes. The
    // skin palette needs the level, which knows the race.
    LoadPalette(Palette_Hair, kHairPalette);
    if (lpLevel)
        LoadPalette(Palette_Skin, GetSkinPaletteName(lpLevel->GetCreatureData()->cRace));
    return Res_Ok;
}

Result CScene_CharGen_Appearance::ReleasePalettes()
{
    for (unsigned long i = 0; i < NumPalettes; ++i)
    {
        hPalettes[i].Destroy();
        kBuffers[i].Destroy();
    }
    return Res_Ok;
}

Result CScene_CharGen_Appearance::SetPicker(Palette ePalette, int x, int y)
{
    if (ePalette != Palette_Skin && ePalette != Palette_Hair)
        return Res_Error;
    // Limits the place to the palette but leaves the character's colour alone; only Pick applies a
    // colour.
    kPickers[ePalette] = {x < 0 ? 0 : (x > PaletteSize - 1 ? PaletteSize - 1 : x),
                          y < 0 ? 0 : (y > PaletteSize - 1 ? PaletteSize - 1 : y)};
    return Res_Ok;
}

CMath_Color CScene_CharGen_Appearance::GetPickedColor(Palette ePalette) const
{
    const SPicker& k = kPickers[ePalette];
    // The picker's place is used directly as pixel coordinates. The constructor, SetPicker and
    // Pick all keep it in 0 .. PaletteSize - 1, so the casts never see a negative number.
    return CMath_Color(kBuffers[ePalette].GetColor(static_cast<unsigned long>(k.x), static_cast<unsigned long>(k.y)));
}

Result CScene_CharGen_Appearance::StepStyle(int CDataBase_CreatureData::*lpField, unsigned long n, int iDirection)
{
    // The caller must have tested lpLevel. The member pointer lets hair and head share the same
    // step and rebuild.
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    lpCreature->*lpField = StepIndex(lpCreature->*lpField, n, iDirection);
    return lpLevel->RebuildCharacter();
}

Result CScene_CharGen_Appearance::StepHair(int iDirection)
{
    if (!lpLevel)
        return Res_Ok;
    const CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    return StepStyle(&CDataBase_CreatureData::iHair, GetNumHairs(lpCreature->cRace, lpCreature->cGender), iDirection);
}

Result CScene_CharGen_Appearance::StepHead(int iDirection)
{
    if (!lpLevel)
        return Res_Ok;
    const CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    return StepStyle(&CDataBase_CreatureData::iHead, GetNumHeads(lpCreature->cRace, lpCreature->cGender), iDirection);
}

Result CScene_CharGen_Appearance::Pick(Palette ePalette, const CG_Window* lpArea, float mx, float my)
{
    if (!lpArea || (ePalette != Palette_Skin && ePalette != Palette_Hair))
        return Res_Error;
    // The picker moves first because GetPickedColor reads it. It moves even without a level or a
    // loaded palette; then only the recolouring is left out.
    kPickers[ePalette] = {PickerFromMouse(mx, lpArea->GetScreenX(), lpArea->GetWidth()),
                          PickerFromMouse(my, lpArea->GetScreenY(), lpArea->GetHeight())};
    if (!lpLevel || !kBuffers[ePalette].GetWidth())
        return Res_Ok;
    CDataBase_CreatureData* lpCreature = lpLevel->GetCreatureData();
    (ePalette == Palette_Skin ? lpCreature->kHeadColor : lpCreature->kHairColor) = GetPickedColor(ePalette);
    // Recolouring is enough here, as no mesh changes, and it spares a full rebuild on every mouse
    // move of a drag.
    lpLevel->ApplyColors();
    return Res_Ok;
}

Result CScene_CharGen_Appearance::DrawSkinPalette(const CG_Window* lpArea)
{
    return lpLevel ? DrawPalette(Palette_Skin, lpArea) : Res_Ok;
}

Result CScene_CharGen_Appearance::DrawHairPalette(const CG_Window* lpArea) { return DrawPalette(Palette_Hair, lpArea); }

// 1. the palette texture: a black quad over the area, the palette inset by
//    1, untinted; 2. the marker layout in a 25 x 25 box at the picker's
//    place on the area minus 13, with the gui texture; 3. the white texture:
//    a black 64 x 24 swatch at the area's corner holding 62 x 22 of the
//    colour under the picker.
Result CScene_CharGen_Appearance::DrawPalette(Palette ePalette, const CG_Window* lpArea)
{
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR || !lpArea)
        return Res_Ok;
    const float x = lpArea->GetScreenX(), y = lpArea->GetScreenY();
    const float w = lpArea->GetWidth(), h = lpArea->GetHeight();
    if (UseTexture(lpSR, hPalettes[ePalette]))
    {
        // The second quad is inset by 1 on each side, so the black one stays visible as a thin
        // frame.
        lpSR->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, kBlack);
        lpSR->AddTexturedAlphaQuad(x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, kWhite);
    }
    const SPicker& k = kPickers[ePalette];
    CG_Renderer* lpGui = GetGuiRenderer();
    if (lpGui && !hMarker.IsEmpty() && UseTexture(lpSR, hGui))
    {
        const float fSize = static_cast<float>(PaletteSize);
        // The offset of 13 centres the 25 wide box on the picker: halfway across an area 200 wide
        // gives 100 - 13 = 87, so the box spans 87 to 112.
        TRectangle<float> kBox(x + std::floor(static_cast<float>(k.x) * w / fSize) - 13.0f,
                               y + std::floor(static_cast<float>(k.y) * h / fSize) - 13.0f,
                               static_cast<float>(MarkerSize), static_cast<float>(MarkerSize));
        // The layout draws from the renderer's atlas: the gui texture for it.
        CGraphics_Texture* lpAtlas = lpGui->GetDefaultTexture();
        lpGui->SetDefaultTexture(hGui);
        lpGui->RenderLayout(hMarker, kBox, 1.0f, 0, L"");
        // The renderer is shared, so its own atlas must be put back or later layouts would draw
        // from the gui texture.
        lpGui->SetDefaultTexture(lpAtlas);
    }
    if (UseTexture(lpSR, hWhite))
    {
        lpSR->AddTexturedAlphaQuad(x, y, static_cast<float>(SwatchWidth), static_cast<float>(SwatchHeight), 0.0f, 0.0f,
                                   1.0f, 1.0f, 1.0f, kBlack);
        const CMath_Color c = GetPickedColor(ePalette);
        // Alpha is forced to 1, so the swatch stays opaque whatever alpha the palette pixel holds.
        lpSR->AddTexturedAlphaQuad(x + 1.0f, y + 1.0f, SwatchWidth - 2.0f, SwatchHeight - 2.0f, 0.0f, 0.0f, 1.0f, 1.0f,
                                   1.0f, CMath_Color(c.r, c.g, c.b, 1.0f));
    }
    return Res_Ok;
}

Result CScene_CharGen_Appearance::HandleRecord(const SG_CommandNotify& kRecord)
{
    CG_Window* lpFrom = kRecord.control;
    // All clicks end in this branch, so a click record from a colour area picks nothing; picking
    // follows the button-down and move messages below.
    if (kRecord.dwMessage == Message_Clicked)
    {
        if (kFrame.IsBack(lpFrom))
            SendMessageToParent(Code_Back, 0, nullptr);
        else if (kFrame.IsForward(lpFrom))
            SendMessageToParent(Code_Forward, 0, nullptr);
        else if (lpFrom == lpNextHair || lpFrom == lpPrevHair)
            StepHair(lpFrom == lpNextHair ? 1 : -1);
        else if (lpFrom == lpNextHead || lpFrom == lpPrevHead)
            StepHead(lpFrom == lpNextHead ? 1 : -1);
        return Res_Ok;
    }
    // Everything that is not the skin area is first taken for hair; the comparison after it throws
    // out records from other controls.
    const Palette ePalette = lpFrom == lpAreas[Palette_Skin] ? Palette_Skin : Palette_Hair;
    if (lpFrom != lpAreas[ePalette])
        return Res_Ok;
    if (kRecord.dwMessage == Message_Render)
    {
        // Drawn only in the pass without the post-child flag, so the palette is not painted again
        // after the area's children.
        if (!(kRecord.dwParam & GUIState_PostChildRender))
            ePalette == Palette_Skin ? DrawSkinPalette(lpFrom) : DrawHairPalette(lpFrom);
        return Res_Ok;
    }
    const unsigned long dwMouse = GameGui_NotifiedMouseMessage(&kRecord);
    // Moves count as well as presses, so dragging keeps picking, but only while the area is the
    // mouse focus window. Positions past its edge are limited by PickerFromMouse.
    if ((dwMouse != Message_LButtonDown && dwMouse != Message_MouseMove) || !lpFrom->IsFocusMouseWindow())
        return Res_Ok;
    // The mouse data is nested two deep: the record's lpParam is the area's own notification,
    // whose lpParam is the mouse input.
    const SG_CommandNotify* lpInner = static_cast<const SG_CommandNotify*>(kRecord.lpParam);
    const SMouseInput* lpMouse = static_cast<const SMouseInput*>(lpInner->lpParam);
    return lpMouse ? Pick(ePalette, lpFrom, lpMouse->x, lpMouse->y) : Res_Ok;
}

GuiResult CScene_CharGen_Appearance::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                        unsigned long, void* lpData)
{
    if (dwMessage == Message_Clicked && lpControl == lpWindow && lpWindow)
        return Processed;
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    // A record without a control still counts as processed but goes no further, since null would
    // match any control that was not bound.
    if (lpRecord->control)
        HandleRecord(*lpRecord);
    return Processed;
}
