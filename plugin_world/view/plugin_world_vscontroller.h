// CVSController: the world editor's move and rotate handle. It shows a
// placement (position and three axes) in the 3D view as arrows, plane
// squares and a centre box (pan type, 0) or as three rings (rotate type, 1),
// finds the handle under the cursor, and while a handle is captured turns
// cursor movement into a new position (pan) or new axes (rotate). Any other
// type makes it inactive: nothing is picked, updated or drawn.
//
// Every handle is placed around the display centre C = eye +
// normalize(P - eye) x 12, so the gizmo keeps its size on screen. Handles
// are aligned with the world axes. Handle codes: 0, 1, 2 the X, Y, Z
// arrows; 3, 4, 5 the XZ, XY, YZ squares (pan) or the rings turning about
// Y, Z, X (rotate); 6 the centre box; None for no handle.
//
// The navigator base's mode field holds the type and its start point the
// last cursor position (client coordinates of the window) that Render read.
// Render needs Create first; without the white texture it draws nothing.
// It draws the handles with the depth test on, so the frame clears the depth
// first to have them over the level (the 3D view does so before its aids);
// the squares and the ring sphere are blended by their colours' alpha; the
// blend states it changes come back after.
// Main thread only. Not copyable.
#pragma once

#include <windows.h>

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_navigator.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vectorspace.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_LineRenderer;
class CGraphics_System;

class CVSController : public CGraphics_Navigator, public CGraphics_System_Object
{
public:
    enum : unsigned long
    {
        Type_Pan = 0,
        Type_Rotate = 1,
        Handle_X = 0,
        Handle_Y = 1,
        Handle_Z = 2,
        Handle_XZ = 3,
        Handle_XY = 4,
        Handle_YZ = 5,
        Handle_Centre = 6,
        None = 0xFFFFFFFF,
    };
    // Where the cursor is, in client coordinates of the window. The
    // default reads GetCursorPos and ScreenToClient; tests put their own.
    typedef POINT (*CursorSource)(HWND hWindow);
    static Result SetCursorSource(CursorSource lpSource);

    CVSController();
    ~CVSController() override;
    CVSController(const CVSController&) = delete;
    CVSController& operator=(const CVSController&) = delete;

    // The navigator's two operations do nothing here. Res_Ok.
    Result Update() override { return Res_Ok; }
    Result Start(HWND) override { return Res_Ok; }
    // Moves (pan) or turns (rotate) the current placement from the one at
    // capture; nothing without a capture or for another type. An arrow
    // moves its coordinate by the cursor's move measured on the arrow's
    // drag plane through the placement; a square or the centre box carries
    // the move made at the display centre out to the placement's depth.
    // Res_Ok.
    virtual Result Update(CGraphics_Camera* lpCamera);
    // Picks the handle under the cursor and captures it: 1 when one was
    // captured, 0 when none (the window and the value are not used).
    virtual Result StartCapture(HWND hWindow, CGraphics_Camera* lpCamera, unsigned long dwValue);
    virtual Result EndCapture();

    // Keeps both; loads ">textures\white.tga" and ">fonts\tahoma_8.txt" at
    // once. Res_Ok whether or not they loaded.
    Result Create(CGraphics_System* lpSystem, CGraphics_LineRenderer* lpLines);
    // The handles and (pan type) the axis letters in front of the camera.
    Result Render(CGraphics_Camera* lpCamera);
    Result Clear() { return Res_Ok; }

    unsigned long GetType() const { return dwMode; }
    Result SetType(unsigned long dwType)
    {
        dwMode = dwType;
        return Res_Ok;
    }
    CMath_VectorSpace GetVSCurrent() const { return kCurrent; }
    Result SetVSCurrent(const CMath_VectorSpace& kSpace)
    {
        kCurrent = kSpace;
        return Res_Ok;
    }
    HWND GetWindowHandle() const { return hWindow; }
    Result SetWindowHandle(HWND h)
    {
        hWindow = h;
        return Res_Ok;
    }
    float GetMaxControlerDistance() const { return fMaxControllerDistance; }
    Result SetMaxControlerDistance(float f)
    {
        fMaxControllerDistance = f;
        return Res_Ok;
    }
    unsigned long GetCapturedHandle() const { return dwCaptured; }
    const CMath_Vector3& GetGrabOffset() const { return kGrabOffset; }
    float GetStartAngle() const { return fStartAngle; }
    POINT GetCursorPoint() const { return kStart; }

    // The display centre for a camera at eye and a placement at P.
    static CMath_Vector3 DisplayCentre(const CMath_Vector3& kEye, const CMath_Vector3& kPosition);
    // The bearing of (a, b) in degrees in [0, 360), from +b towards +a.
    static float _GetAngle(float a, float b);
    // The handle a ray meets first (None when none); with an output, the
    // grab offset from the display centre.
    unsigned long _GetCurrentSelection(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                       const CMath_Vector3& kDirection, CMath_Vector3* lpOffset);
    unsigned long _GetCurrentSelection_Pan(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                           const CMath_Vector3& kDirection, CMath_Vector3* lpOffset);
    unsigned long _GetCurrentSelection_Rotate(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                              const CMath_Vector3& kDirection, CMath_Vector3* lpOffset);
    // The ray's hit of the captured ring's plane through C, as an offset
    // from C (written only for a distance above 0). Res_Error without a
    // captured ring.
    Result _GetCurrentSelectionIntersection(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                                            CMath_Vector3* lpOffset);

private:
    CMath_Vector3 CursorRay(CGraphics_Camera* lpCamera);
    Result _StartCapture_Pan(const CMath_Vector3& kEye, const CMath_Vector3& kDirection);
    // The point where an arrow's drag plane (through the placement at
    // capture) meets the ray.
    CMath_Vector3 ArrowPlaneHit(const CMath_Vector3& kEye, const CMath_Vector3& kDirection) const;
    Result _StartCapture_Rotate();
    Result _Update_Pan(CGraphics_Camera* lpCamera);
    Result _Update_Rotate(CGraphics_Camera* lpCamera);
    unsigned long Highlight(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection);
    Result _Render_Pan(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection);
    Result _Render_Rotate(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection);
    Result _Render_Axes(CGraphics_Camera* lpCamera, unsigned long dwHighlight);
    Result _Render_AxesLocal(CGraphics_Camera* lpCamera);
    Result _Render_AxesPlaneCircles(CGraphics_Camera* lpCamera, unsigned long dwHighlight);
    Result _Render_AxesStretchBoxes(CGraphics_Camera* lpCamera, unsigned long dwHighlight);
    Result _Render_AxesStretchLines(CGraphics_Camera* lpCamera, unsigned long dwHighlight);
    Result RenderLetters(CGraphics_Camera* lpCamera);
    CMath_Vector3 Centre(CGraphics_Camera* lpCamera) const;

    TResourceManager<CGraphics_Texture>::THandleR WhiteTexture;
    TResourceManager<CGraphics_Font>::THandleR Font;
    CGraphics_LineRenderer* lpLineRenderer;
    float fArrowRadius;
    float fArrowLength;
    float fPlaneStart;
    CMath_VectorSpace kCurrent;
    float fMaxControllerDistance;
    HWND hWindow;
    float fDisplayDistance;
    CMath_VectorSpace kAtCapture;
    unsigned long dwCaptured;
    CMath_Vector3 kGrabOffset;
    // An arrow's grab point on its drag plane, from the placement at
    // capture: the arrow drags by the cursor's move on that plane, so the
    // placement does not jump at the first move.
    CMath_Vector3 kArrowGrab;
    float fStartAngle;
};
