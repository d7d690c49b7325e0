// Navigators: mouse drags and held keys turned into camera or object motion.
//
// A drag: StartCapture on button-down with a mode, Update on every mouse
// move, EndCapture on button-up. Update always works from the frame saved at
// the start, so the result depends only on the total cursor offset:
// dx = (start x - current x) * 0.01, dy = (current y - start y) * 0.01.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_graphics_camera.h"
#include "core_math_vector.h"
#include "core_math_vectorspace.h"

class CORE_API CGraphics_Navigator
{
public:
    CGraphics_Navigator();
    virtual ~CGraphics_Navigator() {}
    // Moves the frame from the saved one; nothing when not dragging. Res_Ok.
    virtual Result Update() = 0;
    // Saves the frame the drag starts from. Res_Ok.
    virtual Result Start(HWND hWindow) = 0;

    // Captures the mouse for the window and starts a drag in the mode.
    Result StartCapture(HWND hWindow, unsigned long dwMode);
    Result EndCapture();
    int IsCapturing() const { return bCapture; }
    unsigned long GetMode() const { return dwMode; }

protected:
    // The cursor offsets from the drag start, scaled.
    void GetOffsets(float& dx, float& dy) const;

    HWND hPreviousCapture;
    POINT kStart;
    CMath_Vector3 kSavedPosition, kSavedRight, kSavedUp, kSavedFront;
    int bCapture;
    unsigned long dwMode;
};

// Modes: 0 pan in the saved right/up plane, 1 orbit around the point 10 units
// in front, 2 dolly along front (3D camera) or zoom (2D camera, clamped to
// 0.001 .. 10000), 4 rotate the whole camera about the world origin; others
// do nothing.
class CORE_API CGraphics_CameraNavigator : public CGraphics_Navigator
{
public:
    CGraphics_CameraNavigator();
    Result Update() override;
    Result Start(HWND hWindow) override;
    CGraphics_Camera* GetCamera() { return &kCamera; }
    const CMath_Vector3& GetSensitivity() const { return kSensitivity; }
    Result SetSensitivity(const CMath_Vector3& v)
    {
        kSensitivity = v;
        return Res_Ok;
    }

private:
    CGraphics_Camera kCamera;
    float fSavedZoom;
    CMath_Vector3 kSensitivity;
};

// Modes: 0 pan, 1 rotate around the point 2 units in front (steered by the
// camera's axes when one is set), 2 move along front; others do nothing.
class CORE_API CGraphics_ModelNavigator : public CGraphics_Navigator
{
public:
    CGraphics_ModelNavigator();
    Result Update() override;
    Result Start(HWND hWindow) override;
    CMath_VectorSpace* GetVectorSpace() { return &kSpace; }
    CGraphics_Camera* GetCamera() const { return lpCamera; }
    Result SetCamera(CGraphics_Camera* lp)
    {
        lpCamera = lp;
        return Res_Ok;
    }
    // The identity frame at the origin.
    Result Reset();

private:
    CMath_VectorSpace kSpace;
    CGraphics_Camera* lpCamera;
};

// Held movement keys integrated once per tick into speeds that accelerate
// by the accelerator up to +-maximum and fall back by the deaccelerator to
// exactly 0. Of a pair held together the decreasing key wins.
class CORE_API CGraphics_KeyNavigator
{
public:
    CGraphics_KeyNavigator();
    Result SetLeft(int b) { return Set(bLeft, b); }
    Result SetRight(int b) { return Set(bRight, b); }
    Result SetUp(int b) { return Set(bUp, b); }
    Result SetDown(int b) { return Set(bDown, b); }
    Result SetRotateLeft(int b) { return Set(bRotateLeft, b); }
    Result SetRotateRight(int b) { return Set(bRotateRight, b); }
    int GetLeft() const { return bLeft; }
    int GetRight() const { return bRight; }
    int GetUp() const { return bUp; }
    int GetDown() const { return bDown; }
    int GetRotateLeft() const { return bRotateLeft; }
    int GetRotateRight() const { return bRotateRight; }
    float GetSpeedRight() const { return fSpeedRight; }
    float GetSpeedFront() const { return fSpeedFront; }
    float GetSpeedRotate() const { return fSpeedRotate; }
    float GetAccelerator() const { return fAccelerator; }
    Result SetAccelerator(float f) { return Set(fAccelerator, f); }
    float GetDeaccelerator() const { return fDeaccelerator; }
    Result SetDeaccelerator(float f) { return Set(fDeaccelerator, f); }
    float GetMaxAcceleration() const { return fMaximum; }
    Result SetMaxAcceleration(float f) { return Set(fMaximum, f); }
    // One tick: right from (left, right), front from (down, up), rotate from
    // (rotate left, rotate right).
    Result MoveTime();

private:
    template <class T> static Result Set(T& kField, T kValue)
    {
        kField = kValue;
        return Res_Ok;
    }
    void Step(float& s, int bDecrease, int bIncrease) const;

    int bLeft, bRight, bUp, bDown, bRotateLeft, bRotateRight;
    float fSpeedRight, fSpeedFront, fSpeedRotate;
    float fAccelerator, fDeaccelerator, fMaximum;
};
