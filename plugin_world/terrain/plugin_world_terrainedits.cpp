// The terrain editor's sector records, the height exchange files and the
// map display's terrain layers.
#include "plugin_world_terraineditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core_file_parser.h"
#include "core_gui_bitmap.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "plugin_world_mapcells.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace
{
// World height that maps to full white. The picture export and import both scale by it, so
// changing it alters the heights read from pictures already written.
const float ShadeHeight = 40.0f;

// Clamps the height to 0..ShadeHeight and truncates it to one byte repeated in red, green and
// blue. A height of 10 gives 0.25 * 255 = 63.75, so 0x3F3F3F. The top byte stays 0, so a caller
// that needs alpha must add it.
unsigned long Grey(float fHeight)
{
    const float f = std::min(1.0f, std::max(0.0f, fHeight / ShadeHeight));
    const unsigned long g = static_cast<unsigned long>(f * 255.0f);
    return (g << 16) | (g << 8) | g;
}

// The lowest selected column and row (0, 0 with no selection).
void LowestSelected(TMatrix<int>* lpSelection, unsigned long& x0, unsigned long& y0)
{
    // Starts above any real index so that the first selected cell replaces it. The two minimums
    // are taken independently: cells (2, 5) and (4, 3) give (2, 3), which need not be selected
    // itself.
    x0 = y0 = 0xFFFFFFFF;
    for (unsigned long y = 0; lpSelection && y < lpSelection->GetHeight(); ++y)
        for (unsigned long x = 0; x < lpSelection->GetWidth(); ++x)
            if (*lpSelection->GetData(x, y) == 1)
            {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
            }
    if (x0 == 0xFFFFFFFF)
        x0 = y0 = 0;
}

// The index counts 32-bit words, so 2 reads bytes 8 to 11. The copy avoids reading through a
// pointer that may not be aligned.
unsigned long Word(const void* lpRecord, unsigned long dwIndex)
{
    unsigned long dw = 0;
    std::memcpy(&dw, static_cast<const unsigned char*>(lpRecord) + 4 * dwIndex, 4);
    return dw;
}

bool Selected(TMatrix<int>* lpSelection, unsigned long x, unsigned long y)
{
    const int* p = lpSelection ? lpSelection->GetData(x, y) : nullptr;
    return p && *p == 1;
}

Result NotAvailable(const wchar_t* lpWhat)
{
    if (Log)
        Log->Write(Log_Error, L"CKyr_TerrainEditor: %s is not available yet", lpWhat);
    return Res_Error;
}
} // namespace

// Copies one sector's heights from a record: column and row in words 2 and 3, then SectorPoints *
// SectorPoints floats from byte 16. The record must be non-null and hold them all, since no length
// is passed. A sector outside the map is skipped with Res_Ok.
Result CKyr_TerrainEditor::SetSectorHeights(const void* lpRecord)
{
    const unsigned long dwColumn = Word(lpRecord, 2), dwRow = Word(lpRecord, 3);
    if (!lpHeights || !HasSector(dwColumn, dwRow))
        return Res_Ok;
    TMatrix<float>& kHeights = lpHeights->GetHeight();
    const unsigned long x0 = dwColumn * static_cast<unsigned long>(lpWorldInitData->GetSectorWidth());
    const unsigned long z0 = dwRow * static_cast<unsigned long>(lpWorldInitData->GetSectorHeight());
    const unsigned char* lpValues = static_cast<const unsigned char*>(lpRecord) + 16;
    // The values run along z first, so point (1, 0) is value number SectorPoints. Points for which
    // the height matrix has no cell are skipped.
    for (unsigned long x = 0; x < SectorPoints; ++x)
        for (unsigned long z = 0; z < SectorPoints; ++z)
            if (float* lpHeight = kHeights.GetData(x0 + x, z0 + z))
                std::memcpy(lpHeight, lpValues + 4 * (x * SectorPoints + z), 4);
    // x1 and z1 lie one past the last copied point, hence the - 1 in the vertex buffer refresh
    // below.
    const unsigned long x1 = x0 + SectorPoints, z1 = z0 + SectorPoints;
    MarkModifiedRectangle(x0, z0, x1, z1);
    // A normal depends on neighbouring heights, so the points just before the block are
    // recalculated too. The test for 0 keeps the unsigned subtraction from wrapping at the map's
    // edge. The buffers are refreshed afterwards, when heights and normals are both final.
    lpHeights->CalculateNormals(x0 ? x0 - 1 : 0, z0 ? z0 - 1 : 0, x1, z1);
    if (lpTerrain)
        lpTerrain->_RefreshVBs(static_cast<int>(x0), static_cast<int>(z0), static_cast<int>(x1 - 1),
                               static_cast<int>(z1 - 1));
    return Res_Ok;
}

// Here the column, row and layer are words 3, 4 and 5, one word later than in a height record, and
// the MaskSize * MaskSize mask bytes start at byte 24.
Result CKyr_TerrainEditor::SetChunkData(const void* lpRecord)
{
    const unsigned long dwColumn = Word(lpRecord, 3), dwRow = Word(lpRecord, 4), dwLayer = Word(lpRecord, 5);
    if (!lpTerrain || !HasSector(dwColumn, dwRow) || dwLayer >= CKyr_Terrain::NumLayers)
        return Res_Ok;
    CKyr_Terrain::CLayerCache* lpMask = lpTerrain->AddLayerToSector(dwColumn, dwRow, dwLayer);
    if (!lpMask)
        return Res_Ok;
    std::memcpy(lpMask->aMask, static_cast<const unsigned char*>(lpRecord) + 24, MaskSize * MaskSize);
    // Only bit 0 is added, so the layer's other flags survive.
    lpMask->dwFlags |= 1;
    return Res_Ok;
}

Result CKyr_TerrainEditor::Terrain_ExportToTexture(const wchar_t* lpPath)
{
    if (!lpHeights || !lpPath)
        return Res_Error;
    const TMatrix<float>& k = lpHeights->GetHeight();
    const unsigned long w = k.GetWidth(), h = k.GetHeight();
    std::vector<unsigned long> kPixels(w * h);
    // Picture rows run from the highest z down: with h = 4, z = 0 lands in row 3. The import
    // applies the same flip.
    for (unsigned long z = 0; z < h; ++z)
        for (unsigned long x = 0; x < w; ++x)
            kPixels[(h - 1 - z) * w + x] = 0xFF000000 | Grey(*k.GetData(x, z));
    return w && h ? SaveTgaImage(lpPath, w, h, kPixels.data()) : Res_Error;
}

// Accepts only a picture of exactly the height matrix's size and reads the lowest byte of each
// pixel. The byte steps make a round trip lossy: 10 is written as 63 and returns as about 9.88.
Result CKyr_TerrainEditor::Terrain_ImportFromTexture(const wchar_t* lpPath)
{
    CFile_Parser kFile;
    if (!lpHeights || !lpPath || kFile.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    TMatrix<float>& k = lpHeights->GetHeight();
    unsigned long w = 0, h = 0, *lpPixels = nullptr;
    // The decoder may have allocated pixels even when the size is wrong, so this branch frees them
    // as well; the null start value covers a decode that allocated nothing. Refusing empty sizes
    // also keeps w - 1 and h - 1 from wrapping below.
    if (DecodeTgaImage(kFile.GetData(), kFile.GetSize(), &w, &h, &lpPixels) != Res_Ok || w != k.GetWidth() ||
        h != k.GetHeight() || !w || !h)
    {
        delete[] lpPixels;
        if (Log)
            Log->Write(Log_Error, L"CKyr_TerrainEditor: %s is not a %lux%lu height picture", lpPath, k.GetWidth(),
                       k.GetHeight());
        return Res_Error;
    }
    for (unsigned long z = 0; z < h; ++z)
        for (unsigned long x = 0; x < w; ++x)
            *k.GetData(x, z) = float(lpPixels[(h - 1 - z) * w + x] & 255) / 255.0f * ShadeHeight;
    delete[] lpPixels;
    return RefreshHeights(0, 0, w - 1, h - 1);
}

// Writes a header and (height + 1) rows of (width + 1) values for each selected sector, so a 2 by
// 2 sector gives three rows of three. Neighbouring sectors both carry their shared border points.
Result CKyr_TerrainEditor::ExportHeightsToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    // The arguments are checked before opening, because opening for writing empties an existing
    // file.
    FILE* f = lpPath && lpHeights && lpWorldInitData ? _wfopen(lpPath, L"w") : nullptr;
    if (!f)
        return Res_Error;
    unsigned long x0 = 0, y0 = 0;
    if (bRelative)
        LowestSelected(lpSelection, x0, y0);
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    for (unsigned long y = 0; lpSelection && y < lpSelection->GetHeight(); ++y)
        for (unsigned long x = 0; x < lpSelection->GetWidth(); ++x)
        {
            if (!Selected(lpSelection, x, y) || !HasSector(x, y))
                continue;
            // The subtraction cannot wrap: x0 and y0 are either 0 or the minimums over the
            // selected cells.
            fprintf(f, "sector: %lu %lu\n", x - x0, y - y0);
            for (unsigned long z = 0; z <= sh; ++z, fputc('\n', f))
                for (unsigned long i = 0; i <= sw; ++i)
                {
                    const float* p = lpHeights->GetHeight().GetData(x * sw + i, y * sh + z);
                    fprintf(f, i ? " %.6f" : "%.6f", p ? *p : 0.0f);
                }
        }
    // Buffered text may reach the disk only on closing, so a failed close counts as a failed
    // export.
    return fclose(f) == 0 ? Res_Ok : Res_Error;
}

// The selection supplies only the offset; sectors in the file are applied whether selected or not.
// A file holding (0, 0) and (2, 0), imported relative to a selection starting at (5, 1), fills (5,
// 1) and (7, 1).
Result CKyr_TerrainEditor::ImportHeightsTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    FILE* f = lpPath && lpHeights && lpWorldInitData ? _wfopen(lpPath, L"r") : nullptr;
    if (!f)
        return Res_Error;
    unsigned long x0 = 0, y0 = 0;
    if (bRelative)
        LowestSelected(lpSelection, x0, y0);
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    unsigned long c = 0, r = 0;
    while (fscanf(f, " sector: %lu %lu", &c, &r) == 2)
    {
        c += x0;
        r += y0;
        for (unsigned long z = 0; z <= sh; ++z)
            for (unsigned long i = 0; i <= sw; ++i)
            {
                float v = 0.0f;
                // Leaves the inner loop only. The unread text stays in place, so the remaining
                // rows stop at it too, and if it is the next header the outer loop continues
                // there.
                if (fscanf(f, "%f", &v) != 1)
                    break;
                // Values of a sector outside the map are still read, which moves the file on to
                // the next header.
                float* p = HasSector(c, r) ? lpHeights->GetHeight().GetData(c * sw + i, r * sh + z) : nullptr;
                if (p)
                    *p = v;
            }
        if (HasSector(c, r))
            RefreshHeights(c * sw, r * sh, c * sw + sw, r * sh + sh);
    }
    fclose(f);
    return Res_Ok;
}

Result CKyr_TerrainEditor::ExportToTxt(const wchar_t*, TMatrix<int>*, int)
{
    return NotAvailable(L"the terrain chunk export");
}

Result CKyr_TerrainEditor::ImportFromTxt(const wchar_t*, TMatrix<int>*, int)
{
    return NotAvailable(L"the terrain chunk import");
}

// Mode 2 shades whole sectors by their number of layers; the other modes draw one height point per
// pixel, mode 1 in green only. x0 and y0 are the sector at the bitmap's lower left.
Result CKyr_TerrainEditor::Terrain_CreateHeightsBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                                       unsigned long y0)
{
    if (dwMode == 2)
        return mapcells::FillSectorCells(lpBitmap, x0, y0, [&](unsigned long x, unsigned long y) -> unsigned long {
            CKyr_Terrain::CTextureCache* e = lpTerrain ? lpTerrain->GetTextureCache(x, y) : nullptr;
            unsigned long n = 0;
            for (unsigned long k = 0; e && k < CKyr_Terrain::NumLayers; ++k)
                n += e->lpLayers[k] ? 1 : 0;
            // Each layer counts as 4 height units, so one layer gives grey 25 and ten reach white.
            return Grey(float(n) * 4.0f);
        });
    mapcells::CBitmapDC kDC(lpBitmap);
    if (!kDC.Ok() || !lpHeights || !lpWorldInitData)
        return Res_Ok;
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    std::vector<unsigned long> kPixels(mapcells::ImageSize * mapcells::ImageSize);
    // Pixel rows run downwards while z runs upwards, hence the flip. Points outside the height
    // matrix come out black.
    for (unsigned long py = 0; py < mapcells::ImageSize; ++py)
        for (unsigned long px = 0; px < mapcells::ImageSize; ++px)
        {
            const float* p = lpHeights->GetHeight().GetData(x0 * sw + px, y0 * sh + (mapcells::ImageSize - 1 - py));
            const unsigned long g = p ? Grey(*p) : 0;
            kPixels[py * mapcells::ImageSize + px] = dwMode == 1 ? (g & 0x00FF00) : g;
        }
    mapcells::BlitPixels(kDC.Get(), kPixels.data());
    return Res_Ok;
}
