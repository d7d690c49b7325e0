// CPluginSystem of the lens-flare editor plug-in: a flare is a node graph
// ("Lens Flare" with its "Glow", "Streak" and "Component" nodes) edited in
// the tool window's node workspace and stored as a ".flare" file under
// "effects"; the 3D view shows the flare rebuilt from the graph at the
// origin, drawn by the game layer's flare renderer over a ground grid.
//
// Node pictures: "Glow", "Component" and "Streak" nodes with an int "image"
// of 0 .. 255 show their cell of the glow atlas (4 columns of 256 x 256),
// the component atlas (8 of 128 x 128) or the streak atlas (2 of 512 x 64),
// stretched to 128 x 128 near the node's bottom right corner.
//
// Files: "config\plugin_flare.txt" (the base's settings tree, read at
// construction, written at destruction) and the templates
// "plugins\plugin_flare\nwinitdata.nwscript".
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include "kyr_editor_plugin_interface.h"

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_navigator.h"
#include "core_gui_bitmap.h"
#include "core_gui_nodeworkspace.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"
#include "ulmex_kyr_render_flares.h"

class CGui_Theme;

class CPluginSystem : public CPluginSystemInterface
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TKNode<CSys_DataNode> GraphNode;

    enum : unsigned long
    {
        Control_Workspace = 0,
        Control_Load = 1,
        Control_Save = 2,
        NameSize = 2048,
        NumImages = 256,
        PictureSize = 128,
    };
    // The atlases, in the order of the node names "Glow", "Component", "Streak".
    enum : unsigned long
    {
        Atlas_Glow = 0,
        Atlas_Component = 1,
        Atlas_Streak = 2,
        NumAtlases = 3,
    };
    struct SAtlasCell
    {
        unsigned long dwAtlas;
        int x, y, iWidth, iHeight;
    };

    CPluginSystem();
    ~CPluginSystem() override;

    Result Initialize() override;
    Result InitializeWindows() override;
    // The host has removed the 3D page before this call: the tool page's
    // controls go with its message function, and the pointers into both
    // pages are dropped.
    Result DeInitialize() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override { return FlareRenderer.Invalidate(); }
    Result Restore() override { return FlareRenderer.Restore(); }
    Result Activate() override { return Res_Ok; }
    Result Deactivate() override { return Res_Ok; }
    Result ReceiveMessage(void*, unsigned long) override { return Res_Error; }

    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Always 0.
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight);
    // The atlas cell of a node's picture: 1 for a "Glow", "Component" or
    // "Streak" node with an int "image" of 0 .. 255, else 0.
    static int GetAtlasCell(GraphNode* lpNode, SAtlasCell* lpCell);

    // The workspace's file into it, the flare rebuilt; Res_Error (logged)
    // without a workspace or when nothing could be read.
    Result LoadFlare(const wchar_t* lpPath);
    // The workspace's stored form; Res_Error without a workspace (no file
    // is written) or when the write fails.
    Result SaveFlare(const wchar_t* lpPath);
    Result _RebuildFlare();
    Result _Render_Grid();

    // For the tests and the benchmark.
    CGui_NodeWorkspace* GetNodeWorkspace() const { return lpNodeWorkspace; }
    CEffects_System::CEffects_Flare* GetEditedFlare() { return &EditedFlare; }
    CGraphics_Camera* GetCamera() { return &Camera; }
    CGraphics_KeyNavigator* GetKeyNavigator() { return &KeyNavigator; }
    CKyr_FlareRenderer* GetFlareRenderer() { return &FlareRenderer; }
    CGui_Bitmap* GetAtlas(unsigned long dwAtlas) { return dwAtlas < NumAtlases ? &Atlases[dwAtlas].kBitmap : nullptr; }
    const wchar_t* GetAtlasName(unsigned long dwAtlas) const
    {
        return dwAtlas < NumAtlases ? Atlases[dwAtlas].szName : L"";
    }
    TextureHandle& GetFlareTexture(unsigned long dwAtlas) { return FlareTextures[dwAtlas]; }

private:
    struct SAtlas
    {
        CGui_Bitmap kBitmap;
        wchar_t szName[NameSize];
    };

    Result LayoutToolWindow(CGui_Window* lpWindow);
    Result CommandLoad();
    Result CommandSave();
    Result OnKey(unsigned long dwKey, int bDown);
    Result OnMouseMove(HWND hWnd);
    Result OnButton(HWND hWnd, unsigned int uMessage);
    Result MoveCamera(const CMath_Vector3& kStep);
    CMath_Vector3 FlatFront() const;
    Result RenderScene();
    Result RenderLetterbox();
    Result RenderOverlay();
    HWND ToolHwnd() const;
    float ViewWidth() const;
    float ViewHeight() const;

    CGui_NodeWorkspace* lpNodeWorkspace;
    CSys_MouseTracker MouseTracker;
    float fLastMouseX, fLastMouseY;
    float fGridSize;
    CMath_VectorSpace GridFrame;
    SAtlas Atlases[NumAtlases];
    HDC hMemoryDC;
    CGraphics_Camera Camera;
    CGraphics_KeyNavigator KeyNavigator;
    TextureHandle WhiteTexture;
    CEffects_System::CEffects_Flare EditedFlare;
    TextureHandle FlareTextures[NumAtlases];
    CKyr_FlareRenderer FlareRenderer;
};
