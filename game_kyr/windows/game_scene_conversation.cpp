// Sections: resources and binding; geometry; refresh and drawing; choosing.
#include "game_scene_conversation.h"

#include "game_gui_controls.h"
#include "game_systemdata_client.h"
#include "game_window_scripts.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_button.h"
#include "core_ggui_list.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_scriptsystem_system.h"
#include "core_system_keys.h"

#include <cmath>

namespace
{
// Texel corner and side of the bullet in the GUI texture. RenderDialogue divides them by the
// texture's size, so a sheet 2048 wide gives u = 1710 / 2048 = 0.835. The side is also the drawn
// size, so the bullet keeps its scale.
const float kBulletU = 1710.0f, kBulletV = 157.0f, kBullet = 26.0f;
const float kBoxU = 516.0f, kBoxV = 549.0f;
} // namespace

// ---- Resources and binding -------------------------------------------------------------

CScene_Conversation::CScene_Conversation()
    : lpClose(nullptr), lpCharacterName(nullptr), lpNpcList(nullptr), lpClickSound(nullptr)
{
}

CScene_Conversation::~CScene_Conversation() = default;

Result CScene_Conversation::Create()
{
    // A missing manager only leaves its handle empty and Create still succeeds, which is why
    // RenderDialogue tests the texture and the font again before using them.
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    if (GetGraphics() && GetGraphics()->GetFontManager())
    {
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    }
    if (GetAudio() && GetAudio()->GetSoundManager())
        lpClickSound = GetAudio()->GetSoundManager()->CreateResource(L">sounds\\kyr\\gui\\conversation_click.wav", 0);
    return Res_Ok;
}

Result CScene_Conversation::Destroy()
{
    hGuiTexture = TextureRef();
    hFont = FontRef();
    lpClickSound = nullptr;
    return CScene_GameWindow::Destroy();
}

Result CScene_Conversation::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpCharacterName = FindControl<CG_Button>(L"character_name");
    lpNpcList = FindControl<CG_List>(L"npclist");
    if (lpClose)
        lpClose->Hide();
    // The single line is the whole dialogue. 320 is only its starting height, until RefreshAnswers
    // measures the real texts.
    if (lpNpcList)
    {
        lpNpcList->SetLineHeight(320.0f);
        lpNpcList->AddLine();
    }
    return Res_Ok;
}

Result CScene_Conversation::Activate(DWORD, void*)
{
    RefreshSpeakerName();
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Conversation::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_Conversation::RefreshSpeakerName()
{
    CKyrClient_Client* c = lpSystemData ? lpSystemData->lpClient : nullptr;
    if (!c)
        return Res_Error;
    if (lpCharacterName && c->GetWorld())
    {
        // Get may give null when no name is set; the empty caption then replaces the previous
        // speaker's name instead of leaving it on the button.
        const wchar_t* s = c->GetWorld()->GetLastConversationNpcName().Get();
        GameGui_SetCaption(lpCharacterName, s ? s : L"");
    }
    return Res_Ok;
}

// ---- Geometry ---------------------------------------------------------------------------

CKyr_World* CScene_Conversation::DialogueWorld() const
{
    // The common gate of RefreshAnswers, RenderDialogue and ChooseAnswer. A result that is not
    // null also proves that lpNpcList is bound, so those methods use the list without another
    // test.
    CKyrClient_Client* c = GetClient();
    return c && lpNpcList && c->GetWorld()->GetInCutscene() == 1 ? c->GetWorld() : nullptr;
}

// Needs lpNpcList to be bound; both callers pass through DialogueWorld first. The right border of
// 30 matches the 30 that RenderDialogue takes off the clip width.
void CScene_Conversation::SetListBorders()
{
    lpNpcList->SetClientLeftBorder(6.0f);
    lpNpcList->SetClientRightBorder(30.0f);
    lpNpcList->SetClientTopBorder(7.0f);
    lpNpcList->SetClientBottomBorder(11.0f);
}

float CScene_Conversation::GetLineTop() const
{
    // GetTopItemIndex serves as a scroll offset in pixels here, not as a row number: a list at y =
    // 100 scrolled by 40 puts the line at 100 - 40 + 17 = 77.
    return lpNpcList ? lpNpcList->GetScreenY() - static_cast<float>(lpNpcList->GetTopItemIndex()) + 17.0f : 0.0f;
}

// Adds up the heights of all earlier answers on each call, so no position can go stale. With the
// line's top at 77 and a height of 30, answer 0 starts at 127; if it is 20 high, answer 1 starts
// at 157.
bool CScene_Conversation::GetAnswerBox(CKyr_World& w, unsigned long i, SAnswerBox& b) const
{
    if (!lpNpcList || i >= w.GetNumCutsceneAnswers())
        return false;
    float fTop = GetLineTop() + w.GetCutsceneTitleFormattedText()->GetRect().height + 20.0f;
    for (unsigned long j = 0; j <= i; ++j)
    {
        CGraphics_FormattedText* t = w.GetCutsceneAnswerFormattedText(j);
        // An answer without text counts as 0 high but still takes its gap of 10, as in
        // RefreshAnswers. Its width is 0 too, so IsHit can never choose it.
        const float h = t ? t->GetRect().height : 0.0f;
        if (j == i)
        {
            b = SAnswerBox{lpNpcList->GetScreenX() + 10.0f, fTop, t ? t->GetRect().width : 0.0f, h};
            return true;
        }
        fTop += h + 10.0f;
    }
    return false;
}

bool CScene_Conversation::IsHit(const SAnswerBox& b, float mx, float my)
{
    // Left and top edges belong to the box, right and bottom ones do not. The mouse in the gap
    // between two answers hits neither.
    return mx >= b.x && mx < b.x + b.w && my >= b.top && my < b.top + b.h;
}

float CScene_Conversation::GetFade(float t)
{
    const float a = t * 0.5f;
    // Both comparisons are false for NaN, which therefore ends at 0. A time of 1 gives 0.5, and
    // from 2 on the dialogue is fully opaque.
    return a > 1.0f ? 1.0f : a > 0.0f ? a : 0.0f;
}

unsigned long CScene_Conversation::WithAlpha(unsigned long dwColour, float a)
{
    // Limited before the cast, because a negative or too large float has no valid unsigned value
    // and a result above 255 would not fit the alpha byte. For a = 0.5, 127.5 is cut to 127, so
    // 0xFFD0C4AE becomes 0x7FD0C4AE.
    const float c = a > 1.0f ? 1.0f : a > 0.0f ? a : 0.0f;
    const unsigned long A = static_cast<unsigned long>(c * 255.0f);
    return (dwColour & 0x00FFFFFFul) | (A << 24);
}

// ---- Refresh and drawing ----------------------------------------------------------------

Result CScene_Conversation::RefreshAnswers()
{
    CKyr_World* w = DialogueWorld();
    if (!w)
        return Res_Error;
    // Must add up the same heights and gaps as GetAnswerBox, or the scroll range would not fit
    // what is drawn. A line of 30 with answers of 20 and 40 gives 50 + 30 + 50 = 130.
    float H = w->GetCutsceneTitleFormattedText()->GetRect().height + 20.0f;
    for (unsigned long i = 0; i < w->GetNumCutsceneAnswers(); ++i)
    {
        CGraphics_FormattedText* t = w->GetCutsceneAnswerFormattedText(i);
        H += (t ? t->GetRect().height : 0.0f) + 10.0f;
    }
    lpNpcList->SetLineHeight(H > 20.0f ? H : 20.0f);
    lpNpcList->SendMessage(lpNpcList, Message_DataChanged, 0, nullptr);
    return Res_Ok;
}

Result CScene_Conversation::RenderDialogue()
{
    CKyr_World* w = DialogueWorld();
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hFont;
    if (!w || !sr)
        return Res_Error;
    SetListBorders();
    const float x = lpNpcList->GetScreenX(), y = lpNpcList->GetScreenY(), lw = lpNpcList->GetWidth();
    sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // A refused clip rectangle returns before any render state or the kerning is changed. After
    // this point there is no early return, so EndClipRect is always reached.
    if (sr->BeginClipRect(TRectangle<float>(x, y + 5.0f, lw - 30.0f, lpNpcList->GetHeight() - 12.0f)) != Res_Ok)
        return Res_Error;
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    const float a = GetFade(w->GetTitleTime());
    // Without a mouse the position lies far outside every box, so no answer is drawn as hovered.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1e9f, my = GetMouse() ? GetMouse()->GetMouseY() : -1e9f;
    CGraphics_Texture* g = hGuiTexture;
    const unsigned long n = w->GetNumCutsceneAnswers();
    SAnswerBox b;
    // The zero size tests guard the divisions by width and height below. Without the texture the
    // texts are still drawn.
    if (g && g->GetTexture() && g->GetWidth() && g->GetHeight())
    {
        const float tw = static_cast<float>(g->GetWidth()), th = static_cast<float>(g->GetHeight());
        for (unsigned long i = 0; i < n && GetAnswerBox(*w, i, b); ++i)
        {
            sr->SetTexture(g->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(x + 17.0f, BulletTop(b.top, b.h), kBullet, kBullet, kBulletU / tw, kBulletV / th,
                                     kBullet / tw, kBullet / th, a);
            // The highlight reaches 5 above and below the text, so with the gap of 10 the boxes of
            // neighbouring answers touch without overlapping. The hit area stays the text alone.
            if (IsHit(b, mx, my))
                sr->RenderBitmap2x2(g, x + 10.0f, b.top - 5.0f, lw - 40.0f, b.h + 10.0f, kBoxU, kBoxV, 0.03f, 26.0f,
                                    26.0f, 11.0f, 11.0f);
        }
    }
    // The font is shared (the in-game scene's text uses it with kerning -1):
    // kerning -2 holds for this drawing only.
    const int iKerning = f ? f->GetKerning() : 0;
    if (f)
        f->SetKerning(-2);
    if (f && f->Begin() == Res_Ok)
    {
        f->RenderFormattedTextFaded(x + 20.0f, GetLineTop(), w->GetCutsceneTitleFormattedText(), a, 0,
                                    WithAlpha(LineColour, a), 1);
        for (unsigned long i = 0; i < n && GetAnswerBox(*w, i, b); ++i)
            if (CGraphics_FormattedText* t = w->GetCutsceneAnswerFormattedText(i))
                f->RenderFormattedTextFaded(x + 20.0f, b.top, t, a, 0,
                                            WithAlpha(IsHit(b, mx, my) ? HoverColour : AnswerColour, a), 1);
        f->End();
    }
    // Kept outside the Begin test so that the old kerning returns even when Begin fails.
    if (f)
        f->SetKerning(iKerning);
    sr->EndClipRect();
    return Res_Ok;
}

// ---- Choosing -----------------------------------------------------------------------------

Result CScene_Conversation::ChooseAnswer()
{
    CKyr_World* w = DialogueWorld();
    if (!w || !GetMouse())
        return Res_Error;
    SetListBorders();
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    SAnswerBox b;
    // GetAnswerBox ends the loop by returning false once i reaches the number of answers.
    for (unsigned long i = 0; GetAnswerBox(*w, i, b); ++i)
    {
        const unsigned long dwID = w->GetCutsceneAnswerID(i);
        // An answer without an identifier is passed over and the search goes on, so a click on it
        // resumes nothing.
        if (!IsHit(b, mx, my) || dwID == NoAnswer)
            continue;
        // The identifier was read before this call, and neither the box nor the answers are read
        // after it, so the resumed script may replace them.
        if (CEngine_ScriptSystem* s = GetWindowScriptSystem(*this))
            s->ContinueInterruptedContext(dwID);
        if (lpClickSound)
            lpClickSound->Play(0);
        w->StopVoiceOver();
        return Res_Ok;
    }
    return Res_Error;
}

GuiResult CScene_Conversation::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                                  void* lpData)
{
    // Direct clicks end here; a choice is made only through the list's copied message below.
    if (dwMessage == Message_Clicked)
        return Processed;
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    if (n && n->control && n->control == lpNpcList)
    {
        // The render copy that follows the children is left out, so the dialogue is drawn once per
        // pass and beneath the list's children.
        if (n->dwMessage == Message_DataChanged)
            ChooseAnswer();
        else if (n->dwMessage == Message_Render && !(n->dwParam & GUIState_PostChildRender))
            RenderDialogue();
    }
    return Processed;
}
