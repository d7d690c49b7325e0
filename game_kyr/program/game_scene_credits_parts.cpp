// The four parts of the credits: their readers, their clocks and their
// drawing into the sprite renderer.
#include "game_scene_credits.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_font.h"
#include "core_graphics_glyph.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

// Only the red, green and blue of these two colours are used; RenderShadowedText puts the caller's
// opacity in with them.
const CMath_Color kShadow(0.0f, 0.0f, 0.0f);
const CMath_Color kText(1.0f, 1.0f, 0.75f);

// The index is dwPicture, so this order is the order of showing, and the list must keep
// NumPictures entries.
const wchar_t* const kSequelPictures[CScene_CreditsSequel::NumPictures] = {
    L">textures\\kyr\\sequel\\sidis_tarea_a.jpg", L">textures\\kyr\\sequel\\sidis_tarea_b.jpg",
    L">textures\\kyr\\sequel\\sidis_tarea_c.jpg", L">textures\\kyr\\sequel\\sidis_tarea_d.jpg",
    L">textures\\kyr\\sequel\\sidis_tarea_e.jpg", L">textures\\kyr\\sequel\\sidis_tarea_f.jpg",
};

SR* Sprites(CGraphics_System* lpGraphics) { return lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr; }

float LineHeight(CGraphics_Font* lpFont)
{
    // The height of the "!" glyph serves as the row height. Without a font or that glyph it is 0,
    // and rows that should follow each other land on the same y.
    CGraphics_Glyph* lpGlyph = lpFont ? lpFont->GetGlyph(L'!') : nullptr;
    return lpGlyph ? lpGlyph->h : 0.0f;
}

// The text after a keyword and the blanks that follow it.
const wchar_t* Rest(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    // Skips the keyword's length without comparing, so the caller must have recognised the keyword
    // first: "title:  Music" gives "Music". The result points into the line buffer and is good
    // only until the next line is read into it.
    const wchar_t* p = lpLine + wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Shadow at (+1, +1), then the text, with the alignment flags.
void RenderShadowedText(CGraphics_Font* lpFont, float x, float y, unsigned long dwFlags, float a, const wchar_t* lpText)
{
    if (!lpFont || !lpText)
        return;
    SFontData kData;
    kData.dwFlags = dwFlags;
    kData.Color = CMath_Color(kShadow.r, kShadow.g, kShadow.b, a);
    // The floor keeps text on whole pixels while the scrolling moves by halves: y 100.5 draws the
    // text at 100 and its shadow at 101. The shadow goes first so that the text covers it.
    lpFont->Render(x + 1.0f, std::floor(y) + 1.0f, &kData, lpText);
    kData.Color = CMath_Color(kText.r, kText.g, kText.b, a);
    lpFont->Render(x, std::floor(y), &kData, lpText);
}

// The whole texture as one quad.
void AddPicture(SR* lpSR, CGraphics_Texture* lpTexture, float x, float y, float w, float h, float a)
{
    // A resource can be there without a texture, so both are tested. lpSR is not: callers must
    // have checked it.
    if (!lpTexture || !lpTexture->GetTexture())
        return;
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, a);
}

void LogUnreadable(const wchar_t* lpPath)
{
    if (Log)
        Log->Write(Log_Warning, L"Credits: cannot read %s", lpPath ? lpPath : L"(null)");
}
} // namespace

float CreditsFade(float t, float d)
{
    // A negative time draws nothing, which is how a timer started below 0 makes a wait. With d =
    // 8, t = -3 gives 0, t = 0.25 gives 0.25 and t = 7.25 gives 0.75. Past d the result would be
    // negative, so the clocks go back to 0 once they exceed their duration.
    if (t < 0.0f)
        return 0.0f;
    if (t < 1.0f)
        return t;
    if (t <= d - 1.0f)
        return 1.0f;
    return d - t;
}

// ---------------------------------------------------------------------------
// The logo
// ---------------------------------------------------------------------------
void CScene_CreditsLogo::Setup(CGraphics_System* lpNewGraphics)
{
    lpGraphics = lpNewGraphics;
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
}

int CScene_CreditsLogo::Move(float fStep)
{
    fTimer += fStep;
    if (fTimer <= static_cast<float>(Duration))
        return 0;
    fTimer = 0.0f;
    return 1;
}

void CScene_CreditsLogo::Render()
{
    SR* lpSR = Sprites(lpGraphics);
    CGraphics_Texture* lpGui = hGui;
    // The size tests also protect the divisions by tw and th below.
    if (!lpSR || !lpGui || !lpGui->GetTexture() || !lpGui->GetWidth() || !lpGui->GetHeight())
        return;
    const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
    const float x = std::floor(lpGraphics->GetViewWidth() / 2.0f) - 120.0f;
    const float y = std::floor(lpGraphics->GetViewHeight() / 2.0f) - 192.0f;
    lpSR->SetTexture(lpGui->GetTexture(), 0);
    // The cut is 240 x 192 texels from (768, 0), turned into fractions of the texture: at a width
    // of 1024 it starts at 0.75. The quad's lower edge lies on the middle of the view.
    lpSR->AddTexturedAlphaQuad(x, y, 240.0f, 192.0f, 768.0f / tw, 0.0f, 240.0f / tw, 192.0f / th,
                               CreditsFade(fTimer, static_cast<float>(Duration)));
}

// ---------------------------------------------------------------------------
// The name blocks
// ---------------------------------------------------------------------------
void CScene_CreditsMainNames::Setup(CGraphics_System* lpNewGraphics)
{
    lpGraphics = lpNewGraphics;
    TGraphicsResourceManager<CGraphics_Font>* lpFonts = lpGraphics ? lpGraphics->GetFontManager() : nullptr;
    if (!lpFonts)
        return;
    lpFonts->CreateResource(hTextFont, L">fonts\\minion_22.txt", 0, 3);
    lpFonts->CreateResource(hTitleFont, L">fonts\\minion_48.txt", 0, 3);
    if (CGraphics_Font* lpFont = hTextFont)
        lpFont->SetKerning(-2);
}

Result CScene_CreditsMainNames::ReadFile(const wchar_t* lpPath)
{
    // Emptied before loading, so a failed read leaves no old blocks and a second read does not
    // append to the first.
    kBlocks.DeleteAll();
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
    {
        LogUnreadable(lpPath);
        return Res_Error;
    }
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addblock:", szLine))
            continue;
        // The entry is made before its lines are read, so even an empty block takes its full turn
        // on the screen.
        SData* lpBlock = kBlocks.Add();
        if (!lpBlock)
            break;
        // Runs until GetBlockLine stops answering Res_Ok, then the outer loop looks for the next
        // block. A repeated title replaces the earlier one, text lines add up in file order, and
        // other lines are skipped.
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"title:", szLine))
                lpBlock->kTitle = Rest(szLine, L"title:");
            else if (RecognizeWord(L"text:", szLine))
                if (CSys_String* lpText = lpBlock->kLines.Add())
                    *lpText = Rest(szLine, L"text:");
    }
    return Res_Ok;
}

int CScene_CreditsMainNames::Move(float fStep)
{
    fTimer += fStep;
    // The time beyond the duration is dropped, not carried into the next block. With no blocks at
    // all the first call already answers 1.
    if (fTimer > static_cast<float>(Duration))
    {
        ++dwBlock;
        fTimer = 0.0f;
    }
    return dwBlock >= kBlocks.GetNumItems() ? 1 : 0;
}

void CScene_CreditsMainNames::Render()
{
    // Once Move has passed the last block there is no entry for dwBlock, and nothing is drawn.
    SData* lpBlock = kBlocks.Get(dwBlock);
    if (!lpBlock || !lpGraphics)
        return;
    const float a = CreditsFade(fTimer, static_cast<float>(Duration));
    const float x = std::floor(lpGraphics->GetViewWidth() / 2.0f);
    float y = std::floor(lpGraphics->GetViewHeight() / 2.0f) - 100.0f;
    CGraphics_Font* lpTitle = hTitleFont;
    RenderShadowedText(lpTitle, x, y, FDF_CenterX, a, lpBlock->kTitle.Get());
    // The title's row uses the title font's height, the lines below use the text font's; both are
    // centred on x.
    y += LineHeight(lpTitle);
    CGraphics_Font* lpText = hTextFont;
    for (unsigned long i = 0; i < lpBlock->kLines.GetNumItems(); ++i)
    {
        RenderShadowedText(lpText, x, y, FDF_CenterX, a, lpBlock->kLines[i]->Get());
        y += LineHeight(lpText);
    }
}

// ---------------------------------------------------------------------------
// The scrolling lines
// ---------------------------------------------------------------------------
void CScene_CreditsScrollableNames::Setup(CGraphics_System* lpNewGraphics)
{
    lpGraphics = lpNewGraphics;
    if (lpGraphics && lpGraphics->GetFontManager())
        lpGraphics->GetFontManager()->CreateResource(hFont, L">fonts\\minion_22.txt", 0, 3);
    if (CGraphics_Font* lpFont = hFont)
        lpFont->SetKerning(-2);
}

unsigned long CScene_CreditsScrollableNames::ParseFlag(const wchar_t* lpText)
{
    // The comparison is exact, including case: "Centered" is not recognised and reads as left.
    if (lpText && wcscmp(lpText, L"centered") == 0)
        return Align_Centered;
    if (lpText && wcscmp(lpText, L"right") == 0)
        return Align_Right;
    return Align_Left;
}

unsigned long CScene_CreditsScrollableNames::ParseNewLines(const wchar_t* lpText)
{
    int dValue = 0;
    // Text that does not start with a number gives 0, as does "-1"; "2 rows" gives 2. The sign
    // must be tested before the cast, which would turn -1 into a huge row count.
    if (!lpText || swscanf(lpText, L"%d", &dValue) != 1 || dValue < 0)
        return 0;
    return static_cast<unsigned long>(dValue);
}

Result CScene_CreditsScrollableNames::ReadFile(const wchar_t* lpPath)
{
    kLines.DeleteAll();
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
    {
        LogUnreadable(lpPath);
        return Res_Error;
    }
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = lpGraphics ? lpGraphics->GetTextureManager() : nullptr;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addcreditsline:", szLine))
            continue;
        // A new entry starts with the defaults of SData, so a block without "flag:" is
        // left-aligned and one without "newlines:" shares its row with the next.
        SData* lpLine = kLines.Add();
        if (!lpLine)
            break;
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"text:", szLine))
                lpLine->kText = Rest(szLine, L"text:");
            else if (RecognizeWord(L"flag:", szLine))
                lpLine->dwFlag = ParseFlag(Rest(szLine, L"flag:"));
            else if (RecognizeWord(L"newlines:", szLine))
                lpLine->dwNewLines = ParseNewLines(Rest(szLine, L"newlines:"));
            else if (RecognizeWord(L"texture:", szLine) && lpTextures)
                lpTextures->CreateResource(lpLine->hTexture, Rest(szLine, L"texture:"), 0, 3);
    }
    return Res_Ok;
}

int CScene_CreditsScrollableNames::Move()
{
    // The step is fixed per call, so the speed follows the tick rate and not the elapsed time. The
    // end depends on dwFirstLine, which DropLineAbove advances from Render; ticks without it would
    // scroll on without finishing. With 10 lines the end comes when dwFirstLine reaches 13.
    fOffset += 0.5f;
    return dwFirstLine > kLines.GetNumItems() + 2 ? 1 : 0;
}

float CScene_CreditsScrollableNames::LineOpacity(float y, float fViewHeight)
{
    // In a view 1080 high, y = 100 gives 0.5 in the upper band. The lower band starts at 780: 880
    // gives 0.5 and 980 gives 0, so lines stay invisible over the lowest 100 px. The clamp covers
    // positions beyond the bands.
    float a = 1.0f;
    if (y < 200.0f)
        a = y * 0.005f;
    else if (y > fViewHeight - 300.0f)
        a = 1.0f - (y - (fViewHeight - 300.0f)) * 0.005f;
    return a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
}

void CScene_CreditsScrollableNames::DropLineAbove(float fViewHeight)
{
    // This difference is the y of the first shown line. It is dropped only above 0, where
    // LineOpacity has already reached 0, so its going is not seen.
    if (fViewHeight - fOffset >= 0.0f)
        return;
    // Taking the dropped rows off the offset keeps the next line in place. In a view of 1080 with
    // rows of 24 px, offset 1080.5 becomes 1056.5 and the next line stays at 23.5. Past the last
    // line nothing is taken off, so the index goes up on each further call until Move sees the
    // end.
    if (SData* lpLine = kLines.Get(dwFirstLine))
        fOffset -= std::floor(static_cast<float>(lpLine->dwNewLines) * LineHeight(hFont));
    ++dwFirstLine;
}

void CScene_CreditsScrollableNames::Render()
{
    if (!lpGraphics)
        return;
    const float w = lpGraphics->GetViewWidth(), h = lpGraphics->GetViewHeight();
    // Must come before both passes, since each works out its rows from dwFirstLine and fOffset and
    // they have to agree.
    DropLineAbove(h);
    const float fLineHeight = LineHeight(hFont);
    RenderTexts(w, h, fLineHeight);
    RenderPictures(w, h, fLineHeight);
}

void CScene_CreditsScrollableNames::RenderTexts(float fViewWidth, float fViewHeight, float fLineHeight)
{
    CGraphics_Font* lpFont = hFont;
    const float fCentre = std::floor(fViewWidth / 2.0f);
    float y = fViewHeight - fOffset;
    // Rows never move up, so the first y below the view ends the loop. At offset 0 the first line
    // sits right on the lower edge.
    for (unsigned long i = dwFirstLine; i < kLines.GetNumItems() && y <= fViewHeight; ++i)
    {
        SData& kLine = *kLines[i];
        CGraphics_Texture* lpPicture = kLine.hTexture;
        // A line with a loaded picture is left to RenderPictures; without a texture its text is
        // drawn instead.
        if (!lpPicture || !lpPicture->GetTexture())
        {
            float x = fCentre - 10.0f;
            unsigned long dwFlags = FDF_Right;
            if (kLine.dwFlag == Align_Right)
                x = fCentre + 10.0f, dwFlags = FDF_Left;
            else if (kLine.dwFlag == Align_Centered)
                x = fCentre, dwFlags = FDF_CenterX;
            RenderShadowedText(lpFont, x, y, dwFlags, LineOpacity(y, fViewHeight), kLine.kText.Get());
        }
        // Advances for picture lines too, to stay in step with RenderPictures.
        y += static_cast<float>(kLine.dwNewLines) * fLineHeight;
    }
}

void CScene_CreditsScrollableNames::RenderPictures(float fViewWidth, float fViewHeight, float fLineHeight)
{
    SR* lpSR = Sprites(lpGraphics);
    if (!lpSR)
        return;
    // The same start and row steps as in RenderTexts; a change to one must be made in the other.
    float y = fViewHeight - fOffset;
    for (unsigned long i = dwFirstLine; i < kLines.GetNumItems() && y <= fViewHeight; ++i)
    {
        SData& kLine = *kLines[i];
        CGraphics_Texture* lpPicture = kLine.hTexture;
        if (lpPicture && lpPicture->GetTexture())
        {
            const float pw = static_cast<float>(lpPicture->GetWidth()), ph = static_cast<float>(lpPicture->GetHeight());
            AddPicture(lpSR, lpPicture, std::floor(fViewWidth / 2.0f - pw / 2.0f), y, pw, ph,
                       LineOpacity(y, fViewHeight));
        }
        // The picture's own height does not count. With rows of 24 px, a picture 240 px high needs
        // 10 newlines in the file to keep the next line clear of it.
        y += static_cast<float>(kLine.dwNewLines) * fLineHeight;
    }
}

// ---------------------------------------------------------------------------
// The sequel pictures
// ---------------------------------------------------------------------------
void CScene_CreditsSequel::Setup(CGraphics_System* lpNewGraphics, CSys_Language* lpLanguage)
{
    lpGraphics = lpNewGraphics;
    if (lpGraphics && lpGraphics->GetFontManager())
        lpGraphics->GetFontManager()->CreateResource(hFont, L">fonts\\minion_14.txt", 0, 3);
    if (CGraphics_Font* lpFont = hFont)
        lpFont->SetKerning(-2);
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
    const wchar_t* const kKeys[] = {L"sequel\\line_a", L"sequel\\line_c", L"sequel\\line_d", L"sequel\\line_e"};
    // Cleared so that a second Setup does not append to the old text.
    kText.Clear();
    for (unsigned long i = 0; i < 4; ++i)
    {
        CSys_String* lpLine = lpLanguage ? lpLanguage->GetText(kKeys[i]) : nullptr;
        // The separator does not depend on the text being found: a missing one leaves its gap, and
        // the others stay in order.
        if (i)
            kText += L" <newline>  <newline> ";
        if (lpLine)
            kText += *lpLine;
    }
    // The text is new, so Render must lay it out again.
    bLaidOut = 0;
}

void CScene_CreditsSequel::RequestPictures()
{
    TGraphicsResourceManager<CGraphics_Texture>* lpTextures = lpGraphics ? lpGraphics->GetTextureManager() : nullptr;
    for (unsigned long i = 0; lpTextures && i < NumPictures; ++i)
        lpTextures->CreateResource(hPictures[i], kSequelPictures[i], 0, 3);
}

void CScene_CreditsSequel::ReleasePictures()
{
    for (CreditsTexture& hPicture : hPictures)
        hPicture.Destroy();
}

int CScene_CreditsSequel::Move(float fStep)
{
    fTimer += fStep;
    if (fTimer > static_cast<float>(Duration))
    {
        ++dwPicture;
        fTimer = 0.0f;
    }
    // dwPicture stays at NumPictures afterwards, so further calls release again and still answer
    // 1.
    if (dwPicture < NumPictures)
        return 0;
    ReleasePictures();
    return 1;
}

void CScene_CreditsSequel::Render()
{
    SR* lpSR = Sprites(lpGraphics);
    // Move leaves dwPicture at 6 after the last picture, which would index past hPictures below.
    if (!lpSR || dwPicture >= NumPictures)
        return;
    const float a = CreditsFade(fTimer, static_cast<float>(Duration));
    // A view of 1920 x 1080 gives a picture of 1440 x 768 at (240, 156).
    const float w = std::floor(lpGraphics->GetViewWidth() * 0.75f), h = std::floor(w * 0.53333336f);
    const float x = std::floor(lpGraphics->GetViewWidth() / 2.0f) - std::floor(w / 2.0f);
    const float y = std::floor(lpGraphics->GetViewHeight() / 2.0f) - std::floor(h / 2.0f);
    CGraphics_Texture* lpGui = hGui;
    if (lpGui)
        lpSR->RenderBitmap2x2(lpGui, x - 13.0f, y - 11.0f, w + 26.0f, h + 26.0f, 784.0f, 528.0f, a, 40.0f, 40.0f, 40.0f,
                              39.0f);
    AddPicture(lpSR, hPictures[dwPicture], x, y, w, h, a);
    if (lpGui)
        lpSR->RenderBitmap2x2(lpGui, x + 10.0f, y + h - 400.0f, 580.0f, 380.0f, 516.0f, 580.0f, 0.85f, 26.0f, 26.0f,
                              11.0f, 11.0f);
    CGraphics_Font* lpFont = hFont;
    if (!lpFont)
        return;
    // The layout is made once, at the first drawing with a font, and kept until Setup clears the
    // flag. It is measured with kerning -1; the font then gets back the -2 that Setup gave it.
    if (!bLaidOut)
    {
        lpFont->SetKerning(-1);
        kFormatted.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 550.0f, 0.0f), nullptr, kText.Get());
        lpFont->SetKerning(-2);
        bLaidOut = 1;
    }
    lpFont->RenderFormattedTextFaded(x + 20.0f, y + h - 390.0f, &kFormatted, a, 0);
}
