// The material editor's six model viewports: CGui_Viewport (the pane
// layout shared by all six) and CViewport (one model view with its camera,
// passes and overlays).
//
// Today they hold the shared objects the shell hands them and answer 1 from
// every step without drawing; the viewport work fills them in. Main thread
// only.
#pragma once

#include "core_api.h"
#include "core_graphics_model.h"

class CDialog_Common;
class CEngine_PostProcessor;
class CGraphics_LineRenderer;
class CGraphics_Material;
class CGraphics_PolygonRenderer;
class CGraphics_Query;
class CGraphics_System;
class CGui_TreeEx;
class CGui_Window;
class CMaterialAnimation;
class CSys_Console;
class CSys_FrameTimer;

class CGui_Viewport
{
public:
    // The view drawn every frame, whatever the refresh flags say.
    static unsigned long dwPrimaryView;
    // Lays the panes out inside (x, y, w, h).
    static Result SortViewportWindows(CGui_Window** lpPanes, unsigned long dwCount, int x, int y, int w, int h);
};

class CViewport
{
public:
    CViewport() = default;
    CViewport(const CViewport&) = delete;
    CViewport& operator=(const CViewport&) = delete;

    Result SetPolygonRenderer(CGraphics_PolygonRenderer* lp)
    {
        lpPolygonRenderer = lp;
        return Res_Ok;
    }
    Result Create(CGraphics_System* lpSystem, unsigned long dwIndex);
    Result SetPostProcessor(CEngine_PostProcessor* lp)
    {
        lpPostProcessor = lp;
        return Res_Ok;
    }
    Result SetPostProcessingData(void* lp)
    {
        lpPostProcessingData = lp;
        return Res_Ok;
    }
    Result SetPostProcessingMaterial(CGraphics_Material* lp)
    {
        lpPostProcessingMaterial = lp;
        return Res_Ok;
    }
    Result SetLineRenderer(CGraphics_LineRenderer* lp)
    {
        lpLineRenderer = lp;
        return Res_Ok;
    }
    Result SetMaterialAnimation(CMaterialAnimation* lp)
    {
        lpMaterialAnimation = lp;
        return Res_Ok;
    }
    Result SetQuery(CGraphics_Query* lp)
    {
        lpQuery = lp;
        return Res_Ok;
    }
    Result SetFrameTimer(CSys_FrameTimer* lp)
    {
        lpFrameTimer = lp;
        return Res_Ok;
    }
    Result SetConsole(CSys_Console* lp)
    {
        lpConsole = lp;
        return Res_Ok;
    }
    Result MoveTime(float fSeconds);
    Result Render(CGraphics_Model* lpModel, unsigned long dwMaterialSet, CGui_TreeEx* lpTree,
                  CDialog_Common* lpDocument);
    CGui_Window* GetWindow() const { return lpWindow; }

    // Every viewport draws at the next frame once.
    static int bRefreshAll;
    int bRefresh = 0;
    unsigned long dwIndex = 0;
    unsigned long dwRenders = 0; // frames drawn, for tests
    CGraphics_System* lpGS = nullptr;
    CGraphics_PolygonRenderer* lpPolygonRenderer = nullptr;
    CEngine_PostProcessor* lpPostProcessor = nullptr;
    void* lpPostProcessingData = nullptr;
    CGraphics_Material* lpPostProcessingMaterial = nullptr;
    CGraphics_LineRenderer* lpLineRenderer = nullptr;
    CMaterialAnimation* lpMaterialAnimation = nullptr;
    CGraphics_Query* lpQuery = nullptr;
    CSys_FrameTimer* lpFrameTimer = nullptr;
    CSys_Console* lpConsole = nullptr;
    CGui_Window* lpWindow = nullptr;
};
