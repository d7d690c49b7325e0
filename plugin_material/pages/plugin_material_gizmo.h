// CVSController: a screen-space gizmo that moves the origin of a vector
// space (position and three axes) with the mouse in a 3D view. It draws the
// space's three axes and three plane handles at a fixed distance in front of
// the camera, labels them, finds the handle under the cursor and, while the
// mouse is captured, slides the position along the chosen axis.
//
// Placement: the anchor is the camera position + normalize(position -
// camera) x 10, so the gizmo keeps its screen size whatever the distance.
// The axis ends lie along vsCurrent's axes at 0.1 x the anchor distance
// from the anchor, the plane handles half-way between two axis ends.
// Handle codes: 0 X, 1 Y, 2 Z, 3 XY, 4 YZ, 5 XZ; 0xFFFFFFFF none.
//
// The navigator base holds the capture window, the last mouse point (client
// coordinates of hWnd), the captured flag and the mode (0 move, 1 rotate:
// the axes are never changed). No window of the plug-in makes one. Main
// thread only.
#pragma once

#include <windows.h>

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_navigator.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_vector.h"
#include "core_math_vectorspace.h"
#include "core_templates_resourcemanager.h"

class CGraphics_System;

class CVSController : public CGraphics_Navigator, public CGraphics_System_Object
{
public:
    enum : unsigned long
    {
        Axis_X = 0,
        Axis_Y = 1,
        Axis_Z = 2,
        Plane_XY = 3,
        Plane_YZ = 4,
        Plane_XZ = 5,
        None = 0xFFFFFFFF,
        NumPoints = 7, // origin, X, Y, Z ends, XY, YZ, XZ handles
    };
    // Where the cursor is, in client coordinates of the window. The default
    // reads GetCursorPos and ScreenToClient; tests put their own.
    typedef POINT (*CursorSource)(HWND hWindow);
    static Result SetCursorSource(CursorSource lpSource);

    CVSController();
    ~CVSController() override;
    CVSController(const CVSController&) = default;
    CVSController& operator=(const CVSController&) = default;

    // Stores the system and asks for ">textures\white.tga" and
    // ">fonts\courier_new_10_white.txt". Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    // The navigator's: the remembered mouse point becomes the cursor in
    // hWnd's client coordinates (the argument is not used). Res_Ok.
    Result Start(HWND hWindow) override;
    Result Update() override { return Res_Ok; }
    // A drag step while captured: mode 0 with an axis chosen moves the
    // position to where the axis line through it meets the camera ray
    // through the cursor; plane handles do not move; mode 1 only takes
    // the cursor as the last point. Res_Ok.
    virtual Result Update(CGraphics_Camera* lpCamera);
    // Captures the mouse for hWnd (the argument is not used), reads the
    // cursor, sets the captured flag and the mode. Res_Ok.
    virtual Result StartCapture(HWND hWindow, unsigned long dwMode);
    // The handles and labels; Res_Error when the primitive renderer cannot
    // begin (nothing is drawn then).
    Result Render(CGraphics_Camera* lpCamera);

    // The seven control points for the camera, in world and screen space.
    Result _GetControlPoints(CGraphics_Camera* lpCamera);
    // The handle within 10 pixels of the cursor (strictly between 0 and
    // 10; the nearest, the earlier on a tie), stored in dwSelection. While
    // captured the selection stays as it is.
    unsigned long _GetMouseInfo(CGraphics_Camera* lpCamera);
    // The cursor's projection onto the screen line from the origin towards
    // the selected axis end (the origin without an axis selected).
    CMath_Vector3 _GetNearestLinePoint(const POINT& kCursor) const;

    CMath_VectorSpace GetVSCurrent() const { return vsCurrent; }
    Result SetVSCurrent(const CMath_VectorSpace& k)
    {
        vsCurrent = k;
        return Res_Ok;
    }
    HWND GetWindowHandle() const { return hWnd; }
    Result SetWindowHandle(HWND h)
    {
        hWnd = h;
        return Res_Ok;
    }
    float GetMaxControlerDistance() const { return fMaxControlerDistance; }
    Result SetMaxControlerDistance(float f)
    {
        fMaxControlerDistance = f;
        return Res_Ok;
    }
    POINT GetLastPoint() const { return kStart; }

    // Members, in order.
    TResourceManager<CGraphics_Texture>::THandleR hWhite;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    CMath_VectorSpace vsCurrent;
    CMath_Vector3 vGrabOffset;
    unsigned long dwSelection;
    int bGrabbed;
    float fMaxControlerDistance;
    HWND hWnd;
    float fSizes[5];
    CMath_Vector3 ScreenPoints[NumPoints];
    CMath_Vector3 WorldPoints[NumPoints];

private:
    POINT Cursor() const;
    CMath_Vector3 Anchor(CGraphics_Camera* lpCamera) const;
    Result _Render_Pan(CGraphics_Camera* lpCamera);
    Result _Render_Rotate(CGraphics_Camera*) { return Res_Ok; }
    void TakeGrabOffset(CGraphics_Camera* lpCamera);
    void RenderLabels();
};
