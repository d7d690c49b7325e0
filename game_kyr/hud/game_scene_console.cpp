/*
 * Keeps the log twice, side by side: laid-out texts for drawing and formatted source strings for
 * reading back. Write formats a line, lays it out, appends to both containers, trims both from the
 * front and lets Measure stretch the list's single line over the whole log. Drawing is separate:
 * it runs when the GUI copies the list's render message to GuiMessageCallback, which calls
 * RenderLines. Create has to run before InitGui, because InitGui already lays out the welcome text
 * with the font that Create loads.
 */
#include "game_scene_console.h"

#include "game_hud_text.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_format.h"
#include "core_system_language.h"

#include <cstdarg>

using hudtext::CKerningScope;

CScene_Console::CScene_Console() : lpText(nullptr) {}

CScene_Console::~CScene_Console() = default;

Result CScene_Console::Create()
{
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* lpWelcome = lpLanguage ? lpLanguage->GetText(L"game\\game_ex\\consolepanel_welcome") : nullptr;
    // A missing text becomes an empty string, so InitGui then writes an empty line in its place.
    strWelcome = lpWelcome && lpWelcome->Get() ? lpWelcome->Get() : L"";
    return Res_Ok;
}

Result CScene_Console::Destroy()
{
    aLines.clear();
    kLines.clear();
    lpText = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_Console::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpText = FindControl<CG_List>(L"text");
    if (lpText)
    {
        lpText->SetLineHeight(static_cast<float>(ListLineHeight));
        // The list gets this one line and no more; Measure changes its height instead of adding a
        // line for each entry.
        lpText->AddLine();
    }
    for (int i = 0; i < InitialBlankLines; ++i)
        Write(L"");
    // Passed as an argument, not as the format, so a percent sign in the welcome text is not read
    // as a conversion.
    Write(L"%s", strWelcome.c_str());
    if (lpText)
        lpText->ScrollToBottom();
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_Console::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Console::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

GuiResult CScene_Console::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                             void* lpData)
{
    if (dwMessage == Message_Clicked)
        return Processed;
    // The cast is reached only when GetCopiedControl returned the list, which needs a copy message
    // with data.
    if (lpText && GetCopiedControl(dwMessage, lpData) == lpText &&
        static_cast<SG_CommandNotify*>(lpData)->dwMessage == Message_Render)
    {
        if (TakePreChildRenderCopy(dwMessage, lpData))
            RenderLines();
        return Processed;
    }
    return Unprocessed;
}

void CScene_Console::LayOut(CGraphics_FormattedText& kText, const wchar_t* lpLine)
{
    SFormattedTextData kData;
    kData.dwFlags = FDF_Justify;
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = 0.0f;
    kData.fBorderBottom = static_cast<float>(BottomMargin);
    kData.fLineSpacing = 0.0f;
    kData.fIndent = 0.0f;
    CGraphics_Font* lpFont = hFont;
    CKerningScope kKerning(lpFont, Kerning);
    // A list 300 wide lays out in 265 pixels; one narrower than the inset gets width 0 instead of
    // a negative one.
    const float w = lpText->GetWidth() - static_cast<float>(RightInset);
    kText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, w > 0.0f ? w : 0.0f, lpText->GetHeight()), &kData, lpLine);
}

void CScene_Console::Measure()
{
    float fSum = 0.0f;
    // Three lines of 20 pixels make a list line of 60. A sum of 0 leaves the previous height in
    // place.
    for (const auto& t : aLines)
        fSum += t->GetRect().height;
    if (fSum > 0.0f)
        lpText->SetLineHeight(fSum);
    lpText->SendMessage(lpText, Message_DataChanged, 1, nullptr);
    // Scrolling comes last because the bottom depends on the height set above.
    lpText->ScrollToBottom();
}

Result CScene_Console::Write(const wchar_t* lpFormat, ...)
{
    if (!lpText || !lpFormat)
        return Res_Error;
    std::unique_ptr<CGraphics_FormattedText> lpLine(new CGraphics_FormattedText);
    std::wstring kBuffer(MaxLineLength, L'\0');
    va_list k;
    va_start(k, lpFormat);
    // Shrinks the buffer to the characters written, so kLines keeps the text without the padding.
    kBuffer.resize(FormatBounded(&kBuffer[0], MaxLineLength, lpFormat, k));
    va_end(k);
    LayOut(*lpLine, kBuffer.c_str());
    aLines.push_back(std::move(lpLine));
    kLines.push_back(kBuffer);
    // Both containers drop their oldest entry together, so an index means the same line in each.
    while (aLines.size() > MaxLines)
    {
        aLines.erase(aLines.begin());
        kLines.pop_front();
    }
    Measure();
    return Res_Ok;
}

void CScene_Console::ClearLines()
{
    aLines.clear();
    kLines.clear();
}

Result CScene_Console::RenderLines()
{
    CGraphics_Font* lpFont = hFont;
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpText || !lpFont || !lpSR)
        return Res_Error;
    const float fReveal = GetAncestorFade(lpWindow);
    const float x = lpText->GetScreenX();
    // The scroll position is taken as pixels: with the list at 400 and an index of 120 the first
    // line starts at 280, and the clip rectangle cuts what lies above the list.
    float y = lpText->GetScreenY() - static_cast<float>(lpText->GetTopItemIndex());
    lpSR->BeginClipRect(TRectangle<float>(x, lpText->GetScreenY(), lpText->GetWidth(), lpText->GetHeight()));
    if (lpFont->Begin() == Res_Ok)
    {
        CKerningScope kKerning(lpFont, Kerning);
        for (const auto& t : aLines)
        {
            const TRectangle<float>& r = t->GetRect();
            if (!(r.width > 0.0f) || !(r.height > 0.0f))
                continue;
            lpFont->RenderFormattedTextFaded(x + r.x, y, t.get(), fReveal, 1);
            y += r.height;
        }
        lpFont->End();
    }
    // Outside the Begin test, so the clip rectangle is also ended when the font does not begin.
    lpSR->EndClipRect();
    return Res_Ok;
}
