// The environment: its sector table and file, the regions, the four-sector
// blend of light and fog, the weather blend and the lightning timer.
#include "ulmex_kyr_environment.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_text.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace
{
const wchar_t* const ParticleTexture = L">materials\\kyr\\sfx\\particles_64x64.dds";
// Offset from a sector's centre, in half sectors, below which LerpWeather may switch its blend on
// or off.
const float BlendEdge = 0.02f;

// floor(f) as an int, held inside a range that any later arithmetic on it
// survives (NaN counts as 0).
int SectorIndex(float f)
{
    // Floors instead of truncating, so -0.25 gives -1 and a position just before the map isn't
    // counted in sector 0.
    const double d = std::floor(static_cast<double>(f));
    // Only NaN differs from itself; it must be caught here because it would pass both range tests
    // below and reach the cast.
    if (!(d == d))
        return 0;
    // The limit of 1e9 fits an int with room to spare, so infinite positions convert and the
    // callers' c + 1 and c - 1 can't overflow.
    return static_cast<int>(d < -1.0e9 ? -1.0e9 : d > 1.0e9 ? 1.0e9 : d);
}

// Reads an unsigned number after the keyword into the field.
void ReadUnsigned(const wchar_t* lpLine, unsigned long& dwField)
{
    // Works on a copy because the caller's line is const and MoveString edits its buffer. The
    // field keeps its old value when no number follows the keyword.
    wchar_t szValue[Parser_LineSize];
    wcscpy(szValue, lpLine);
    if (MoveString(szValue, nullptr) != Res_Ok)
        return;
    unsigned int u = 0;
    if (swscanf(szValue, L"%u", &u) == 1)
        dwField = u;
}

// Consumes a block ("{" ... "}", nested ones included) up to its end.
void SkipBlock(CFile_Parser* lpParser)
{
    // The depth counts braces seen: "{", "{", "}", "}" runs 1, 2, 1, 0 and returns at the last
    // one. A caller must stand before the opening brace.
    int iDepth = 0;
    wchar_t szLine[Parser_LineSize];
    for (;;)
    {
        // Cleared before each read so that a failed read which stores nothing can't be taken for
        // the previous line's brace.
        szLine[0] = 0;
        if (lpParser->GetBlockLine(szLine) == Res_Ok)
        {
            if (szLine[0] == L'{')
                ++iDepth;
            continue;
        }
        // A closing brace arrives with a result other than Res_Ok. Any other failed read, such as
        // the end of the file, returns at once, which keeps the loop finite.
        if (szLine[0] != L'}' || --iDepth <= 0)
            return;
    }
}
} // namespace

// Unpacks one blended array of 29 floats. The order is a contract with EvaluateSector, which fills
// the arrays: a value moved here must move there too.
void CKyr_Environment::SetBlendedValues(SSceneRenderData& d, const float* v)
{
    // The loop leaves v advanced by 12, so the indices below count from there: v[0] is element 12
    // of the caller's array and v[16] is element 28.
    for (int n = 0; n < 4; ++n, v += 3)
        d.kDiffuseColor[n] = CMath_Vector3(v[0], v[1], v[2]);
    d.kAmbientColor = CMath_Vector4(v[0], v[1], v[2], v[3]);
    d.kSpecularColor = CMath_Vector4(v[4], v[5], v[6], v[7]);
    d.fFogColor[0] = v[8];
    d.fFogColor[1] = v[9];
    d.fFogColor[2] = v[10];
    d.fFogStart = v[11];
    d.fFogEnd = v[12];
    d.kFogVerticalData = CMath_Vector4(v[13], v[14], v[15], v[16]);
}

// A lightning start of 1000 is out of reach for ordinary hours of the day, so UpdateLightning
// stays idle until another start is set.
CKyr_Environment::CKyr_Environment()
    : fWeatherDensity(0.0f), bWeatherBlend(1), bLightningActive(0), fLightningStart(1000.0f), fLightningDuration(0.0f)
{
}

CKyr_Environment::~CKyr_Environment()
{
    Destroy();
    // Destroy leaves the texture alone, so it is released separately here.
    kParticleTexture.Destroy();
}

// Must run before Load, because LoadSectorData only fills cells that exist in the grid sized here.
// Without init data no grid is created. Ambients and regions are not touched.
Result CKyr_Environment::Create(CKyr_WorldInitData* lpInitData, CGraphics_System* lpSystem,
                                CEngine_ScriptSystem* lpScripts)
{
    SetWorldInitData(lpInitData);
    SetScriptSystem(lpScripts);
    kSectors.Destroy();
    if (lpInitData)
        kSectors.Create(lpInitData->GetNumSectorsPerMapWidth(), lpInitData->GetNumSectorsPerMapHeight());
    // Puts every cell into its default state, which is what a sector missing from the file keeps.
    for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
            *kSectors.GetData(c, r) = CSector();
    // The texture is optional: without a graphics system the environment still loads and answers
    // queries, and the result is Res_Ok either way.
    if (lpSystem && lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(kParticleTexture, ParticleTexture, 1024, 3);
    return Res_Ok;
}

Result CKyr_Environment::Destroy()
{
    kSectors.Destroy();
    kAmbients.DeleteAll();
    kRegions.DeleteAll();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------
Result CKyr_Environment::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // Old ambients go first because sectors refer to ambients by position in the list, and the
    // file's numbers count from its first ambient.
    kAmbients.DeleteAll();
    wchar_t szLine[Parser_LineSize];
    // The loop ends at the block's closing brace or the end of input. Lines that match no keyword,
    // the opening brace among them, are passed over. Each nested loader has to consume its own
    // block, or its closing brace would end this loop early.
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"addambient:", szLine))
        {
            if (CAmbient* lpAmbient = kAmbients.Add())
                lpAmbient->Load(lpParser, lpCallback);
        }
        else if (RecognizeWord(L"addregion:", szLine))
        {
            if (CKyr_Region* lpRegion = kRegions.Add())
                lpRegion->Load(lpParser, lpCallback, GetScriptSystem());
        }
        else if (RecognizeWord(L"sectordata:", szLine))
            LoadSectorData(lpParser);
    }
    return Res_Ok;
}

Result CKyr_Environment::LoadSectorData(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize], szValue[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"sector:", szLine))
            continue;
        wcscpy(szValue, szLine);
        // 0xFFFFFFFF lies outside any grid, so an unreadable pair takes the same path as a sector
        // off the map.
        unsigned int c = 0xFFFFFFFFu, r = 0xFFFFFFFFu;
        // Both are reset because swscanf may have stored the column before failing on the row.
        if (MoveString(szValue, nullptr) != Res_Ok || swscanf(szValue, L"%u %u", &c, &r) != 2)
            c = r = 0xFFFFFFFFu;
        CSector* lpCell = c < kSectors.GetWidth() && r < kSectors.GetHeight() ? kSectors.GetData(c, r) : nullptr;
        if (!lpCell)
        {
            // The unwanted cell's block is read to its end; otherwise its closing brace would end
            // the outer loop and drop the remaining sectors.
            SkipBlock(lpParser);
            continue;
        }
        // Reads up to the cell's own closing brace. A field the block doesn't name keeps its
        // present value.
        while (lpParser->GetBlockLine(szLine) == Res_Ok)
        {
            if (RecognizeWord(L"addambient:", szLine))
                ReadUnsigned(szLine, lpCell->dwAmbient);
            else if (RecognizeWord(L"addregion:", szLine))
                ReadUnsigned(szLine, lpCell->dwRegion);
            else if (RecognizeWord(L"addzone:", szLine))
                ReadUnsigned(szLine, lpCell->dwZone);
        }
    }
    return Res_Ok;
}

Result CKyr_Environment::Save(CFile_Saver* lpSaver)
{
    // Mirrors Load: each keyword line is followed by the item's own block. If the outer block
    // can't be opened, nothing more is written.
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Written in list order, so the positions stored in the cells are still right after loading.
    for (unsigned long i = 0; i < kAmbients.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addambient:");
        kAmbients[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kRegions.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addregion:");
        kRegions[i]->Save(lpSaver);
    }
    lpSaver->Write(0, L"sectordata:");
    lpSaver->StartBlock();
    for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
        for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        {
            const CSector& kCell = *kSectors.GetData(c, r);
            // Each cell names its column and row, so the order of these loops doesn't matter to
            // LoadSectorData.
            lpSaver->Write(0, L"sector: %d %d", static_cast<int>(c), static_cast<int>(r));
            lpSaver->StartBlock();
            // Written as signed: an index of 0xFFFFFFFF becomes -1, which the "%u" in ReadUnsigned
            // turns back into the same value.
            lpSaver->Write(0, L"addambient: %d", static_cast<int>(kCell.dwAmbient));
            lpSaver->Write(0, L"addregion: %d", static_cast<int>(kCell.dwRegion));
            lpSaver->Write(0, L"addzone: %d", static_cast<int>(kCell.dwZone));
            lpSaver->EndBlock();
        }
    lpSaver->EndBlock();
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Cells and regions
// ---------------------------------------------------------------------------
CKyr_Environment::CSector* CKyr_Environment::GetSector(int iColumn, int iRow)
{
    // Negative values are refused before the casts. Callers rely on the null result when they ask
    // for neighbours beyond the map's border.
    if (iColumn < 0 || iRow < 0 || static_cast<unsigned long>(iColumn) >= kSectors.GetWidth() ||
        static_cast<unsigned long>(iRow) >= kSectors.GetHeight())
        return nullptr;
    return kSectors.GetData(static_cast<unsigned long>(iColumn), static_cast<unsigned long>(iRow));
}

unsigned long CKyr_Environment::GetSectorAmbient(int iColumn, int iRow) const
{
    // The cast is only needed because GetSector isn't const; the cell is just read. Off the map
    // the answer is 0, which can't be told from a real ambient 0.
    const CSector* lpCell = const_cast<CKyr_Environment*>(this)->GetSector(iColumn, iRow);
    return lpCell ? lpCell->dwAmbient : 0;
}

unsigned long CKyr_Environment::GetZoneForSector(int iColumn, int iRow) const
{
    const CSector* lpCell = const_cast<CKyr_Environment*>(this)->GetSector(iColumn, iRow);
    return lpCell ? lpCell->dwZone : 0;
}

unsigned long CKyr_Environment::GetRegionIndexForSector(int iColumn, int iRow) const
{
    const CSector* lpCell = const_cast<CKyr_Environment*>(this)->GetSector(iColumn, iRow);
    if (!lpCell)
        return 0xFFFFFFFFul;
    // A cell whose index is past the list falls back to region 0: with 3 regions, a stored 5 gives
    // 0. Only a sector off the map gives 0xFFFFFFFF.
    return lpCell->dwRegion < kRegions.GetNumItems() ? lpCell->dwRegion : 0;
}

CKyr_Region* CKyr_Environment::GetRegionForSector(int iColumn, int iRow) const
{
    const CSector* lpCell = const_cast<CKyr_Environment*>(this)->GetSector(iColumn, iRow);
    // Uses the stored index as it is, without the fallback to region 0 that
    // GetRegionIndexForSector makes.
    return lpCell ? kRegions.Get(lpCell->dwRegion) : nullptr;
}

Result CKyr_Environment::DeleteRegion(unsigned long i)
{
    // Checked before the cells are touched, so a bad index changes nothing.
    if (i >= kRegions.GetNumItems())
        return Res_Error;
    for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
        {
            // Keeps the cells in step with the list, which closes up after the deletion. Deleting
            // region 2 turns a stored 2 into 0 and a stored 5 into 4, while 1 stays.
            CSector& kCell = *kSectors.GetData(c, r);
            if (kCell.dwRegion == i)
                kCell.dwRegion = 0;
            else if (kCell.dwRegion > i)
                --kCell.dwRegion;
        }
    kRegions.Delete(i);
    return Res_Ok;
}

CKyr_Environment::CDay* CKyr_Environment::GetDay(unsigned long dwAmbient, unsigned long dwDay) const
{
    CAmbient* lpAmbient = kAmbients.Get(dwAmbient);
    return lpAmbient ? lpAmbient->GetDay(dwDay) : nullptr;
}

// ---------------------------------------------------------------------------
// Light and fog at the camera
// ---------------------------------------------------------------------------
Result CKyr_Environment::CalculateEnvironmentForTime(SSceneRenderData& kData, const CDataBase_PlayerData& kPlayer,
                                                     float fHour)
{
    // Without a camera there is no position to evaluate, so kData keeps its previous light and
    // fog.
    if (!kData.lpCamera)
        return Res_Ok;
    const CMath_Vector3& kEye = kData.lpCamera->GetPosition();
    // Missing init data gives a size of 0; the tests below then choose sector 0 and a blend factor
    // of 0 instead of dividing by zero.
    const float w = lpWorldInitData ? lpWorldInitData->GetSectorFloatWidth() : 0.0f;
    const float h = lpWorldInitData ? lpWorldInitData->GetSectorFloatHeight() : 0.0f;
    const int c = w > 0.0f ? SectorIndex(kEye.x / w) : 0;
    const int r = h > 0.0f ? SectorIndex(kEye.z / h) : 0;
    const int iLastColumn = static_cast<int>(kSectors.GetWidth()) - 1;
    const int iLastRow = static_cast<int>(kSectors.GetHeight()) - 1;
    // The next sector is held inside the map: in the last of 10 columns both c and c1 are 9, so
    // the blend across columns has no effect there. An empty grid gives 0 rather than -1.
    const int c1 = Clamp(c + 1, 0, iLastColumn < 0 ? 0 : iLastColumn);
    const int r1 = Clamp(r + 1, 0, iLastRow < 0 ? 0 : iLastRow);

    // Sectors without a usable day contribute zero light and fog.
    float v[4][NumBlendedValues];
    // Corner order is near, next column, next row, both; the interpolation below depends on it.
    const int kColumns[4] = {c, c1, c, c1};
    const int kRows[4] = {r, r, r1, r1};
    for (int k = 0; k < 4; ++k)
        if (EvaluateSector(kPlayer, fHour, kColumns[k], kRows[k], v[k]) != Res_Ok)
            std::fill(v[k], v[k] + NumBlendedValues, 0.0f);
    // The share of the way through the sector, from 0 at its lower edge: with w = 100 and x = 250,
    // c is 2 and fx is 0.5.
    const float fx = w > 0.0f ? (kEye.x - static_cast<float>(c) * w) / w : 0.0f;
    const float fz = h > 0.0f ? (kEye.z - static_cast<float>(r) * h) / h : 0.0f;
    float kOut[NumBlendedValues];
    // Blends along the columns first, then between the two rows. Corner values 1, 3, 5, 7 with fx
    // = 0.5 and fz = 0.25 give 2 and 6, then 3.
    for (int i = 0; i < NumBlendedValues; ++i)
        kOut[i] = Math_Lerp(fz, Math_Lerp(fx, v[0][i], v[1][i]), Math_Lerp(fx, v[2][i], v[3][i]));
    SetBlendedValues(kData, kOut);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Weather and lightning
// ---------------------------------------------------------------------------
Result CKyr_Environment::LerpWeather(float fx, float fz, CKyr_WeatherEffects* lpEffect, int c, int r)
{
    if (!lpEffect)
        return Res_Error;
    const unsigned long a = GetSectorAmbient(c, r);
    // A neighbour off the map counts as ambient 0, so a border sector with ambient 3 differs from
    // it and one with ambient 0 doesn't.
    const int bDiffers = GetSectorAmbient(c + 1, r) != a || GetSectorAmbient(c - 1, r) != a ||
                         GetSectorAmbient(c, r + 1) != a || GetSectorAmbient(c, r - 1) != a;
    const int bAtReference = fx < BlendEdge || fz < BlendEdge;
    // The flag is remembered between calls and changes only within 0.02 of a centre line: on where
    // a neighbour's ambient differs, off where all four match. Elsewhere the earlier state carries
    // on, even into the next sector.
    if (bDiffers)
        bWeatherBlend = bWeatherBlend == 1 || bAtReference ? 1 : bWeatherBlend;
    else if (bAtReference)
        bWeatherBlend = 0;
    const float D = lpEffect->GetValue(CKyr_WeatherEffects::Channel_Density);
    // With blending, density falls from D at the centre to 0 at the sector's edges: D = 1000 with
    // fx = fz = 0.5 gives 250. Without it, D applies throughout.
    float fResult = bWeatherBlend ? Math_Lerp(fz, Math_Lerp(fx, D, 0.0f), Math_Lerp(fx, 0.0f, 0.0f)) : D;
    if (fResult > D)
        fResult = D;
    // Comes after the upper limit, so a negative D also ends as 0.
    if (fResult < 0.0f)
        fResult = 0.0f;
    fWeatherDensity = fResult;
    return Res_Ok;
}

void CKyr_Environment::UpdateLightning(float fHour)
{
    // The window is open at both ends: a start of 12 triggers for hours between 11.95 and 12.05,
    // so the flash may begin slightly early.
    if (!bLightningActive && fLightningStart > fHour - 0.05f && fLightningStart < fHour + 0.05f)
        bLightningActive = 1;
    // Tested after the start, so a flash whose duration has already run out is cleared in the same
    // call. With start 12 and duration 0.5 it ends at 12.5.
    if (bLightningActive == 1 && fHour >= fLightningStart + fLightningDuration)
        bLightningActive = 0;
}

Result CKyr_Environment::RefreshWeather(CGraphics_System* lpSystem, CGraphics_Camera* lpCamera,
                                        CKyr_WorldInitData* lpInitData, CKyr_TerrainHeights* lpHeights,
                                        const CDataBase_PlayerData& kPlayer, float fHour)
{
    if (!lpCamera || !lpInitData)
        return Res_Error;
    const CMath_Vector3& kEye = lpCamera->GetPosition();
    const float w = lpInitData->GetSectorFloatWidth(), h = lpInitData->GetSectorFloatHeight();
    const int c = w > 0.0f ? SectorIndex(kEye.x / w) : 0;
    const int r = h > 0.0f ? SectorIndex(kEye.z / h) : 0;
    // An ambient outside the list stops the refresh before the lightning timer runs. Off the map
    // the index is 0, so this passes there as long as one ambient exists.
    if (GetSectorAmbient(c, r) >= kAmbients.GetNumItems())
        return Res_Error;
    if (CDay* lpDay = GetUsableDay(kPlayer, c, r))
    {
        // Distances from the sector's centre in half sectors.
        const float hw = w > 0.0f ? 0.5f * w : 1.0f, hh = h > 0.0f ? 0.5f * h : 1.0f;
        // 0 at the centre and 1 at the edge: with w = 100, c = 2 and x = 225, the centre is 250
        // and fx is 25 / 50 = 0.5. A zero sector size uses 1 as divisor.
        const float fx = std::fabs(kEye.x - (static_cast<float>(c) * w + hw)) / hw;
        const float fz = std::fabs(kEye.z - (static_cast<float>(r) * h + hh)) / hh;
        for (unsigned long i = 0; i < lpDay->GetNumWeatherEffects(); ++i)
        {
            LerpWeather(fx, fz, lpDay->GetWeatherEffect(i), c, r);
            lpDay->GetWeatherEffect(i)->MoveTime(lpSystem, lpCamera, lpHeights, fHour);
        }
    }
    // Runs even when the sector has no usable day, so an active flash can still end.
    UpdateLightning(fHour);
    return Res_Ok;
}

Result CKyr_Environment::RenderWeather(CGraphics_System* lpSystem, SSceneRenderData* lpData, CGraphics_Camera* lpCamera,
                                       CKyr_WorldInitData* lpInitData)
{
    // Nothing to draw counts as success here, while RefreshWeather reports an error for the same
    // missing arguments.
    if (!lpCamera || !lpInitData)
        return Res_Ok;
    const CMath_Vector3& kEye = lpCamera->GetPosition();
    const float w = lpInitData->GetSectorFloatWidth(), h = lpInitData->GetSectorFloatHeight();
    const int c = w > 0.0f ? SectorIndex(kEye.x / w) : 0;
    const int r = h > 0.0f ? SectorIndex(kEye.z / h) : 0;
    CAmbient* lpAmbient = kAmbients.Get(GetSectorAmbient(c, r));
    CDay* lpFirst = lpAmbient ? lpAmbient->GetDay(0) : nullptr;
    // A missing ambient or day leaves lpFirst null, and the loop condition then ends the loop
    // before it is used.
    for (unsigned long i = 0; lpFirst && i < lpFirst->GetNumWeatherEffects(); ++i)
        lpFirst->GetWeatherEffect(i)->Render(lpSystem, lpData, lpCamera, kParticleTexture);
    return Res_Ok;
}
