// The building blocks of the node-graph widgets: a zoomable, pannable
// logical plane shown in a window (CGui_Workspace), the template set of a
// node workspace read from a node template file (CGui_Workspace2), and a
// bare pannable window holding both (CGui_WorkspaceRenderer).
//
// Coordinates: window pixels have (0, 0) at the top-left corner of the client
// area; logical = window x units per pixel + origin, per axis. Zoom is the
// number of logical units covered by one pixel, so a smaller value zooms in.
// Colours of the template file are 32-bit values with the bytes alpha, red,
// green, blue from the high to the low byte.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_argumentdata.h"
#include "core_system_string.h"
#include "core_templates.h"

class CORE_API CGui_Workspace
{
public:
    CGui_Workspace();
    virtual ~CGui_Workspace();
    CGui_Workspace(const CGui_Workspace&) = delete;
    CGui_Workspace& operator=(const CGui_Workspace&) = delete;

    // The height is not used: window and logical y grow the same way here.
    CMath_Vector2 WindowToLogical(float x, float y, float fHeight) const;
    // With Y reversed, window y = height - window y.
    CMath_Vector2 LogicalToWindow(float x, float y, float fHeight) const;
    // The cursor's client position in logical units.
    CMath_Vector2 GetMouseLogicalPos(HWND hWnd, float fWidth, float fHeight) const;

    // Lets GDI draw in logical units: advanced mode, the world transform of
    // origin and zoom (scaled), with Y reversed the anisotropic mapping that
    // turns y upward from the bottom edge, HALFTONE stretching. The caller
    // saves and restores the DC state around it.
    Result SetGraphicsTransform(HDC hDC, int iWidth, int iHeight, float fScale);
    Result SetGraphicsTransform(HDC hDC, int iWidth, int iHeight) { return SetGraphicsTransform(hDC, iWidth, iHeight, 1.0f); }

    // Each value clamped to the zoom limits.
    Result SetUnitsPerPixel(float x, float y);
    // Stores the origin, then clamps it to the area rectangle.
    Result SetWorkspaceOrigin(float x, float y);
    Result ValidateWorkspaceOrigin();

    // Captures the mouse and remembers the cursor; bPan says whether the
    // following moves pan the plane.
    Result ProcessDragStart(HWND hWnd, int bPan);
    // Mode bit 1 allows the middle-button zoom, bit 2 panning.
    Result ProcessDragMove(HWND hWnd, unsigned long dwKeys, long long qlParam, int iWidth, int iHeight, unsigned long dwMode);
    Result ProcessDragMove(HWND hWnd, unsigned long dwKeys, long long qlParam, int iWidth, int iHeight)
    {
        return ProcessDragMove(hWnd, dwKeys, qlParam, iWidth, iHeight, 3);
    }
    Result ProcessDragEnd();
    // One notch zooms by 0.5 units per pixel, in for a forward turn.
    Result ProcessMouseWheel(unsigned long long qwParam, long long qlParam);
    // The cross-hatched plane, its hatch following the origin.
    Result RenderWorkspaceBackground(CGui_Theme* lpTheme, int iWidth, int iHeight);
    Result RenderWorkspaceBackground(HDC hDC, int iWidth, int iHeight);

    CMath_Vector2 GetUnitsPerPixel() const { return kUnitsPerPixel; }
    CMath_Vector2 GetOrigin() const { return kOrigin; }
    CMath_Vector2 GetLastDrag() const { return kLastDrag; }
    CMath_Vector2 GetZoom() const { return kZoom; }
    Result SetZoom(CMath_Vector2 kLimits);
    TRectangle<float> GetAreaRect() const { return kArea; }
    Result SetAreaRect(TRectangle<float> kRect) { kArea = kRect; return Res_Ok; }
    int GetPanHorizontal() const { return bPanHorizontal; }
    Result SetPanHorizontal(int b) { bPanHorizontal = b; return Res_Ok; }
    int GetPanVertical() const { return bPanVertical; }
    Result SetPanVertical(int b) { bPanVertical = b; return Res_Ok; }
    int GetYReversed() const { return bYReversed; }
    Result SetYReversed(int b) { bYReversed = b; return Res_Ok; }
    int GetZoomBothAxes() const { return bSeparateAxes; }
    Result SetZoomBothAxes(int b) { bSeparateAxes = b; return Res_Ok; }

protected:
    // Stores as given, except that a value that is not above 0 is refused
    // (Res_Error) so the transforms never divide by zero.
    Result SetUnitsPerPixel(CMath_Vector2 kValue);

    CMath_Vector2 kUnitsPerPixel;
    int bSeparateAxes;
    CMath_Vector2 kOrigin;
    CMath_Vector2 kZoom;
    float fLastX, fLastY;
    CMath_Vector2 kLastDrag;
    // Minimum x, minimum y, maximum x, maximum y of the origin.
    TRectangle<float> kArea;
    int bPanDrag;
    CGui_Brush kBackgroundBrush;
    int bPanHorizontal;
    int bPanVertical;
    int bYReversed;
};

class CORE_API CGui_Workspace2
{
public:
    // One pin of a node template.
    class CORE_API CFragmentItemData : public CFile_IOObject
    {
    public:
        CFragmentItemData() : dwIcon(0xFFFFFFFF), dwGroup(0) {}
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String kText;
        unsigned long dwIcon;
        unsigned long dwGroup;
    };

    // A node template ("fragment"): what nodes of its title look like and hold.
    class CORE_API CFragmentItem : public CFile_IOObject
    {
    public:
        CFragmentItem();
        ~CFragmentItem() override;
        CFragmentItem(const CFragmentItem&) = delete;
        CFragmentItem& operator=(const CFragmentItem&) = delete;
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        CSys_String kTitle;
        CSys_String kDescription;
        unsigned long dwIcon;
        TPArray<CFragmentItemData, 128> kOutputs;
        TPArray<CFragmentItemData, 128> kInputs;
        TPArray<CSys_Argument, 128> kArguments;
        int iAdditionalHeight;
        unsigned long dwType;
        unsigned long dwSubType;
        int bMenu;
    };

    struct SEnumData
    {
        TPArray<CSys_String, 128> kEntries;
    };

    struct SFileData
    {
        CSys_String kTitle;
        CSys_String kExtension;
        CSys_String kFolder;
    };

    // A node skin: its width and the colours derived from the title colour's
    // hue by _GenerateSkins (brushes and pens exist only after that).
    struct CORE_API SSkinData
    {
        SSkinData() : iWidth(200) {}
        SSkinData(const SSkinData&) = delete;
        SSkinData& operator=(const SSkinData&) = delete;
        // floor(255 x blue of the title colour), 0..255.
        unsigned long GetHue() const;

        int iWidth;
        CMath_Color kTitleColor;
        CMath_Color kBackgroundColor;
        CMath_Color kSelectedColor;
        CGui_Brush kSelectedBrush;
        CGui_Brush kBrushA, kBrushB, kBrushC, kBrushD, kBrushE;
        CGui_Pen kPenA, kPenE;
        CMath_Color kColorB, kColorA;
        // 0xRRGGBB of A..E, for tests and painting code that needs the value.
        unsigned long dwColors[5];
    };

    CGui_Workspace2();
    virtual ~CGui_Workspace2();
    CGui_Workspace2(const CGui_Workspace2&) = delete;
    CGui_Workspace2& operator=(const CGui_Workspace2&) = delete;

    // Replaces the whole set by the file's (a missing file adds nothing), adds
    // the default skin when the file had none, then generates the skins.
    // Res_Ok also for a missing file, which is logged.
    Result LoadInitDataFromFile(const wchar_t* lpPath);
    // Writes the set in the form the reader reads; Res_Error with a log line
    // when the file cannot be written.
    Result SaveInitDataFromFile(const wchar_t* lpPath);
    // Appends one list holding copies of the strings.
    Result AddEnumList(const TPArray<CSys_String, 128>& kStrings);
    // Appends one file kind from groups of three strings (title, folder,
    // extension); the last complete group wins.
    Result AddFileList(const TPArray<CSys_String, 128>& kStrings);

    unsigned long GetNumFragments() const { return kFragments.GetNumItems(); }
    unsigned long GetNumEnumLists() const { return kEnumLists.GetNumItems(); }
    unsigned long GetNumFileLists() const { return kFileLists.GetNumItems(); }
    unsigned long GetNumSkins() const { return kSkins.GetNumItems(); }
    const wchar_t* GetInitDataFilename() const { return kInitFile.Get(); }
    TPArray<CFragmentItem, 128>& GetFragmentList() { return kFragments; }
    TPArray<SEnumData, 128>& GetEnumLists() { return kEnumLists; }
    TPArray<SFileData, 128>& GetFileLists() { return kFileLists; }
    TPArray<SSkinData, 128>& GetSkins() { return kSkins; }

    // Icon of the hue menu icons 520..559 for a hue 0..255.
    static unsigned long HueIcon(unsigned long dwHue);

protected:
    // Called after every read of a template file: holders of pointers into
    // the set (the node workspace's render caches) bind to the new one.
    virtual void OnTemplatesReplaced() {}
    Result _InitDefaultSkin();
    Result _GenerateSkins();
    Result DestroyTemplateSet();

    CSys_String kInitFile;
    TPArray<CFragmentItem, 128> kFragments;
    TPArray<SEnumData, 128> kEnumLists;
    TPArray<SFileData, 128> kFileLists;
    TPArray<SSkinData, 128> kSkins;

private:
    void ParseInitData(CFile_Parser* lpParser);
};

class CORE_API CGui_WorkspaceRenderer : public CGui_Window, public CGui_Workspace, public CGui_Workspace2
{
public:
    CGui_WorkspaceRenderer();
    ~CGui_WorkspaceRenderer() override;

    Result Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

private:
    void Paint();
    CGui_Font kFonts[5];
};
