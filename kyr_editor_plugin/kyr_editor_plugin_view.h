// The fly-over controls the preview plug-ins share for their 3D view: the
// arrow keys and Delete / Page Down drive a key navigator that slides and
// turns the camera on the ground plane, the right button drags it up and
// down, the middle button pans it, and F8 switches the view between a
// window and 1280 x 1024 full screen.
//
// The plug-ins keep their own camera, navigator, mouse tracker and last
// pointer position as members; these functions only work on them. Main
// thread only.
#pragma once

#include <windows.h>

#include "core_graphics_camera.h"
#include "core_graphics_navigator.h"
#include "core_math_vector.h"
#include "core_system_keys.h"
#include "kyr_editor_plugin_api.h"

class CGraphics_System;

// The camera's front laid flat on the ground and normalised; zero when it
// looks straight up or down.
KYR_EDITOR_PLUGIN_API CMath_Vector3 PluginFlatFront(const CGraphics_Camera& kCamera);

// Moves the camera by the step (position only; the front is kept).
KYR_EDITOR_PLUGIN_API Result PluginMoveCamera(CGraphics_Camera& kCamera, const CMath_Vector3& kStep);

// One tick of the key navigator: it advances, then the camera slides right
// and along its flat front by 0.02 of the speeds and turns about the up axis
// by 0.01 of the rotation speed.
KYR_EDITOR_PLUGIN_API void PluginMoveTimeByKeys(CGraphics_Camera& kCamera, CGraphics_KeyNavigator& kNavigator);

// A navigation key (arrows, Delete, Page Down) goes to the navigator: true,
// with the navigator's answer in *lpResult. Other keys: false.
KYR_EDITOR_PLUGIN_API bool PluginNavigationKey(CGraphics_KeyNavigator& kNavigator, unsigned long dwKey, int bDown,
                                               Result* lpResult);

// Switches between a window and 1280 x 1024 full screen. Where the display
// offers no full-screen mode the device would be left half switched: it goes
// back to a window with a warning naming the editor.
KYR_EDITOR_PLUGIN_API void PluginToggleFullScreen(CGraphics_System* lpGS, const wchar_t* lpEditor);

// A pointer move over the view: with the right button held the camera rises
// or sinks by 0.05 per pixel; with the middle button it pans right and along
// its flat front by 0.1 per pixel. The last position follows each drag.
KYR_EDITOR_PLUGIN_API void PluginFlyByMouse(CGraphics_Camera& kCamera, CSys_MouseTracker& kMouse, HWND hWnd,
                                            float& fLastMouseX, float& fLastMouseY);

// A button message over the view goes to the mouse tracker (with
// bTakeFocus, a press also gives the view the keyboard focus). A right or
// middle press starts a drag from the pointer's position. Other messages
// change nothing.
KYR_EDITOR_PLUGIN_API Result PluginTrackButton(CSys_MouseTracker& kMouse, HWND hWnd, unsigned int uMessage,
                                               int bTakeFocus, float& fLastMouseX, float& fLastMouseY);
