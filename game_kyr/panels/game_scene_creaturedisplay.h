// The creature display (the target's bar and effects). What is built here
// is the info box of one effect: a background layout, the effect's 64 x 64
// icon from the items atlas, a vertical separator, the title and a body of
// coloured lines, one per modifier, with the remaining time at the end.
//
// BuildEffectTitle and BuildEffectText work in two modes: Mode_Measure lays
// the text out and writes its height + 12 into the rectangle's height;
// Mode_Draw draws it (after a measure). RenderIconInfoBox measures both
// with the box width - 80, writes the box height (title + 21 + body, at
// least 90) and draws the whole box; it does nothing and answers 0 without
// an owner. Types outside 0 ... 38 write no line; an icon index is taken as
// it is (a cell past the atlas draws outside it, never outside memory).
//
// The rest of the window's operations answer their "nothing done" value
// until the window is built. Main thread only.
#pragma once

#include "game_scene_window.h"

#include "core_ggui_renderer.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CDataBase_Effect;
class CGraphics_Font;

// What an info box shows of an effect.
struct SEffectInfo
{
    enum
    {
        NumModifiers = 6,
    };
    const wchar_t* lpTitle = L"";
    int iTitleKey = 0; // -1: lpTitle is a language key, else the text itself
    unsigned short wIcon = 0;
    unsigned long dwType[NumModifiers] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int iValue[NumModifiers] = {};
    float fTimeLeft = 0.0f;
    float fDuration = 0.0f;

    // The record's name (a language key when it holds a "\"), icon,
    // sub-effects, time left and full time.
    static SEffectInfo From(const CDataBase_Effect& kEffect);
};

class CScene_CreatureDisplay : public CScene_Window
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    // Gives the text of a key under "game\game_ex\".
    typedef std::wstring (*PFN_Text)(const wchar_t* lpKey, void* lpUser);

    enum
    {
        Mode_Draw = 0,
        Mode_Measure = 1,
        MinBoxHeight = 90,
    };

    CScene_CreatureDisplay() = default;
    ~CScene_CreatureDisplay() override = default;

    // The fonts, the textures and the box layout.
    Result Create() override;
    Result Destroy() override;

    // Draws the entity's active effects from (x, y); 0 (nothing drawn).
    Result RenderActiveEffects(unsigned long long, float, float, float*, float*) { return Res_Error; }

    Result RenderIconInfoBox(TRectangle<float>& kRect, const SEffectInfo& kEffect, CG_Window* lpOwner);
    Result BuildEffectTitle(TRectangle<float>& kRect, const SEffectInfo& kEffect, unsigned long dwMode);
    Result BuildEffectText(TRectangle<float>& kRect, const SEffectInfo& kEffect, unsigned long dwMode);

    // The body text of the effect (step 1 and 2 of the text builder) with
    // the labels from fnText.
    static std::wstring EffectBody(const SEffectInfo& kEffect, PFN_Text fnText, void* lpUser);
    // The last measured heights + 20.
    float GetTitleHeight() const { return fTitleHeight; }
    float GetBodyHeight() const { return fBodyHeight; }
    const CGraphics_FormattedText& GetBody() const { return kBody; }

private:
    std::wstring Label(const wchar_t* lpKey) const;
    static std::wstring LanguageText(const wchar_t* lpKey, void* lpUser);
    void DrawMarks(float x, float yBody);

    CG_RendererLayoutHandle hLayout;
    FontRef hTitleFont, hBodyFont;
    TextureRef hItems, hGui, hSeparatorV, hSeparatorH;
    CGraphics_FormattedText kTitle, kBody;
    std::wstring kBodyText;
    float fTitleHeight = 0.0f;
    float fBodyHeight = 0.0f;
};
