// The terrain editor's lifecycle, height brush, whole-map heights and undo
// history. Layers, graphs and materials: plugin_world_terrain_layers.cpp;
// records, exchange files and map bitmaps: plugin_world_terrainedits.cpp.
#include "plugin_world_terraineditor.h"

// The shell's sector locks: locked sectors are left alone.
#include "plugin_world_editinfo.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
const float MinHeight = -15.0f;
const float MaxHeight = 40.0f;
const float Pi = 3.14159265358979f;

// A rectangle bound from a float, clamped before it becomes an integer
// (NaN gives the lower bound).
unsigned long Bound(float f, unsigned long dwMax)
{
    if (!(f > 0.0f))
        return 0;
    return f >= static_cast<float>(dwMax) ? dwMax : static_cast<unsigned long>(f);
}

// Copies w x h heights from (sx, sz) of the source to (tx, tz) of the
// target, row by row, cut to both matrices.
void CopyRows(TMatrix<float>& kTarget, unsigned long tx, unsigned long tz, const TMatrix<float>& kSource,
              unsigned long sx, unsigned long sz, unsigned long w, unsigned long h)
{
    if (sx >= kSource.GetWidth() || tx >= kTarget.GetWidth())
        return;
    w = std::min(w, std::min(kSource.GetWidth() - sx, kTarget.GetWidth() - tx));
    for (unsigned long r = 0; r < h && sz + r < kSource.GetHeight() && tz + r < kTarget.GetHeight(); ++r)
        std::memcpy(kTarget.GetData(tx, tz + r), kSource.GetData(sx, sz + r), w * sizeof(float));
}

float ClampHeight(float fNew, float fOld)
{
    if (std::isnan(fNew))
        return fOld; // an infinite brush times a zero falloff
    return fNew < MinHeight ? MinHeight : fNew > MaxHeight ? MaxHeight : fNew;
}
} // namespace

CKyr_TerrainEditor::CKyr_TerrainEditor()
    : lpUndo(nullptr), lpRedo(nullptr), dwBrushType(Brush_Raise), dwBrushShape(0), fBrushSize(5.0f),
      fBrushHeight(1.0f), fBrushSharpness(0.0f), fBrushOpacity(1.0f), dwMaterial(0), fWaterHeight(0.0f),
      kMouseOver(5.0f, 0.0f, 5.0f), kMouseRange(1.0f, 2.0f, 1.0f), lpTerrain(nullptr), lpEditInfo(nullptr),
      lpGraphics(nullptr), lpHeights(nullptr)
{
}

CKyr_TerrainEditor::~CKyr_TerrainEditor()
{
    Undo_Reset();
    kLayerGraphs.DeleteAll();
    kPool.DeleteAll();
}

// A second Create opens another map: the old graphs and the old patches
// (of another grid) go first.
Result CKyr_TerrainEditor::Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData, CKyr_Environment*,
                                  CKyr_TerrainHeights* lpNewHeights)
{
    Undo_Reset();
    kLayerGraphs.DeleteAll();
    lpGraphics = lpSystem;
    lpHeights = lpNewHeights;
    const CKyr_WorldInitData* lpInit = lpData ? lpData : lpWorldInitData;
    kModified.Create(lpInit ? lpInit->GetNumSectorsPerMapWidth() : 0, lpInit ? lpInit->GetNumSectorsPerMapHeight() : 0);
    for (unsigned long z = 0; z < kModified.GetHeight(); ++z)
        for (unsigned long x = 0; x < kModified.GetWidth(); ++x)
            *kModified.GetData(x, z) = 0;
    kLayerGraphs.AddMultiple(NumLayerGraphs);
    return Res_Ok;
}

int CKyr_TerrainEditor::IsSectorModified(unsigned long x, unsigned long z) const
{
    const int* p = kModified.GetData(x, z);
    return p ? *p : 0;
}

int CKyr_TerrainEditor::HasSector(unsigned long dwColumn, unsigned long dwRow) const
{
    return lpWorldInitData && dwColumn < lpWorldInitData->GetNumSectorsPerMapWidth() &&
           dwRow < lpWorldInitData->GetNumSectorsPerMapHeight();
}

int CKyr_TerrainEditor::IsLocked(unsigned long dwColumn, unsigned long dwRow) const
{
    return lpEditInfo && lpEditInfo->IsSectorMarkedForLocking(dwColumn, dwRow) == 1;
}

// Every sector holding a point of columns x0 ... x1 - 1 and rows z0 ... z1 - 1.
void CKyr_TerrainEditor::MarkModifiedRectangle(unsigned long x0, unsigned long z0, unsigned long x1,
                                               unsigned long z1)
{
    const unsigned long sw = lpWorldInitData ? unsigned(lpWorldInitData->GetSectorWidth()) : 0;
    const unsigned long sh = lpWorldInitData ? unsigned(lpWorldInitData->GetSectorHeight()) : 0;
    if (!sw || !sh || x0 >= x1 || z0 >= z1)
        return;
    const unsigned long i0 = x0 && x0 % sw == 0 ? x0 / sw - 1 : x0 / sw;
    const unsigned long j0 = z0 && z0 % sh == 0 ? z0 / sh - 1 : z0 / sh;
    for (unsigned long j = j0; j <= (z1 - 1) / sh && j < kModified.GetHeight(); ++j)
        for (unsigned long i = i0; i <= (x1 - 1) / sw && i < kModified.GetWidth(); ++i)
            *kModified.GetData(i, j) = 1;
}

Result CKyr_TerrainEditor::RefreshHeights(unsigned long x0, unsigned long z0, unsigned long x1, unsigned long z1)
{
    if (lpTerrain)
        return lpTerrain->_RefreshVBs(int(x0), int(z0), int(x1), int(z1));
    if (lpHeights)
        lpHeights->CalculateNormals(x0 ? x0 - 1 : 0, z0 ? z0 - 1 : 0, x1 + 1, z1 + 1);
    return Res_Ok;
}

float CKyr_TerrainEditor::GetHeight(unsigned long x, unsigned long z) const
{
    const float* p = lpHeights ? lpHeights->GetHeight().GetData(x, z) : nullptr;
    return p ? *p : 0.0f;
}

Result CKyr_TerrainEditor::SetHeight(unsigned long x, unsigned long z, float fHeight)
{
    float* p = lpHeights ? lpHeights->GetHeight().GetData(x, z) : nullptr;
    if (!p)
        return Res_Error;
    *p = fHeight;
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetHiresTerrain(int bFlag)
{
    if (lpTerrain)
        lpTerrain->SetHiresTerrain(bFlag);
    if (lpWorldInitData)
        RefreshHeights(0, 0, unsigned(lpWorldInitData->GetMapWidth()), unsigned(lpWorldInitData->GetMapHeight()));
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetSingleSectorRendering(int bFlag)
{
    if (lpTerrain)
        lpTerrain->SetSingleSectorMode(bFlag);
    return Res_Ok;
}

float CKyr_TerrainEditor::UpdateTerrainVB()
{
    RefreshHeights(0, 0, 512, 512);
    return 1.0f;
}

// ---------------------------------------------------------------------------
// Height brush
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::Edit_Modify(CMath_Vector3 kPoint)
{
    if (lpTerrain)
        lpTerrain->SetEditMarker(1);
    if (dwBrushType == Brush_PickHeight)
    {
        fBrushHeight = kPoint.y;
        return Res_Error;
    }
    if (dwBrushType <= Brush_Noise)
        return _Edit_Modify(kPoint);
    if (dwBrushType <= Brush_PaintEraseAbove)
        Edit_ModifyLayers(kPoint);
    return Res_Error;
}

Result CKyr_TerrainEditor::_Edit_Modify(CMath_Vector3 kPoint)
{
    if (!lpHeights || !lpWorldInitData || dwBrushShape != 0)
        return Res_Error;
    TMatrix<float>& kField = lpHeights->GetHeight();
    if (kField.GetWidth() < 1 || kField.GetHeight() < 1)
        return Res_Error;
    const unsigned long W = kField.GetWidth() - 1, H = kField.GetHeight() - 1;
    const float r = fBrushSize, sq = lpWorldInitData->GetSquareSize();
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()), sh = unsigned(lpWorldInitData->GetSectorHeight());
    const unsigned long x0 = Bound(std::floor((kPoint.x - r) / sq), W), z0 = Bound(std::floor((kPoint.z - r) / sq), H);
    const unsigned long x1 = Bound(std::ceil((kPoint.x + r) / sq) + 1.0f, W),
                        z1 = Bound(std::ceil((kPoint.z + r) / sq) + 1.0f, H);
    if (std::isnan(kPoint.x) || std::isnan(kPoint.z) || x0 >= x1 || z0 >= z1 || !sw || !sh)
        return Res_Error;
    Undo_Create(x0, z0, x1 - x0, z1 - z0);
    // The changed points' box within each band of sector rows marks the
    // modified sectors (one mark a band, not a point).
    unsigned long bx0 = x1, bx1 = 0, bz0 = 0, bz1 = 0, dwNextBand = z0;
    for (unsigned long z = z0; z < z1; ++z)
    {
        if (z == dwNextBand)
        {
            if (bx0 <= bx1)
                MarkModifiedRectangle(bx0, bz0, bx1 + 1, bz1 + 1);
            bx0 = x1, bx1 = 0, dwNextBand = (z / sh + 1) * sh;
        }
        const float* lpRow = kField.GetData(0, z);
        unsigned long dwNextSector = x0;
        int bLocked = 0;
        for (unsigned long x = x0; x < x1; ++x)
        {
            if (x == dwNextSector) // the lock state changes only at sector borders
            {
                bLocked = IsLocked(x / sw, z / sh);
                dwNextSector = (x / sw + 1) * sw;
            }
            if (bLocked)
                continue;
            const float h = lpRow[x];
            const CMath_Vector3 g(static_cast<float>(x) * sq, h, static_cast<float>(z) * sq);
            _Edit_GetModification(x, z, _Edit_GetModificationPercentage(kPoint, g, r));
            if (lpRow[x] == h)
                continue;
            if (bx0 > bx1)
                bz0 = z;
            bx0 = std::min(bx0, x), bx1 = std::max(bx1, x), bz1 = z;
        }
    }
    if (bx0 <= bx1)
        MarkModifiedRectangle(bx0, bz0, bx1 + 1, bz1 + 1);
    RefreshHeights(x0, z0, x1, z1);
    return Res_Ok;
}

float CKyr_TerrainEditor::_Edit_GetModificationPercentage(CMath_Vector3 a, CMath_Vector3 b, float fRadius) const
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    const float d = (dx * dx + dy * dy + dz * dz) / (fRadius * fRadius);
    return d < 1.0f ? 0.5f * std::cos(Pi * d) + 0.5f : 0.0f;
}

Result CKyr_TerrainEditor::_Edit_GetModification(unsigned long x, unsigned long z, float a)
{
    TMatrix<float>& k = lpHeights->GetHeight();
    float* p = k.GetData(x, z);
    if (!p)
        return Res_Error;
    const float h = *p, B = fBrushHeight;
    float v = h;
    switch (dwBrushType)
    {
    case Brush_Raise: v = h + a * B; break;
    case Brush_Lower: v = h - a * B; break;
    case Brush_SetAbsolute: v = h + (B - h) * a; break;
    case Brush_Smooth:
    {
        float fSum = h;
        int n = 1;
        const unsigned long W = k.GetWidth() - 1, H = k.GetHeight() - 1;
        if (x > 0)
            fSum += *k.GetData(x - 1, z), ++n;
        if (x < W)
            fSum += *k.GetData(x + 1, z), ++n;
        if (z > 0)
            fSum += *k.GetData(x, z - 1), ++n;
        if (z < H)
            fSum += *k.GetData(x, z + 1), ++n;
        v = h + (fSum / static_cast<float>(n) - h) * a;
        break;
    }
    case Brush_Noise:
        v = h + (2.0f * static_cast<float>(std::rand()) / 32767.0f - 1.0f) * a * B;
        break;
    default: break;
    }
    *p = ClampHeight(v, h);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Whole-map heights
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::Edit_SetHeightsTo(float fHeight)
{
    if (!lpHeights)
        return Res_Ok;
    TMatrix<float>& k = lpHeights->GetHeight();
    if (!k.GetWidth() || !k.GetHeight())
        return Res_Ok;
    Undo_Create(0, 0, k.GetWidth(), k.GetHeight());
    for (unsigned long z = 0; z < k.GetHeight(); ++z)
        for (unsigned long x = 0; x < k.GetWidth(); ++x)
            *k.GetData(x, z) = fHeight;
    MarkModifiedRectangle(0, 0, k.GetWidth(), k.GetHeight());
    return RefreshHeights(0, 0, k.GetWidth() - 1, k.GetHeight() - 1);
}

Result CKyr_TerrainEditor::Edit_SetHeightsToInSelectedSectors(float fHeight, TMatrix<int>* lpSelection)
{
    if (!lpHeights || !lpWorldInitData)
        return Res_Ok;
    TMatrix<float>& k = lpHeights->GetHeight();
    if (!k.GetWidth() || !k.GetHeight())
        return Res_Ok;
    Undo_Create(0, 0, k.GetWidth(), k.GetHeight());
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()), sh = unsigned(lpWorldInitData->GetSectorHeight());
    for (unsigned long j = 0; lpSelection && j < lpSelection->GetHeight(); ++j)
        for (unsigned long i = 0; i < lpSelection->GetWidth(); ++i)
        {
            if (*lpSelection->GetData(i, j) != 1 || !HasSector(i, j))
                continue;
            for (unsigned long z = j * sh; z < j * sh + sh; ++z)
                for (unsigned long x = i * sw; x < i * sw + sw; ++x)
                    if (float* p = k.GetData(x, z))
                        *p = fHeight;
            if (int* p = kModified.GetData(i, j))
                *p = 1;
        }
    return RefreshHeights(0, 0, k.GetWidth() - 1, k.GetHeight() - 1);
}

// ---------------------------------------------------------------------------
// Undo history
// ---------------------------------------------------------------------------

unsigned long CKyr_TerrainEditor::Count(const UndoNode* lpList)
{
    unsigned long n = 0;
    for (; lpList; lpList = lpList->lpNext)
        ++n;
    return n;
}

void CKyr_TerrainEditor::GiveBack(UndoNode*& lpList)
{
    if (lpList)
        kPool.AddObject(lpList);
    lpList = nullptr;
}

Result CKyr_TerrainEditor::Undo_BackupPatch(unsigned long x, unsigned long z, unsigned long w, unsigned long h,
                                            int bToUndo)
{
    if (!lpHeights)
        return Res_Error;
    UndoNode* lpNode = kPool.GetObjectW();
    if (!lpNode)
        return Res_Error;
    if (bToUndo == 1)
    {
        unsigned long n = 1;
        for (UndoNode* p = lpUndo; p; p = p->lpNext, ++n)
            if (n == MaxUndoPoints - 1 && p->lpNext)
            {
                GiveBack(p->lpNext);
                break;
            }
    }
    // A reused node keeps its patch when the size is the same.
    const bool bSame = lpNode->kHeights.GetWidth() == w && lpNode->kHeights.GetHeight() == h && w * h;
    if (!bSame && lpNode->kHeights.Create(w, h) != Res_Ok)
    {
        kPool.AddObject(lpNode);
        return Res_Error;
    }
    lpNode->x = x;
    lpNode->z = z;
    CopyRows(lpNode->kHeights, 0, 0, lpHeights->GetHeight(), x, z, w, h);
    UndoNode*& lpList = bToUndo == 1 ? lpUndo : lpRedo;
    lpNode->lpNext = lpList;
    lpList = lpNode;
    return Res_Ok;
}

Result CKyr_TerrainEditor::Undo_Create(unsigned long x, unsigned long z, unsigned long w, unsigned long h)
{
    GiveBack(lpRedo);
    Undo_BackupPatch(x, z, w, h, 1);
    return Res_Ok;
}

// Writes the node's heights back, refreshes its rectangle and gives the node
// to the pool.
Result CKyr_TerrainEditor::WritePatch(UndoNode* lpNode)
{
    const unsigned long w = lpNode->kHeights.GetWidth(), h = lpNode->kHeights.GetHeight();
    CopyRows(lpHeights->GetHeight(), lpNode->x, lpNode->z, lpNode->kHeights, 0, 0, w, h);
    MarkModifiedRectangle(lpNode->x, lpNode->z, lpNode->x + w, lpNode->z + h);
    RefreshHeights(lpNode->x, lpNode->z, lpNode->x + w, lpNode->z + h);
    lpNode->lpNext = nullptr;
    kPool.AddObject(lpNode);
    return Res_Ok;
}

Result CKyr_TerrainEditor::Undo_Restore()
{
    UndoNode* lpNode = lpUndo;
    if (!lpNode || !lpHeights)
        return Res_Error;
    lpUndo = lpNode->lpNext;
    Undo_BackupPatch(lpNode->x, lpNode->z, lpNode->kHeights.GetWidth(), lpNode->kHeights.GetHeight(), 0);
    return WritePatch(lpNode);
}

Result CKyr_TerrainEditor::Undo_Redo()
{
    UndoNode* lpNode = lpRedo;
    if (!lpNode || !lpHeights)
        return Res_Error;
    lpRedo = lpNode->lpNext;
    Undo_BackupPatch(lpNode->x, lpNode->z, lpNode->kHeights.GetWidth(), lpNode->kHeights.GetHeight(), 1);
    return WritePatch(lpNode);
}

Result CKyr_TerrainEditor::Undo_Reset()
{
    GiveBack(lpUndo);
    GiveBack(lpRedo);
    return Res_Ok;
}
