// CKeyboardRenderer: a picture of a full PC keyboard (105 keys: main block,
// navigation block, arrows, numeric pad) drawn from rounded caps of the GUI
// texture, each with a short title. Keys bound in the key table's plain
// table are tinted (0.75, 0.75, 1); the key under the mouse is lit
// (1, 0.35, 0.35, which wins) and sits 1 px right and down while the left
// button is held (its stored rectangle does not move).
//
// Geometry: keys 26 x 26, 27 apart; main-block rows 28 apart (29 below the
// function keys); every main row ends at x + 403; the navigation block starts
// at x + 405, the numeric pad at x + 488; the picture covers 595 x 167. The
// numeric pad's "+" and "Ent" caps are drawn and stored 26 x 54, its "0"
// 53 x 26, so a hit on any part of a double cap finds it.
//
// Hit tests refer to the last drawing (0xFFFFFFFF before the first one).
// Both Shift keys carry 0x10 and both Ctrl keys 0x11 (the code maps to the
// right-hand key, 66 and 74); the Alt keys and the pad's Enter have none.
#pragma once

#include "game_kyr_client_api.h"

#include "core_graphics_font.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_SpriteRenderer;
class CSys_KeyAliasTable;
class CSys_MouseTracker;

class GAME_KYR_CLIENT_API CKeyboardRenderer : public CGraphics_System_Object
{
public:
    enum : unsigned long
    {
        NumKeys = 105,
        TableSize = 256,
        NoKey = 0xFFFFFFFF,
    };
    // One key of the picture: its rectangle at the last drawing.
    struct SKey
    {
        float x, y, width, height;
        unsigned long bPlaced;
        CMath_Color kColor;
    };
    // A key of the layout table (the picture's data).
    struct SLayoutKey
    {
        const wchar_t* lpTitle;
        unsigned long dwVirtualKey; // NoKey for none
        unsigned long dwRow;        // 0 ... 8
        float x, y;                 // offset from the row's origin
        float w, h;                 // the drawn (and stored) size
        unsigned long dwColor;      // 0xRRGGBB
    };

    CKeyboardRenderer();
    ~CKeyboardRenderer() override;
    CKeyboardRenderer(const CKeyboardRenderer&) = delete;
    CKeyboardRenderer& operator=(const CKeyboardRenderer&) = delete;

    // Loads ">fonts\minion_12.txt" and ">textures\kyr\gui.dds" (flags 0,
    // priority 3; a failure only leaves titles or caps undrawn) and keeps
    // the tracker and key table (not owned; either may be null). 1.
    Result Create(CGraphics_System* lpSystem, CSys_MouseTracker* lpMouse, CSys_KeyAliasTable* lpKeys);
    // Draws the picture with its top-left corner at (x, y); 0 without a
    // sprite renderer.
    Result Render(float x, float y);
    // The virtual key under the point of the last drawing, or NoKey.
    unsigned long GetVirtualKeyForPosition(float x, float y) const;
    // The name of the virtual key with its terminator (size counts
    // characters). 0 with a null buffer, a size below 1, a code without a
    // name, or a buffer too small for the name; the buffer then stays as it
    // was.
    Result GetVirtualKeyDescription(unsigned long dwVirtualKey, wchar_t* lpBuffer, unsigned long dwSize) const;

    const SKey& GetKey(unsigned long dwKey) const { return *kKeys[dwKey]; }
    unsigned long GetKeyForVirtualKey(unsigned long dwVirtualKey) const;
    unsigned long GetVirtualKeyForKey(unsigned long dwKey) const;
    // The layout table: NumKeys entries in key order.
    static const SLayoutKey* GetLayout();
    // The function-row gaps worked out from the row width 403: g between
    // the groups, g' after Escape.
    static float GetGroupGap();
    static float GetEscapeGap();

protected:
    Result _InitializeVirtualKeyAliases();
    Result _SetVirtualKeyAlias(unsigned long dwVirtualKey, unsigned long dwKey);
    Result AddKey(unsigned long dwKey, float x, float y, float w, float h, const CMath_Color& kColor);
    Result RenderRow_0(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_1(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_2(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_3(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_4(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_5(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_6(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_7(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRow_8(CGraphics_SpriteRenderer* lpSR, float x, float y, float kw, float kh, float& w, float& h);
    Result RenderRoundedRectangle(CGraphics_SpriteRenderer* lpSR, float x, float y, float w, float h,
                                  const CMath_Color& kColor, unsigned long dwKey);
    Result _RenderKeyTitles(float x, float y);

private:
    // Places and draws every key of the layout row at the origin; reports
    // the row's extent.
    Result _RenderRow(CGraphics_SpriteRenderer* lpSR, unsigned long dwRow, float x, float y, float& w, float& h);

    TResourceManager<CGraphics_Font>::THandleR hFont;
    TResourceManager<CGraphics_Texture>::THandleR hTexture;
    TArray<SKey> kKeys;
    TArray<unsigned long> kVirtualKeyToKey;
    TArray<unsigned long> kKeyToVirtualKey;
    CSys_MouseTracker* lpMouse;
    CSys_KeyAliasTable* lpKeyTable;
};
