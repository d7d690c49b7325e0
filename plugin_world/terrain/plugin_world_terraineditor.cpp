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
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <emmintrin.h>

namespace
{
const float MinHeight = -15.0f;
const float MaxHeight = 40.0f;
const float Pi = 3.14159265358979f;
// The sector columns of a stroke whose lock state is kept a band (wider
// strokes read the rest at every run).
const unsigned long LockCache = 64;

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

// The brush's falloff at a grid point: a cosine in the squared 3-D distance
// over the squared radius. A distance not below the radius gives a quotient
// not below 1 (the division rounds correctly), so only the points inside
// are divided.
inline float Falloff(const CMath_Vector3& p, float gx, float h, float gz, float fRadius2)
{
    const float dx = p.x - gx, dy = p.y - h, dz = p.z - gz;
    const float fDistance2 = dx * dx + dy * dy + dz * dz;
    if (!(fDistance2 < fRadius2))
        return 0.0f;
    const float d = fDistance2 / fRadius2;
    return d < 1.0f ? 0.5f * std::cos(Pi * d) + 0.5f : 0.0f;
}

// The height field as the brush walks it: points x + z * stride, the last
// column W and row H.
struct SHeightField
{
    float* lpData;
    unsigned long dwStride, W, H;
};

// A point's new height, before the clamp, for falloff a. Smoothing reads the
// field in place: the left and upper neighbours are already the new ones.
inline float NewHeight(const SHeightField& f, unsigned long dwType, float B, unsigned long x, unsigned long z, float a)
{
    const float* p = f.lpData + x + static_cast<size_t>(z) * f.dwStride;
    const float h = *p;
    switch (dwType)
    {
    case CKyr_TerrainEditor::Brush_Raise: return h + a * B;
    case CKyr_TerrainEditor::Brush_Lower: return h - a * B;
    case CKyr_TerrainEditor::Brush_SetAbsolute: return h + (B - h) * a;
    case CKyr_TerrainEditor::Brush_Smooth:
    {
        float fSum = h;
        int n = 1;
        if (x > 0)
            fSum += p[-1], ++n;
        if (x < f.W)
            fSum += p[1], ++n;
        if (z > 0)
            fSum += p[-static_cast<ptrdiff_t>(f.dwStride)], ++n;
        if (z < f.H)
            fSum += p[f.dwStride], ++n;
        return h + (fSum / static_cast<float>(n) - h) * a;
    }
    case CKyr_TerrainEditor::Brush_Noise:
        return h + (2.0f * static_cast<float>(std::rand()) / 32767.0f - 1.0f) * a * B;
    default: return h;
    }
}

// One stroke's settings: the point, the squared radius, the square size,
// the brush height and type.
struct SBrushPoint
{
    CMath_Vector3 p;
    float fRadius2, sq, B;
    unsigned long dwType;
};

// The box of the points a stroke changed within one band of sector rows.
struct SChangedBox
{
    unsigned long x0, x1, z0, z1;
};

// The brush at point x of row z.
inline void BrushPoint(const SHeightField& f, const SBrushPoint& b, float* lpRow, float gz, unsigned long x,
                       unsigned long z, SChangedBox& kBox)
{
    const float h = lpRow[x];
    const float a = Falloff(b.p, static_cast<float>(x) * b.sq, h, gz, b.fRadius2);
    lpRow[x] = ClampHeight(NewHeight(f, b.dwType, b.B, x, z, a), h);
    if (lpRow[x] == h)
        return;
    if (kBox.x0 > kBox.x1)
        kBox.z0 = z;
    kBox.x0 = std::min(kBox.x0, x), kBox.x1 = std::max(kBox.x1, x), kBox.z1 = z;
}

// Whether the brush leaves all four points x ... x + 3 of a row as they are:
// each lies outside the radius (the distance computed as Falloff does, so
// its falloff is 0), and its height is inside the clamp and not zero, so
// that adding a zero change (or a NaN, which keeps the old height) gives the
// height back to the bit. Noise draws for every point and never skips.
inline bool UnchangedFour(const SBrushPoint& b, const float* lpRow, float gz, unsigned long x)
{
    const __m128 h = _mm_loadu_ps(lpRow + x);
    const __m128 gx = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(int(x), int(x + 1), int(x + 2), int(x + 3))),
                                 _mm_set1_ps(b.sq));
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(b.p.x), gx), dy = _mm_sub_ps(_mm_set1_ps(b.p.y), h);
    const __m128 dz = _mm_set1_ps(b.p.z - gz);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    // Not (d2 < r2), h >= min, h <= max, h != 0: all true in every lane.
    const __m128 kKeep = _mm_and_ps(_mm_and_ps(_mm_cmpnlt_ps(d2, _mm_set1_ps(b.fRadius2)),
                                               _mm_cmpneq_ps(h, _mm_setzero_ps())),
                                    _mm_and_ps(_mm_cmpge_ps(h, _mm_set1_ps(MinHeight)),
                                               _mm_cmple_ps(h, _mm_set1_ps(MaxHeight))));
    return _mm_movemask_ps(kKeep) == 0xF;
}

// The brush over points xa ... xb - 1 of row z (all of one unlocked sector).
void BrushRun(const SHeightField& f, const SBrushPoint& b, unsigned long xa, unsigned long xb, unsigned long z,
              SChangedBox& kBox)
{
    float* lpRow = f.lpData + static_cast<size_t>(z) * f.dwStride;
    const float gz = static_cast<float>(z) * b.sq;
    unsigned long x = xa;
    if (b.dwType != CKyr_TerrainEditor::Brush_Noise)
        for (; x + 4 <= xb; x += 4)
            if (!UnchangedFour(b, lpRow, gz, x))
                for (unsigned long k = x; k < x + 4; ++k)
                    BrushPoint(f, b, lpRow, gz, k, z, kBox);
    for (; x < xb; ++x)
        BrushPoint(f, b, lpRow, gz, x, z, kBox);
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
    const SHeightField f = {kField.GetData(0, 0), kField.GetWidth(), W, H};
    const SBrushPoint b = {kPoint, r * r, sq, fBrushHeight, dwBrushType};
    // The lock state of the band's sectors, read once a band of sector rows.
    const unsigned long dwFirstSector = x0 / sw, dwSectors = (x1 - 1) / sw - dwFirstSector + 1;
    unsigned char aLocked[LockCache];
    // The changed points' box within each band of sector rows marks the
    // modified sectors (one mark a band, not a point).
    SChangedBox kBox = {x1, 0, 0, 0};
    unsigned long dwNextBand = z0;
    for (unsigned long z = z0; z < z1; ++z)
    {
        if (z == dwNextBand)
        {
            if (kBox.x0 <= kBox.x1)
                MarkModifiedRectangle(kBox.x0, kBox.z0, kBox.x1 + 1, kBox.z1 + 1);
            kBox.x0 = x1, kBox.x1 = 0, dwNextBand = (z / sh + 1) * sh;
            for (unsigned long i = 0; i < dwSectors && i < LockCache; ++i)
                aLocked[i] = static_cast<unsigned char>(IsLocked(dwFirstSector + i, z / sh));
        }
        // Runs of points within one sector: the lock state changes only at
        // sector borders.
        for (unsigned long x = x0; x < x1;)
        {
            const unsigned long dwSector = x / sw, dwEnd = std::min(x1, (dwSector + 1) * sw);
            const unsigned long i = dwSector - dwFirstSector;
            if (!(i < LockCache ? aLocked[i] : IsLocked(dwSector, z / sh)))
                BrushRun(f, b, x, dwEnd, z, kBox);
            x = dwEnd;
        }
    }
    if (kBox.x0 <= kBox.x1)
        MarkModifiedRectangle(kBox.x0, kBox.z0, kBox.x1 + 1, kBox.z1 + 1);
    RefreshHeights(x0, z0, x1, z1);
    return Res_Ok;
}

float CKyr_TerrainEditor::_Edit_GetModificationPercentage(CMath_Vector3 a, CMath_Vector3 b, float fRadius) const
{
    return Falloff(a, b.x, b.y, b.z, fRadius * fRadius);
}

Result CKyr_TerrainEditor::_Edit_GetModification(unsigned long x, unsigned long z, float a)
{
    TMatrix<float>& k = lpHeights->GetHeight();
    if (!k.GetData(x, z))
        return Res_Error;
    const SHeightField f = {k.GetData(0, 0), k.GetWidth(), k.GetWidth() - 1, k.GetHeight() - 1};
    float* p = f.lpData + x + static_cast<size_t>(z) * f.dwStride;
    *p = ClampHeight(NewHeight(f, dwBrushType, fBrushHeight, x, z, a), *p);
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
    // The undo list keeps its newest MaxUndoPoints - 1 before the push.
    if (bToUndo == 1 && kUndoOrder.size() > MaxUndoPoints - 1)
    {
        GiveBack(kUndoOrder[MaxUndoPoints - 2]->lpNext);
        kUndoOrder.resize(MaxUndoPoints - 1);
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
    if (bToUndo == 1)
        kUndoOrder.push_front(lpNode);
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
    kUndoOrder.pop_front();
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
    kUndoOrder.clear();
    GiveBack(lpRedo);
    return Res_Ok;
}
