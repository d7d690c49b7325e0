// The "Vertex Shader" and "Pixel Shader" pages: the generated HLSL and the
// assembler listing side by side with syntax colouring, over a "Debug" grid
// of the compiler's messages, refreshed by every material rebuild.
#include "plugin_material_shaderviews.h"

#include "plugin_material.h"

#include "core_file_parser.h"
#include "core_gui_grid.h"
#include "core_gui_panelholder.h"
#include "core_gui_richedit.h"
#include "core_gui_window.h"

namespace
{
const unsigned long PanelHolderStyle = 0x27801;
const unsigned long EditStyle = 0x100F801;
const unsigned long GridStyle = 0x1007901;
const unsigned long AsmLexer = 7;
const unsigned long NoIcon = 0xFFFFFFFF;
// The holder is laid out at this size before it is split, so the split
// distances are not clamped to the size of a page not yet placed.
const int NominalWidth = 1600, NominalHeight = 1200;

const wchar_t* const HlslKeywords = L"plugins\\plugin_material\\hlsl_keywords.txt";
const wchar_t* const HlslStyles = L"plugins\\plugin_material\\hlsl_styling.txt";
const wchar_t* const AsmKeywords = L"plugins\\plugin_material\\asm_keywords.txt";
const wchar_t* const AsmStyles = L"plugins\\plugin_material\\asm_styling.txt";

// Takes 0xRRGGBB with red in the high byte, the reverse of a GDI COLORREF, and always sets alpha
// to 1. 0xFBF6EB gives 251/255, 246/255 and 235/255, about 0.98, 0.96 and 0.92.
CMath_Color Rgb(unsigned long dwColor)
{
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       1.0f);
}

// One page's texts and the members its controls go to.
struct SShaderPage
{
    const wchar_t* lpTitle;
    const wchar_t* lpHlslTitle;
    const wchar_t* lpAsmTitle;
    // Indexes, not pointers: InitShaderPage stores its controls through them. The enum puts
    // PixelDebug at 4 and VertexDebug at 5, so a slot can't be worked out as a page offset plus a
    // control number.
    unsigned long dwHlsl, dwAsm, dwDebug; // slots of lpShaderControls
};
const SShaderPage VertexPage = {L"Vertex Shader", L"Vertex Shader HLSL Code", L"Vertex Shader Assembler Code",
                                ShaderControl_VertexHlsl, ShaderControl_VertexAsm, ShaderControl_VertexDebug};
const SShaderPage PixelPage = {L"Pixel Shader", L"Pixel Shader HLSL Code", L"Pixel Shader Assembler Code",
                               ShaderControl_PixelHlsl, ShaderControl_PixelAsm, ShaderControl_PixelDebug};

// Turns a node that a split left null into a null window, so InitShaderPage has one pointer to
// test per panel.
CGui_Window* PanelWindow(CGui_PanelHolder::Node* lpNode) { return lpNode ? lpNode->lpWindow : nullptr; }

// dwID must be the ID that the panel's message function hands to PlaceOne, or the edit would not
// be found and sized. A null panel or a failed creation comes back as null.
CGui_RichEdit* AddCodeEdit(CGui_Window* lpPanel, unsigned long dwID)
{
    CGui_RichEdit* lpEdit = lpPanel ? lpPanel->AddRichEdit(dwID, EditStyle, GRE_ReadOnly) : nullptr;
    if (lpEdit)
    {
        lpEdit->SetTextColor(Rgb(0x000000));
        lpEdit->SetBackColor(Rgb(0xFBF6EB));
    }
    return lpEdit;
}

CGui_Grid* AddDebugGrid(CGui_Window* lpPanel)
{
    // ID 3 is the one MessageLoop_PixelShader_Debug looks up.
    CGui_Grid* lpGrid = lpPanel ? lpPanel->AddGrid(3, GridStyle, 0) : nullptr;
    if (!lpGrid)
        return nullptr;
    lpGrid->SetTextColor(Rgb(0x000000));
    lpGrid->SetBackColor(Rgb(0xFFFFFF));
    lpGrid->SetRowHeight(20);
    // The columns stand in the order in which SplitShaderMessages cuts its cells, as FillGrid adds
    // cells by position.
    lpGrid->AddColumn(NoIcon, L"line", 60);
    lpGrid->AddColumn(NoIcon, L"type", 120);
    lpGrid->AddColumn(NoIcon, L"description", 600);
    return lpGrid;
}

// Places control dwID of the window at (x, y, w, h) and redraws.
Result PlaceOne(HWND hWnd, unsigned int uMessage, unsigned long dwID, int iInset)
{
    // Anything but WM_SIZE ends here with Res_Error, before the window is even looked up.
    CGui_Window* lpWindow = uMessage == WM_SIZE ? CGui_Window::GetWindowFromHwnd(hWnd) : nullptr;
    if (!lpWindow)
        return Res_Error;
    // A page not placed yet (a hidden tab) keeps its control as it is: a
    // holder sized to nothing would clamp its split distances to 0.
    const int w = lpWindow->GetWidth(), h = lpWindow->GetHeight();
    // The limits keep the computed size positive: with an inset of 2 the window must be at least 6
    // wide, which leaves 2 for the control; with no inset 2 is enough and leaves 1.
    CGui_Window* lpControl = w > 2 * iInset + 1 && h > 2 * iInset + 1 ? lpWindow->GetControl(dwID) : nullptr;
    if (lpControl)
    {
        // An 800 by 600 window with inset 2 puts the control at (2, 2) with 796 by 596; without an
        // inset it gets 799 by 599 at the origin.
        if (iInset)
            lpControl->SetPosition(iInset, iInset, w - 2 * iInset, h - 2 * iInset);
        else
            lpControl->SetPosition(0, 0, w - 1, h - 1);
    }
    lpWindow->Redraw();
    return Res_Ok;
}

// Appends to what the grid holds, so UpdateShaderViews clears it first.
void FillGrid(CGui_Grid* lpGrid, const unsigned char* lpBytes, unsigned long dwSize)
{
    for (const SShaderMessageRow& r : SplitShaderMessages(lpBytes, dwSize))
    {
        // If a row can't be added, filling stops and the rows added so far stay.
        CGui_Grid::SRow* lpRow = lpGrid->AddRow();
        if (!lpRow)
            return;
        lpRow->dwColor = r.dwColor;
        for (const std::wstring& k : r.kCells)
            if (CGui_Grid::SCell* c = lpRow->kCells.Add())
                c->kText = k.c_str();
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The message reader

std::vector<SShaderMessageRow> SplitShaderMessages(const unsigned char* lpBytes, unsigned long dwSize)
{
    std::vector<SShaderMessageRow> kRows;
    if (!lpBytes)
        return kRows;
    std::wstring kLine;
    // The loop has no step of its own: the inner loop moves i past at least one byte on each pass,
    // so the scan always ends.
    for (unsigned long i = 0; i < dwSize;)
    {
        // One line: up to and including its LF or NUL, or to the last byte.
        kLine.clear();
        // Remembered now because i has moved on to the next line by the time the row is decided.
        const unsigned char cFirst = lpBytes[i];
        for (; i < dwSize; ++i)
        {
            const unsigned char c = lpBytes[i];
            // Tested before the character is stored, so a NUL is consumed but never becomes text,
            // while a line feed is stored first and tested after.
            if (c == 0)
            {
                ++i;
                break;
            }
            // Only the storing stops at the limit; the scan goes on to the end of the line, or the
            // tail of a long line would turn up as a row of its own. Bytes widen one to one, with
            // no code page conversion.
            if (kLine.size() < ShaderMessageMaxLine)
                kLine.push_back(static_cast<wchar_t>(c));
            if (c == '\n')
            {
                ++i;
                break;
            }
        }
        if (cFirst == 0)
            continue;
        SShaderMessageRow r;
        // "memory(12,5): error X3004: undeclared" becomes "memory(12,5)", " error X3004" and "
        // undeclared". Later colons stay in the third cell.
        const size_t p = kLine.find(L':');
        // Without a colon p is npos, and substr then takes the whole line.
        r.kCells.push_back(kLine.substr(0, p));
        if (p != std::wstring::npos)
        {
            const size_t q = kLine.find(L':', p + 1);
            // The length leaves out both colons: with p = 12 and q = 25 the cell is 25 - 12 - 1 =
            // 12 characters long.
            r.kCells.push_back(kLine.substr(p + 1, q == std::wstring::npos ? std::wstring::npos : q - p - 1));
            if (q != std::wstring::npos)
                r.kCells.push_back(kLine.substr(q + 1));
            // Bound after the last push_back, since a growing vector would leave the reference
            // dangling. The blank after the colon is still in the cell, which is why the compared
            // words begin with one.
            const std::wstring& t = r.kCells[1];
            if (t.compare(0, 6, L" error") == 0)
                r.dwColor = ShaderErrorColor;
            else if (t.compare(0, 8, L" warning") == 0)
                r.dwColor = ShaderWarningColor;
        }
        kRows.push_back(std::move(r));
    }
    return kRows;
}

// ---------------------------------------------------------------------------
// The pages

Result CPluginSystem::InitShaderPage(CGui_Window* lpPage, int bPixel)
{
    if (!lpPage)
        return Res_Error;
    const SShaderPage& s = bPixel ? PixelPage : VertexPage;
    // Both pages share these message functions in spite of their names: they find the window from
    // its handle and hold nothing that belongs to one page.
    lpPage->SetMessageFunction(ForwardPageMessage<&CPluginSystem::MessageLoop_PixelShader>, this);
    CGui_PanelHolder* lpHolder = lpPage->AddPanelHolder(0, PanelHolderStyle, 0);
    if (lpHolder)
    {
        lpHolder->SetTextColor(Rgb(0xFFFFFF));
        lpHolder->SetBackColor(Rgb(0xD9D9D9));
        lpHolder->SetPosition(2, 2, NominalWidth, NominalHeight);
        CGui_PanelHolder::Node *lpCode = nullptr, *lpDebug = nullptr, *lpHlsl = nullptr, *lpAsm = nullptr;
        // The first split parts the code area from the debug panel, and the second divides that
        // code area, so it needs the lpCode the first one returns.
        lpHolder->AddPanel(nullptr, 500, 0, s.lpTitle, L"Debug", &lpCode, &lpDebug);
        lpHolder->AddPanel(lpCode, 600, 1, s.lpHlslTitle, s.lpAsmTitle, &lpHlsl, &lpAsm);
        if (CGui_Window* w = PanelWindow(lpHlsl))
        {
            w->SetMessageFunction(ForwardPageMessage<&CPluginSystem::MessageLoop_PixelShader_HLSL>, this);
            CGui_RichEdit* e = AddCodeEdit(w, 1);
            // Stored before the null test, so a failed creation is recorded as null and
            // UpdateShaderViews passes over it.
            lpShaderControls[s.dwHlsl] = e;
            if (e)
            {
                e->LoadKeywordsFromFile(0, HlslKeywords);
                e->LoadStylesFromFile(HlslStyles);
            }
        }
        if (CGui_Window* w = PanelWindow(lpAsm))
        {
            w->SetMessageFunction(ForwardPageMessage<&CPluginSystem::MessageLoop_PixelShader_ASM>, this);
            CGui_RichEdit* e = AddCodeEdit(w, 2);
            lpShaderControls[s.dwAsm] = e;
            if (e)
            {
                e->SetLexer(AsmLexer);
                e->LoadKeywordsFromFile(0, AsmKeywords);
                e->LoadStylesFromFile(AsmStyles);
            }
        }
        if (CGui_Window* w = PanelWindow(lpDebug))
        {
            w->SetMessageFunction(ForwardPageMessage<&CPluginSystem::MessageLoop_PixelShader_Debug>, this);
            lpShaderControls[s.dwDebug] = AddDebugGrid(w);
        }
        lpHolder->SetFlagsToAllPanels(CGui_PanelHolder::Panel_TitleBar);
    }
    // Comes last, when the controls and message functions are in place for the layout.
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::InitWindow_VertexShader(CGui_Window* lpPage) { return InitShaderPage(lpPage, 0); }

Result CPluginSystem::InitWindow_PixelShader(CGui_Window* lpPage) { return InitShaderPage(lpPage, 1); }

// The four message functions differ only in the ID and inset they pass on. The IDs repeat those
// used at creation: 0 holder, 1 HLSL, 2 assembler, 3 grid.
Result CPluginSystem::MessageLoop_PixelShader(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    return PlaceOne(hWnd, uMessage, 0, 2);
}
Result CPluginSystem::MessageLoop_PixelShader_HLSL(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    return PlaceOne(hWnd, uMessage, 1, 0);
}
Result CPluginSystem::MessageLoop_PixelShader_ASM(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    return PlaceOne(hWnd, uMessage, 2, 0);
}
Result CPluginSystem::MessageLoop_PixelShader_Debug(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    return PlaceOne(hWnd, uMessage, 3, 0);
}

// Null inputs are treated differently: a null HLSL or assembler parser leaves the old text
// standing, while null messages empty the grid.
Result CPluginSystem::UpdateShaderViews(unsigned long dwHlsl, unsigned long dwAsm, unsigned long dwDebug,
                                        CFile_Parser* lpHlsl, CFile_Parser* lpAsm, CFile_Parser* lpMessages,
                                        unsigned long dwSkip)
{
    // The casts are unchecked, so a slot must hold the control type that InitShaderPage put there,
    // or null.
    CGui_RichEdit* lpHlslEdit = static_cast<CGui_RichEdit*>(lpShaderControls[dwHlsl]);
    CGui_RichEdit* lpAsmEdit = static_cast<CGui_RichEdit*>(lpShaderControls[dwAsm]);
    CGui_Grid* lpGrid = static_cast<CGui_Grid*>(lpShaderControls[dwDebug]);
    if (lpHlslEdit && lpHlsl)
        lpHlslEdit->LoadFromParser(lpHlsl);
    if (lpAsmEdit && lpAsm)
        lpAsmEdit->LoadFromParser(lpAsm);
    if (!lpGrid)
        return Res_Ok;
    // Cleared before the size is looked at, so a rebuild without messages does not keep the rows
    // of the one before.
    lpGrid->Clear();
    const unsigned long dwSize = lpMessages ? lpMessages->GetSize() : 0;
    // The comparison comes first for two reasons: it rules out a null lpMessages, whose size
    // counts as 0, and it keeps the unsigned subtraction from wrapping. With a skip of 2, 2 bytes
    // give no rows and 10 bytes give 8 to read.
    if (dwSize > dwSkip && lpMessages->GetData())
        FillGrid(lpGrid, lpMessages->GetData() + dwSkip, dwSize - dwSkip);
    lpGrid->Redraw();
    return Res_Ok;
}

Result CPluginSystem::UpdateVertexShaderData(CFile_Parser* lpHlsl, CFile_Parser* lpAsm, CFile_Parser* lpMessages)
{
    return UpdateShaderViews(ShaderControl_VertexHlsl, ShaderControl_VertexAsm, ShaderControl_VertexDebug, lpHlsl,
                             lpAsm, lpMessages, 0);
}

// Differs from the vertex version in its slots and in starting past the first
// ShaderPixelMessagesSkip bytes.
Result CPluginSystem::UpdatePixelShaderData(CFile_Parser* lpHlsl, CFile_Parser* lpAsm, CFile_Parser* lpMessages)
{
    return UpdateShaderViews(ShaderControl_PixelHlsl, ShaderControl_PixelAsm, ShaderControl_PixelDebug, lpHlsl, lpAsm,
                             lpMessages, ShaderPixelMessagesSkip);
}
