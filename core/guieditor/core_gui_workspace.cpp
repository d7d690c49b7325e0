// The logical plane, the node template set with its file, and the bare
// workspace renderer window.
#include "core_gui_workspace.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_system_log.h"
#include "core_system_logtext.h"
#include "core_system_textvalues.h"

namespace
{
using guieditor::Clamp;
using guieditor::SLogName;

// The value after a keyword at the start of the line, or null.
const wchar_t* KeyValue(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    // The colon is part of each keyword, so "title:" does not match a line that begins with
    // "titlecolor:". The comparison is case-sensitive and starts at the first character, which
    // also keeps "type:" from matching "subtype:".
    size_t n = std::wcslen(lpKeyword);
    if (std::wcsncmp(lpLine, lpKeyword, n) != 0)
        return nullptr;
    return CoreText::ValueAfter(lpLine, n);
}

// A value that cannot be read leaves the target as it was, so a malformed line keeps the default
// set by the constructor.
void ReadUnsignedValue(const wchar_t* p, unsigned long& dwValue)
{
    unsigned long v;
    if (CoreText::ReadUnsigned(p, v))
        dwValue = v;
}

void ReadSignedValue(const wchar_t* p, int& iValue)
{
    unsigned long v;
    if (CoreText::ReadUnsigned(p, v))
        iValue = static_cast<int>(v);
}

// "0x" followed by hexadecimal digits; anything else leaves the value.
void ReadHexValue(const wchar_t* p, unsigned long& dwValue)
{
    // The tests run from left to right and stop at the first mismatch, so an empty or
    // one-character value is never read past its terminator.
    if (p[0] != L'0' || (p[1] != L'x' && p[1] != L'X') || !std::iswxdigit(p[2]))
        return;
    dwValue = static_cast<unsigned long>(std::wcstoul(p + 2, nullptr, 16));
}

unsigned long ByteOf(float x)
{
    // Written as a negated comparison so that NaN also ends up here. Converting NaN or a negative
    // number to an unsigned integer would be undefined.
    if (!(x >= 0.0f))
        return 0;
    if (x > 1.0f)
        return 255;
    // Adding one half rounds to the nearest byte. A byte divided by 255 and multiplied back may
    // land just under its integer, say 116.99999, and still returns 117, so colours survive a load
    // and a save unchanged.
    return static_cast<unsigned long>(x * 255.0f + 0.5f);
}

// Unpacks alpha, red, green and blue from the high byte down into fractions of 255. For example
// 0x00DBD575 gives red 219 / 255, green 213 / 255, blue 117 / 255 and alpha 0. ArgbFromColor is
// the inverse.
CMath_Color ColorFromArgb(unsigned long v)
{
    return CMath_Color(static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
                       static_cast<float>(v & 255) / 255.0f, static_cast<float>((v >> 24) & 255) / 255.0f);
}

unsigned long ArgbFromColor(const CMath_Color& c)
{
    return (ByteOf(c.a) << 24) | (ByteOf(c.r) << 16) | (ByteOf(c.g) << 8) | ByteOf(c.b);
}

// The top byte of the value is ignored and the caller supplies alpha, because the generated skin
// colours are plain 0xRRGGBB.
CMath_Color ColorFromRgb(unsigned long v, float fAlpha)
{
    return CMath_Color(static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
                       static_cast<float>(v & 255) / 255.0f, fAlpha);
}
} // namespace

// ---------------------------------------------------------------------------
// CGui_Workspace
// ---------------------------------------------------------------------------
CGui_Workspace::CGui_Workspace()
    : kUnitsPerPixel(1.0f, 1.0f), bSeparateAxes(0), kOrigin(0.0f, 0.0f), kZoom(0.1f, 10.0f), fLastX(0.0f),
      fLastY(0.0f), kLastDrag(0.0f, 0.0f), kArea(-50000.0f, -50000.0f, 100000.0f, 100000.0f), bPanDrag(0),
      bPanHorizontal(1), bPanVertical(1), bYReversed(0)
{
    kBackgroundBrush.CreateHatched(HS_CROSS, 131, 131, 131);
}

CGui_Workspace::~CGui_Workspace() { kBackgroundBrush.Destroy(); }

CMath_Vector2 CGui_Workspace::WindowToLogical(float x, float y, float) const
{
    return CMath_Vector2(x * kUnitsPerPixel.x + kOrigin.x, y * kUnitsPerPixel.y + kOrigin.y);
}

CMath_Vector2 CGui_Workspace::LogicalToWindow(float x, float y, float fHeight) const
{
    // Inverse of the formula in WindowToLogical. With origin 100 and 2 units per pixel, logical
    // 120 lands on pixel 10. The divisions rely on units per pixel staying above 0, which the
    // setters and SetZoom maintain.
    CMath_Vector2 k((x - kOrigin.x) / kUnitsPerPixel.x, (y - kOrigin.y) / kUnitsPerPixel.y);
    if (bYReversed)
        k.y = fHeight - k.y;
    return k;
}

CMath_Vector2 CGui_Workspace::GetMouseLogicalPos(HWND hWnd, float, float fHeight) const
{
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    ScreenToClient(hWnd, &kCursor);
    return WindowToLogical(static_cast<float>(kCursor.x), static_cast<float>(kCursor.y), fHeight);
}

Result CGui_Workspace::SetGraphicsTransform(HDC hDC, int, int iHeight, float fScale)
{
    // The negated comparison refuses NaN as well as zero and negative scales, which would
    // otherwise reach the divisions below.
    if (!hDC || !(fScale > 0.0f))
        return Res_Error;
    // Advanced mode has to come first, since GDI accepts a world transform only in that mode.
    SetGraphicsMode(hDC, GM_ADVANCED);
    XFORM kForm;
    // Drawing coordinates are logical units multiplied by fScale, which keeps fractions when GDI
    // takes integers. With scale 10, 2 units per pixel and origin 100, logical 120 is drawn at
    // 1200: 1200 / 20 - 100 / 2 = pixel 10, the same as LogicalToWindow.
    kForm.eM11 = 1.0f / (fScale * kUnitsPerPixel.x);
    kForm.eM12 = 0.0f;
    kForm.eM21 = 0.0f;
    kForm.eM22 = 1.0f / (fScale * kUnitsPerPixel.y);
    kForm.eDx = -fScale * kOrigin.x * kForm.eM11;
    kForm.eDy = -fScale * kOrigin.y * kForm.eM22;
    SetWorldTransform(hDC, &kForm);
    if (bYReversed)
    {
        // The mapping mode must be set before the extents, which the fixed modes ignore. The
        // result is device y = iHeight - y, so in a window 600 high the transformed y 10 appears
        // at 590, matching the flip in LogicalToWindow.
        SetMapMode(hDC, MM_ANISOTROPIC);
        SetWindowExtEx(hDC, 1, -1, nullptr);
        SetViewportExtEx(hDC, 1, 1, nullptr);
        SetWindowOrgEx(hDC, 0, iHeight, nullptr);
        SetViewportOrgEx(hDC, 0, 0, nullptr);
    }
    SetStretchBltMode(hDC, HALFTONE);
    return Res_Ok;
}

Result CGui_Workspace::SetUnitsPerPixel(float x, float y)
{
    // The limits in kZoom are minimum in x and maximum in y, and both axes share them. With the
    // default limits 0.1 to 10, a request for -0.2 is stored as 0.1.
    kUnitsPerPixel.x = Clamp(x, kZoom.x, kZoom.y);
    kUnitsPerPixel.y = Clamp(y, kZoom.x, kZoom.y);
    return Res_Ok;
}

Result CGui_Workspace::SetUnitsPerPixel(CMath_Vector2 kValue)
{
    // This overload bypasses the zoom limits and only insists on positive values, NaN being
    // refused too. On refusal the old zoom stays in place.
    if (!(kValue.x > 0.0f) || !(kValue.y > 0.0f))
        return Res_Error;
    kUnitsPerPixel = kValue;
    return Res_Ok;
}

Result CGui_Workspace::SetZoom(CMath_Vector2 kLimits)
{
    // Limits that would let the zoom reach 0 or cross are refused.
    if (!(kLimits.x > 0.0f) || !(kLimits.y >= kLimits.x))
        return Res_Error;
    // The current units per pixel are not adjusted here. New limits take effect at the next call
    // of the clamping SetUnitsPerPixel.
    kZoom = kLimits;
    return Res_Ok;
}

Result CGui_Workspace::SetWorkspaceOrigin(float x, float y)
{
    kOrigin = CMath_Vector2(x, y);
    return ValidateWorkspaceOrigin();
}

// The fields named width and height are used as upper bounds, not as sizes. With the default area
// an origin x of 120000 becomes 100000, and one of -60000 becomes -50000.
Result CGui_Workspace::ValidateWorkspaceOrigin()
{
    // The rectangle's four values are minimum x, minimum y, maximum x, maximum y.
    kOrigin.x = kOrigin.x < kArea.x ? kArea.x : (kOrigin.x > kArea.width ? kArea.width : kOrigin.x);
    kOrigin.y = kOrigin.y < kArea.y ? kArea.y : (kOrigin.y > kArea.height ? kArea.height : kOrigin.y);
    return Res_Ok;
}

Result CGui_Workspace::ProcessDragStart(HWND hWnd, int bPan)
{
    SetCapture(hWnd);
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    // Stored in screen pixels, as ProcessDragMove also reads the cursor in screen pixels. Setting
    // it here makes the first move measure from the point of the press.
    fLastX = static_cast<float>(kCursor.x);
    fLastY = static_cast<float>(kCursor.y);
    bPanDrag = bPan;
    return Res_Ok;
}

Result CGui_Workspace::ProcessDragMove(HWND hWnd, unsigned long dwKeys, long long, int, int, unsigned long dwMode)
{
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    float cx = static_cast<float>(kCursor.x), cy = static_cast<float>(kCursor.y);
    // Pixel movement is turned into logical units with the zoom in force before this move. A
    // locked axis reports 0, and since the middle-button zoom takes its step from y, locking
    // vertical panning also stops that zoom.
    kLastDrag.x = bPanHorizontal ? (cx - fLastX) * kUnitsPerPixel.x : 0.0f;
    kLastDrag.y = bPanVertical ? (cy - fLastY) * kUnitsPerPixel.y : 0.0f;
    // Updated on each move, dragging or not, so every difference covers one move only and the
    // middle-button zoom works without a ProcessDragStart.
    fLastX = cx;
    fLastY = cy;
    if ((dwKeys & MK_MBUTTON) && (dwMode & 1))
    {
        // Moving 20 pixels down at 2 units per pixel gives a drag of 40 and a step of 0.4, so the
        // zoom goes to 2.4 and the view zooms out. Moving up zooms in.
        float fStep = kLastDrag.y * 0.01f;
        bool bCtrl = (dwKeys & MK_CONTROL) != 0, bShift = (dwKeys & MK_SHIFT) != 0;
        if (!bCtrl && !bShift)
            SetUnitsPerPixel(kUnitsPerPixel.x + fStep, kUnitsPerPixel.y + fStep);
        else if (bSeparateAxes == 1 && bShift)
            SetUnitsPerPixel(kUnitsPerPixel.x + fStep, kUnitsPerPixel.y);
        else if (bSeparateAxes == 1 && bCtrl)
            SetUnitsPerPixel(kUnitsPerPixel.x, kUnitsPerPixel.y + fStep);
    }
    // Holding the capture is what keeps a pan alive. bPanDrag is not cleared at the end of a drag,
    // so it is the release of the capture that stops further moves from panning.
    if (GetCapture() == hWnd && (dwMode & 2) && bPanDrag == 1)
    {
        // The origin moves against the cursor so that the grabbed point stays under it. At 2 units
        // per pixel, 10 pixels to the right take origin 100 to 80, and logical 200 goes from pixel
        // 50 to 60. With Y reversed the sign flips for the same reason.
        kOrigin.x -= kLastDrag.x;
        kOrigin.y += bYReversed ? kLastDrag.y : -kLastDrag.y;
        ValidateWorkspaceOrigin();
    }
    return Res_Ok;
}

Result CGui_Workspace::ProcessDragEnd()
{
    ReleaseCapture();
    return Res_Ok;
}

Result CGui_Workspace::ProcessMouseWheel(unsigned long long qwParam, long long)
{
    // The high word must pass through a signed short, or a backward turn would read as a large
    // positive number. Only the sign is used afterwards: a delta of 240 still zooms by a single
    // step of 0.5.
    int iDelta = static_cast<short>(HIWORD(static_cast<DWORD>(qwParam))) / 120;
    float fStep = iDelta >= 0 ? -0.5f : 0.5f;
    return SetUnitsPerPixel(kUnitsPerPixel.x + fStep, kUnitsPerPixel.y + fStep);
}

Result CGui_Workspace::RenderWorkspaceBackground(CGui_Theme* lpTheme, int iWidth, int iHeight)
{
    return lpTheme ? RenderWorkspaceBackground(lpTheme->GetBackDC(), iWidth, iHeight) : Res_Error;
}

Result CGui_Workspace::RenderWorkspaceBackground(HDC hDC, int iWidth, int iHeight)
{
    if (!hDC)
        return Res_Error;
    int ox = static_cast<int>(std::floor(kOrigin.x)), oy = static_cast<int>(std::floor(kOrigin.y));
    // GDI hatch patterns repeat every 8 pixels, so only the origin modulo 8 matters. The mask also
    // gives 0 to 7 for negative values: origin 3 sets the brush origin to 5, and -3 sets it to 3.
    // This has to precede the fill to have an effect.
    SetBrushOrgEx(hDC, 8 - (ox & 7), 8 - (oy & 7), nullptr);
    // The gaps of a hatched brush are painted in the background colour, and only in opaque mode.
    // Both settings are put back after the fill, while the brush origin is reset to 0, 0.
    COLORREF kOldBack = SetBkColor(hDC, RGB(124, 124, 124));
    int iOldMode = SetBkMode(hDC, OPAQUE);
    RECT kRect{0, 0, iWidth, iHeight};
    FillRect(hDC, &kRect, kBackgroundBrush.GetBrush());
    SetBkMode(hDC, iOldMode);
    SetBkColor(hDC, kOldBack);
    SetBrushOrgEx(hDC, 0, 0, nullptr);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Template file
// ---------------------------------------------------------------------------
Result CGui_Workspace2::CFragmentItemData::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Lines with other keywords are skipped and absent ones leave the field alone, so a pin with
    // only a text keeps icon 0xFFFFFFFF and group 0.
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* p;
        if ((p = KeyValue(szLine, L"text:")) != nullptr)
            kText = p;
        else if ((p = KeyValue(szLine, L"icon:")) != nullptr)
            ReadUnsignedValue(p, dwIcon);
        else if ((p = KeyValue(szLine, L"group:")) != nullptr)
            ReadUnsignedValue(p, dwGroup);
    }
    return Res_Ok;
}

Result CGui_Workspace2::CFragmentItemData::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"text: %s", kText.Get());
    lpSaver->Write(0, L"icon: %d", static_cast<int>(dwIcon));
    lpSaver->Write(0, L"group: %d", static_cast<int>(dwGroup));
    return lpSaver->EndBlock();
}

// bMenu is not part of the file form that Load and Save use, so a template that has just been
// loaded has it set to 1.
CGui_Workspace2::CFragmentItem::CFragmentItem()
    : dwIcon(0xFFFFFFFF), iAdditionalHeight(0), dwType(0), dwSubType(0), bMenu(1)
{
}

CGui_Workspace2::CFragmentItem::~CFragmentItem() {}

// A sub-block whose element cannot be made is still read, so its lines do
// not end the template's block.
template <class T> static void LoadElement(TPArray<T, 128>& kList, CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The element joins the list before its block is read, so an empty block still adds one
    // element with default values.
    T* lpItem = kList.Add();
    if (lpItem)
        lpItem->Load(lpParser, lpCallback);
    else
    {
        T kScratch;
        kScratch.Load(lpParser, lpCallback);
    }
}

Result CGui_Workspace2::CFragmentItem::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The three add keywords open a nested block. LoadElement reads it from the same parser up to
    // its end, after which this loop goes on with the template's own lines.
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* p;
        if ((p = KeyValue(szLine, L"title:")) != nullptr)
            kTitle = p;
        else if ((p = KeyValue(szLine, L"description:")) != nullptr)
            kDescription = p;
        else if ((p = KeyValue(szLine, L"icon:")) != nullptr)
            ReadUnsignedValue(p, dwIcon);
        else if ((p = KeyValue(szLine, L"additionalheight:")) != nullptr)
            ReadSignedValue(p, iAdditionalHeight);
        else if ((p = KeyValue(szLine, L"type:")) != nullptr)
            ReadUnsignedValue(p, dwType);
        else if ((p = KeyValue(szLine, L"subtype:")) != nullptr)
            ReadUnsignedValue(p, dwSubType);
        else if (KeyValue(szLine, L"addout:"))
            LoadElement(kOutputs, lpParser, lpCallback);
        else if (KeyValue(szLine, L"addin:"))
            LoadElement(kInputs, lpParser, lpCallback);
        else if (KeyValue(szLine, L"addarg:"))
            LoadElement(kArguments, lpParser, lpCallback);
    }
    return Res_Ok;
}

Result CGui_Workspace2::CFragmentItem::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"title: %s", kTitle.Get());
    lpSaver->Write(0, L"description: %s", kDescription.Get());
    lpSaver->Write(0, L"icon: %d", static_cast<int>(dwIcon));
    lpSaver->Write(0, L"additionalheight: %d", iAdditionalHeight);
    lpSaver->Write(0, L"type: %d", static_cast<int>(dwType));
    lpSaver->Write(0, L"subtype: %d", static_cast<int>(dwSubType));
    // Each pin or argument is a keyword line followed by the element's own block, the layout that
    // Load expects. List order is kept, so indices into the lists are the same after reading back.
    for (unsigned long i = 0; i < kOutputs.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addout:");
        kOutputs[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kInputs.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addin:");
        kInputs[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kArguments.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addarg:");
        kArguments[i]->Save(lpSaver);
    }
    return lpSaver->EndBlock();
}

// Only the blue byte of the title colour carries the hue; red, green and alpha play no part. The
// default title colour, with blue 117, therefore gives hue 117.
unsigned long CGui_Workspace2::SSkinData::GetHue() const
{
    // The colour holds whole bytes; the small bias keeps 117 / 255 x 255 at 117.
    float fHue = std::floor(255.0f * kTitleColor.b + 0.001f);
    return fHue <= 0.0f ? 0 : (fHue >= 255.0f ? 255 : static_cast<unsigned long>(fHue));
}

CGui_Workspace2::CGui_Workspace2() {}

CGui_Workspace2::~CGui_Workspace2() { DestroyTemplateSet(); }

// Frees the elements themselves, so pointers obtained from the lists are dangling afterwards.
// LoadInitDataFromFile calls OnTemplatesReplaced once the new set is ready so that holders can
// bind again.
Result CGui_Workspace2::DestroyTemplateSet()
{
    kFragments.DeleteAll();
    kEnumLists.DeleteAll();
    kFileLists.DeleteAll();
    kSkins.DeleteAll();
    return Res_Ok;
}

unsigned long CGui_Workspace2::HueIcon(unsigned long dwHue)
{
    float f = Clamp(static_cast<float>(dwHue) / 255.0f, 0.0f, 1.0f);
    // Scaling by 39 spreads the hues over 40 icons. Hue 117 gives 17.89, so icon 537; only hue 255
    // reaches 559, as 254 gives 38.8 and icon 558.
    return 520 + static_cast<unsigned long>(std::floor(f * 39.0f));
}

// Sets only the width and the three base colours. The brushes, pens and dwColors are still missing
// until _GenerateSkins has run.
Result CGui_Workspace2::_InitDefaultSkin()
{
    SSkinData* lpSkin = kSkins.Add();
    if (!lpSkin)
        return Res_Error;
    lpSkin->iWidth = 200;
    lpSkin->kTitleColor = CMath_Color(219.0f / 255.0f, 213.0f / 255.0f, 117.0f / 255.0f, 0.0f);
    lpSkin->kBackgroundColor = CMath_Color(234.0f / 255.0f, 229.0f / 255.0f, 174.0f / 255.0f, 0.0f);
    lpSkin->kSelectedColor = CMath_Color(245.0f / 255.0f, 245.0f / 255.0f, 217.0f / 255.0f, 0.0f);
    return Res_Ok;
}

Result CGui_Workspace2::_GenerateSkins()
{
    // Each row holds the lightness and saturation handed to HLSToRGB for one of the colours A to
    // E. The hue is the only part that differs from skin to skin.
    static const float kRows[5][2] = {{175, 86}, {159, 74}, {203, 83}, {217, 101}, {231, 128}};
    for (unsigned long i = 0; i < kSkins.GetNumItems(); ++i)
    {
        SSkinData* lpSkin = kSkins[i];
        float fHue = static_cast<float>(lpSkin->GetHue());
        CGui_Brush* lpBrushes[5] = {&lpSkin->kBrushA, &lpSkin->kBrushB, &lpSkin->kBrushC, &lpSkin->kBrushD,
                                    &lpSkin->kBrushE};
        for (int k = 0; k < 5; ++k)
        {
            unsigned long c = HLSToRGB(fHue, kRows[k][0], kRows[k][1]);
            lpSkin->dwColors[k] = c;
            // Destroying before creating lets this method run again on skins that already own
            // brushes and pens.
            lpBrushes[k]->Destroy();
            lpBrushes[k]->Create((c >> 16) & 255, (c >> 8) & 255, c & 255);
        }
        unsigned long a = lpSkin->dwColors[0], e = lpSkin->dwColors[4];
        lpSkin->kPenA.Destroy();
        lpSkin->kPenA.Create(0, 0, (a >> 16) & 255, (a >> 8) & 255, a & 255);
        lpSkin->kPenE.Destroy();
        lpSkin->kPenE.Create(0, 0, (e >> 16) & 255, (e >> 8) & 255, e & 255);
        lpSkin->kColorA = ColorFromRgb(a, 1.0f);
        lpSkin->kColorB = ColorFromRgb(lpSkin->dwColors[1], 1.0f);
        // The selection brush comes straight from the stored colour and not from the hue.
        const CMath_Color& s = lpSkin->kSelectedColor;
        lpSkin->kSelectedBrush.Destroy();
        lpSkin->kSelectedBrush.Create(ByteOf(s.r), ByteOf(s.g), ByteOf(s.b));
    }
    unsigned long dwSkins = kSkins.GetNumItems();
    // Templates take their icon from a skin's hue, replacing the icon read from the file. The
    // subtype wraps around the number of skins: subtype 7 with 3 skins uses skin 1. The test of
    // dwSkins guards the modulo against zero.
    for (unsigned long i = 0; dwSkins && i < kFragments.GetNumItems(); ++i)
    {
        CFragmentItem* lpItem = kFragments[i];
        lpItem->dwIcon = HueIcon(kSkins[lpItem->dwSubType % dwSkins]->GetHue());
    }
    return Res_Ok;
}

static void LoadEnumList(CGui_Workspace2::SEnumData* lpList, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    // The list may be null when it could not be added. The block is read to its end all the same,
    // so that the caller continues after it.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (const wchar_t* p = KeyValue(szLine, L"addenum:"))
            if (lpList)
                if (CSys_String* lpEntry = lpList->kEntries.Add())
                    *lpEntry = p;
}

static void LoadFileData(CGui_Workspace2::SFileData* lpKind, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* p;
        if (!lpKind)
            continue;
        if ((p = KeyValue(szLine, L"title:")) != nullptr)
            lpKind->kTitle = p;
        else if ((p = KeyValue(szLine, L"extension:")) != nullptr)
            lpKind->kExtension = p;
        else if ((p = KeyValue(szLine, L"folder:")) != nullptr)
            lpKind->kFolder = p;
    }
}

static void LoadSkin(CGui_Workspace2::SSkinData* lpSkin, CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    // The colours are collected here and stored after the loop, so a colour missing from the file
    // becomes 0 on all four channels. A missing width keeps the constructor's 200.
    unsigned long dwTitle = 0, dwBack = 0, dwSelected = 0;
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* p;
        if ((p = KeyValue(szLine, L"width:")) != nullptr)
        {
            if (lpSkin)
                ReadSignedValue(p, lpSkin->iWidth);
        }
        else if ((p = KeyValue(szLine, L"titlecolor:")) != nullptr)
            ReadUnsignedValue(p, dwTitle); // "0x..." reads as 0
        else if ((p = KeyValue(szLine, L"backgroundcolor:")) != nullptr)
            ReadHexValue(p, dwBack);
        else if ((p = KeyValue(szLine, L"selectedcolor:")) != nullptr)
            ReadHexValue(p, dwSelected);
    }
    if (!lpSkin)
        return;
    lpSkin->kTitleColor = ColorFromArgb(dwTitle);
    lpSkin->kBackgroundColor = ColorFromArgb(dwBack);
    lpSkin->kSelectedColor = ColorFromArgb(dwSelected);
}

void CGui_Workspace2::ParseInitData(CFile_Parser* lpParser)
{
    // Each add keyword must be followed by a loader that consumes the whole sub-block, even if the
    // list could not add an element; otherwise this loop would take the sub-block's lines for its
    // own.
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (KeyValue(szLine, L"addfragment:"))
            LoadElement(kFragments, lpParser, nullptr);
        else if (KeyValue(szLine, L"addenumlist:"))
            LoadEnumList(kEnumLists.Add(), lpParser);
        else if (KeyValue(szLine, L"addfiledata:"))
            LoadFileData(kFileLists.Add(), lpParser);
        else if (KeyValue(szLine, L"addskindata:"))
            LoadSkin(kSkins.Add(), lpParser);
    }
}

Result CGui_Workspace2::LoadInitDataFromFile(const wchar_t* lpPath)
{
    // The old set is dropped before the file is opened, so a failed read leaves only the default
    // skin and no templates. The path is remembered even then.
    DestroyTemplateSet();
    kInitFile = lpPath ? lpPath : L"";
    CFile_Parser kParser;
    if (lpPath && kParser.Load(lpPath, 1) == Res_Ok)
        ParseInitData(&kParser);
    else
        GuiLog(Log_Warning, L"Core::CGui_Workspace2: cannot read the node templates of \"%s\"", SLogName(kInitFile.Get()).szText);
    if (!kSkins.GetNumItems())
        _InitDefaultSkin();
    // Runs after fragments and skins are both complete, because it sets the fragments' icons from
    // the skins. OnTemplatesReplaced comes last so that overriders find finished brushes and pens.
    Result r = _GenerateSkins();
    OnTemplatesReplaced();
    return r;
}

Result CGui_Workspace2::SaveInitDataFromFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_Workspace2: cannot write the node templates to \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    // The outer block matches the one ParseInitData reads. The generated brushes, pens and A to E
    // colours are not written, since loading derives them again.
    kSaver.StartBlock();
    for (unsigned long i = 0; i < kFragments.GetNumItems(); ++i)
    {
        kSaver.Write(0, L"addfragment:");
        kFragments[i]->Save(&kSaver);
    }
    for (unsigned long i = 0; i < kEnumLists.GetNumItems(); ++i)
    {
        kSaver.Write(0, L"addenumlist:");
        kSaver.StartBlock();
        for (unsigned long j = 0; j < kEnumLists[i]->kEntries.GetNumItems(); ++j)
            kSaver.Write(0, L"addenum: %s", kEnumLists[i]->kEntries[j]->Get());
        kSaver.EndBlock();
    }
    for (unsigned long i = 0; i < kFileLists.GetNumItems(); ++i)
    {
        SFileData* lpKind = kFileLists[i];
        kSaver.Write(0, L"addfiledata:");
        kSaver.StartBlock();
        kSaver.Write(0, L"title: %s", lpKind->kTitle.Get());
        kSaver.Write(0, L"extension: %s", lpKind->kExtension.Get());
        kSaver.Write(0, L"folder: %s", lpKind->kFolder.Get());
        kSaver.EndBlock();
    }
    for (unsigned long i = 0; i < kSkins.GetNumItems(); ++i)
    {
        SSkinData* lpSkin = kSkins[i];
        kSaver.Write(0, L"addskindata:");
        kSaver.StartBlock();
        kSaver.Write(0, L"width: %d", lpSkin->iWidth);
        // Written in decimal, unlike the other two colours, because LoadSkin reads this one with
        // the decimal reader and would get 0 from "0x...", losing the hue. The default skin gives
        // 14407029 here and 0xeae5ae for the background.
        kSaver.Write(0, L"titlecolor: %u", ArgbFromColor(lpSkin->kTitleColor));
        kSaver.Write(0, L"backgroundcolor: 0x%x", ArgbFromColor(lpSkin->kBackgroundColor));
        kSaver.Write(0, L"selectedcolor: 0x%x", ArgbFromColor(lpSkin->kSelectedColor));
        kSaver.EndBlock();
    }
    kSaver.EndBlock();
    // Results of the single writes are not checked, so success is decided by closing the file.
    if (kSaver.Close() != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_Workspace2: writing the node templates to \"%s\" failed", SLogName(lpPath).szText);
        return Res_Error;
    }
    return Res_Ok;
}

Result CGui_Workspace2::AddEnumList(const TPArray<CSys_String, 128>& kStrings)
{
    SEnumData* lpList = kEnumLists.Add();
    if (!lpList)
        return Res_Error;
    for (unsigned long i = 0; i < kStrings.GetNumItems(); ++i)
        if (CSys_String* lpEntry = lpList->kEntries.Add())
            *lpEntry = *kStrings[i];
    return Res_Ok;
}

Result CGui_Workspace2::AddFileList(const TPArray<CSys_String, 128>& kStrings)
{
    SFileData* lpKind = kFileLists.Add();
    if (!lpKind)
        return Res_Error;
    // Comparing i + 2 avoids the unsigned wrap that subtracting from a count below 2 would cause.
    // With 7 strings the groups start at 0 and 3, the second one is kept and the seventh string is
    // ignored. With fewer than 3 an empty file kind remains.
    for (unsigned long i = 0; i + 2 < kStrings.GetNumItems(); i += 3)
    {
        lpKind->kTitle = *kStrings[i];
        lpKind->kFolder = *kStrings[i + 1];
        lpKind->kExtension = *kStrings[i + 2];
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_WorkspaceRenderer
// ---------------------------------------------------------------------------
CGui_WorkspaceRenderer::CGui_WorkspaceRenderer() {}

// The qualified call is needed because this class hides Destroy with a version that only returns
// Res_Ok.
CGui_WorkspaceRenderer::~CGui_WorkspaceRenderer() { CGui_Window::Destroy(); }

Result CGui_WorkspaceRenderer::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_WorkspaceRenderer: failed to create window") != Res_Ok)
        return Res_Error;
    kFonts[0].Create(L"Arial", 14, 0);
    kFonts[1].Create(L"Arial", 14, 1);
    kFonts[2].Create(L"Arial", 15, 0);
    kFonts[3].Create(L"Arial", 15, 1);
    kFonts[4].Create(L"Courier New", 14, 0);
    return Res_Ok;
}

void CGui_WorkspaceRenderer::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    // The size must be refreshed before iWidth and iHeight are used below. Everything is then
    // drawn into the theme's back buffer and shown by Present in one go.
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    RenderWorkspaceBackground(hBack, iWidth, iHeight);
    lpTheme->RenderIcon(hBack, 12, iWidth - 30, 10);
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    ScreenToClient(hWnd, &kCursor);
    // The hot area follows the icon drawn at iWidth - 30. In a window 800 wide it covers x 771 to
    // 799 and y 10 to 39.
    if (kCursor.x > iWidth - 30 && kCursor.x < iWidth && kCursor.y >= 10 && kCursor.y < 40)
    {
        kFonts[0].SetColor(0, 0, 64);
        kFonts[0].Write(hBack, L"Tools", GRF_AlignRight, iWidth - 235, 10, 200, 20);
    }
    lpTheme->RenderBorder(hBack, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_WorkspaceRenderer::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        Paint();
        break;
    case WM_MOUSEMOVE:
        // For this message the parameter carries the MK_ button and key flags that ProcessDragMove
        // tests, and mode 3 allows both zooming and panning. The redraw is also needed for the
        // "Tools" label, as Paint reads the cursor position itself.
        ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight, 3);
        ForceRedraw();
        break;
    case WM_LBUTTONDOWN:
        // Takes the capture that ProcessDragMove requires for panning, so the pan continues when
        // the cursor leaves the window and ends once the capture is released.
        ProcessDragStart(hWnd, 1);
        ForceRedraw();
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        ReleaseCapture();
        ForceRedraw();
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
