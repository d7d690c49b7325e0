// CScene_CreatureDisplay: the bar at the top of the view that shows the
// creature the player targeted (tree "enemy_bar.guiscript": captions "name"
// and "level", bars "health" and "mana"), and the rows of active-effect
// icons the in-game scene draws for the player and the target in its pass 2
// (RenderActiveEffects), each with a blinking end, a running-out overlay and
// an information box under the mouse (RenderIconInfoBox).
//
// The information box (game_scene_creaturedisplay_infobox.cpp): a background
// layout, the effect's 64 x 64 icon from the items atlas, a vertical
// separator, the title and a body of coloured lines, one per modifier, with
// the remaining time at the end. BuildEffectTitle and BuildEffectText work in
// two modes: Mode_Measure lays the text out and writes its height + 12 into
// the rectangle's height; Mode_Draw draws it (after a measure).
// RenderIconInfoBox measures both with the box width - 80, writes the box
// height (title + 21 + body, at least 90) and draws the whole box; it does
// nothing and answers Res_Error without an owner. Types outside 0 ... 38
// write no line; an icon cell past the atlas is not drawn.
//
// While visible the bar refreshes every tick (UpdateTarget): it hides
// without player or target, beyond 20 m (squared distance above 400) and
// drops a target whose health reached 0 (the player's target becomes none).
// Activate and Deactivate show and hide at once. Clicks stop at the bar;
// nothing is reported. The effect rows work whether the bar shows or not,
// as long as a window is bound. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CDataBase_Effect;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;
class CGraphics_SpriteRenderer;
class CKyrClient_Client;

// What an info box shows of an effect.
struct SEffectInfo
{
    enum
    {
        NumModifiers = 6,
    };
    const wchar_t* lpTitle = L"";
    unsigned long dwTitleLength = 0xFFFFFFFF; // at most this many characters of lpTitle
    int iTitleKey = 0;                        // -1: lpTitle is a language key, else the text itself
    unsigned short wIcon = 0;
    unsigned long dwType[NumModifiers] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    int iValue[NumModifiers] = {};
    float fTimeLeft = 0.0f;
    float fDuration = 0.0f;

    // The record's name (a language key when it holds a "\"; the info
    // points into the record, which must outlive it), icon, sub-effects,
    // time left and full time.
    static SEffectInfo From(const CDataBase_Effect& kEffect);
};

class CScene_CreatureDisplay : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    // Gives the text of a key under "game\game_ex\".
    typedef std::wstring (*PFN_Text)(const wchar_t* lpKey, void* lpUser);
    enum
    {
        Mode_Draw = 0,
        Mode_Measure = 1,
        MaxEffects = 100,
        IconsPerRow = 6,
        IconStep = 35,
        IconSize = 32,
        BoxWidth = 400,
        BoxMargin = 14,
        MinBoxHeight = 90,
        TimeoutFrames = 64,
        TimeoutColumns = 8,
    };
    // What the last RenderEffectIcon drew (for the tests and the benchmark).
    struct SIconDraw
    {
        float fBrightness;     // c
        unsigned long dwFrame; // overlay frame, NoFrame when none was drawn
        float fBoxX, fBoxY;    // information box, -1 when none
    };
    enum : unsigned long
    {
        NoFrame = 0xFFFFFFFF
    };

    CScene_CreatureDisplay();
    ~CScene_CreatureDisplay() override;

    // ---- Information box (its members come first) --------------------------
    CG_RendererLayoutHandle hBoxLayout;     // "2x2_store_box_d.guielement"
    CGraphics_FormattedText* lpDescription; // owned
    CGraphics_FormattedText* lpTitle;       // owned
    float fTitleHeight;                     // the last measured heights + 20
    float fTextHeight;
    FontRef hTitleFont; // minion_16
    FontRef hTextFont;  // minion_13
    TextureRef hSeparatorVertical;
    TextureRef hSeparatorHorizontal;

    // ---- The bar ------------------------------------------------------------
    CG_Window* lpName;
    CG_Window* lpLevel;
    CG_Progress* lpHealth;
    CG_Progress* lpMana;
    TextureRef hGuiTexture;
    TextureRef hItemsTexture;
    TextureRef hTimeoutTexture; // 64 frames of 64 x 64, 8 per row (flags 1024)

    // Layout, fonts, textures and texts. 1.
    Result Create() override;
    Result Destroy() override;
    // UpdateTarget while visible. 1.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Show / Hide at once. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Binds and hides (no window style), then finds the four controls. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // A click is Processed; the rest Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Refreshes the bar from the player's target or hides it. 1.
    Result UpdateTarget();
    // The entity's active effects (at most 100) in rows of six from (x0, y0);
    // the outputs are below the last row ((x0, y0) for none). Res_Ok when
    // drawn or nothing to draw; Res_Error without client, live entity or
    // bound window (the outputs then stay (x0, y0)).
    Result RenderActiveEffects(unsigned long long qwEntityID, float x0, float y0, float* lpOutX, float* lpOutY);
    // One icon, its overlay and, under the mouse, its information box.
    Result RenderEffectIcon(const CDataBase_Effect& kEffect, float x, float y);
    // The box at kRect (x, y, width; the height is written back). Res_Error
    // without an owner (nothing drawn, nothing written).
    Result RenderIconInfoBox(TRectangle<float>& kRect, const SEffectInfo& kEffect, CG_Window* lpOwner);
    // Mode_Measure (height + 12 into kRect) or Mode_Draw.
    Result BuildEffectTitle(TRectangle<float>& kRect, const SEffectInfo& kEffect, unsigned long dwMode);
    Result BuildEffectText(TRectangle<float>& kRect, const SEffectInfo& kEffect, unsigned long dwMode);
    // The body text of the effect (step 1 and 2 of the text builder) with
    // the labels from fnText.
    static std::wstring EffectBody(const SEffectInfo& kEffect, PFN_Text fnText, void* lpUser);
    float GetTitleHeight() const { return fTitleHeight; }
    float GetBodyHeight() const { return fTextHeight; }
    const CGraphics_FormattedText& GetBody() const { return *lpDescription; }

    // ---- Rules ----------------------------------------------------------------
    // The brightness c of an icon at the clock's milliseconds: the 250 ms
    // blink below 5 s left of a timed effect, 1 otherwise; at most 0.7
    // unless hovered. Not finite times count as no blink.
    static float GetIconBrightness(float fRemaining, float fDuration, unsigned long dwMilliseconds, int bHovered);
    // The running-out frame floor((D - R) / (D / 64)): below 0 is 0; above
    // 63 or not finite is 63. NoFrame for a permanent effect (D <= 0 or not
    // finite).
    static unsigned long GetTimeoutFrame(float fDuration, float fRemaining);
    // The box's left edge for an icon at x in a view of that width.
    static float GetBoxX(float x, float fViewWidth);

    const SIconDraw& GetLastIconDraw() const { return kLastIcon; }
    // The hovered icon of the last RenderActiveEffects (box -1 when none).
    const SIconDraw& GetLastBoxDraw() const { return kLastBox; }
    unsigned long GetLastEffectCount() const { return dwLastCount; }
    float GetLastBoxHeight() const { return fLastBoxHeight; }

private:
    // What every icon of one drawing shares.
    struct SDrawContext
    {
        CGraphics_SpriteRenderer* lpSR;
        CKyrClient_Client* lpClient;
        CGraphics_Texture* lpItems;   // null when not loaded
        CGraphics_Texture* lpTimeout; // null when not loaded
        float mx, my;
        unsigned long dwMilliseconds;
        float fViewWidth;
        CGraphics_Texture* lpBound; // the texture the batch has now, null unknown
        void Bind(CGraphics_Texture* lpTexture);
    };
    SDrawContext MakeDrawContext() const;
    Result RenderIcon(const CDataBase_Effect& kEffect, float x, float y, SDrawContext& kContext);
    const wchar_t* Text(const wchar_t* lpKey) const;
    // The language text of a key under "game\game_ex\" (the key when missing).
    static std::wstring LanguageText(const wchar_t* lpKey, void* lpUser);
    void DrawMarks(CGraphics_SpriteRenderer* lpSR, float x, float yBody);
    int IconCellInAtlas(unsigned long dwIcon, CGraphics_Texture* lpTexture, SIconCell& kCell) const;
    void ResetTarget(CKyr_DynamicEntity* lpPlayer);

    SIconDraw kLastIcon;
    SIconDraw kLastBox;
    // The texts the formatted texts were last laid out from.
    std::wstring kComposed, kLaidText, kLaidTitle;
    float fLaidTextWidth = -1.0f, fLaidTitleWidth = -1.0f;
    unsigned long dwLastCount;
    float fLastBoxHeight;
};
