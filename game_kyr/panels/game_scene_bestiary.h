// CScene_Bestiary: the killed creatures (tree "bestiary.guiscript"). One
// drawn list "list" of a single line holds either page: the table of
// contents (every killed type of group 1 ... 11 with its kill count, one
// row of r = height of "!" + 5 each; the line at least 100 high) or a
// creature page (470 high: picture, title and 24 statistics, with a back
// link at the bottom that does not scroll).
//
// Reveal: seed = sum over the creature file's characters of 3 i + 7 c
// (unsigned 32-bit); statistic k shows when kills >= ((seed + k) mod 23) x
// 2 + 3, else "?". The level always shows.
//
// Only a relative creature file without "..", without a drive and ending in
// ".creature" is loaded; anything else gives no page data and one log line.
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "ulmex_kyr_database_creaturehandle.h"

#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CDataBase_Creature;
class CDataBase_CreatureData;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_SpriteRenderer;
class CGraphics_Texture;

class CScene_Bestiary : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumTexts = 38,
        NumStatLabels = 24,
        Text_TypeFirst = 24,
        Text_SizeFirst = 32,
        Text_Back = 37,
        Page_Creature = 0,
        Page_Contents = 1,
        PageHeight = 470,
        MinContentsHeight = 100,
    };
    struct STOCEntry
    {
        unsigned long dwIndex;
        unsigned long dwHeading;
    };
    // One drawn statistic: its label, value, column and the y it takes.
    struct SStatLine
    {
        unsigned long dwLabel;
        const wchar_t* lpValue; // null: the line is not drawn
        int bRight;
        float y;
    };

    CScene_Bestiary();
    ~CScene_Bestiary() override;

    Result Create() override;
    Result Destroy() override;
    Result InitGui(CG_Window* lpNewWindow) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    Result BuildContents();
    Result BuildBackLink();
    long GetContentsEntryUnderMouse() const;
    Result OpenCreaturePage(unsigned long dwType);
    // The pages' common start: white, the list's clip (Res_Error when it
    // cannot be set), the window states, alpha blending on or off.
    Result BeginPage(CGraphics_SpriteRenderer& kSR, int bAlphaBlend);
    Result RenderContents();
    Result RenderCreaturePage();
    void RenderStatLine(CGraphics_Font* f, float fLabelX, float fValueEdge, float y, const wchar_t* lpLabel,
                        const wchar_t* lpValue, const CMath_Color& kColor);

    static unsigned long ComputeSeed(const wchar_t* lpPath);
    static int IsRevealed(unsigned long dwSeed, unsigned long dwOffset, unsigned long dwKills);
    // 1 for a relative ".creature" path without ".." or a drive.
    static int IsCreaturePathAllowed(const wchar_t* lpPath);
    static unsigned long ScaleHealth(unsigned long dwHealth, unsigned long dwSetting);
    static unsigned long ScaleFaith(unsigned long dwFaith, unsigned long dwSetting);
    float GetRowHeight() const;
    const wchar_t* GetText(unsigned long i) const { return i < NumTexts ? lpTexts[i] : L""; }
    // The lines of the page for a creature's data as they would be drawn
    // (value texts in kValues), y from y1 with the row height r.
    unsigned long BuildStatLines(const CDataBase_CreatureData& d, float y1, float r, SStatLine* lpLines,
                                 wchar_t (*kValues)[32]) const;
    static int& BackRequested();
    TRectangle<float> GetBackLinkOrigin() const;
    // The table of contents shown again; the page's creature and picture
    // released (ReleasePage).
    void ShowContents();
    // Lets go of the page's creature definition and picture, so that
    // nothing of the world's creature manager outlives the page.
    void ReleasePage();

    CG_Window* lpClose;
    CG_List* lpList;
    FontRef hSmallFont, hTitleFont;
    TextureRef hCursorMove, hCursorUse;
    CGraphics_FormattedText* lpBackLink;
    unsigned long dwPage;
    TArray<STOCEntry> kContents;
    CDataBase_CreatureHandle hCreature;
    TextureRef hPicture;
    unsigned long dwSeed;
    unsigned long dwKills;
    const wchar_t* lpTexts[NumTexts];
};
