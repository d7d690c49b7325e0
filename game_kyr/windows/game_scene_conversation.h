// CScene_Conversation: the dialogue of a cutscene (tree
// "conversation_ex.guiscript"): the speaker's name in "character_name",
// the spoken line and up to five answers drawn in the list "npclist",
// whose one line is as high as the whole dialogue so that its scroll bar
// scrolls it. "x" is hidden at binding and never shown; Esc never closes
// the window. Nothing of the dialogue is kept here: the line, answers,
// identifiers and fade time are read from the world each time.
//
// One geometry serves drawing, the click test and RefreshAnswers, from the
// list's screen position (x, y) and scroll offset s: the line's top is
// y0 = y - s + 17, the first answer's top y0 + (line height) + 20, each
// next one's the previous top + h + 10. Answer i is hit at x + 10 <= mx <
// x + 10 + w_i, top <= my < top + h_i. The list's client borders are set
// to 6, 30, 7, 11 before drawing and before a click's test.
//
// A left click on the list (its Message_DataChanged copy) resumes the
// waiting dialogue script at the first hit answer's identifier (one not
// 0xFFFFFFFF), then plays "conversation_click.wav", then stops the
// voice-over. A title time that is negative or NaN draws at alpha 0.
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CAudio_Sound;
class CG_Button;
class CG_List;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;
class CKyr_World;

class CScene_Conversation : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NoAnswer = 0xFFFFFFFF,
        LineColour = 0xFFD0C4AE,
        HoverColour = 0xFFFABA90,
        AnswerColour = 0xFFFFFFFF,
    };
    // Where answer i lies on the screen.
    struct SAnswerBox
    {
        float x, top, w, h;
    };

    CScene_Conversation();
    ~CScene_Conversation() override;

    // ---- Fields (after the frame's) ------------------------------------------
    CG_Window* lpClose;
    CG_Button* lpCharacterName;
    CG_List* lpNpcList;
    FontRef hFont; // minion_13, shared: kerning -2 only while the dialogue is drawn
    TextureRef hGuiTexture;
    CAudio_Sound* lpClickSound; // the engine's sound tree's; null when not loaded

    // ---- Scene slots -----------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    // RefreshSpeakerName, then shown at once. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Hidden at once. Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // The world's speaker name into "character_name". Res_Error without
    // system data or client.
    Result RefreshSpeakerName();
    // The list's line height: the line's height + 20 + (h_i + 10) for each
    // answer, at least 20; Res_Error without the list or a running cutscene.
    Result RefreshAnswers();
    // Draws the dialogue into the list (its pre-child render copy).
    Result RenderDialogue();
    // The click: the first hit answer with an identifier. Res_Ok when one
    // was chosen.
    Result ChooseAnswer();

    // ---- Geometry ----------------------------------------------------------------
    // The line's top y0; 0 without the list.
    float GetLineTop() const;
    // The box of answer i; false without the list, the world or the answer.
    bool GetAnswerBox(CKyr_World& w, unsigned long i, SAnswerBox& kBox) const;
    static bool IsHit(const SAnswerBox& b, float mx, float my);
    // a = title time x 0.5 limited to 0 ... 1 (0 for NaN).
    static float GetFade(float fTitleTime);
    // The colour with its alpha byte replaced by a x 255.
    static unsigned long WithAlpha(unsigned long dwColour, float a);
    // The bullet's top for an answer at top with height h.
    static float BulletTop(float fTop, float h) { return h >= 25.0f ? fTop + 3.0f : fTop - 7.0f; }

private:
    CKyr_World* DialogueWorld() const;
    void SetListBorders();
};
