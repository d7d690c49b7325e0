// The third page of character creation: the preview creature's head and
// hair are stepped through the styles of its race and gender, and its skin
// and hair colours are picked from two 256 x 256 palettes. Codes to the
// menu: 1 back (the ability page), 2 forward (the name page).
//
// Palettes: the hair palette "textures\kyr\color_palettes\hair_palette_a.tga"
// for every race; the skin palette by race (human, danian, "elven"; any
// other race the human one). While the page is active each is held as a
// texture (the path with a leading ">") to draw and as a software frame
// buffer to read colours from; a missing file leaves its buffer empty (a
// log line) and its picks change no colour. A smaller picture reads black
// beyond its edge.
//
// Pickers are palette pixels (0..255 each way), 128, 128 from construction
// and kept between visits. A pick is a left press or a move over a palette
// area that holds the mouse focus: floor((m - left) x 256 / size), clamped
// to 0..255 in float before it is converted.
#pragma once

#include "game_scene_chargen_shared.h"
#include "game_scene_laterpages.h"

#include "core_ggui_renderer_layout.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

class CDataBase_CreatureData;

class CScene_CharGen_Appearance : public CScene_PreviewPage
{
public:
    enum
    {
        Code_Back = 1,
        Code_Forward = 2,
        PaletteSize = 256,
        MarkerSize = 25,
        SwatchWidth = 64,
        SwatchHeight = 24,
    };
    enum Palette
    {
        Palette_Skin = 0,
        Palette_Hair = 1,
        NumPalettes = 2,
    };
    struct SPicker
    {
        int x;
        int y;
    };
    // Heads and hair styles of a race and gender (0 for others).
    static unsigned long GetNumHeads(unsigned char cRace, unsigned char cGender);
    static unsigned long GetNumHairs(unsigned char cRace, unsigned char cGender);
    // The next or previous of n styles, wrapping both ways (0 when n is 0).
    static int StepIndex(int iIndex, unsigned long n, int iDirection);
    // The picker coordinate of a mouse coordinate over an area at fStart
    // fSize long: floor((m - start) x 256 / size) clamped to 0..255 (0 for
    // an area of no size).
    static int PickerFromMouse(float fMouse, float fStart, float fSize);
    // The file names of the palettes in their folder.
    static const wchar_t* GetSkinPaletteName(unsigned char cRace);
    static const wchar_t* GetHairPaletteName();

    CScene_CharGen_Appearance();
    ~CScene_CharGen_Appearance() override;

    // ">textures\white.tga", ">textures\kyr\gui.dds" and the marker layout
    // "craft\list_box_button_a.guielement".
    Result Create() override;
    Result Destroy() override;
    Result InitGui(CG_Window* lpNewWindow) override;
    // The palettes loaded (the skin one only with a preview); head and hair
    // 0, rebuilt; shown.
    Result Activate(DWORD dwParam, void* lpData) override;
    // The palettes released; hidden.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Message_Clicked to the window Processed; Message_CopyMessage
    // (Processed): "x"/"previous" 1, "next" 2, the four step buttons, the
    // palette areas' picks and their drawing (their Message_Render without
    // the post-child flag). Others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // "next_hair" (+1), "prev_hair" (-1), likewise the head; rebuilt.
    Result StepHair(int iDirection);
    Result StepHead(int iDirection);
    // A pick on a palette at the screen position (mx, my) over the area:
    // the picker stored; with a preview and a loaded palette the colour at
    // the picker becomes the head (skin) or hair colour, then ApplyColors.
    Result Pick(Palette ePalette, const CG_Window* lpArea, float mx, float my);
    // The palette, its marker and its swatch over the area (see the source).
    Result DrawSkinPalette(const CG_Window* lpArea);
    Result DrawHairPalette(const CG_Window* lpArea);
    // Loads or releases both palettes (texture and frame buffer).
    Result LoadPalettes();
    Result ReleasePalettes();
    // The folder of the palettes, "textures\kyr\color_palettes" unless a
    // test changes it.
    Result SetPaletteFolder(const wchar_t* lpFolder);

    const SPicker& GetPicker(Palette ePalette) const { return kPickers[ePalette]; }
    Result SetPicker(Palette ePalette, int x, int y);
    CGraphics_FrameBuffer& GetPaletteBuffer(Palette ePalette) { return kBuffers[ePalette]; }
    // The palette colour under the picker (black beyond the picture).
    CMath_Color GetPickedColor(Palette ePalette) const;
    CG_Window* GetArea(Palette ePalette) const { return lpAreas[ePalette]; }

private:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    Result DrawPalette(Palette ePalette, const CG_Window* lpArea);
    Result LoadPalette(Palette ePalette, const wchar_t* lpName);
    Result HandleRecord(const SG_CommandNotify& kRecord);
    // Steps the head or hair field through n styles; rebuilt.
    Result StepStyle(int CDataBase_CreatureData::*lpField, unsigned long n, int iDirection);

    TextureRef hPalettes[NumPalettes];
    CGraphics_FrameBuffer kBuffers[NumPalettes];
    SPicker kPickers[NumPalettes];
    TextureRef hWhite;
    TextureRef hGui;
    CG_RendererLayoutHandle hMarker;
    CSys_String kPaletteFolder;
    CG_Window* lpAreas[NumPalettes]; // "headcolor", "haircolor"
    SCharGenFrame kFrame;
    CG_Window* lpPrevHair;
    CG_Window* lpNextHair;
    CG_Window* lpPrevHead;
    CG_Window* lpNextHead;
};
