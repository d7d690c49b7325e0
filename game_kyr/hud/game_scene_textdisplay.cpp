/*
 * Fills a window's title, text and picture and draws the last two itself, over the window's own
 * controls. Create supplies the font and InitGui the controls, so both come before SetText, which
 * leaves the laid-out text in txtText and the texture in hPicture. RenderText reads both when the
 * window's render message arrives after its children, and takes the scroll position from the list.
 * MoveTime runs beside this on fShownTime, which Activate restarts with param 0, and it starts the
 * voice-over without looking at the window.
 */
#include "game_scene_textdisplay.h"

#include "game_gui_controls.h"
#include "game_hud_text.h"
#include "game_log.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

const wchar_t* const CScene_TextDisplay::IntroTitleKey = L"game\\game_ex\\map_intro\\map_a_intro_title";
const wchar_t* const CScene_TextDisplay::IntroTextKey = L"game\\game_ex\\map_intro\\map_a_intro";
const wchar_t* const CScene_TextDisplay::IntroPicture = L"textures\\kyr\\textdisplays\\kordens_fall.tga";
const float CScene_TextDisplay::VoiceOverDelay = 3.0f;

CScene_TextDisplay::CScene_TextDisplay()
    : lpClose(nullptr), lpOk(nullptr), lpList(nullptr), lpTitle(nullptr), lpImage(nullptr),
      txtText(new CGraphics_FormattedText), fShownTime(0.0f)
{
}

// Defaulted here rather than in the header, because deleting txtText needs the complete
// CGraphics_FormattedText, which the header just forward-declares.
CScene_TextDisplay::~CScene_TextDisplay() = default;

Result CScene_TextDisplay::Create()
{
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    return Res_Ok;
}

Result CScene_TextDisplay::Destroy()
{
    // The controls are dropped, not deleted, so a message that still arrives fails the null tests
    // instead of reaching a dead window. The font and the text object stay until the scene itself
    // goes.
    lpClose = lpOk = lpTitle = lpImage = nullptr;
    lpList = nullptr;
    hPicture.Destroy();
    return CScene_Window::Destroy();
}

Result CScene_TextDisplay::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpOk = FindControl<CG_Window>(L"ok");
    lpList = FindControl<CG_List>(L"list");
    lpTitle = FindControl<CG_Window>(L"title");
    lpImage = FindControl<CG_Window>(L"image");
    if (lpList)
    {
        // One list line stands for the whole text. SetText later makes it as high as the text,
        // which gives the list its scroll range; the text itself is drawn by RenderText.
        lpList->SetLineHeight(static_cast<float>(ListLineHeight));
        lpList->AddLine();
    }
    if (lpWindow)
    {
        lpWindow->SetStyle(lpWindow->GetStyle() | CGWS_CanChangeZ);
        lpWindow->Hide();
    }
    return Res_Ok;
}

Result CScene_TextDisplay::SetText(const wchar_t* lpTitleKey, const wchar_t* lpTextKey, const wchar_t* lpPicture)
{
    CG_Renderer* lpRenderer = GetGuiRenderer();
    const wchar_t* lpTitleText = hudtext::LanguageText(lpRenderer, lpTitleKey);
    if (lpTitle)
        GameGui_SetCaption(lpTitle, lpTitleText[0] == L'~' ? L"" : lpTitleText);
    // Comes before the list is touched, since the line height below is read from the finished
    // layout.
    hudtext::LayOutJustified(*txtText, hFont, Kerning, static_cast<float>(TextWidth),
                             static_cast<float>(TextHeight), hudtext::LanguageText(lpRenderer, lpTextKey));
    if (lpList)
    {
        // A text 260 high gives a line of 260, one 12 high gives 20. The list is sent back to the
        // top because RenderText shifts the text by the scroll position, and the old text's
        // position would cut off the new one's start.
        const float h = txtText->GetRect().height;
        lpList->SetLineHeight(h > static_cast<float>(MinLineHeight) ? h : static_cast<float>(MinLineHeight));
        lpList->ScrollToTop();
        lpList->Resize();
    }
    // The new picture is taken before the old one is let go, so the same
    // picture again comes from the texture cache.
    TextureRef hNew;
    // With no path hNew stays empty, and assigning it below removes the previous picture. A failed
    // load is no error for the caller: RenderText leaves the quad out.
    CGraphics_System* g = GetGraphics();
    if (g && g->GetTextureManager() && lpPicture && lpPicture[0])
        g->GetTextureManager()->CreateResource(hNew, lpPicture, 0, 3);
    hPicture = hNew;
    CGraphics_Texture* t = hPicture;
    if (!t || !t->GetTexture())
        GameLog()->Write(Log_Warning, L"Game::CScene_TextDisplay: no picture %s; the text shows without it",
                         lpPicture ? lpPicture : L"(none)");
    return Res_Ok;
}

Result CScene_TextDisplay::Activate(DWORD dwParam, void*)
{
    if (!lpTitle)
        return Res_Error;
    if (dwParam == 0)
    {
        // Restarts even if the introduction is not shown below, so the voice-over delay counts
        // from the latest activation with param 0.
        fShownTime = 0.0f;
        CKyrClient_Client* c = GetClient();
        if (c && c->GetWorld()->GetPlayerData()->IsIntroTextEnabled() && c->GetMapIndex() <= 1)
        {
            SetText(IntroTitleKey, IntroTextKey, IntroPicture);
            lpWindow->SetWindowState(CG_Window::State_Showing);
        }
    }
    else if (dwParam == 1 && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_TextDisplay::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

Result CScene_TextDisplay::MoveTime(float fStep, DWORD)
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Ok;
    CKyr_World* w = c->GetWorld();
    // Time stands still while the world waits for the streamer, so loading does not use up the
    // delay. The test below is strict: with steps of 0.5, the sixth reaches 3.0 and does nothing,
    // the seventh reaches 3.5 and plays.
    if (w->GetBlockUntilStreamerIsFinished() != 1)
        fShownTime += fStep;
    if (fShownTime > VoiceOverDelay && w->GetPlayerData()->IsIntroTextEnabled())
    {
        w->PlayVoiceOver(IntroTextKey);
        // Closes the condition above; without it the voice-over would be started again on each
        // following tick.
        w->GetPlayerData()->DisableIntroText();
    }
    return Res_Ok;
}

void CScene_TextDisplay::StopVoiceOver()
{
    if (CKyrClient_Client* c = GetClient())
        c->GetWorld()->StopVoiceOver();
}

GuiResult CScene_TextDisplay::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                                 unsigned long dwParam, void* lpData)
{
    // A direct click is consumed wherever it lands, though "x" alone acts here; "ok" is handled in
    // the copied branch below.
    if (dwMessage == Message_Clicked)
    {
        if (lpClose && lpControl == lpClose)
        {
            if (lpWindow)
                lpWindow->SetWindowState(CG_Window::State_Hiding);
            StopVoiceOver();
        }
        return Processed;
    }
    // A copied message carries the original one in the SG_CommandNotify behind lpData, so lpData
    // is tested before the cast. The copy is answered Unprocessed even when a button matched.
    if (dwMessage == Message_CopyMessage && lpData && static_cast<SG_CommandNotify*>(lpData)->dwMessage == Message_Clicked)
    {
        CG_Window* lpCopied = GetCopiedControl(dwMessage, lpData);
        if (lpClose && lpCopied == lpClose)
        {
            Deactivate(0, nullptr);
            StopVoiceOver();
        }
        else if (lpOk && lpCopied == lpOk)
            Deactivate(0, nullptr);
        return Unprocessed;
    }
    if (dwMessage == Message_Render ||
        (dwMessage == Message_CopyMessage && lpData && static_cast<SG_CommandNotify*>(lpData)->dwMessage == Message_Render))
    {
        // Drawing waits for the window's own pass after its children, so text and picture lie over
        // them. Other render messages, copies included, are answered Processed without drawing.
        if (dwMessage == Message_Render && lpWindow && lpReceiver == lpWindow && (dwParam & GUIState_PostChildRender))
            RenderText();
        return Processed;
    }
    return Unprocessed;
}

Result CScene_TextDisplay::RenderText()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpList || !lpSR)
        return Res_Error;
    const float x = lpList->GetScreenX() + lpList->GetClientLeftBorder();
    const float y = lpList->GetScreenY() + lpList->GetClientTopBorder();
    // A list 500 wide with borders of 4 and 16 gives a clip width of 500 - 4 - 16 + 2 = 482.
    const float w = lpList->GetWidth() - lpList->GetClientLeftBorder() - lpList->GetClientRightBorder() + 2.0f;
    const float h = lpList->GetHeight() - lpList->GetClientTopBorder() - lpList->GetClientBottomBorder();
    const float f = GetAncestorFade(lpWindow);
    CGraphics_Font* lpFont = hFont;
    lpSR->BeginClipRect(TRectangle<float>(x, y, w, h));
    // Begin stands last in the condition, so it runs only when the text will be drawn and End can
    // follow. The clip rectangle is closed outside this block and so ends even if Begin fails.
    if (lpFont && lpWindow && lpWindow->GetClientWidth() > 0.0f && lpWindow->GetClientHeight() > 0.0f &&
        lpFont->Begin() == Res_Ok)
    {
        hudtext::CKerningScope kKerning(lpFont, Kerning);
        // The list's top index is used as a pixel offset: at 40 the text starts 40 pixels above
        // the client area and the clip rectangle hides that part.
        lpFont->RenderFormattedTextFaded(x, y - static_cast<float>(lpList->GetTopItemIndex()), txtText.get(),
                                         0.8f * f, 0);
        lpFont->End();
    }
    lpSR->EndClipRect();
    CGraphics_Texture* t = hPicture;
    // Drawn after the clip has ended, or the picture would be cut to the list's area. The size
    // tests guard the divisions: in a 1024 x 128 texture the part shown ends at 543 / 1024 = 0.53
    // and 118 / 128 = 0.92.
    if (lpImage && t && t->GetTexture() && t->GetWidth() && t->GetHeight())
    {
        const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
        SetWindowDrawStates(*lpSR);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        lpSR->SetTexture(t->GetTexture(), 0);
        lpSR->SetTexture(t->GetTexture(), 1);
        lpSR->AddTexturedAlphaQuad(lpImage->GetScreenX(), lpImage->GetScreenY(), lpImage->GetWidth(),
                                   lpImage->GetHeight(), 0.0f, 0.0f, PictureWidth / tw, PictureHeight / th, 0.0f,
                                   0.0f, 1.0f, 1.0f, f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    return Res_Ok;
}
