// Text on the device and its layout, each beside a plain loop in the same run:
// Render of a 2,000-glyph page into the sprite batch (then the sprite Render)
// beside the same quads added with AddTexturedAlphaQuad; the layout of a
// 10,000-word text with a tag every 20 words beside a greedy word wrap over
// the same glyph widths that writes x and y per glyph; RenderFormattedText of
// that layout beside the same quads through AddTexturedAlphaQuad. Figures in
// glyphs per second. Run from the run folder (it loads fonts\minion_13.txt).
#include "bench_device.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const int kFrames = 40;
const int kPageLines = 40, kPageColumns = 50;
const int kWords = 10000, kTagEvery = 20;
const int kLayouts = 10;
// The layouts and their peers are timed in more rounds than the frames: a
// round of theirs is a few milliseconds, which one busy moment of a shared
// machine spoils whole (both sides take the best of the same number).
const int kLayoutRounds = 15;

// Seconds per frame over kFrames frames after a warm-up.
template <class F> double TimeFrames(CGraphics_System& s, F kFrame)
{
    return TimeDeviceFrames(s, kFrames, 5, BenchFrame_DeviceScene, kFrame);
}

// The page: 40 lines of 50 letters and digits, no spaces.
std::vector<std::wstring> Page()
{
    std::vector<std::wstring> k;
    for (int l = 0; l < kPageLines; ++l)
    {
        std::wstring s;
        for (int c = 0; c < kPageColumns; ++c)
            s += static_cast<wchar_t>(L'a' + (l * 7 + c * 3) % 26);
        k.push_back(s);
    }
    return k;
}

// Words of 2 to 8 letters; a colour tag before every 20th word.
std::wstring Words(bool bTags)
{
    std::wstring s;
    for (int w = 0; w < kWords; ++w)
    {
        if (bTags && w % kTagEvery == 0)
            s += (w / kTagEvery) % 2 ? L"<color:#FFFF8040>" : L"<reset>";
        for (int c = 0; c < 2 + (w * 5) % 7; ++c)
            s += static_cast<wchar_t>(L'a' + (w + c * 11) % 26);
        s += L' ';
    }
    return s;
}

struct SPlaced
{
    SPlaced() = default;
    SPlaced(float fX, float fY) : x(fX), y(fY) {}
    float x, y;
};

// The same wrap writing the layout's own 32-byte record (position, code,
// colour, blink) per glyph: what the record alone costs beside x and y.
struct SRecordPlaced
{
    SRecordPlaced() = default;
    SRecordPlaced(float fX, float fY) : x(fX), y(fY), dwCode(0), r(1.0f), g(1.0f), b(1.0f), a(1.0f), bBlink(0) {}
    float x, y;
    unsigned long dwCode;
    float r, g, b, a;
    int bBlink;
};

// The greedy wrap: words separated by blanks, a line break when the next
// word does not fit, x and y written per glyph.
template <class TPlaced>
size_t PlainWrap(const std::wstring& s, const float* lpWidths, float fSpace, float fLine, float fWidth,
                 std::vector<TPlaced>& kOut)
{
    size_t n = 0;
    float x = 0.0f, y = 0.0f;
    size_t i = 0;
    while (i < s.size())
    {
        while (i < s.size() && s[i] == L' ')
            ++i;
        size_t j = i;
        float w = 0.0f;
        while (j < s.size() && s[j] != L' ')
            w += lpWidths[s[j++] & 0xFF];
        if (j == i)
            break;
        if (x > 0.0f && x + w > fWidth)
            x = 0.0f, y += fLine;
        for (size_t k = i; k < j; ++k)
        {
            kOut[n++] = TPlaced(x, y);
            x += lpWidths[s[k] & 0xFF];
        }
        x += fSpace;
        i = j;
    }
    return n;
}

// The wrap in two passes, as a layout that aligns whole lines must work: the
// words are measured into a line buffer, and a line is placed (32-byte
// records) when the next word does not fit. No markup, no alignment: the
// floor under a layout that places lines rather than words.
size_t TwoPassWrap(const std::wstring& s, const float* lpWidths, float fSpace, float fLine, float fWidth,
                   std::vector<wchar_t>& kLine, std::vector<SRecordPlaced>& kOut)
{
    size_t n = 0, dwLine = 0;
    float fLineWidth = 0.0f, y = 0.0f;
    auto kPlace = [&] {
        float x = 0.0f;
        for (size_t k = 0; k < dwLine; ++k)
        {
            const wchar_t c = kLine[k];
            if (c == L' ')
            {
                x += fSpace;
                continue;
            }
            kOut[n] = SRecordPlaced(x, y);
            kOut[n++].dwCode = c;
            x += lpWidths[c & 0xFF];
        }
        dwLine = 0;
        fLineWidth = 0.0f;
        y += fLine;
    };
    size_t i = 0;
    while (i < s.size())
    {
        while (i < s.size() && s[i] == L' ')
            ++i;
        const size_t dwStart = dwLine + (dwLine ? 1 : 0);
        float w = 0.0f;
        size_t j = i;
        for (; j < s.size() && s[j] != L' '; ++j)
        {
            kLine[dwStart + j - i] = s[j];
            w += lpWidths[s[j] & 0xFF];
        }
        if (j == i)
            break;
        if (dwLine && fLineWidth + fSpace + w > fWidth)
        {
            // The word moves to the start of the next line.
            const size_t dwWord = j - i;
            kPlace();
            for (size_t k = 0; k < dwWord; ++k)
                kLine[k] = kLine[dwStart + k];
            dwLine = dwWord;
            fLineWidth = w;
        }
        else
        {
            if (dwLine)
                kLine[dwLine] = L' ', fLineWidth += fSpace;
            dwLine = dwStart + (j - i);
            fLineWidth += w;
        }
        i = j;
    }
    if (dwLine)
        kPlace();
    return n;
}

// The best of three alternating rounds of each: the device timings of a
// shared machine vary from round to round.
template <class F, class G> void BestOfThree(CGraphics_System& s, F kOurs, G kPlain, double& fOurs, double& fPlain)
{
    fOurs = fPlain = 1e30;
    for (int r = 0; r < 3; ++r)
    {
        const double a = TimeFrames(s, kOurs), b = TimeFrames(s, kPlain);
        fOurs = a < fOurs ? a : fOurs;
        fPlain = b < fPlain ? b : fPlain;
    }
}

void Print(const char* lpWhat, double fOurs, double fPlain, double fTarget)
{
    std::printf("%-52s ours %12.0f glyphs/s  plain %12.0f glyphs/s  %.2fx (target >= %.2fx)\n", lpWhat, fOurs,
                fPlain, fOurs / fPlain, fTarget);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchText", 640, 480);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    CGraphics_SpriteRenderer* sr = s.GetSpriteRenderer();
    TResourceManager<CGraphics_Font>::THandleR kFont;
    s.GetFontManager()->CreateResource(kFont, L">fonts\\minion_13.txt", 0, 3);
    CGraphics_Font* f = kFont;
    if (!f || !f->GetGlyph(L'!'))
    {
        std::printf("no font fonts\\minion_13.txt (run from the run folder)\n");
        return 1;
    }
    std::printf("best of 3 rounds: averages of %d frames; best of %d rounds: averages of %d layouts\n", kFrames,
                kLayoutRounds, kLayouts);

    // Render of a page beside the same quads.
    const std::vector<std::wstring> kPage = Page();
    double fRender = 0.0, fPlainRender = 0.0;
    const CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    BestOfThree(s, [&] {
        sr->Clear();
        f->Begin();
        for (int l = 0; l < kPageLines; ++l)
            f->Render(4.0f, 4.0f + l * 11.0f, nullptr, kPage[l].c_str());
        f->End();
        sr->Render();
    }, [&] {
        sr->Clear();
        sr->SetTexture(f->GetTexture()->GetTexture(), 0);
        for (int l = 0; l < kPageLines; ++l)
        {
            float x = 4.0f;
            for (wchar_t c : kPage[l])
            {
                const CGraphics_Glyph* g = f->GetGlyph(c);
                sr->AddTexturedAlphaQuad(x, 4.0f + l * 11.0f, g->w, g->h, g->fLeftU, g->fTopV, g->fWidthU, g->fHeightV,
                                         1.0f, kWhite);
                x += g->w + 2.0f;
            }
        }
        sr->Render();
    }, fRender, fPlainRender);
    const double fPageGlyphs = kPageLines * kPageColumns;
    Print("Render of a 2,000-glyph page", fPageGlyphs / fRender, fPageGlyphs / fPlainRender, 0.8);
    // The same without drawing: the cost of filling the batch alone.
    double fBatch = 1e30, fPlainBatch = 1e30;
    for (int r = 0; r < 3; ++r)
    {
        double t0 = Now();
        for (int i = 0; i < 100; ++i)
        {
            sr->Clear();
            for (int l = 0; l < kPageLines; ++l)
                f->Render(4.0f, 4.0f + l * 11.0f, nullptr, kPage[l].c_str());
        }
        const double a = (Now() - t0) / 100;
        t0 = Now();
        for (int i = 0; i < 100; ++i)
        {
            sr->Clear();
            for (int l = 0; l < kPageLines; ++l)
            {
                float x = 4.0f;
                for (wchar_t c : kPage[l])
                {
                    const CGraphics_Glyph* g = f->GetGlyph(c);
                    sr->AddTexturedAlphaQuad(x, 4.0f + l * 11.0f, g->w, g->h, g->fLeftU, g->fTopV, g->fWidthU,
                                             g->fHeightV, 1.0f, kWhite);
                    x += g->w + 2.0f;
                }
            }
        }
        const double b = (Now() - t0) / 100;
        fBatch = a < fBatch ? a : fBatch;
        fPlainBatch = b < fPlainBatch ? b : fPlainBatch;
    }
    std::printf("  (the batch alone: ours %.0f glyphs/s, AddTexturedAlphaQuad %.0f glyphs/s, %.2fx)\n",
                fPageGlyphs / fBatch, fPageGlyphs / fPlainBatch, fPlainBatch / fBatch);

    // Layout beside the greedy wrap.
    const std::wstring kText = Words(true), kPlainText = Words(false);
    CGraphics_FormattedText t;
    double fLayout = 1e30, fPlainLayout = 1e30;
    float kWidths[256];
    for (int c = 0; c < 256; ++c)
        kWidths[c] = f->GetGlyph(static_cast<unsigned long>(c))->w + f->GetSpacing();
    std::vector<SPlaced> kPlaced(kPlainText.size());
    size_t dwPlaced = 0;
    for (int r = 0; r < kLayoutRounds; ++r)
    {
        double t0 = Now();
        for (int i = 0; i < kLayouts; ++i)
            t.Create(f, TRectangle<float>(0.0f, 0.0f, 600.0f, 0.0f), nullptr, kText.c_str());
        const double a = (Now() - t0) / kLayouts;
        t0 = Now();
        for (int i = 0; i < kLayouts; ++i)
            dwPlaced = PlainWrap(kPlainText, kWidths, f->GetGlyph(L' ')->w, f->GetGlyph(L'!')->h, 600.0f, kPlaced);
        const double b = (Now() - t0) / kLayouts;
        fLayout = a < fLayout ? a : fLayout;
        fPlainLayout = b < fPlainLayout ? b : fPlainLayout;
    }
    std::printf("  (%lu glyph records laid out, %lu placed by the plain wrap, last at %.0f, %.0f)\n", t.GetNumGlyphs(),
                static_cast<unsigned long>(dwPlaced), kPlaced[dwPlaced - 1].x, kPlaced[dwPlaced - 1].y);
    Print("CGraphics_FormattedText::Create, 10,000 words", t.GetNumGlyphs() / fLayout, dwPlaced / fPlainLayout, 0.3);
    // What the record alone costs: the plain wrap writing the 32-byte record.
    std::vector<SRecordPlaced> kRecords(kPlainText.size());
    double fRecordLayout = 1e30;
    for (int r = 0; r < kLayoutRounds; ++r)
    {
        const double t0 = Now();
        for (int i = 0; i < kLayouts; ++i)
            PlainWrap(kPlainText, kWidths, f->GetGlyph(L' ')->w, f->GetGlyph(L'!')->h, 600.0f, kRecords);
        const double a = (Now() - t0) / kLayouts;
        fRecordLayout = a < fRecordLayout ? a : fRecordLayout;
    }
    std::printf("  (the plain wrap writing the 32-byte record: %.0f glyphs/s, %.2fx the plain wrap; ours %.2fx it)\n",
                dwPlaced / fRecordLayout, fPlainLayout / fRecordLayout, fRecordLayout / fLayout);
    // The floor of placing whole lines: measured into a line, then placed.
    std::vector<wchar_t> kLineBuffer(kPlainText.size() + 1);
    double fTwoPass = 1e30;
    size_t dwTwoPass = 0;
    for (int r = 0; r < kLayoutRounds; ++r)
    {
        const double t0 = Now();
        for (int i = 0; i < kLayouts; ++i)
            dwTwoPass = TwoPassWrap(kPlainText, kWidths, f->GetGlyph(L' ')->w, f->GetGlyph(L'!')->h, 600.0f,
                                    kLineBuffer, kRecords);
        const double a = (Now() - t0) / kLayouts;
        fTwoPass = a < fTwoPass ? a : fTwoPass;
    }
    std::printf("  (the wrap in two passes, a line measured then placed: %.0f glyphs/s for %lu, %.2fx the plain wrap; "
                "ours %.2fx it)\n",
                dwTwoPass / fTwoPass, static_cast<unsigned long>(dwTwoPass), fPlainLayout / fTwoPass,
                fTwoPass / fLayout);

    // Drawing the layout beside the same quads.
    const CGraphics_FormattedText::SGlyphData* lpRecords = t.GetGlyphs();
    double fFormatted = 0.0, fPlainFormatted = 0.0;
    BestOfThree(s, [&] {
        sr->Clear();
        f->Begin();
        f->RenderFormattedText(4.0f, 4.0f, &t);
        f->End();
        sr->Render();
    }, [&] {
        sr->Clear();
        sr->SetTexture(f->GetTexture()->GetTexture(), 0);
        for (unsigned long i = 0; i < t.GetNumGlyphs(); ++i)
        {
            const CGraphics_FormattedText::SGlyphData& r = lpRecords[i];
            const CGraphics_Glyph* g = f->GetGlyph(r.dwCodePoint);
            sr->AddTexturedAlphaQuad(4.0f + r.x, 4.0f + r.y, g->w, g->h, g->fLeftU, g->fTopV, g->fWidthU, g->fHeightV,
                                     1.0f, r.Color);
        }
        sr->Render();
    }, fFormatted, fPlainFormatted);
    Print("RenderFormattedText of the layout", t.GetNumGlyphs() / fFormatted, t.GetNumGlyphs() / fPlainFormatted, 0.8);
    kFont.Destroy();
    s.Destroy();
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
