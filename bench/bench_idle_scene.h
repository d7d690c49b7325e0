// A scene that does nothing: the benchmarks' engine runs one so that its
// frame costs only what the benchmark adds.
#pragma once

#include "ulmex_scene.h"

class CBenchIdleScene : public CEngine_Scene
{
public:
    Result Create() override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result MoveTime(float, DWORD) override { return Res_Ok; }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderAudio(DWORD, DWORD, void*) override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result Activate(DWORD, void*) override { return Res_Ok; }
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override { return Unprocessed; }
    Result HandleSystemMessage(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderTooltip(CG_Window*, float) override { return Res_Ok; }
};
