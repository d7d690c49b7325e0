// The timeline's model: creation, the template file and skins, the
// channel-set block, moves, selection, rows and their hit tests.
#include "core_gui_timeline.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_scrollbar.h"
#include "core_system_textvalues.h"

namespace
{
using guieditor::SLogName;

// These short names are used through the whole file. A Group holds lines in display order, a Line
// owns one channel, and a Key is one entry of that channel with a time and its values.
typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;
typedef TChannelList<float, 4>::SData Key;

// The value of a line that is the keyword followed by a blank, a tab or the
// line end; null for any other line.
const wchar_t* Keyword(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    size_t n = std::wcslen(lpKeyword);
    if (std::wcsncmp(lpLine, lpKeyword, n) != 0)
        return nullptr;
    // A match of n characters means the line is at least that long, so this reads at worst its
    // terminator. Without the check on the next character a longer word would pass: "icon: 3" is
    // accepted for "icon:", while "icon:3" gives null and the line is ignored.
    wchar_t c = lpLine[n];
    if (c != 0 && c != L' ' && c != L'\t')
        return nullptr;
    return CoreText::ValueAfter(lpLine, n);
}

// Unreadable numbers leave the value as it was.
void ReadUnsigned(const wchar_t* p, unsigned long& dwValue)
{
    unsigned long v;
    if (CoreText::ReadUnsigned(p, v))
        dwValue = v;
}

void ReadSigned(const wchar_t* p, int& iValue)
{
    unsigned long v;
    if (CoreText::ReadUnsigned(p, v))
        iValue = static_cast<int>(v);
}

// Reads lines until the block ends. With a null node, when the list could not supply an entry, the
// lines are still consumed, so the caller goes on after this block and does not take its contents
// for its own.
void ReadNodeTemplate(CGui_Timeline::SNodeTemplate* lpNode, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v;
        if (!lpNode)
            continue;
        if ((v = Keyword(szLine, L"addtitle:")))
            lpNode->kTitle = v;
        else if ((v = Keyword(szLine, L"addmaxnuminstances:")))
            ReadUnsigned(v, lpNode->dwMaxInstances);
        else if ((v = Keyword(szLine, L"adddefaulttime:")))
            ReadSigned(v, lpNode->iDefaultTime);
        else if ((v = Keyword(szLine, L"adddefaultlength:")))
            ReadSigned(v, lpNode->iDefaultLength);
    }
}

void ReadLineTemplate(CGui_Timeline::SLineTemplate* lpLine, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v;
        // The nested block is tested before the null check because it has to be read through even
        // when there is no line to fill. Skipping it as a plain line would let its closing brace
        // end this block too early.
        if (Keyword(szLine, L"addnodetemplate:"))
            ReadNodeTemplate(lpLine ? lpLine->kNodes.Add() : nullptr, lpParser);
        else if (!lpLine)
            continue;
        else if ((v = Keyword(szLine, L"addtitle:")))
            lpLine->kTitle = v;
        else if ((v = Keyword(szLine, L"addicon:")))
            ReadUnsigned(v, lpLine->dwIcon);
        else if ((v = Keyword(szLine, L"addskin:")))
            ReadUnsigned(v, lpLine->dwSkin);
        else if ((v = Keyword(szLine, L"addmaxinstances:")))
            ReadUnsigned(v, lpLine->dwMaxInstances);
    }
}

// Works like ReadLineTemplate one level up, passing null down when this group or the new line has
// no storage. The keywords differ between the levels: a group takes "icon:" and "skin:", a line
// takes "addicon:" and "addskin:".
void ReadGroupTemplate(CGui_Timeline::SGroupTemplate* lpGroup, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v;
        if (Keyword(szLine, L"addlinetemplate:"))
            ReadLineTemplate(lpGroup ? lpGroup->kLines.Add() : nullptr, lpParser);
        else if (!lpGroup)
            continue;
        else if ((v = Keyword(szLine, L"addtitle:")))
            lpGroup->kTitle = v;
        else if ((v = Keyword(szLine, L"adddescription:")))
            lpGroup->kDescription = v;
        else if ((v = Keyword(szLine, L"icon:")))
            ReadUnsigned(v, lpGroup->dwIcon);
        else if ((v = Keyword(szLine, L"skin:")))
            ReadUnsigned(v, lpGroup->dwSkin);
        else if ((v = Keyword(szLine, L"addmaxinstances:")))
            ReadUnsigned(v, lpGroup->dwMaxInstances);
    }
}

// "titlecolor:" is decimal; bytes alpha, red, green, blue from high to low
// ("0x..." stops at the 0 and reads as 0).
void ReadSkin(CGui_Timeline::STimelineSkinData* lpSkin, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v;
        if (!lpSkin)
            continue;
        if ((v = Keyword(szLine, L"icon:")))
            ReadUnsigned(v, lpSkin->dwIcon);
        else if ((v = Keyword(szLine, L"length:")))
            ReadSigned(v, lpSkin->iLength);
        else if ((v = Keyword(szLine, L"titlecolor:")))
        {
            // Starting from 0 means an unreadable number gives black with alpha 0. As an example,
            // 4278190335 is 0xFF0000FF, which gives alpha 1, red 0, green 0 and blue 1.
            unsigned long c = 0;
            ReadUnsigned(v, c);
            if (v[0] == L'0' && (v[1] == L'x' || v[1] == L'X'))
                c = 0;
            lpSkin->kColors[0] = CMath_Color(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                                             ((c >> 24) & 255) / 255.0f);
            // Only entry 0 is set here; _GenerateSkins later fills all three from it. The old
            // brush is destroyed first because a block may hold more than one "titlecolor:" line.
            lpSkin->kBrushes[0].Destroy();
            lpSkin->kBrushes[0].Create((c >> 16) & 255, (c >> 8) & 255, c & 255);
        }
    }
}
} // namespace

// These defaults stay for whatever a skin block leaves out. A skin without "titlecolor:" keeps
// blue 0, so _GenerateSkins works with hue 0 for it.
CGui_Timeline::STimelineSkinData::STimelineSkinData() : dwIcon(0xFFFFFFFF), iLength(10)
{
    for (CMath_Color& c : kColors)
        c = CMath_Color(0, 0, 0, 0);
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------
CGui_Timeline::CGui_Timeline()
    : dwSelectedGroup(None), dwSelectedLine(None), dwSelectedKey(None), iDragState(0), lpScrollbar(nullptr),
      iLineHeight(20), iGroupHeight(20), lpNodeRender(nullptr), lpNodeRenderData(nullptr), kPaintBox{0, 0, 0, 0}
{
    // The range in use until Load replaces it with the length of the set data. SortAllChannels
    // falls back to the same 5 when a loaded length is not finite.
    fMaxRange = 5.0f;
    fCurrentRange = 0.0f;
    SetInsets(200, 20, 50, 0);
    SetMovement(1, 0);
    kEditLine.SetMaxStringLength(128);
}

CGui_Timeline::~CGui_Timeline()
{
    // The scroll bar is a child: the window base deletes it.
    lpScrollbar = nullptr;
    // The call is qualified because this class has its own Destroy, which does nothing and hides
    // the one of the window base.
    CGui_Window::Destroy();
}

// The window comes first, since the scroll bar becomes its child; if that fails, nothing after it
// is touched. A scroll bar that cannot be made is not an error here, which is why the other
// methods test lpScrollbar before using it.
Result CGui_Timeline::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Timeline: failed to create window") != Res_Ok)
        return Res_Error;
    // Each font is destroyed before it is created, so that running Create again replaces the
    // fonts.
    kLineFont.Destroy();
    kLineFont.Create(L"Tahoma", 13, 0);
    kHoverLineFont.Destroy();
    kHoverLineFont.Create(L"Tahoma", 13, 1);
    kGroupFont.Destroy();
    kGroupFont.Create(L"Tahoma", 13, 0);
    kHoverGroupFont.Destroy();
    kHoverGroupFont.Create(L"Tahoma", 13, 1);
    kTitleFont.Destroy();
    kTitleFont.Create(L"Tahoma", 15, 3);
    lpScrollbar = AddScrollbar(0, 0x7901, 0);
    if (lpScrollbar)
    {
        lpScrollbar->SetTextColor(CMath_Color(1, 1, 1, 1));
        lpScrollbar->SetBackColor(CMath_Color(0.745f, 0.745f, 0.745f, 1));
        lpScrollbar->SetStep(10);
        for (unsigned long i = 0; i < 3; ++i)
            if (CGui_Window* lpPart = lpScrollbar->GetControl(i))
                lpPart->SetBackColor(CMath_Color(0.843f, 0.843f, 0.843f, 1));
    }
    // The layout runs last, when the window and the scroll bar it has to arrange exist.
    OnLayout(true);
    return Res_Ok;
}

CGui_Timeline* CGui_Window::AddTimeline(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Timeline>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Timeline* CGui_Window::GetTimeline(unsigned long dwSearchID)
{
    // A child with this id that is some other kind of control gives null through the cast.
    return dynamic_cast<CGui_Timeline*>(GetControl(dwSearchID));
}

// ---------------------------------------------------------------------------
// Template file and skins
// ---------------------------------------------------------------------------
void CGui_Timeline::ParseTemplates(CFile_Parser* lpParser)
{
    // A stray "}" at the top level is passed over like any other line.
    wchar_t szLine[Parser_LineSize];
    // GetBlockLine also fails on a stray "}", so a failure alone does not mean the end of the
    // file. The offset decides: if it moved forward and is still inside the file, reading goes on;
    // if it stood still or reached the size, the loop ends. The test for movement is what rules
    // out an endless loop.
    for (;;)
    {
        unsigned long dwBefore = lpParser->GetOffset();
        if (lpParser->GetBlockLine(szLine) != Res_Ok)
        {
            if (lpParser->GetOffset() <= dwBefore || lpParser->GetOffset() >= lpParser->GetSize())
                break;
            continue;
        }
        if (Keyword(szLine, L"addgrouptemplate:"))
            ReadGroupTemplate(kGroupTemplates.Add(), lpParser);
        else if (Keyword(szLine, L"addskindata:"))
            ReadSkin(kTimelineSkins.Add(), lpParser);
    }
}

// Adds one skin with three shades. LoadInitDataFromFile calls _GenerateSkins right afterwards,
// which replaces the colours and brushes; what carries over from here is the blue of the first
// row, used as the hue, and the alpha of 0.
void CGui_Timeline::InitDefaultSkin()
{
    STimelineSkinData* lpSkin = kTimelineSkins.Add();
    if (!lpSkin)
        return;
    static const unsigned long kRgb[3][3] = {{219, 213, 117}, {234, 229, 174}, {245, 245, 217}};
    lpSkin->dwIcon = 0xFFFFFFFF;
    lpSkin->iLength = 10;
    for (int i = 0; i < 3; ++i)
    {
        lpSkin->kColors[i] = CMath_Color(kRgb[i][0] / 255.0f, kRgb[i][1] / 255.0f, kRgb[i][2] / 255.0f, 0.0f);
        lpSkin->kBrushes[i].Destroy();
        lpSkin->kBrushes[i].Create(kRgb[i][0], kRgb[i][1], kRgb[i][2]);
    }
}

Result CGui_Timeline::LoadInitDataFromFile(const wchar_t* lpPath)
{
    kSkins.DeleteAll();
    kInitFile = lpPath ? lpPath : L"";
    CFile_Parser kParser;
    Result r = Res_Ok;
    if (lpPath && kParser.Load(lpPath, 1) == Res_Ok)
        ParseTemplates(&kParser);
    else
    {
        GuiLog(Log_Warning, L"Core::CGui_Timeline: cannot read the timeline templates of \"%s\"",
               SLogName(kInitFile.Get()).szText);
        r = Res_Error;
    }
    // This comes after parsing and also after a failed load, so that GetGroupSkin has a skin to
    // return. It must stay before _GenerateSkins, which only handles skins already in the list.
    if (!kTimelineSkins.GetNumItems())
        InitDefaultSkin();
    _GenerateSkins();
    return r;
}

// Rebuilds the three shades of every skin from one hue, taken from the blue part of colour 0. Each
// row of the table is the lightness and saturation of one shade, from darker to lighter. The alpha
// values are kept.
Result CGui_Timeline::_GenerateSkins()
{
    static const float kRows[3][2] = {{175, 86}, {203, 83}, {231, 128}};
    for (unsigned long i = 0; i < kTimelineSkins.GetNumItems(); ++i)
    {
        STimelineSkinData* lpSkin = kTimelineSkins[i];
        float b = lpSkin->kColors[0].b;
        // The hue is taken before the inner loop because its first pass overwrites colour 0. A
        // blue of 0.5 gives floor(127.5) = 127; a value outside 0 to 1, or one that is not a
        // number, gives 0.
        float fHue = b >= 0.0f && b <= 1.0f ? std::floor(255.0f * b) : 0.0f;
        for (int k = 0; k < 3; ++k)
        {
            unsigned long c = HLSToRGB(fHue, kRows[k][0], kRows[k][1]);
            unsigned long r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255;
            lpSkin->kColors[k] = CMath_Color(r / 255.0f, g / 255.0f, bl / 255.0f, lpSkin->kColors[k].a);
            lpSkin->kBrushes[k].Destroy();
            lpSkin->kBrushes[k].Create(r, g, bl);
        }
    }
    return Res_Ok;
}

CGui_Timeline::STimelineSkinData* CGui_Timeline::GetGroupSkin(unsigned long dwGroup)
{
    Group* lpGroup = kSetData.GetGroup(dwGroup);
    unsigned long n = kTimelineSkins.GetNumItems();
    // With 3 skins, a group whose skin number is 7 gets skin 1. Testing n first avoids a modulo by
    // zero when the list is empty.
    return lpGroup && n ? kTimelineSkins[lpGroup->dwSkin % n] : nullptr;
}

// ---------------------------------------------------------------------------
// Channel-set block
// ---------------------------------------------------------------------------
Result CGui_Timeline::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    // The keyword line has to come directly before the set data's own block, because Load hands
    // the parser to kSetData as soon as it has read that keyword.
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addsetdata:");
    kSetData.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGui_Timeline::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The old groups go first, so a null parser leaves an empty set, and several "addsetdata:"
    // blocks add up instead of replacing one another.
    kSetData.Destroy();
    if (lpParser)
    {
        wchar_t szLine[Parser_LineSize];
        while (lpParser->GetBlockLine(szLine) == Res_Ok)
            if (Keyword(szLine, L"addsetdata:"))
                kSetData.Load(lpParser, lpCallback);
        SortAllChannels(lpParser->GetFilename());
    }
    // Must follow SortAllChannels, which may have replaced a length that is not finite.
    fMaxRange = kSetData.GetLength();
    // The selected indexes survive a reload as long as they still name a key in the new data.
    // Otherwise only the key is cleared, while the selected group and line numbers stay as they
    // were.
    if (dwSelectedKey != None && !(kSetData.GetLine(dwSelectedGroup, dwSelectedLine) &&
                                   dwSelectedKey < kSetData.GetNumLineChannelNodes(dwSelectedGroup, dwSelectedLine)))
        dwSelectedKey = None;
    if (hWnd)
        SyncScrollbar();
    return Res_Ok;
}

// Keys come from outside in any order: times that are not finite are
// dropped (logged), the others sorted.
void CGui_Timeline::SortAllChannels(const wchar_t* lpFile)
{
    unsigned long dwDropped = 0;
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
        for (unsigned long l = 0; l < kSetData.GetNumLines(g); ++l)
        {
            Line* lpLine = kSetData.GetLine(g, l);
            TArray<Key>* lpKeys = lpLine->kChannel.GetData();
            // Runs from the last key to the first, so a deletion does not shift keys still to be
            // visited. The test comes before the decrement, so an empty channel ends at once and
            // the unsigned index does not wrap inside the loop.
            for (unsigned long k = lpKeys->GetNumItems(); k-- > 0;)
                if (!std::isfinite((*lpKeys)[k]->fTime))
                {
                    lpLine->kChannel.Delete(k);
                    ++dwDropped;
                }
            // Sorting follows the removal because a time that is not a number compares false with
            // everything and would leave the order undefined.
            lpLine->kChannel.SortData(nullptr);
        }
    if (dwDropped)
        GuiLog(Log_Warning, L"Core::CGui_Timeline: %u keys without a finite time dropped from \"%s\"", dwDropped,
               SLogName(lpFile).szText);
    if (!std::isfinite(kSetData.GetLength()))
    {
        GuiLog(Log_Warning, L"Core::CGui_Timeline: the length in \"%s\" is not finite, 5 is used",
               SLogName(lpFile).szText);
        kSetData.SetLength(5.0f);
    }
}

// ---------------------------------------------------------------------------
// Plain operations
// ---------------------------------------------------------------------------
Result CGui_Timeline::SetTitle(const wchar_t* lpText)
{
    kTitle = lpText ? lpText : L"";
    return Res_Ok;
}

Result CGui_Timeline::SetLineHeight(int iPixels)
{
    // The row height feeds the total height, so the scroll bar has to be brought up to date after
    // the change.
    iLineHeight = iPixels;
    return SyncScrollbar();
}

Result CGui_Timeline::SyncScrollbar()
{
    if (hWnd)
        SendMessageW(hWnd, GWM_Changed, dwID, 0);
    return Res_Ok;
}

Result CGui_Timeline::SetScrollbarPosition(unsigned long dwPosition)
{
    return lpScrollbar ? lpScrollbar->SetCurrent(dwPosition) : Res_Error;
}

// Without a scroll bar the position is 0, and the row calculations below simply start at the top
// inset.
unsigned long CGui_Timeline::GetScrollbarPosition() const { return lpScrollbar ? lpScrollbar->GetCurrent() : 0; }

// Index 0 is refused because g - 1 would wrap. The selection is stored as indexes and is not
// changed by any of the four moves, so a caller that wants it to follow the moved entry has to
// update it as well.
Result CGui_Timeline::MoveGroupUp(unsigned long g)
{
    TPArray<Group>* lpGroups = kSetData.GetGroups();
    if (g == 0 || g >= lpGroups->GetNumItems())
        return Res_Error;
    return lpGroups->Switch(g, g - 1);
}

Result CGui_Timeline::MoveGroupDown(unsigned long g)
{
    TPArray<Group>* lpGroups = kSetData.GetGroups();
    if (g + 1 >= lpGroups->GetNumItems())
        return Res_Error;
    return lpGroups->Switch(g, g + 1);
}

Result CGui_Timeline::MoveLineUp(unsigned long g, unsigned long l)
{
    Group* lpGroup = kSetData.GetGroup(g);
    if (!lpGroup || l == 0 || l >= lpGroup->kLines.GetNumItems())
        return Res_Error;
    return lpGroup->kLines.Switch(l, l - 1);
}

Result CGui_Timeline::MoveLineDown(unsigned long g, unsigned long l)
{
    Group* lpGroup = kSetData.GetGroup(g);
    if (!lpGroup || l + 1 >= lpGroup->kLines.GetNumItems())
        return Res_Error;
    return lpGroup->kLines.Switch(l, l + 1);
}

// Checks all three indexes before storing any, so a failed call leaves the previous selection
// whole.
Result CGui_Timeline::SelectNode(unsigned long g, unsigned long l, unsigned long k)
{
    if (!kSetData.GetLine(g, l) || k >= kSetData.GetNumLineChannelNodes(g, l))
        return Res_Error;
    dwSelectedGroup = g;
    dwSelectedLine = l;
    dwSelectedKey = k;
    return Res_Ok;
}

Result CGui_Timeline::RemoveSelection()
{
    // Only the key is deselected, and a drag in progress ends with it. The selected group and line
    // remain, so the row stays selected.
    dwSelectedKey = None;
    iDragState = 0;
    return Res_Ok;
}

// The data pointer is stored and handed back on each call, so it must stay valid for as long as
// the callback is set. A null function turns the callback off.
Result CGui_Timeline::SetRenderCallback(NodeRenderFunction lpFunction, void* lpData)
{
    lpNodeRender = lpFunction;
    lpNodeRenderData = lpData;
    return Res_Ok;
}

Result CGui_Timeline::RenderCallback(CGui_Theme* lpRenderTheme, int x, int y, int w, int h,
                                     STimelineNodeRenderCallback& kRecord)
{
    // The callback's own result is ignored, so a failing callback does not stop the caller.
    if (lpNodeRender)
        lpNodeRender(lpRenderTheme, x, y, w, h, kRecord, lpNodeRenderData);
    return Res_Ok;
}

void CGui_Timeline::NotifyParent(long long qlParam)
{
    // The parent handles the message before this returns and may read or change the timeline
    // meanwhile. Indexes and pointers taken before the call should not be relied on after it.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, static_cast<LPARAM>(qlParam));
}

CSys_ChannelSetData::CLine* CGui_Timeline::SelectedLine() { return kSetData.GetLine(dwSelectedGroup, dwSelectedLine); }

bool CGui_Timeline::IsBoolLine(unsigned long g, unsigned long l)
{
    Line* lpLine = kSetData.GetLine(g, l);
    return lpLine && lpLine->dwControllerType == CSys_ChannelSetData::Controller_Bool;
}

void CGui_Timeline::CopyTitleToEditLine()
{
    Group* lpGroup = kSetData.GetGroup(dwSelectedGroup);
    Line* lpLine = SelectedLine();
    // The line's title is preferred; with only a group selected its header title is used, and with
    // neither the text is empty.
    const wchar_t* lpText = lpLine ? lpLine->kTitle.Get() : (lpGroup ? lpGroup->kTitle.Get() : L"");
    // The title is passed as an argument to "%s" and not as the format, so a percent sign in it is
    // kept as text.
    kEditLine.Write(1, L"%s", lpText ? lpText : L"");
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------
int CGui_Timeline::_GetTotalHeight()
{
    // With both heights at 20, an open group of 3 lines and a collapsed one give 20 + 60 + 20 =
    // 100. The top inset is not included.
    int iTotal = 0;
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpGroup = kSetData.GetGroup(g);
        iTotal += iGroupHeight;
        if (!(lpGroup->dwFlags & Group_Collapsed))
            iTotal += iLineHeight * static_cast<int>(lpGroup->kLines.GetNumItems());
    }
    return iTotal;
}

unsigned long CGui_Timeline::_GetNumVisibleLines()
{
    unsigned long n = 0;
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpGroup = kSetData.GetGroup(g);
        // The 1 is the header row, which a collapsed group still shows. An open group of 3 lines
        // and a collapsed one count 4 + 1 = 5.
        n += (lpGroup->dwFlags & Group_Collapsed) ? 1 : lpGroup->kLines.GetNumItems() + 1;
    }
    return n;
}

Result CGui_Timeline::GetLineOrGroupData(int x, int y, unsigned long* lpGroup, unsigned long* lpLine, int* lpHeader,
                                         int* lpTop, int* lpNameColumn)
{
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpData = kSetData.GetGroup(g);
        unsigned long dwLines = (lpData->dwFlags & Group_Collapsed) ? 0 : lpData->kLines.GetNumItems();
        for (unsigned long r = 0; r <= dwLines; ++r)
        {
            int iRowHeight = r == 0 ? iGroupHeight : iLineHeight;
            if (iTop <= y && y < iTop + iRowHeight)
            {
                if (lpGroup)
                    *lpGroup = g;
                if (lpLine)
                    *lpLine = r == 0 ? None : r - 1;
                if (lpHeader)
                    *lpHeader = r == 0 ? 1 : 0;
                if (lpTop)
                    *lpTop = iTop;
                // x plays no part in finding the row; it only decides this flag, and both edges of
                // the name column are excluded.
                if (lpNameColumn)
                    *lpNameColumn = 0 < x && x < iLeftInset ? 1 : 0;
                return Res_Ok;
            }
            iTop += iRowHeight;
        }
    }
    // No output has been written at this point, so callers must not read them after an error.
    return Res_Error;
}

TChannelList<float, 4>::SData* CGui_Timeline::GetNodeUnderPosition(int x, int y, unsigned long* lpGroup,
                                                                   unsigned long* lpLine, unsigned long* lpKey)
{
    if (!HasWorkArea(iWidth, iHeight))
        return nullptr;
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpData = kSetData.GetGroup(g);
        iTop += iGroupHeight;
        if (lpData->dwFlags & Group_Collapsed)
            continue;
        // The row top advances in the loop header so that the continue below still moves on to the
        // next row.
        for (unsigned long l = 0; l < lpData->kLines.GetNumItems(); iTop += iLineHeight, ++l)
        {
            if (!(iTop <= y && y < iTop + iLineHeight))
                continue;
            TArray<Key>* lpKeys = lpData->kLines[l]->kChannel.GetData();
            for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
            {
                int kx = KeyX((*lpKeys)[k]->fTime);
                // Both ends are excluded: a key at x = 300 is hit from 291 to 309. Where keys
                // overlap, the one with the lower index wins.
                if (kx - 10 < x && x < kx + 10)
                {
                    if (lpGroup)
                        *lpGroup = g;
                    if (lpLine)
                        *lpLine = l;
                    if (lpKey)
                        *lpKey = k;
                    return (*lpKeys)[k];
                }
            }
        }
    }
    return nullptr;
}

TRectangle<int> CGui_Timeline::GetNodePosition(unsigned long g, unsigned long l, unsigned long k)
{
    Line* lpLine = kSetData.GetLine(g, l);
    if (!lpLine || k >= lpLine->kChannel.GetData()->GetNumItems())
        return TRectangle<int>(0, 0, 0, 0);
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    // The loop needs no null check, because GetLine has already found group g and so all the
    // groups before it exist.
    for (unsigned long i = 0; i < g; ++i)
    {
        Group* lpData = kSetData.GetGroup(i);
        iTop += iGroupHeight;
        if (!(lpData->dwFlags & Group_Collapsed))
            iTop += iLineHeight * static_cast<int>(lpData->kLines.GetNumItems());
    }
    iTop += iGroupHeight + iLineHeight * static_cast<int>(l);
    return TRectangle<int>(KeyX((*lpLine->kChannel.GetData())[k]->fTime), iTop, 20, 20);
}
