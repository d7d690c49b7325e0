// The environment editor model: ambients and days, the sector maps and the
// regions, the day animation's channels, light and fog for a place and an
// hour, and the three sector map bitmaps.
//
// Sections: the day animation's channels; ambients, days and regions; the
// sector maps; light and fog; the map bitmaps.
#include "plugin_world_environment_editor.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "core_graphics_camera.h"
#include "core_gui_system.h"
#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_math_tables.h"
#include "plugin_world_mapcells.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment_region.h"
#include "ulmex_kyr_world.h"

namespace
{
// Edits a world's ambients, days, regions and sector values through the linked environment object,
// and derives light, fog and map pictures from them. For a view, CalculateEnvironmentForTime turns
// the camera position into four neighbouring sectors, has CalculateAmbientForSector fill a record
// for each and blends these with LerpAmbient. The day animation is a separate path:
// CreateAnimationFromMemory loads its channels and links them by name, after which MoveTime
// samples them into stored values. The sector values feed both the light and the bitmaps.
struct SChannelName
{
    const wchar_t* lpGroup;
    const wchar_t* lpChannel;
};
// A row's position is also the index into kHandles and kValues, so moving a row moves the value
// that UpdateAnimations stores for it.
const SChannelName ChannelTable[CEnvironmentAnimation::NumChannels] = {
    {L"Ambient", L"Directional color"},   {L"Ambient", L"Directional color 2"}, {L"Ambient", L"Directional color 3"},
    {L"Ambient", L"Directional color 4"}, {L"Ambient", L"Dir power"},           {L"Ambient", L"Dir power 2"},
    {L"Ambient", L"Dir power 3"},         {L"Ambient", L"Dir power 4"},         {L"Ambient", L"Ambient color"},
    {L"Ambient", L"Ambient power"},       {L"Ambient", L"Specular color"},      {L"Ambient", L"Specular power"},
    {L"Fog", L"Fog color"},               {L"Fog", L"Fog near"},                {L"Fog", L"Fog distance"},
    {L"Fog", L"Fog height"},              {L"Fog", L"Fog height lower"},        {L"Fog", L"Fog blend lower"},
    {L"Fog", L"Fog blend upper"},
};

// Both bounds are inclusive, and a must not be greater than b.
float Clamped(float v, float a, float b) { return v < a ? a : v > b ? b : v; }

// A day channel's value (x of the vector for a colour) at the hour; 0 when
// it cannot be read.
float DayFloat(CKyr_Environment::CDay* lpDay, unsigned long i, float fTime)
{
    // Preset because the result of ReadFloat is ignored: a read that leaves f alone then counts as
    // 0.
    float f = 0.0f;
    lpDay->ReadFloat(i, f, fTime);
    return f;
}
CMath_Vector4 DayVector(CKyr_Environment::CDay* lpDay, unsigned long i, float fTime)
{
    CMath_Vector4 v(0.0f, 0.0f, 0.0f, 0.0f);
    lpDay->ReadVector(i, v, fTime);
    return v;
}

// The fields the blend writes, as pointers into one record, in one order.
enum
{
    // Four light colours of three parts, three fog colour parts and six fog distances, heights and
    // blends make 21. It has to equal the number of pointers LerpedFields writes, since the
    // callers size their arrays by it.
    NumLerped = 4 * 3 + 3 + 6
};
// The pointers lead into k and are good only as long as k lives. Because the order is the same for
// each record, LerpAmbient can blend by index. A field left out here, such as the diffuse
// direction, is neither cleared nor blended.
void LerpedFields(CEngine_ModelRenderer::SSceneRenderData& k, float** p)
{
    int n = 0;
    for (int l = 0; l < 4; ++l)
    {
        p[n++] = &k.kDiffuseColor[l].x;
        p[n++] = &k.kDiffuseColor[l].y;
        p[n++] = &k.kDiffuseColor[l].z;
    }
    for (int i = 0; i < 3; ++i)
        p[n++] = &k.fFogColor[i];
    p[n++] = &k.fFogStart;
    p[n++] = &k.fFogEnd;
    p[n++] = &k.kFogVerticalData.x;
    p[n++] = &k.kFogVerticalData.y;
    p[n++] = &k.kFogVerticalData.z;
    p[n++] = &k.kFogVerticalData.w;
}
// A missing, unreadable or empty file all give an empty vector.
std::vector<char> ReadWhole(const wchar_t* lpPath)
{
    std::vector<char> k;
    HANDLE h = CreateFileW(lpPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return k;
    const DWORD n = GetFileSize(h, nullptr);
    DWORD dwRead = 0;
    if (n != INVALID_FILE_SIZE && n > 0)
    {
        k.resize(n);
        ReadFile(h, k.data(), n, &dwRead, nullptr);
        // Cuts the buffer to the bytes that really arrived, so a short read leaves no zero padding
        // at the end.
        k.resize(dwRead);
    }
    CloseHandle(h);
    return k;
}

// CREATE_ALWAYS empties an existing file on opening, so an empty vector leaves a file of length
// zero.
void WriteWhole(const wchar_t* lpPath, const std::vector<char>& k)
{
    HANDLE h = CreateFileW(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD dwWritten = 0;
    if (!k.empty())
        WriteFile(h, k.data(), DWORD(k.size()), &dwWritten, nullptr);
    CloseHandle(h);
}
} // namespace

// ---------------------------------------------------------------------------
// The day animation's channels
// ---------------------------------------------------------------------------
CEnvironmentAnimation::CEnvironmentAnimation() : lpAnimation(nullptr)
{
    for (CMath_Vector4& v : kValues)
        v = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

CEnvironmentAnimation::~CEnvironmentAnimation() { Destroy(); }

const wchar_t* CEnvironmentAnimation::GetGroupName(unsigned long i)
{
    return i < NumChannels ? ChannelTable[i].lpGroup : nullptr;
}

const wchar_t* CEnvironmentAnimation::GetChannelName(unsigned long i)
{
    return i < NumChannels ? ChannelTable[i].lpChannel : nullptr;
}

// Old handles are dropped first, as they may refer to channels of an earlier set. With no set they
// stay dropped and the call still succeeds.
Result CEnvironmentAnimation::LinkAnimations()
{
    Destroy();
    if (!lpAnimation)
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
        lpAnimation->GetHandle(ChannelTable[i].lpGroup, ChannelTable[i].lpChannel, kHandles[i]);
    return Res_Ok;
}

// Reads each channel by its controller type: a float goes into x alone, a four-part value fills
// the whole vector. A channel of another type keeps its last value.
Result CEnvironmentAnimation::UpdateAnimations(float fTime)
{
    if (!lpAnimation)
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
    {
        CEngine_AnimationSet::CAnimation_Handle& h = kHandles[i];
        const int iType = h.GetControlerType();
        if (iType == CEngine_AnimationSet::Controller_FloatTCB)
        {
            // Read into a local so that a failed read leaves the channel's previous value
            // standing.
            float f = 0.0f;
            if (h.GetFloat(f, fTime) == Res_Ok)
                kValues[i].x = f;
        }
        else if (iType == CEngine_AnimationSet::Controller_FloatLinear4)
            h.GetVector(kValues[i], fTime);
    }
    return Res_Ok;
}

// Releases the handles but keeps lpAnimation, which lets LinkAnimations call this first and then
// resolve the names again.
Result CEnvironmentAnimation::Destroy()
{
    for (CEngine_AnimationSet::CAnimation_Handle& h : kHandles)
        h.Destroy();
    return Res_Ok;
}

// Only stores the pointer; the set must outlive this object's use of it. The handles are not
// resolved until LinkAnimations is called.
Result CEnvironmentAnimation::Create(CEngine_AnimationSet* lpSet)
{
    lpAnimation = lpSet;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Ambients, days and regions
// ---------------------------------------------------------------------------
CKyr_EnvironmentEditor::CKyr_EnvironmentEditor() : dwCurrentAmbient(0), lpEnvironment(nullptr)
{
    kEnvironmentAnimation.Create(&kDayAnimation);
}

// The handles go while kDayAnimation still exists, since members are destroyed after this body.
CKyr_EnvironmentEditor::~CKyr_EnvironmentEditor() { kEnvironmentAnimation.Destroy(); }

Result CKyr_EnvironmentEditor::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpEnvironment)
        return Res_Error;
    lpEnvironment->Load(lpParser, lpCallback);
    // An index chosen in the previous environment need not exist in the loaded one.
    dwCurrentAmbient = 0;
    // While lightning is active CalculateAmbientForSector paints lights and fog white, so a
    // freshly loaded environment starts without it.
    lpEnvironment->SetLightningActive(0);
    return Res_Ok;
}

// The first argument is ignored; the second is the time at which the channels are sampled.
Result CKyr_EnvironmentEditor::MoveTime(float, float fTime) { return kEnvironmentAnimation.UpdateAnimations(fTime); }

unsigned long CKyr_EnvironmentEditor::GetNumAmbients() const
{
    return lpEnvironment ? lpEnvironment->GetNumAmbients() : 0;
}

CKyr_EnvironmentEditor::CAmbient* CKyr_EnvironmentEditor::GetAmbient(unsigned long dwAmbient) const
{
    return lpEnvironment ? lpEnvironment->GetAmbient(dwAmbient) : nullptr;
}

CKyr_EnvironmentEditor::CDay* CKyr_EnvironmentEditor::GetDay(unsigned long dwAmbient, unsigned long dwDay) const
{
    CAmbient* lpAmbient = GetAmbient(dwAmbient);
    return lpAmbient ? lpAmbient->GetDay(dwDay) : nullptr;
}

// Compares without regard to case, as Windows file names do. lpExcept leaves out the day that is
// being named; null leaves out none.
bool CKyr_EnvironmentEditor::IsDayFileInUse(const wchar_t* lpFile, const CDay* lpExcept) const
{
    for (unsigned long a = 0; a < GetNumAmbients(); ++a)
        for (unsigned long d = 0; d < GetAmbient(a)->GetNumDays(); ++d)
        {
            const CDay* lpDay = GetAmbient(a)->GetDay(d);
            if (lpDay != lpExcept && lpDay->GetFileName() && _wcsicmp(lpDay->GetFileName(), lpFile) == 0)
                return true;
        }
    return false;
}

// The ambient's AddDay names the file after the ambient and the day's
// position, which a day still holds after deletions moved the others: that
// file is kept, and the new day gets a name of its own.
CKyr_EnvironmentEditor::CDay* CKyr_EnvironmentEditor::AddDayTo(CAmbient* lpAmbient, unsigned long dwAmbient)
{
    wchar_t szName[MAX_PATH];
    // Uses the day count before adding, which is the new day's position. If ambient 2 had days 0,
    // 1 and 2 and the first was deleted, two remain and the name is day_2_2, which the last one
    // still holds.
    std::swprintf(szName, MAX_PATH, L"maps\\kyr\\level_a\\days\\day_%u_%u.day", unsigned(dwAmbient),
                  unsigned(lpAmbient->GetNumDays()));
    const bool bInUse = IsDayFileInUse(szName, nullptr);
    // Read before AddDay runs, so that WriteWhole can afterwards put back the contents belonging
    // to the older day.
    const std::vector<char> kKept = bInUse ? ReadWhole(szName) : std::vector<char>();
    CDay* lpDay = lpAmbient->AddDay(dwAmbient);
    if (!lpDay || !bInUse)
        return lpDay;
    WriteWhole(szName, kKept);
    for (unsigned long k = 1; k < 10000; ++k)
    {
        // The count now includes the new day, hence the minus 1: in the example above the first
        // try is day_2_2_1.
        std::swprintf(szName, MAX_PATH, L"maps\\kyr\\level_a\\days\\day_%u_%u_%u.day", unsigned(dwAmbient),
                      unsigned(lpAmbient->GetNumDays() - 1), unsigned(k));
        // A file on disk that no day refers to also rules a name out, so it is not overwritten.
        if (!IsDayFileInUse(szName, lpDay) && GetFileAttributesW(szName) == INVALID_FILE_ATTRIBUTES)
            break;
    }
    // SaveDefaultToFile takes no path, so the new name has to be set before it is called.
    lpDay->SetFileName(szName);
    lpDay->SaveDefaultToFile();
    return lpDay;
}

CKyr_EnvironmentEditor::CAmbient* CKyr_EnvironmentEditor::AddAmbient()
{
    CAmbient* lpAmbient = lpEnvironment ? lpEnvironment->AddAmbient() : nullptr;
    // A new ambient gets its first day at once, because CalculateAmbientForSector refuses an
    // ambient without days. Its index is taken to be the last one.
    if (lpAmbient)
        AddDayTo(lpAmbient, lpEnvironment->GetNumAmbients() - 1);
    return lpAmbient;
}

Result CKyr_EnvironmentEditor::DeleteAmbient(unsigned long dwAmbient)
{
    // Also covers a missing environment: the count is then 0 and every index is refused before the
    // pointer is used.
    if (dwAmbient >= GetNumAmbients())
        return Res_Error;
    return lpEnvironment->DeleteAmbient(dwAmbient);
}

CKyr_EnvironmentEditor::CDay* CKyr_EnvironmentEditor::AddDay(unsigned long dwAmbient)
{
    CAmbient* lpAmbient = GetAmbient(dwAmbient);
    return lpAmbient ? AddDayTo(lpAmbient, dwAmbient) : nullptr;
}

Result CKyr_EnvironmentEditor::DeleteDay(unsigned long dwAmbient, unsigned long dwDay)
{
    CAmbient* lpAmbient = GetAmbient(dwAmbient);
    if (!lpAmbient || dwDay >= lpAmbient->GetNumDays())
        return Res_Error;
    return lpAmbient->DeleteDay(dwDay);
}

CKyr_Region* CKyr_EnvironmentEditor::AddRegion() { return lpEnvironment ? lpEnvironment->AddRegion() : nullptr; }

Result CKyr_EnvironmentEditor::DeleteRegion(unsigned long dwRegion)
{
    return lpEnvironment ? lpEnvironment->DeleteRegion(dwRegion) : Res_Error;
}

CKyr_Region* CKyr_EnvironmentEditor::GetRegion(unsigned long dwRegion) const
{
    return lpEnvironment ? lpEnvironment->GetRegion(dwRegion) : nullptr;
}

unsigned long CKyr_EnvironmentEditor::GetNumRegions() const
{
    return lpEnvironment ? lpEnvironment->GetNumRegions() : 0;
}

// The order matters: weather effects let go of the day animation first, then its channels are
// replaced, and only then are this editor's own handles looked up in it.
Result CKyr_EnvironmentEditor::CreateAnimationFromMemory(CSys_ChannelSetData* lpData)
{
    // Weather effects linked to the day animation would keep handles into
    // the channels it is about to free: each goes back to its own day's.
    for (unsigned long a = 0; a < GetNumAmbients(); ++a)
        for (unsigned long d = 0; d < GetAmbient(a)->GetNumDays(); ++d)
        {
            CDay* lpDay = GetAmbient(a)->GetDay(d);
            for (unsigned long i = 0; i < lpDay->GetNumWeatherEffects(); ++i)
                lpDay->GetWeatherEffect(i)->LinkAnimations(lpDay->GetAnimation());
        }
    kDayAnimation.CreateFromChannelSetData(lpData);
    kEnvironmentAnimation.Create(&kDayAnimation);
    // Create stores only the pointer, so without this step MoveTime would not read the new
    // channels.
    kEnvironmentAnimation.LinkAnimations();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The sector maps
// ---------------------------------------------------------------------------
const CKyr_Environment::CSector* CKyr_EnvironmentEditor::Sector(unsigned long c, unsigned long r) const
{
    // The unsigned comparison also catches negative sectors, which callers cast: column -1 arrives
    // as 4294967295 and is refused.
    if (!lpEnvironment || c >= lpEnvironment->GetNumColumns() || r >= lpEnvironment->GetNumRows())
        return nullptr;
    return lpEnvironment->GetSector(int(c), int(r));
}

// Outside the map the ambient of sector (0, 0) applies, so a camera at or beyond the edge still
// gets light. Regions and zones answer 0 there instead.
unsigned long CKyr_EnvironmentEditor::GetSectorAmbient(unsigned long c, unsigned long r) const
{
    if (const CKyr_Environment::CSector* s = Sector(c, r))
        return s->dwAmbient;
    const CKyr_Environment::CSector* s = Sector(0, 0);
    return s ? s->dwAmbient : 0;
}

unsigned long CKyr_EnvironmentEditor::GetSectorRegion(unsigned long c, unsigned long r) const
{
    const CKyr_Environment::CSector* s = Sector(c, r);
    return s ? s->dwRegion : 0;
}

unsigned long CKyr_EnvironmentEditor::GetSectorZone(unsigned long c, unsigned long r) const
{
    const CKyr_Environment::CSector* s = Sector(c, r);
    return s ? s->dwZone : 0;
}

Result CKyr_EnvironmentEditor::SetSectorAmbient(unsigned long c, unsigned long r, unsigned long dwAmbient)
{
    // Sector serves as the bounds test and returns a const pointer, so the writable one is fetched
    // again. Outside the map nothing is written and the call still returns Res_Ok.
    if (Sector(c, r))
        lpEnvironment->GetSector(int(c), int(r))->dwAmbient = dwAmbient;
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::SetSectorRegion(unsigned long c, unsigned long r, unsigned long dwRegion)
{
    if (Sector(c, r))
        lpEnvironment->GetSector(int(c), int(r))->dwRegion = dwRegion;
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::SetSectorZone(unsigned long c, unsigned long r, unsigned long dwZone)
{
    if (Sector(c, r))
        lpEnvironment->GetSector(int(c), int(r))->dwZone = dwZone;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Light and fog
// ---------------------------------------------------------------------------
void CKyr_EnvironmentEditor::ClearAmbient(SSceneRenderData& kView)
{
    // Clears just the fields that LerpAmbient blends; the camera pointer and the light direction
    // keep their values.
    float* p[NumLerped];
    LerpedFields(kView, p);
    for (float* f : p)
        *f = 0.0f;
}

// Fills the record from the day that the player data names for the sector's ambient. Every error
// return comes before the first write, so a refused sector leaves kView as the caller prepared it.
Result CKyr_EnvironmentEditor::CalculateAmbientForSector(SSceneRenderData& kView, float fTime, int iColumn, int iRow,
                                                         CKyr_World* lpWorld)
{
    const unsigned long a = GetSectorAmbient(unsigned(iColumn), unsigned(iRow));
    // 0xFFFFFFFF marks a sector without an ambient and is never passed on as an index.
    CAmbient* lpAmbient = lpWorld && a != 0xFFFFFFFFul ? GetAmbient(a) : nullptr;
    if (!lpAmbient || lpAmbient->GetNumDays() == 0)
        return Res_Error;
    CDay* D = lpAmbient->GetDay(lpWorld->GetPlayerData()->GetAmbientDay(a));
    if (!D)
        return Res_Error;
    for (unsigned long l = 0; l < 4; ++l)
    {
        // Power and colour advance by two channels per light, so these are not positions in
        // ChannelTable, where the four colours stand side by side.
        const float p = Clamped(DayFloat(D, CDay::Channel_DirPower + 2 * l, fTime), 0.0f, 1.0f);
        const CMath_Vector4 c = DayVector(D, CDay::Channel_DirColor + 2 * l, fTime);
        // Power scales the colour before the last clamp: 0.8 at power 0.5 gives 0.4, while 3.0 at
        // power 0.5 gives 1.5 and is cut to 1.
        kView.kDiffuseColor[l] =
            CMath_Vector3(Clamped(c.x * p, 0.0f, 1.0f), Clamped(c.y * p, 0.0f, 1.0f), Clamped(c.z * p, 0.0f, 1.0f));
    }
    kView.kDiffuseDirection = Normalize(CMath_Vector3(-1.0f, -1.0f, -1.0f));
    const CMath_Vector4 f = DayVector(D, CDay::Channel_FogColor, fTime);
    kView.fFogColor[0] = f.x;
    kView.fFogColor[1] = f.y;
    kView.fFogColor[2] = f.z;
    kView.fFogStart = Clamped(DayFloat(D, CDay::Channel_FogNear, fTime), 0.0f, 100.0f);
    // The channel holds a length, not an end point: near 20 and distance 50 end the fog at 70. The
    // end can thus not fall below the start. The upper fog height is built on the lower one in the
    // same way.
    kView.fFogEnd = kView.fFogStart + Clamped(DayFloat(D, CDay::Channel_FogDistance, fTime), 0.0f, 100.0f);
    kView.kFogVerticalData.x = Clamped(DayFloat(D, CDay::Channel_FogHeightLower, fTime), 0.0f, 100.0f);
    kView.kFogVerticalData.y =
        kView.kFogVerticalData.x + Clamped(DayFloat(D, CDay::Channel_FogHeight, fTime), 0.0f, 100.0f);
    // The blend channels are in percent: 35 becomes 0.35, and anything over 100 is cut to 1.
    kView.kFogVerticalData.z = Clamped(DayFloat(D, CDay::Channel_FogBlendLower, fTime) * 0.01f, 0.0f, 1.0f);
    kView.kFogVerticalData.w = Clamped(DayFloat(D, CDay::Channel_FogBlendUpper, fTime) * 0.01f, 0.0f, 1.0f);
    // Comes last because it overrides the day's light and fog colours with white; fog distances
    // and heights stay as calculated. The environment is not null here, since the ambient came
    // from it.
    if (lpEnvironment->IsLightningActive() == 1)
    {
        for (CMath_Vector3& c : kView.kDiffuseColor)
            c = CMath_Vector3(1.0f, 1.0f, 1.0f);
        std::fill(kView.fFogColor, kView.fFogColor + 3, 1.0f);
    }
    return Res_Ok;
}

// Blends bilinearly: fx runs from a to b and from c to d, then fy between those two results. With
// 0, 1, 2 and 3, fx 0.5 and fy 0.25 the rows give 0.5 and 2.5, and the result is 1.0. lpOut may be
// one of the inputs, as each field is read before it is written.
Result CKyr_EnvironmentEditor::LerpAmbient(float fx, float fy, SSceneRenderData* a, SSceneRenderData* b,
                                           SSceneRenderData* c, SSceneRenderData* d, SSceneRenderData* lpOut)
{
    if (!a || !b || !c || !d || !lpOut)
        return Res_Error;
    float *pa[NumLerped], *pb[NumLerped], *pc[NumLerped], *pd[NumLerped], *po[NumLerped];
    LerpedFields(*a, pa);
    LerpedFields(*b, pb);
    LerpedFields(*c, pc);
    LerpedFields(*d, pd);
    LerpedFields(*lpOut, po);
    for (int i = 0; i < NumLerped; ++i)
        *po[i] = Math_Lerp(fy, Math_Lerp(fx, *pa[i], *pb[i]), Math_Lerp(fx, *pc[i], *pd[i]));
    return Res_Ok;
}

Result CKyr_EnvironmentEditor::CalculateEnvironmentForTime(SSceneRenderData& kView, float fTime, CKyr_World* lpWorld)
{
    if (!kView.lpCamera || !lpWorldInitData)
        return Res_Error;
    const CMath_Vector3 P = kView.lpCamera->GetPosition();
    const float w = lpWorldInitData->GetSectorFloatWidth(), h = lpWorldInitData->GetSectorFloatHeight();
    // A position far outside the map still gives a sector index (the cells
    // outside read by the outside rule).
    const float fc = w > 0.0f ? std::floor(Clamped(P.x / w, -1.0e6f, 1.0e6f)) : 0.0f;
    // The limit also keeps the value within the range of int, since converting a larger float is
    // undefined.
    const float fr = h > 0.0f ? std::floor(Clamped(P.z / h, -1.0e6f, 1.0e6f)) : 0.0f;
    const int c = int(fc), r = int(fr);
    SSceneRenderData k[4];
    // The corners follow the order LerpAmbient expects: own sector, next column, next row, then
    // both.
    const int dc[4] = {0, 1, 0, 1}, dr[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        // Needed because the result of the next call is ignored: a refused sector writes nothing
        // and so enters the blend as black with zero fog values.
        ClearAmbient(k[i]);
        CalculateAmbientForSector(k[i], fTime, c + dc[i], r + dr[i], lpWorld);
    }
    // The position within the sector, from 0 up to 1. With a width of 64, x = 160 lies in column 2
    // at 0.5, halfway to column 3's values. Because of the floor, x = -16 lies in column -1 at
    // 0.75 and not at a negative fraction.
    const float fx = w > 0.0f ? (P.x - fc * w) / w : 0.0f;
    const float fz = h > 0.0f ? (P.z - fr * h) / h : 0.0f;
    return LerpAmbient(fx, fz, &k[0], &k[1], &k[2], &k[3], &kView);
}

// ---------------------------------------------------------------------------
// The map bitmaps
// ---------------------------------------------------------------------------
unsigned long CKyr_EnvironmentEditor::SectorColour(unsigned long v, unsigned long dwMap)
{
    // The sector value is the seed, so the colour depends on nothing but the value and the map.
    const unsigned long d = Math_GetSeedRandDword(v);
    // Lifts the parts off black: ambients range from 0.25 to 1, regions and zones from 0.5 to 1.
    const float fScale = dwMap == 0 ? 0.75f : 0.5f, fBias = dwMap == 0 ? 0.25f : 0.5f;
    unsigned long dwOut = 0;
    for (int s = 16; s >= 0; s -= 8)
    {
        const float c = float((d >> s) & 255) / 255.0f * fScale + fBias;
        // Red ends up in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. On the ambient map a
        // random byte of 128 gives about 0.626, which is stored as 160.
        dwOut |= (unsigned long)(std::min(255.0f, c * 255.0f + 0.5f)) << s;
    }
    return dwOut;
}

// Draws the sectors from (x0, y0) on as numbered 16-pixel cells, with rows going upwards. A bitmap
// without a device context is skipped and still answers Res_Ok.
Result CKyr_EnvironmentEditor::Environment_CreateBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMap, unsigned long x0,
                                                        unsigned long y0)
{
    mapcells::CBitmapDC kDC(lpBitmap);
    if (!kDC.Ok())
        return Res_Ok;
    HDC hDC = kDC.Get();
    CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
    CGui_Brush* lpBrush = lpTheme ? lpTheme->GetBrush(2) : nullptr;
    const RECT kAll = {0, 0, 1024, 512};
    FillRect(hDC, &kAll, lpBrush ? lpBrush->GetBrush() : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // An unknown map number leaves just the background.
    if (dwMap > 2)
        return Res_Ok;
    // Sectors past the bitmap's 1024 x 512 would draw nothing.
    const unsigned long nc = std::min(GetNumColumns(), 65ul), nr = std::min(GetNumRows(), 33ul);
    // The stock DC brush takes a new colour for each cell, so no brush has to be created and
    // deleted per sector.
    HGDIOBJ hOldBrush = SelectObject(hDC, GetStockObject(DC_BRUSH));
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(DC_PEN));
    // Keeps the values for the second pass, which writes the numbers after all rectangles so that
    // no later cell covers them.
    std::vector<unsigned long> kValues(nc * nr);
    for (unsigned long j = 0; j < nr; ++j)
        for (unsigned long i = 0; i < nc; ++i)
        {
            const unsigned long x = x0 + i, y = y0 + j;
            const unsigned long v = dwMap == 0   ? GetSectorAmbient(x, y)
                                    : dwMap == 1 ? GetSectorRegion(x, y)
                                                 : GetSectorZone(x, y);
            kValues[j * nc + i] = v;
            const unsigned long c = SectorColour(v, dwMap);
            // RGB puts red in the lowest byte, the reverse of SectorColour's layout, so the parts
            // are taken out one by one.
            SetDCBrushColor(hDC, RGB((c >> 16) & 255, (c >> 8) & 255, c & 255));
            // GDI leaves out the right and bottom edges, so the cell covers 17 pixels each way and
            // shares its border lines with its neighbours. Row 0 covers y 495 to 511, row 1 covers
            // 479 to 495.
            Rectangle(hDC, int(16 * i), int(495 - 16 * j), int(16 * i + 17), int(512 - 16 * j));
        }
    CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(6) : nullptr;
    if (lpFont)
    {
        HFONT hOldFont = lpFont->Activate(hDC);
        // The font belongs to the theme, so its colour is noted here and put back after the white
        // numbers are written.
        const unsigned long dwRed = lpFont->GetRed(), dwGreen = lpFont->GetGreen(), dwBlue = lpFont->GetBlue();
        lpFont->SetColor(255, 255, 255);
        for (unsigned long j = 0; j < nr; ++j)
            for (unsigned long i = 0; i < nc; ++i)
            {
                wchar_t sz[16];
                std::swprintf(sz, 16, L"%u", unsigned(kValues[j * nc + i]));
                // Starts one pixel below the cell's top line: row 0 writes from y 496.
                lpFont->Write(hDC, sz, 0, int(16 * i), int(496 - 16 * j), 16, 16);
            }
        lpFont->SetColor(dwRed, dwGreen, dwBlue);
        lpFont->Deactivate(hDC, hOldFont);
    }
    // The old pen and brush go back in before kDC leaves scope at the end of the method.
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
    return Res_Ok;
}
