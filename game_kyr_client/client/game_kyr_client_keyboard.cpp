// The keyboard picture: placing, drawing and hit-testing the keys.
#include "game_kyr_client_keyboard.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"

#include <cmath>

namespace
{
// Draws the keyboard row by row from the layout table, remembers where each key landed, and
// answers mouse positions from those remembered rectangles. The constructor sizes the tables and
// fills the mapping between key numbers and virtual keys in both directions; Create then supplies
// the graphics system, without which Render fails. Render sends each row through _RenderRow, which
// stores the rectangle in kKeys and draws the cap, and writes the titles last from what was
// stored. GetVirtualKeyForPosition reads the same rectangles, so it finds nothing until a Render
// has run.
const float kKeySize = 26.0f;
const CMath_Color kBoundColor(0.75f, 0.75f, 1.0f);
const CMath_Color kHoverColor(1.0f, 0.35f, 0.35f);
const CMath_Color kTitleColor(1.0f, 1.0f, 0.0f, 0.75f);
const float kCapX = 0.0f, kCapY = 2024.0f, kCapBorder = 12.0f;

// A pale tint of the base colour: (component + 2) x 0.333.
CMath_Color CapTint(const CMath_Color& k)
{
    // A zero channel becomes 0.666 and a full one 0.999, so even a dark base gives a light cap: a
    // red of 0.25 comes out near 0.75. Alpha passes through unchanged.
    return CMath_Color((k.r + 2.0f) * 0.333f, (k.g + 2.0f) * 0.333f, (k.b + 2.0f) * 0.333f, k.a);
}
} // namespace

// The tables are sized and filled with NoKey before the aliases go in: _SetVirtualKeyAlias
// silently drops an index outside the current size, and a code that no key carries must keep
// reading as NoKey.
CKeyboardRenderer::CKeyboardRenderer() : lpMouse(nullptr), lpKeyTable(nullptr)
{
    kKeys.AddMultiple(TableSize);
    kVirtualKeyToKey.AddMultiple(TableSize);
    kKeyToVirtualKey.AddMultiple(TableSize);
    for (unsigned long i = 0; i < kKeys.GetNumItems(); ++i)
    {
        *kKeys[i] = SKey{0.0f, 0.0f, 0.0f, 0.0f, 0, CMath_Color(0.0f, 0.0f, 0.0f, 0.0f)};
        *kVirtualKeyToKey[i] = NoKey;
        *kKeyToVirtualKey[i] = NoKey;
    }
    _InitializeVirtualKeyAliases();
}

CKeyboardRenderer::~CKeyboardRenderer()
{
    hFont.Destroy();
    hTexture.Destroy();
}

Result CKeyboardRenderer::Create(CGraphics_System* lpSystem, CSys_MouseTracker* lpNewMouse, CSys_KeyAliasTable* lpKeys)
{
    SetGraphicsSystem(lpSystem);
    // A null system or a missing manager skips the load and Create still returns Res_Ok, so
    // success here does not mean that the font or texture is there.
    if (lpSystem && lpSystem->GetFontManager())
        lpSystem->GetFontManager()->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(hTexture, L">textures\\kyr\\gui.dds", 0, 3);
    lpMouse = lpNewMouse;
    lpKeyTable = lpKeys;
    return Res_Ok;
}

Result CKeyboardRenderer::_InitializeVirtualKeyAliases()
{
    const SLayoutKey* lpLayout = GetLayout();
    for (unsigned long i = 0; i < NumKeys; ++i)
        _SetVirtualKeyAlias(lpLayout[i].dwVirtualKey, i);
    return Res_Ok;
}

// The two directions are written separately because they are not one to one. Keys 54 and 66 both
// store 0x10, but the entry for 0x10 ends as 66, since the later call overwrites the earlier. A
// key whose code is NoKey fails the first range check, so only its own entry is written, again as
// NoKey.
Result CKeyboardRenderer::_SetVirtualKeyAlias(unsigned long vk, unsigned long dwKey)
{
    if (vk < kVirtualKeyToKey.GetNumItems())
        *kVirtualKeyToKey[vk] = dwKey;
    if (dwKey < kKeyToVirtualKey.GetNumItems())
        *kKeyToVirtualKey[dwKey] = vk;
    return Res_Ok;
}

unsigned long CKeyboardRenderer::GetKeyForVirtualKey(unsigned long vk) const
{
    return vk < kVirtualKeyToKey.GetNumItems() ? *kVirtualKeyToKey[vk] : NoKey;
}

unsigned long CKeyboardRenderer::GetVirtualKeyForKey(unsigned long dwKey) const
{
    return dwKey < kKeyToVirtualKey.GetNumItems() ? *kKeyToVirtualKey[dwKey] : NoKey;
}

// Overwrites the key's previous rectangle, so a Render at another position moves the hit areas
// too. The 1 marks the key as placed, which the titles check.
Result CKeyboardRenderer::AddKey(unsigned long dwKey, float x, float y, float w, float h, const CMath_Color& kColor)
{
    if (dwKey >= kKeys.GetNumItems())
        return Res_Error;
    *kKeys[dwKey] = SKey{x, y, w, h, 1, kColor};
    return Res_Ok;
}

// The extent is measured from the row's origin to the furthest right and bottom edges, offsets
// included. Row 7 has its last arrow at x 54 and its lower line at y 28, so it reports w = 54 + 26
// = 80 and h = 28 + 26 = 54.
Result CKeyboardRenderer::_RenderRow(CGraphics_SpriteRenderer* lpSR, unsigned long dwRow, float x, float y, float& w,
                                     float& h)
{
    const SLayoutKey* lpLayout = GetLayout();
    w = h = 0.0f;
    for (unsigned long i = 0; i < NumKeys; ++i)
    {
        const SLayoutKey& k = lpLayout[i];
        if (k.dwRow != dwRow)
            continue;
        // The layout colour fills only the low 24 bits, so the top byte is set to 0xFF before the
        // conversion.
        const CMath_Color kColor(0xFF000000 | k.dwColor);
        // Stores the resting position; RenderRoundedRectangle shifts only its own copies of x and
        // y for a pressed key.
        AddKey(i, x + k.x, y + k.y, k.w, k.h, kColor);
        RenderRoundedRectangle(lpSR, x + k.x, y + k.y, k.w, k.h, kColor, i);
        w = std::fmax(w, k.x + k.w);
        h = std::fmax(h, k.y + k.h);
    }
    return Res_Ok;
}

// Generates the nine RenderRow_n members, each passing its own number on as the layout row to
// draw.
#define KYR_KEYBOARD_ROW(n)                                                                                            \
    Result CKeyboardRenderer::RenderRow_##n(CGraphics_SpriteRenderer* lpSR, float x, float y, float, float, float& w,  \
                                            float& h)                                                                  \
    {                                                                                                                  \
        return _RenderRow(lpSR, n, x, y, w, h);                                                                        \
    }
KYR_KEYBOARD_ROW(0)
KYR_KEYBOARD_ROW(1)
KYR_KEYBOARD_ROW(2)
KYR_KEYBOARD_ROW(3)
KYR_KEYBOARD_ROW(4)
KYR_KEYBOARD_ROW(5)
KYR_KEYBOARD_ROW(6)
KYR_KEYBOARD_ROW(7)
KYR_KEYBOARD_ROW(8)
#undef KYR_KEYBOARD_ROW

Result CKeyboardRenderer::Render(float x, float y)
{
    CGraphics_SpriteRenderer* lpSR = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Error;
    if (hTexture.IsValid())
        lpSR->SetTexture(hTexture->GetTexture(), 0);
    float w = 0.0f, h = 0.0f, fTop = y;
    // The function keys, then the main block's rows one below the other (the
    // first 3 px lower, the others 2 px).
    RenderRow_0(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    // Each row call overwrites w and h, so the width of row 0 (403) is saved here to place the
    // blocks on the right.
    const float fMainWidth = w;
    fTop += h + 3.0f;
    float fShiftRowTop = fTop;
    RenderRow_1(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    fTop += h + 2.0f;
    RenderRow_2(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    fTop += h + 2.0f;
    RenderRow_3(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    fTop += h + 2.0f;
    // Row 4 starts at y + 113, that is 29 + 3 x 28.
    fShiftRowTop = fTop;
    RenderRow_4(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    fTop += h + 2.0f;
    RenderRow_5(lpSR, x, fTop, kKeySize, kKeySize, w, h);
    // The navigation block beside the main block, the arrows level with the
    // Shift row, the numeric pad beside the arrows (their 80 pixels and the
    // one-pixel space of the last arrow, then a 2-pixel gap).
    const float xN = x + fMainWidth + 2.0f;
    RenderRow_6(lpSR, xN, y, kKeySize, kKeySize, w, h);
    RenderRow_7(lpSR, xN, fShiftRowTop, kKeySize, kKeySize, w, h);
    // Relies on w still holding the extent of row 7: 405 + 80 + 3 gives x + 488. Another row drawn
    // in between would move the pad.
    RenderRow_8(lpSR, xN + w + 1.0f + 2.0f, y, kKeySize, kKeySize, w, h);
    // Comes after every row because it reads the rectangles they have just stored.
    _RenderKeyTitles(x, y);
    return Res_Ok;
}

// Picks the cap's colour in rising priority: the tint of the base colour, then the bound colour,
// then the hover colour. Each step replaces only red, green and blue and keeps the alpha.
Result CKeyboardRenderer::RenderRoundedRectangle(CGraphics_SpriteRenderer* lpSR, float x, float y, float w, float h,
                                                 const CMath_Color& kColor, unsigned long dwKey)
{
    CMath_Color c = CapTint(kColor);
    const unsigned long vk = GetVirtualKeyForKey(dwKey);
    if (lpKeyTable && vk != NoKey && lpKeyTable->GetKeyAlias(0, 0, vk) != CSys_KeyAliasTable::Unbound)
        c = CMath_Color(kBoundColor.r, kBoundColor.g, kBoundColor.b, c.a);
    if (lpMouse)
    {
        const float mx = lpMouse->GetMouseX(), my = lpMouse->GetMouseY();
        // Left and top edges count as inside, right and bottom do not, the same test as in
        // GetVirtualKeyForPosition, so the lit key is the one a hit test reports.
        if (x <= mx && mx < x + w && y <= my && my < y + h)
        {
            c = CMath_Color(kHoverColor.r, kHoverColor.g, kHoverColor.b, c.a);
            if (lpMouse->IsLMBDown())
            {
                x += 1.0f;
                y += 1.0f;
            }
        }
    }
    CGraphics_Texture* lpTexture = hTexture;
    // The shadow uses the same texture area and borders as the cap, in black and 2 px right and
    // down. It is placed from the shifted x and y, so it moves with a pressed cap.
    lpSR->RenderBitmap2x2(lpTexture, x + 2.0f, y + 2.0f, w, h, kCapX, kCapY, 0.5f, kCapBorder, kCapBorder, kCapBorder,
                          kCapBorder, CMath_Color(0.0f, 0.0f, 0.0f));
    lpSR->RenderBitmap2x2(lpTexture, x, y, w, h, kCapX, kCapY, 0.8f, kCapBorder, kCapBorder, kCapBorder, kCapBorder, c);
    return Res_Ok;
}

Result CKeyboardRenderer::_RenderKeyTitles(float, float)
{
    // Begin is tested last, so End below runs only after a Begin that succeeded.
    if (!m_lpGraphicsSystem || !m_lpGraphicsSystem->GetSpriteRenderer() || !hFont.IsValid() || hFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_CenterX | FDF_CenterY;
    kData.Color = kTitleColor;
    const SLayoutKey* lpLayout = GetLayout();
    for (unsigned long i = 0; i < NumKeys; ++i)
    {
        const SKey& k = *kKeys[i];
        if (!k.bPlaced)
            continue;
        hFont->SetKerning(-1);
        // The point is the key's centre, rounded down to a whole pixel and nudged by (+1, -1). A
        // 39-wide key at x = 0 gives floor(19.5) + 1 = 20.
        hFont->Render(std::floor(k.x + k.width * 0.5f) + 1.0f, std::floor(k.y + k.height * 0.5f) - 1.0f, &kData,
                      lpLayout[i].lpTitle);
    }
    hFont->End();
    return Res_Ok;
}

// A key that has not been drawn has zero width and height, which no point can satisfy. NoKey also
// comes back for a hit on a key without a code, such as Alt, so it does not prove that the point
// missed the picture.
unsigned long CKeyboardRenderer::GetVirtualKeyForPosition(float px, float py) const
{
    for (unsigned long i = 0; i < NumKeys; ++i)
    {
        const SKey& k = *kKeys[i];
        if (k.x <= px && px < k.x + k.width && k.y <= py && py < k.y + k.height)
            return GetVirtualKeyForKey(i);
    }
    return NoKey;
}
