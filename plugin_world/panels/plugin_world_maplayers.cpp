// The shaded map layer images of the map folder (in its "map_layers":
// "terrain_shade.tga" and "terrain_shade_underground.tga"): 256 x 256 pixels
// per sector, sector (c, r) at (c x 256, (sectors down - r - 1) x 256).
// UpdateMapImageFile shades sectors from the ground's height; _RenderMapShot
// pastes a top-down shot of the 3D view at the camera's sector.
#include <algorithm>
#include <cmath>

#include "core_graphics_camera.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "plugin_world.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_postprocessor.h"

namespace
{
const unsigned long Tile = 256;
const long Reach = 12; // sectors on each side of the given one
const float RayHeight = 50.0f, RayLength = 100.0f, ShadeHeight = 40.0f;
const float UndergroundX = 1536.0f, ShotSector = 48.0f;
const wchar_t* const ShotFile = L"test_top2.tga";
const wchar_t* const BlockFile = L"test_top3.tga";
const unsigned long BlankSide = 8192;

unsigned long Shade(float fHeight)
{
    const float f = std::min(1.0f, std::max(0.0f, fHeight / ShadeHeight));
    const unsigned long g = static_cast<unsigned long>(f * 255.0f + 0.5f);
    return (g << 24) | (g << 16) | (g << 8) | g;
}

bool FileExists(const wchar_t* lpPath) { return GetFileAttributesW(lpPath) != INVALID_FILE_ATTRIBUTES; }
} // namespace

Result CPluginSystem::UpdateMapImageFile(const wchar_t* lpPath, int bSkip, long iColumn, long iRow)
{
    if (bSkip)
        return Res_Ok;
    CWorldData& kWorld = GetWorld();
    CKyr_WorldInitData* lpMap = kWorld.GetWorldInitData();
    const long w = long(lpMap->GetNumSectorsPerMapWidth()), h = long(lpMap->GetNumSectorsPerMapHeight());
    const float sw = lpMap->GetSectorFloatWidth(), sh = lpMap->GetSectorFloatHeight();
    CGraphics_FrameBuffer kTile;
    if (kTile.Create(Tile, Tile) != Res_Ok)
        return Res_Error;
    for (long c = iColumn - Reach; c <= iColumn + Reach; ++c)
        for (long r = iRow - Reach; r <= iRow + Reach; ++r)
        {
            if (c < 0 || r < 0 || c >= w || r >= h)
                continue;
            kTile.Clear(1, 0, 1.0f, 0);
            for (unsigned long py = 0; py < Tile; ++py)
                for (unsigned long px = 0; px < Tile; ++px)
                {
                    const CMath_Vector3 o(float(c) * sw + float(px) / Tile * sw, RayHeight,
                                          float(r) * sh + float(py) / Tile * sh);
                    CKyr_World::SRaycastInfo kInfo;
                    kInfo.fMaxLength = RayLength;
                    kInfo.vPoint = CMath_Vector3(0.0f, 0.0f, 0.0f);
                    kWorld.Raycast(o, CMath_Vector3(0.0f, -1.0f, 0.0f), kInfo, 3);
                    kTile.SetColor(px, Tile - 1 - py, kInfo.fDistance >= 0.0f ? Shade(kInfo.vPoint.y) : 0);
                }
            if (kTile.CopyToLargeImageFile(lpPath, 0, unsigned(c) * Tile, unsigned(h - r - 1) * Tile) != Res_Ok && Log)
                Log->Write(Log_Error, L"plugin_world: failed to write a tile into %s", lpPath);
        }
    return Res_Ok;
}

Result CPluginSystem::_ExecutePostProcessing() { return ExecuteStandardPostprocessing(lpPostProcessor, lpGS); }

// The 3D view's frame as seen from above (orthographic camera at the
// world camera's place), saved as test_top2.tga on present; its centre
// block is the camera sector's tile. A layer image that does not take the
// tile is created blank only when it does not exist yet; an existing one
// is left as it is (logged).
Result CPluginSystem::_RenderMapShot()
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    if (lpMainWindow)
        lpCamera->SetViewport(float(lpMainWindow->GetWidth()), float(lpMainWindow->GetHeight()));
    lpCamera->SetFarDistance(10000.0f);
    lpCamera->SetZoom(0.1875f);
    if (lpGS)
        lpGS->SaveScheduledBackBuffer(ShotFile);
    Render();
    CGraphics_FrameBuffer kShot, kBlock;
    if (kShot.LoadFile(ShotFile, 0) != Res_Ok && kShot.LoadFile(ShotFile, 0) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"plugin_world: the map shot %s could not be read", ShotFile);
        return Res_Ok;
    }
    kBlock.Create(Tile, Tile);
    const long x0 = long(kShot.GetWidth() / 2) - 122, y0 = long(kShot.GetHeight() / 2) - 126;
    for (unsigned long y = 0; y < Tile; ++y)
        for (unsigned long x = 0; x < Tile; ++x)
        {
            const long sx = x0 + long(x), sy = y0 + long(y);
            const bool bIn = sx >= 0 && sy >= 0 && sx < long(kShot.GetWidth()) && sy < long(kShot.GetHeight());
            kBlock.SetColor(x, y, 0xFF000000 | (bIn ? kShot.GetColor(unsigned(sx), unsigned(sy)) : 0));
        }
    kBlock.SaveToFile(BlockFile, 0);
    const CMath_Vector3 p = lpCamera->GetPosition();
    const bool bUnder = p.x >= UndergroundX;
    wchar_t szPath[2048];
    _snwprintf(szPath, 2048,
               bUnder ? L"%s\\map_layers\\terrain_shade_underground.tga" : L"%s\\map_layers\\terrain_shade.tga",
               strMapFolder.Get());
    szPath[2047] = 0;
    const long c = long(std::floor(p.x / ShotSector)) - (bUnder ? 32 : 0), r = long(std::floor(p.z / ShotSector));
    const long h = long(GetWorld().GetWorldInitData()->GetNumSectorsPerMapHeight());
    if (c < 0 || r < 0 || r >= h)
        return Res_Ok;
    const unsigned long tx = unsigned(c) * Tile, ty = unsigned(h - r - 1) * Tile;
    if (kBlock.CopyToLargeImageFile(szPath, 0, tx, ty) == Res_Ok)
        return Res_Ok;
    if (!FileExists(szPath) && kBlock.CreateLargeImageFile(szPath, 0, BlankSide, BlankSide) == Res_Ok &&
        kBlock.CopyToLargeImageFile(szPath, 0, tx, ty) == Res_Ok)
        return Res_Ok;
    if (Log)
        Log->Write(Log_Error, L"plugin_world: the map shot could not be written into %s", szPath);
    return Res_Ok;
}
