// The terrain editor's exchange files (heights text, chunk text, height
// texture, the modified-sector list, the terrain's own file) and the sector
// update records.
//
// Sections: helpers; records; heights text; chunk text; height texture;
// the other files.
#include "plugin_world_terraineditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"
#include "core_math_color.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace
{
// Moves terrain data between the editor and fixed-size records, text files and a TGA image. The
// text exports and imports share one origin taken from the selection: export subtracts it from
// coordinates and import adds it back, so an area saved relative to one selection can be read in
// at another. The block readers nest on a single parser, each loop running until GetBlockLine
// stops returning Res_Ok. Imports and Load call Undo_Reset before they change anything. Code that
// sets heights writes the field first, then marks what it modified, and calls RefreshHeights last.
const unsigned long AllBits = 0xFFFFFFFFUL;
// The height texture maps -15 to 0 and -15 + 55 = 40 to 1, so a height of 12.5 becomes 0.5. Export
// and import must use the same pair, or a round trip shifts the terrain.
const float LowestHeight = -15.0f;
const float HeightRange = 55.0f;

// Counted in sectors, not height points: the heights text multiplies it by the sector size, the
// chunk text uses it as it is. The default of zero leaves coordinates absolute.
struct SOrigin
{
    unsigned long x = 0, z = 0;
};

// A missing selection and a cell for which GetData returns null both count as not selected, so
// callers need no test of their own. Only the value 1 selects.
bool Selected(const TMatrix<int>* lpSelection, unsigned long x, unsigned long z)
{
    const int* p = lpSelection ? lpSelection->GetData(x, z) : nullptr;
    return p && *p == 1;
}

// The smallest selected column and the smallest selected row, each taken
// separately; (0, 0) without the relative flag or without a selection.
SOrigin Origin(const TMatrix<int>* lpSelection, int bRelative)
{
    SOrigin k;
    if (!bRelative || !lpSelection)
        return k;
    // Starts above any real index. Selected cells (5, 2) and (3, 7) give the origin (3, 2), a
    // corner that need not be selected itself.
    unsigned long x0 = AllBits, z0 = AllBits;
    for (unsigned long z = 0; z < lpSelection->GetHeight(); ++z)
        for (unsigned long x = 0; x < lpSelection->GetWidth(); ++x)
            if (Selected(lpSelection, x, z))
                x0 = std::min(x0, x), z0 = std::min(z0, z);
    // Both minima are set together, so testing one is enough. With nothing selected the origin
    // stays (0, 0) instead of becoming AllBits.
    if (x0 != AllBits)
        k.x = x0, k.z = z0;
    return k;
}

// Accepts both cases; -1 keeps a character that is no digit apart from the digit 0.
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// One "adddata:" value into 64 bytes: "full", "empty" or 64 hexadecimal
// pairs; bytes past the end of a short text and pairs that are not
// hexadecimal are 0.
void ReadColumn(const wchar_t* lpText, unsigned char* lpBytes)
{
    if (RecognizeWord(L"full", lpText) || RecognizeWord(L"empty", lpText))
    {
        std::memset(lpBytes, lpText[0] == L'f' ? 255 : 0, CKyr_TerrainEditor::MaskSize);
        return;
    }
    const size_t n = std::wcslen(lpText);
    for (size_t i = 0; i < CKyr_TerrainEditor::MaskSize; ++i)
    {
        // Both characters of a pair must lie inside the text. For "a3f" n is 3: byte 0 becomes
        // 0xa3, while byte 1 would need index 3 and becomes 0.
        const int hi = 2 * i + 1 < n ? HexValue(lpText[2 * i]) : -1;
        const int lo = 2 * i + 1 < n ? HexValue(lpText[2 * i + 1]) : -1;
        lpBytes[i] = static_cast<unsigned char>(hi >= 0 && lo >= 0 ? 16 * hi + lo : 0);
    }
}

// Lets _SaveLayer write a uniform row as a single word.
bool AllEqual(const unsigned char* p, unsigned char c)
{
    for (unsigned long i = 0; i < CKyr_TerrainEditor::MaskSize; ++i)
        if (p[i] != c)
            return false;
    return true;
}

// Appends the decimal digits of v.
wchar_t* PutUnsigned(wchar_t* p, unsigned long long v)
{
    // The largest 64-bit value has 20 digits, so 24 places suffice. Digits arrive lowest first and
    // are copied out in reverse; the do loop gives 0 its one digit. No terminator is written: the
    // returned end pointer is where the caller goes on.
    wchar_t sz[24];
    int n = 0;
    do
        sz[n++] = static_cast<wchar_t>(L'0' + v % 10);
    while (v /= 10);
    while (n)
        *p++ = sz[--n];
    return p;
}

wchar_t* PutInt(wchar_t* p, long v)
{
    if (v < 0)
        *p++ = L'-';
    // The magnitude is formed in unsigned arithmetic, because -v would overflow for the lowest
    // long. For -5 the subtraction from 0 wraps round to 5.
    return PutUnsigned(p, v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v));
}

// The "%f" text of a height (six decimals, rounded as printf rounds). A
// float times 10^6 is exact in a double, so every value that is not a tie
// rounds to the nearest; ties, huge values, NaN and infinities go through
// swprintf.
wchar_t* PutHeight(wchar_t* p, float f)
{
    const double v = std::fabs(double(f)) * 1e6;
    const double fl = std::floor(v);
    // Written as a negated comparison so that NaN, which fails every comparison, takes this branch
    // too. Below 1e15 a double still holds each whole number and its halves exactly, so the floor
    // and the fraction can be trusted. The longest float needs 47 characters, within the 64
    // allowed.
    if (!(v < 1e15) || v - fl == 0.5)
        return p + std::swprintf(p, 64, L"%f", double(f));
    const unsigned long long q = static_cast<unsigned long long>(v - fl > 0.5 ? fl + 1.0 : fl);
    // The sign bit is tested rather than f < 0, so that -0.0 and tiny negative values print as
    // "-0.000000", as printf does.
    if (std::signbit(f))
        *p++ = L'-';
    p = PutUnsigned(p, q / 1000000);
    *p++ = L'.';
    // Exactly six places are filled from the right, which keeps leading zeros: 12.00005 has the
    // remainder 50 and yields "000050".
    unsigned long long r = q % 1000000;
    for (int i = 5; i >= 0; --i, r /= 10)
        p[i] = static_cast<wchar_t>(L'0' + r % 10);
    return p + 6;
}

// Serves every failure exit of the two texture functions, so the same message is logged for a null
// path, missing heights or a failed file operation. Returns Res_Error for the caller to pass on.
Result TextureFailure(const wchar_t* lpOperation)
{
    if (Log)
        Log->Write(Log_Error, L"CKyr_TerrainEditor::%s: failed to open texture file", lpOperation);
    return Res_Error;
}

} // namespace

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

int CKyr_TerrainEditor::RecordFits(const wchar_t* lpWhat) const
{
    if (!lpWorldInitData || !lpHeights)
        return 0;
    // The record's array has a fixed size, so larger sectors would run past its end. Smaller ones
    // fit and leave the rest of the array unused.
    if (lpWorldInitData->GetSectorWidth() <= 16 && lpWorldInitData->GetSectorHeight() <= 16)
        return 1;
    if (Log)
        Log->Write(Log_Warning, L"CKyr_TerrainEditor::%s: sectors of %d x %d squares do not fit the record (16 x 16)",
                   lpWhat, lpWorldInitData->GetSectorWidth(), lpWorldInitData->GetSectorHeight());
    return 0;
}

// Fills in the heights only. The record's dwColumn and dwRow stay as the caller set them, although
// SetSectorHeights later places the heights by those two.
Result CKyr_TerrainEditor::GetSectorHeights(unsigned long i, unsigned long j, SSectorHeightsUpdate* lpRecord)
{
    if (!lpRecord || !RecordFits(L"GetSectorHeights") || !HasSector(i, j))
        return Res_Error;
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    // The bounds are inclusive because a sector of 16 squares has 17 points a side; the last ones
    // are shared with the next sector. Heights are stored column by column with the stride
    // SectorPoints, whatever the sector's real size, and SetSectorHeights must index them the same
    // way.
    for (unsigned long c = 0; c <= sw; ++c)
        for (unsigned long r = 0; r <= sh; ++r)
            lpRecord->aHeights[SectorPoints * c + r] = GetHeight(i * sw + c, j * sh + r);
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetSectorHeights(const SSectorHeightsUpdate* lpRecord)
{
    if (!lpRecord || !RecordFits(L"SetSectorHeights"))
        return Res_Error;
    // A record for a sector this map does not have is ignored and counts as success; only a null
    // or unfitting record is an error.
    if (!HasSector(lpRecord->dwColumn, lpRecord->dwRow))
        return Res_Ok;
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    const unsigned long x0 = lpRecord->dwColumn * sw, z0 = lpRecord->dwRow * sh;
    for (unsigned long c = 0; c <= sw; ++c)
        for (unsigned long r = 0; r <= sh; ++r)
            SetHeight(x0 + c, z0 + r, lpRecord->aHeights[SectorPoints * c + r]);
    // The marked rectangle ends one past the last point, while RefreshHeights gets the last point
    // itself: sector column 2 of width 16 covers points 32 to 48, so 49 is passed here and 48
    // below.
    MarkModifiedRectangle(x0, z0, x0 + sw + 1, z0 + sh + 1);
    RefreshHeights(x0, z0, x0 + sw, z0 + sh);
    return Res_Ok;
}

// The caller sets dwColumn, dwRow and dwLayer to say which mask is wanted; the header and the mask
// are filled in.
Result CKyr_TerrainEditor::GetChunkData(SSectorChunkUpdate* lpRecord)
{
    CKyr_Terrain::CTextureCache* lpSector = lpRecord && lpTerrain && HasSector(lpRecord->dwColumn, lpRecord->dwRow)
                                                ? lpTerrain->GetTextureCache(lpRecord->dwColumn, lpRecord->dwRow)
                                                : nullptr;
    if (!lpSector)
        return Res_Error;
    lpRecord->dwHeader = 0;
    const CKyr_Terrain::CLayerCache* lpLayer =
        lpRecord->dwLayer < CKyr_Terrain::NumLayers ? lpSector->lpLayers[lpRecord->dwLayer] : nullptr;
    // Bit 0 of dwFlags marks an active layer. An inactive one is reported as an error even though
    // its mask memory exists.
    if (!lpLayer || !(lpLayer->dwFlags & 1))
        return Res_Error;
    std::memcpy(lpRecord->aMask, lpLayer->aMask, sizeof(lpRecord->aMask));
    return Res_Ok;
}

Result CKyr_TerrainEditor::SetChunkData(const SSectorChunkUpdate* lpRecord)
{
    if (!lpRecord || !lpTerrain)
        return Res_Error;
    CKyr_Terrain::CTextureCache* lpSector = HasSector(lpRecord->dwColumn, lpRecord->dwRow)
                                                ? lpTerrain->GetTextureCache(lpRecord->dwColumn, lpRecord->dwRow)
                                                : nullptr;
    if (!lpSector)
        return Res_Ok;
    CKyr_Terrain::CLayerCache* lpLayer =
        lpRecord->dwLayer < CKyr_Terrain::NumLayers ? lpSector->lpLayers[lpRecord->dwLayer] : nullptr;
    // A record can only overwrite a layer the sector already has; it does not create one. The
    // flags are left alone, so an inactive layer stays inactive after its mask is replaced.
    if (!lpLayer)
        return Res_Error;
    std::memcpy(lpLayer->aMask, lpRecord->aMask, sizeof(lpLayer->aMask));
    return Res_Ok;
}

// Takes raw bytes, at least sizeof(SSectorHeightsUpdate) of them. They are copied into a local
// record so that the source needs no particular alignment, and the typed pointer then selects the
// other overload.
Result CKyr_TerrainEditor::SetSectorHeights(const void* lpRecord)
{
    SSectorHeightsUpdate k;
    if (!lpRecord)
        return Res_Error;
    std::memcpy(&k, lpRecord, sizeof(k));
    return SetSectorHeights(&k);
}

// Same copying for a chunk record, which must supply sizeof(SSectorChunkUpdate) bytes.
Result CKyr_TerrainEditor::SetChunkData(const void* lpRecord)
{
    SSectorChunkUpdate k;
    if (!lpRecord)
        return Res_Error;
    std::memcpy(&k, lpRecord, sizeof(k));
    return SetChunkData(&k);
}

// ---------------------------------------------------------------------------
// Heights text
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::ExportHeightsToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    CFile_Saver kSaver;
    // The file is opened only after the pointers have been checked, so a call without heights
    // leaves an existing file untouched. Without a selection the result is an empty block.
    if (!lpPath || !lpHeights || !lpWorldInitData || kSaver.SaveReplacing(lpPath, 0) != Res_Ok ||
        kSaver.StartBlock() != Res_Ok)
        return Res_Error;
    const SOrigin o = Origin(lpSelection, bRelative);
    const long sw = lpWorldInitData->GetSectorWidth(), sh = lpWorldInitData->GetSectorHeight();
    for (unsigned long j = 0; lpSelection && j < lpSelection->GetHeight(); ++j)
        for (unsigned long i = 0; i < lpSelection->GetWidth(); ++i)
        {
            if (!Selected(lpSelection, i, j) || !HasSector(i, j))
                continue;
            // The far edge is left out here, unlike in the records: those points belong to the
            // neighbouring sectors, and no point is written twice.
            for (long r = 0; r < sh; ++r)
                for (long c = 0; c < sw; ++c)
                {
                    const long x = long(i) * sw + c, z = long(j) * sh + r;
                    // "addheight: %d %d %f", formatted here: the writer only copies it.
                    wchar_t szLine[128] = L"addheight: ";
                    // 11 is the length of "addheight: ". Two numbers of up to 11 characters and
                    // their blanks end at 35, leaving ample room for the height. With the origin
                    // in sector column 3 and a width of 16, points 48 to 63 are written as 0 to
                    // 15.
                    wchar_t* p = PutInt(szLine + 11, x - sw * long(o.x));
                    *p++ = L' ';
                    p = PutInt(p, z - sh * long(o.z));
                    *p++ = L' ';
                    *PutHeight(p, GetHeight(x, z)) = 0;
                    kSaver.Write(0, L"%s", szLine);
                }
        }
    kSaver.EndBlock();
    return kSaver.Close();
}

Result CKyr_TerrainEditor::ImportHeightsTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    CFile_Parser kParser;
    if (!lpPath || !lpHeights || !lpWorldInitData || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    Undo_Reset();
    const SOrigin o = Origin(lpSelection, bRelative);
    const unsigned long sw = unsigned(lpWorldInitData->GetSectorWidth()),
                        sh = unsigned(lpWorldInitData->GetSectorHeight());
    TMatrix<float>& kField = lpHeights->GetHeight();
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addheight:", szLine))
            continue;
        // AllBits survives when a coordinate cannot be read, and the line is then skipped. A line
        // with coordinates but no height sets the height to 0.
        unsigned int x = AllBits, z = AllBits;
        float f = 0.0f;
        swscanf(szLine + 10, L"%u %u %f", &x, &z, &f);
        if (x == AllBits || z == AllBits)
            continue;
        // The selection only supplies the origin; points outside it are written too. With origin
        // (3, 2) and 16 x 16 sectors, "addheight: 4 7" lands on point (52, 39). Points for which
        // the field returns null are dropped.
        const unsigned long X = sw * o.x + x, Z = sh * o.z + z;
        if (float* p = kField.GetData(X, Z))
        {
            *p = f;
            MarkModifiedRectangle(X, Z, X + 1, Z + 1);
        }
    }
    // The lines may touch points anywhere, so normals and display are brought up to date once for
    // the whole map, after the last height is in.
    const unsigned long W = unsigned(lpWorldInitData->GetMapWidth()), H = unsigned(lpWorldInitData->GetMapHeight());
    lpHeights->CalculateNormals(0, 0, W + 1, H + 1);
    RefreshHeights(0, 0, W, H);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Chunk text
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::_SaveLayer(CFile_Saver* lpSaver, CKyr_Terrain::CLayerCache* lpLayer)
{
    if (!lpSaver || !lpLayer || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    static const wchar_t Digits[] = L"0123456789abcdef";
    wchar_t szText[2 * MaskSize + 1];
    for (unsigned long u = 0; u < MaskSize; ++u)
    {
        // The mask is MaskSize rows of MaskSize bytes. Rows are written without an index, so all
        // of them must appear, in order, for ReadSectorLayers to count them back.
        const unsigned char* c = lpLayer->aMask + MaskSize * u;
        for (unsigned long v = 0; v < MaskSize; ++v)
            szText[2 * v] = Digits[c[v] >> 4], szText[2 * v + 1] = Digits[c[v] & 15];
        szText[2 * MaskSize] = 0;
        lpSaver->Write(0, L"adddata: %s", AllEqual(c, 255) ? L"full" : AllEqual(c, 0) ? L"empty" : szText);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CKyr_TerrainEditor::_SaveSector(CFile_Saver* lpSaver, CKyr_Terrain::CTextureCache* lpSector)
{
    if (!lpSaver || !lpSector || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
    {
        CKyr_Terrain::CLayerCache* lpLayer = lpSector->lpLayers[k];
        // Inactive layers are not written, so the text cannot tell an inactive layer from one that
        // does not exist.
        if (!lpLayer || !(lpLayer->dwFlags & 1))
            continue;
        lpSaver->Write(0, L"addlayer: %d", int(k));
        _SaveLayer(lpSaver, lpLayer);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CKyr_TerrainEditor::ExportToTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    CFile_Saver kSaver;
    if (!lpPath || !lpTerrain || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    kSaver.Write(0, L"addterraincache:");
    if (kSaver.StartBlock() != Res_Ok)
        return Res_Error;
    const SOrigin o = Origin(lpSelection, bRelative);
    for (unsigned long j = 0; lpSelection && j < lpSelection->GetHeight(); ++j)
        for (unsigned long i = 0; i < lpSelection->GetWidth(); ++i)
        {
            CKyr_Terrain::CTextureCache* lpSector = HasSector(i, j) ? lpTerrain->GetTextureCache(i, j) : nullptr;
            if (!Selected(lpSelection, i, j) || !lpSector)
                continue;
            // Sector (5, 4) with the origin (3, 2) is written as "addsector: 2 2"; the sector's
            // own block must follow directly.
            kSaver.Write(0, L"addsector: %d %d", int(i - o.x), int(j - o.z));
            _SaveSector(&kSaver, lpSector);
        }
    kSaver.EndBlock();
    return kSaver.Close();
}

// The layers of one sector block: each "addlayer: k" (k < 96) made active
// in sector (i, j) when it exists, and its "adddata:" rows in order.
void CKyr_TerrainEditor::ReadSectorLayers(CFile_Parser& kParser, int i, int j)
{
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addlayer:", szLine))
            continue;
        unsigned int k = 0;
        swscanf(szLine + 9, L"%u", &k);
        // Stays null for a layer number out of range or a layer that could not be added. The rows
        // below are still read then, so that they are not taken for lines of the sector block.
        CKyr_Terrain::CLayerCache* lpLayer = nullptr;
        if (k < CKyr_Terrain::NumLayers &&
            (lpLayer = lpTerrain->AddLayerToSector(unsigned(i), unsigned(j), k)) != nullptr)
        {
            lpTerrain->GetTextureCache(unsigned(i), unsigned(j))->lpLayers[k] = lpLayer;
            lpLayer->dwFlags = 1;
        }
        unsigned long dwRow = 0;
        while (kParser.GetBlockLine(szLine) == Res_Ok)
        {
            if (!RecognizeWord(L"adddata:", szLine))
                continue;
            // Rows beyond the mask are counted but not stored. If the text has fewer rows, the
            // remaining ones keep what the layer held before.
            if (lpLayer && dwRow < MaskSize)
            {
                const wchar_t* p = szLine + 8;
                // ReadColumn pairs characters from the very first one, so a leading blank would
                // shift every pair.
                while (*p == L' ' || *p == L'\t')
                    ++p;
                ReadColumn(p, lpLayer->aMask + MaskSize * dwRow);
            }
            ++dwRow;
        }
    }
}

Result CKyr_TerrainEditor::ImportFromTxt(const wchar_t* lpPath, TMatrix<int>* lpSelection, int bRelative)
{
    CFile_Parser kParser;
    if (!lpPath || !lpTerrain || kParser.Load(lpPath, 1) != Res_Ok)
        return Res_Error;
    Undo_Reset();
    const SOrigin o = Origin(lpSelection, bRelative);
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addsector:", szLine))
            continue;
        int a = -1, b = -1;
        swscanf(szLine + 10, L"%d %d", &a, &b);
        // Added as unsigned so that a wrap is well defined: a relative -1 with the origin 3 gives
        // sector 2. An unreadable line with the origin 0 stays at -1 and skips the filling below.
        const int i = int(unsigned(a) + unsigned(o.x)), j = int(unsigned(b) + unsigned(o.z));
        // The text lists active layers only, so ReadSectorLayers would never touch the others; a
        // selected sector therefore has all its layers passed to Edit_FillLayer first.
        if (i != -1 && j != -1 && Selected(lpSelection, unsigned(i), unsigned(j)))
            for (unsigned long k = 0; k < CKyr_Terrain::NumLayers; ++k)
                Edit_FillLayer(i, j, k, 0, 1);
        Edit_Optimize_LayersInSector(i, j, 0);
        // Called for unselected sectors as well: their layers are imported too, and their block
        // has to be consumed before the next "addsector:" line.
        ReadSectorLayers(kParser, i, j);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Height texture
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::Terrain_ExportToTexture(const wchar_t* lpPath)
{
    if (!lpPath || !lpHeights || !lpWorldInitData)
        return TextureFailure(L"Terrain_ExportToTexture");
    const unsigned long W = unsigned(lpWorldInitData->GetMapWidth()), H = unsigned(lpWorldInitData->GetMapHeight());
    CGraphics_FrameBuffer kImage;
    // One pixel per height point, hence one more than the number of squares each way.
    if (kImage.Create(W + 1, H + 1) != Res_Ok)
        return TextureFailure(L"Terrain_ExportToTexture");
    for (unsigned long y = 0; y <= H; ++y)
        for (unsigned long x = 0; x <= W; ++x)
        {
            // Image row 0 holds the map's last row, H. Heights below -15 or above 40 are clamped
            // and do not survive a round trip.
            const float t = std::min(1.0f, std::max(0.0f, (GetHeight(x, H - y) - LowestHeight) / HeightRange));
            kImage.SetColor(x, y, CMath_Color(t, t, t, t).GetDword());
        }
    if (kImage.SaveToFile(lpPath, FrameBuffer_FormatTGA) != Res_Ok)
        return TextureFailure(L"Terrain_ExportToTexture");
    return Res_Ok;
}

Result CKyr_TerrainEditor::Terrain_ImportFromTexture(const wchar_t* lpPath)
{
    // Runs before the checks, so even a failed import resets the undo state; the text imports do
    // so only once their file has loaded.
    Undo_Reset();
    CGraphics_FrameBuffer kImage;
    if (!lpPath || !lpHeights || !lpWorldInitData || kImage.LoadFile(lpPath, FrameBuffer_FormatTGA) != Res_Ok ||
        !kImage.GetWidth() || !kImage.GetHeight())
        return TextureFailure(L"Terrain_ImportFromTexture");
    const unsigned long W = unsigned(lpWorldInitData->GetMapWidth()), H = unsigned(lpWorldInitData->GetMapHeight());
    const unsigned long w = kImage.GetWidth(), h = kImage.GetHeight();
    for (unsigned long z = 0; z <= H; ++z)
        for (unsigned long x = 0; x <= W; ++x)
        {
            // An image smaller than the map repeats its last column and row, a larger one is cut
            // off. An empty image was refused above because w - 1 would wrap round. H - z undoes
            // the flip made by the export.
            const unsigned long dw = kImage.GetColor(std::min(x, w - 1), std::min(H - z, h - 1));
            SetHeight(x, z, LowestHeight + HeightRange * CMath_Color(dw).r);
        }
    MarkModifiedRectangle(0, 0, W + 1, H + 1);
    lpHeights->CalculateNormals(0, 0, W + 1, H + 1);
    RefreshHeights(0, 0, W, H);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The other files
// ---------------------------------------------------------------------------

Result CKyr_TerrainEditor::SaveHeightModificationsToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    // Writes plain lines without a block. The marks are not cleared, and with no modified sector
    // the file is still replaced, by one without lines.
    for (unsigned long j = 0; j < kModified.GetHeight(); ++j)
        for (unsigned long i = 0; i < kModified.GetWidth(); ++i)
            if (*kModified.GetData(i, j) == 1)
                kSaver.Write(0, L"sectormodified: %d %d", int(i), int(j));
    return kSaver.Close();
}

Result CKyr_TerrainEditor::SaveToFile(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || !lpTerrain || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    lpTerrain->Save(&kSaver);
    // The heights go to a second file, which is not begun unless the terrain file was closed
    // successfully.
    if (kSaver.Close() != Res_Ok)
        return Res_Error;
    std::wstring kHeights(lpPath);
    // A dot counts as the start of an extension only after the last slash: "maps/town.dat" becomes
    // "maps/town.terrain_height", while "maps.v2/town" keeps its folder name and gets the ending
    // appended.
    const size_t dwDot = kHeights.rfind(L'.'), dwSlash = kHeights.find_last_of(L"\\/");
    if (dwDot != std::wstring::npos && (dwSlash == std::wstring::npos || dwDot > dwSlash))
        kHeights.erase(dwDot);
    kHeights += L".terrain_height";
    if (lpHeights)
        lpHeights->SaveToFile(kHeights.c_str());
    return Res_Ok;
}

// Reads through the terrain object only; the separate heights file that SaveToFile writes is not
// opened here.
Result CKyr_TerrainEditor::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Undo_Reset();
    return lpTerrain ? lpTerrain->Load(lpParser, lpCallback) : Res_Error;
}
