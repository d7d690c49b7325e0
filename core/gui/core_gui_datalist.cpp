/*
 * Shows data nodes as tables of argument names and values inside a child tree control. The nodes
 * live in the list, while the tree holds one empty-looking key per node that carries the node's
 * address and a render callback. AddData builds those keys, and when the tree draws one,
 * RenderDataCallback leads back into DrawTable, which paints straight into the theme's back
 * buffer. Load and Save move only the nodes, so AddData has to run after Load and before the tree
 * is drawn again, or its keys would still point at deleted nodes.
 */
#include "core_gui_datalist.h"

#include <cwchar>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_tree.h"

CGui_DataList::CGui_DataList() {}

CGui_DataList::~CGui_DataList() {}

// The window has to exist before RefreshSize, and the size is needed to place the tree. A tree
// that cannot be made does not fail Create; AddData then reports Res_Error.
Result CGui_DataList::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_DataList: failed to create window") != Res_Ok)
        return Res_Error;
    kBrush.Create(219, 213, 117);
    kHighlightBrush.Create(234, 229, 174);
    kGroundBrush.Create(245, 245, 217);
    RefreshSize();
    if (CGui_Tree* lpTree = AddTree(0, 0x1007901, 0))
    {
        lpTree->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpTree->SetBackColor(CMath_Color(170.0f / 255.0f, 170.0f / 255.0f, 170.0f / 255.0f, 0.0f));
        lpTree->SetPosition(0, 0, iWidth, iHeight);
    }
    return Res_Ok;
}

CGui_Tree* CGui_DataList::GetDataTree() { return CGui_Window::GetTree(0); }

CSys_DataNode* CGui_DataList::AddDataNode() { return kNodes.Add(); }

Result CGui_DataList::AddData()
{
    CGui_Tree* lpTree = GetDataTree();
    if (!lpTree)
        return Res_Error;
    TTree<SGui_TreeData>* lpData = lpTree->GetTree();
    // Starts from an empty tree, so repeated calls do not pile up keys. A node whose folder or key
    // cannot be made is left out, and the result is still Res_Ok.
    lpData->DeleteAll();
    TTree<SGui_TreeData>::CTreeFolder* lpRoot = lpData->GetRootFolder();
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        CSys_DataNode* lpNode = kNodes[i];
        const wchar_t* lpName = lpNode->GetName()->Get();
        TTree<SGui_TreeData>::CTreeFolder* lpFolder = lpRoot->FindFolder(lpName);
        if (!lpFolder)
            lpFolder = lpRoot->AppendFolder(lpName);
        // Keys are appended, not looked up by name: every node gets its own line.
        TTree<SGui_TreeData>::CTreeKey* lpKey = lpFolder ? lpFolder->AppendKey(L" ") : nullptr;
        if (!lpKey)
            continue;
        lpKey->iIcon = -1;
        lpKey->dwFlags = GTF_Disabled;
        lpKey->kText = L"";
        lpKey->dwUserValue = 0;
        unsigned long long qwHeight = 20ull * lpNode->GetNumData();
        lpKey->iHeight = qwHeight > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(qwHeight);
        lpKey->SetRenderCallback(RenderDataCallback, lpNode, this);
    }
    Resize();
    lpTree->Resize();
    return Res_Ok;
}

// The two pointers are the ones AddData registered, the node and this list, so the casts must
// match that SetRenderCallback call.
Result CGui_DataList::RenderDataCallback(CGui_Theme* lpTheme, int, int iTop, int iRight, int iLineHeight,
                                         POINT kCursor, void* lpNode, CGui_Window* lpWindow)
{
    if (lpTheme && lpNode && lpWindow)
        static_cast<CGui_DataList*>(lpWindow)->DrawTable(lpTheme, iTop, iRight, iLineHeight, kCursor,
                                                         static_cast<CSys_DataNode*>(lpNode));
    return Res_Ok;
}

static void FormatValue(CSys_Argument* lpArgument, wchar_t* lpText, size_t dwSize)
{
    switch (lpArgument->GetType())
    {
    case CSys_ArgumentData::Type_Float:
        _snwprintf(lpText, dwSize, L"%f", static_cast<double>(lpArgument->GetFloat()));
        break;
    case CSys_ArgumentData::Type_Int:
        _snwprintf(lpText, dwSize, L"%d", lpArgument->GetInt());
        break;
    case CSys_ArgumentData::Type_Bool:
        // Only the value 1 reads as true.
        _snwprintf(lpText, dwSize, L"%s", lpArgument->GetBool() == 1 ? L"true" : L"false");
        break;
    case CSys_ArgumentData::Type_String:
        _snwprintf(lpText, dwSize, L"%s", lpArgument->GetString() ? lpArgument->GetString() : L"");
        break;
    default:
        lpText[0] = 0;
        break;
    }
    // _snwprintf writes no terminator when the text fills the buffer, so a string of 512 or more
    // characters is cut to 511 here.
    lpText[dwSize - 1] = 0;
}

void CGui_DataList::DrawTable(CGui_Theme* lpTheme, int iTop, int iRight, int iLineHeight, POINT kCursor,
                              CSys_DataNode* lpNode)
{
    HDC hBack = lpTheme->GetBackDC();
    // The saved state brings back the pen and the other DC settings at the end, as the back DC is
    // shared with the rest of the theme's drawing.
    int iSaved = SaveDC(hBack);
    CGui_Pen* lpPen = lpTheme->GetPen(6);
    if (lpPen)
        SelectObject(hBack, lpPen->GetPen());
    MoveToEx(hBack, 225, iTop, nullptr);
    LineTo(hBack, 225, iTop + iLineHeight);
    // Rows below the window's bottom are not drawn.
    int iBottom = 0x3FFFFFFF;
    RECT kClip;
    if (GetClipBox(hBack, &kClip) != ERROR)
        iBottom = kClip.bottom;
    // Rows above the window are skipped without drawing.
    int iFirstRow = iTop < -20 ? (-20 - iTop) / 20 : 0;
    for (int y = iTop + 20 * iFirstRow; y < iBottom; y += 20)
    {
        // Both comparisons are strict, so a cursor exactly on a dividing line highlights no row.
        // The fill comes before the line at y, which would otherwise be covered.
        if (y < kCursor.y && kCursor.y < y + 20)
        {
            RECT kCell{225, y, iRight, y + 20};
            FillRect(hBack, &kCell, kHighlightBrush.GetBrush());
        }
        MoveToEx(hBack, 25, y, nullptr);
        LineTo(hBack, iRight, y);
        if (y + 20 >= iTop + iLineHeight)
            break;
    }
    // Painted after the rows so that it lies over whatever they left in the first 25 pixels.
    RECT kGutter{-1, iTop, 25, iTop + iLineHeight + 1};
    FillRect(hBack, &kGutter, kGroundBrush.GetBrush());
    CGui_Font* lpFont = lpTheme->GetFont(0);
    for (unsigned long i = static_cast<unsigned long>(iFirstRow); lpFont && i < lpNode->GetNumData(); ++i)
    {
        // Computed in 64 bits because the row index is bounded only by the argument count; the
        // cast to int further down is reached only for rows above iBottom.
        long long y = iTop + 20ll * i;
        if (y >= iBottom)
            break;
        CSys_Argument* lpArgument = lpNode->GetDataByIndex(i);
        // Row 4 of the example at y = -20 ends at 0 and is skipped here, as nothing of it shows.
        if (y + 20 <= 0 || !lpArgument)
            continue;
        wchar_t szValue[512];
        FormatValue(lpArgument, szValue, 512);
        lpFont->SetColor(120, 120, 100);
        lpFont->Write(hBack, lpArgument->GetName() ? lpArgument->GetName() : L"", GRF_AlignLeft, 30,
                      static_cast<int>(y), 185, 20);
        lpFont->SetColor(0, 0, 0);
        // The value column starts at 230 and ends 5 pixels short of iRight.
        lpFont->Write(hBack, szValue, GRF_AlignLeft, 230, static_cast<int>(y), iRight - 235, 20);
    }
    RestoreDC(hBack, iSaved);
}

Result CGui_DataList::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addfragment:");
        kNodes[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGui_DataList::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    kNodes.DeleteAll();
    kName = lpParser->GetFilename() ? lpParser->GetFilename() : L"";
    wchar_t szLine[Parser_LineSize];
    for (;;)
    {
        // A file that ends early still yields Res_Ok, so the log line is the only sign of it.
        if (lpParser->GetLine(szLine, Parser_LineSize) != Res_Ok)
        {
            wchar_t szName[280];
            EscapeHtml(kName.Get(), szName, 280);
            GuiLog(Log_Warning, L"Core::CGui_DataList: %s ended before the list's closing brace (%d nodes read)", szName,
                   static_cast<int>(kNodes.GetNumItems()));
            break;
        }
        const wchar_t* p = szLine;
        while (*p == L' ' || *p == L'\t')
            ++p;
        if (*p == L'}')
            break;
        // Lines that do not start with the tag are passed over, which is also how the opening "{"
        // is dealt with. The 12 is the length of "addfragment:".
        if (std::wcsncmp(p, L"addfragment:", 12) != 0)
            continue;
        CSys_DataNode* lpNode = kNodes.Add();
        // The node reads its own block from the same parser, so its closing brace does not reach
        // the test above.
        if (lpNode)
            lpNode->Load(lpParser, lpCallback);
        else
        {
            CSys_DataNode kScratch; // keeps the node's block from ending the list
            kScratch.Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

int CGui_DataList::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
        if (CGui_Tree* lpTree = GetDataTree())
            lpTree->SetPosition(0, 0, iWidth, iHeight);
        ForceRedraw();
        break;
    case WM_TIMER:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ForceRedraw();
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hWnd);
        ForceRedraw();
        break;
    case WM_PAINT:
    {
        HDC hWindowDC = nullptr;
        if (lpTheme && lpTheme->BeginScene(hWnd, &hWindowDC) == Res_Ok)
        {
            RefreshSize();
            lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
            lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
            lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
        }
        // Goes on to DefWindowProcW, which validates the update region; without that a failed
        // BeginScene would bring WM_PAINT back endlessly.
        break;
    }
    case WM_ERASEBKGND:
        // Tells Windows the background is done, since WM_PAINT presents the full client area and
        // erasing first would flicker.
        return 1;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
