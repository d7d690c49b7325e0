/*
 * Draws rivers as strips of water along a course, loads and saves them, and tells whether a point
 * lies beneath one. The system owns the geometries: Create gives it the graphics system that each
 * new geometry receives, so it belongs before Load. A geometry samples its course at whole
 * parameters, and MakeStretch turns neighbouring samples into a stretch that the box, the view
 * test and the mesh all use. Render builds the mesh anew from the stretches near the camera, as
 * the wave moves the vertices themselves. The point test instead uses the course's keys and the
 * box from the last CalculateAABB, which Load calls at its end.
 */
#include "ulmex_kyr_terrain_rivers.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>

namespace
{
const wchar_t* const DefaultWaterMaterial = L">materials\\kyr\\water\\river\\water_lake.material";
// Raises the water above the course's own points; the box and the mesh both include it.
const float WaveLift = 0.2f;
const float CullDistanceSquared = 31104.0f;  // about 176 m
const float BeneathDistanceSquared = 900.0f; // 30 m
// One full turn of 2 pi in 1000 ms. Render wraps the time at 1000 ms, and the wave runs on without
// a jump only because both spans agree.
const float PhasePerMillisecond = 0.006283185f;

// The rest of a keyword line (the keyword and the blanks after it removed);
// empty for the keyword alone.
void RestOfLine(const wchar_t* lpLine, wchar_t* lpOut)
{
    // The whole line is copied before the keyword is cut off, so the target must be as large as
    // the line buffer.
    wcscpy(lpOut, lpLine);
    if (MoveString(lpOut, nullptr) != Res_Ok)
        lpOut[0] = 0;
}

// Scans one float after the keyword into the field; a value that does not
// scan leaves it.
void ReadFloat(const wchar_t* lpLine, float& fField)
{
    wchar_t szValue[Parser_LineSize];
    RestOfLine(lpLine, szValue);
    float f = 0.0f;
    if (swscanf(szValue, L"%f", &f) == 1)
        fField = f;
}

// The horizontal side direction of a course step; the fallback where the
// step has no length.
CMath_Vector3 SideDirection(const CMath_Vector3& kFrom, const CMath_Vector3& kTo, const CMath_Vector3& kFallback)
{
    CMath_Vector3 d = kTo - kFrom;
    // A step without length has no direction to normalize.
    if (SquareMagnitude(d) == 0.0f)
        return kFallback;
    // The cross product with the up axis is horizontal: a course along +z gives +x. On a slope it
    // is shorter than 1, hence the second Normalize; on a vertical step it is zero and the
    // fallback is used.
    CMath_Vector3 n = CrossProduct(CMath_Vector3(0.0f, 1.0f, 0.0f), Normalize(d));
    return SquareMagnitude(n) == 0.0f ? kFallback : Normalize(n);
}

// One piece of the strip between parameters s and s + 1: the course points at both ends, their
// side directions, and the widths there. A width is that of one segment, not of the river.
struct SStretch
{
    CMath_Vector3 P0, P1, N0, N1;
    float w0, w1;
};
} // namespace

// ---------------------------------------------------------------------------
// CGeometry
// ---------------------------------------------------------------------------
CKyr_RiverSystem::CGeometry::CGeometry()
    : lpWaterObject(nullptr), kAABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f)),
      dwCursor(Channel_NoCursor), iSortedWalk(0)
{
    SetDefaults();
}

// Takes the water object out of the renderer and no more. Unlike Destroy, it loads no default
// material into an object that is about to go.
CKyr_RiverSystem::CGeometry::~CGeometry()
{
    if (lpWaterObject && GetGraphicsSystem() && GetGraphicsSystem()->GetPolygonRenderer())
        GetGraphicsSystem()->GetPolygonRenderer()->RemoveRenderingObject(lpWaterObject);
    lpWaterObject = nullptr;
}

// Values for keys that a file does not name. The course, the box and the material are not touched.
void CKyr_RiverSystem::CGeometry::SetDefaults()
{
    fWaveAmplitude = 0.05f;
    fWaveFrequency = 6.0f;
    fWaveReflectionMultiplier1 = 0.1f;
    fWaveReflectionMultiplier2 = 0.1f;
    fWaveReflectionBrightness = 2.0f;
    fWaveSpecularBrightness = 2.0f;
    fWaveSpecularPower = 100.0f;
    kWaveColor = CMath_Color(0.17f, 0.28f, 0.27f, 1.0f);
    fWaveDistortion = 0.2f;
    dwSegmentsPerWidth = 5;
}

Result CKyr_RiverSystem::CGeometry::LoadMaterial(const wchar_t* lpPath)
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (!lpSystem || !lpSystem->GetMaterialManager())
        return Res_Error;
    return lpSystem->GetMaterialManager()->CreateResource(kMaterial, lpPath, 0, 3);
}

// Destroy runs before the new system is set, so that an old water object leaves the renderer it
// came from. Without a polygon renderer there is no water object and Render returns Res_Error, but
// the course and the point test still work. A material that fails to load does not make Create
// fail.
Result CKyr_RiverSystem::CGeometry::Create(CGraphics_System* lpSystem)
{
    Destroy();
    SetGraphicsSystem(lpSystem);
    if (lpSystem && lpSystem->GetPolygonRenderer())
        lpWaterObject = lpSystem->GetPolygonRenderer()->AddRenderingObject();
    LoadMaterial(DefaultWaterMaterial);
    return Res_Ok;
}

// Removes the water object and resets the wave values; the course, its box and the cursor stay.
// With a graphics system set, a geometry without a valid material gets the default one.
Result CKyr_RiverSystem::CGeometry::Destroy()
{
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpWaterObject && lpSystem && lpSystem->GetPolygonRenderer())
        lpSystem->GetPolygonRenderer()->RemoveRenderingObject(lpWaterObject);
    lpWaterObject = nullptr;
    if (lpSystem && !kMaterial.IsValid())
        LoadMaterial(DefaultWaterMaterial);
    SetDefaults();
    return Res_Ok;
}

// Reads the geometry's block line by line; unknown keys are skipped and missing ones keep their
// values. A null parser reads nothing but still recomputes the box.
Result CKyr_RiverSystem::CGeometry::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    struct SFloatKey
    {
        const wchar_t* lpKey;
        float* lpValue;
    };
    const SFloatKey kFloats[] = {{L"wave_amplitude:", &fWaveAmplitude},
                                 {L"wave_frequency:", &fWaveFrequency},
                                 {L"wave_reflection_multiplier1:", &fWaveReflectionMultiplier1},
                                 {L"wave_reflection_multiplier2:", &fWaveReflectionMultiplier2},
                                 {L"wave_reflection_brightness:", &fWaveReflectionBrightness},
                                 {L"wave_specular_brightness:", &fWaveSpecularBrightness},
                                 {L"wave_specular_power:", &fWaveSpecularPower},
                                 {L"wave_distortion:", &fWaveDistortion}};
    wchar_t szLine[Parser_LineSize], szValue[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        for (const SFloatKey& k : kFloats)
            if (RecognizeWord(k.lpKey, szLine))
                ReadFloat(szLine, *k.lpValue);
        if (RecognizeWord(L"wave_color:", szLine))
        {
            RestOfLine(szLine, szValue);
            float r = 0.0f, g = 0.0f, b = 0.0f;
            // All three channels must scan, else the old colour stays as a whole. Alpha is not in
            // the file and is set to 1.
            if (swscanf(szValue, L"%f %f %f", &r, &g, &b) == 3)
                kWaveColor = CMath_Color(r, g, b, 1.0f);
        }
        else if (RecognizeWord(L"segments_per_width:", szLine))
        {
            RestOfLine(szLine, szValue);
            unsigned int u = 0;
            // %u also takes a minus sign: -1 scans as 4294967295 and ends at the maximum. 0 is
            // accepted and gives a river without any squares.
            if (swscanf(szValue, L"%u", &u) == 1)
            {
                if (u > MaxSegmentsPerWidth && Log)
                    Log->Write(Log_Warning, L"Kyr::CKyr_RiverSystem: \"segments_per_width: %u\" is clamped to %d", u,
                               static_cast<int>(MaxSegmentsPerWidth));
                dwSegmentsPerWidth = u > MaxSegmentsPerWidth ? static_cast<unsigned long>(MaxSegmentsPerWidth) : u;
            }
        }
        else if (RecognizeWord(L"adddata:", szLine))
            kCourse.Load(lpParser, lpCallback);
        else if (RecognizeWord(L"addmaterial:", szLine))
        {
            RestOfLine(szLine, szValue);
            LoadMaterial(szValue);
        }
    }
    // The course may have new keys now, so an interval remembered from the old ones must not be
    // used.
    dwCursor = Channel_NoCursor;
    return CalculateAABB();
}

// Writes the same keys that Load reads, in a block of their own. %f keeps six decimals, so smaller
// differences are lost on the way through a file. The material line is left out when the manager
// cannot name the material.
Result CKyr_RiverSystem::CGeometry::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"segments_per_width: %d", static_cast<int>(dwSegmentsPerWidth));
    lpSaver->Write(0, L"wave_amplitude: %f", static_cast<double>(fWaveAmplitude));
    lpSaver->Write(0, L"wave_frequency: %f", static_cast<double>(fWaveFrequency));
    lpSaver->Write(0, L"wave_reflection_multiplier1: %f", static_cast<double>(fWaveReflectionMultiplier1));
    lpSaver->Write(0, L"wave_reflection_multiplier2: %f", static_cast<double>(fWaveReflectionMultiplier2));
    lpSaver->Write(0, L"wave_reflection_brightness: %f", static_cast<double>(fWaveReflectionBrightness));
    lpSaver->Write(0, L"wave_specular_brightness: %f", static_cast<double>(fWaveSpecularBrightness));
    lpSaver->Write(0, L"wave_specular_power: %f", static_cast<double>(fWaveSpecularPower));
    lpSaver->Write(0, L"wave_color: %f %f %f", static_cast<double>(kWaveColor.r), static_cast<double>(kWaveColor.g),
                   static_cast<double>(kWaveColor.b));
    lpSaver->Write(0, L"wave_distortion: %f", static_cast<double>(fWaveDistortion));
    CSys_String kPath;
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (kMaterial.GetHandle() && lpSystem && lpSystem->GetMaterialManager() &&
        lpSystem->GetMaterialManager()->GetObjectPathAndName(kMaterial, kPath) == Res_Ok && kPath.Get())
    {
        // The manager names its files below its root folder "root\"; the
        // file names them from the root (">").
        const wchar_t* lpPath = kPath.Get();
        // The folder name is compared without regard to case, and its 5 characters are dropped:
        // root\materials\a.material is written as >materials\a.material.
        if (_wcsnicmp(lpPath, L"root\\", 5) == 0)
            lpPath += 5;
        lpSaver->Write(0, L"addmaterial: >%s", lpPath);
    }
    // The keyword stands alone on its line, and the course's data follow it, as Load hands the
    // parser to the course right after this line.
    lpSaver->Write(0, L"adddata:");
    kCourse.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// Tells whether the keys' parameters never fall, which the binary search in FindCourseInterval
// relies on. Equal neighbours are allowed; fewer than two keys count as not sorted.
int CKyr_RiverSystem::CGeometry::HasSortedCourse()
{
    TArray<Course::SData>* lpKeys = kCourse.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    const Course::SData* k = lpKeys->GetData();
    if (n < 2)
        return 0;
    // Written as a negated <= so that a NaN parameter also makes the course unsorted.
    for (unsigned long i = 0; i + 1 < n; ++i)
        if (!(k[i].fTime <= k[i + 1].fTime))
            return 0;
    return 1;
}

// Binary search on a sorted course; s must lie strictly between the first and the last key, as
// PrimeCursor checks. With fewer than two keys the upper bound would wrap around. For parameters
// 0, 2, 5, 9 and s = 4 the range 0 to 2 shrinks to 0 to 1 and then to 1, the interval from 2 to 5.
unsigned long CKyr_RiverSystem::CGeometry::FindCourseInterval(float s)
{
    const Course::SData* k = kCourse.GetData()->GetData();
    // The first i in [0, n - 2] with parameter(i + 1) >= s; the last key
    // lies beyond s, so one exists, and parameter(i) < s for each such first.
    unsigned long lo = 0, hi = kCourse.GetData()->GetNumItems() - 2;
    while (lo < hi)
    {
        const unsigned long mid = lo + (hi - lo) / 2;
        if (k[mid + 1].fTime >= s)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// On a sorted course a look-up whose cursor does not hold s finds the first
// interval that does (walking on from the cursor or searching from the
// start): setting the cursor there first gives the same values and leaves
// the same cursor, without the linear search.
void CKyr_RiverSystem::CGeometry::PrimeCursor(float s)
{
    TArray<Course::SData>* lpKeys = kCourse.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    // Outside the keys, or for a NaN, there is no interval to find and the cursor stays as it is.
    if (n < 2 || !(s > lpKeys->Get(0)->fTime && s < lpKeys->Get(n - 1)->fTime))
        return;
    // A cursor that still holds s is kept, which is the usual case for the neighbouring values of
    // a walk.
    if (kCourse._ValidateCachedIndex(s, dwCursor) != Res_Ok)
        dwCursor = FindCourseInterval(s);
}

// Samples the course at parameter s. x, z and the width follow the smooth TCB curve, while the
// height has its own step interpolation. All look-ups share one cursor, which is primed only
// during a walk over a course known to be sorted. lpWidth may be null.
CMath_Vector3 CKyr_RiverSystem::CGeometry::GetCoursePoint(float s, float* lpWidth)
{
    if (iSortedWalk)
        PrimeCursor(s);
    CMath_Vector3 p(kCourse.GetTCBInterpolation(s, Key_X, dwCursor), kCourse.GetStepInterpolation(s, Key_Y, dwCursor),
                    kCourse.GetTCBInterpolation(s, Key_Z, dwCursor));
    if (lpWidth)
        *lpWidth = kCourse.GetTCBInterpolation(s, Key_Width, dwCursor);
    return p;
}

// The number of whole parameters from 0 at which a stretch starts, taken from the last key: a last
// parameter of 4 or of 4.5 gives 5, that is 0 to 4. Such a count may include a stretch that starts
// at the very end; MakeStretch drops it if it has no length.
unsigned long CKyr_RiverSystem::CGeometry::GetNumStretches()
{
    TArray<Course::SData>* lpKeys = kCourse.GetData();
    unsigned long n = lpKeys->GetNumItems();
    if (n < 2)
        return 0;
    float fLast = lpKeys->Get(n - 1)->fTime;
    // Also turns away NaN, for which every comparison is false.
    if (!(fLast >= 0.0f))
        return 0;
    // The integers s >= 0 with s < last + 0.1, bounded for damaged files.
    double dCount = std::ceil(static_cast<double>(fLast) + 0.1);
    // The bound is applied before the cast, because a double too large for unsigned long has no
    // defined result.
    return dCount > 65536.0 ? 65536ul : static_cast<unsigned long>(dCount);
}

namespace
{
// Marks a walk over a geometry's stretches; the course is checked once.
class CSortedWalk
{
public:
    // Holds the result of the sorted check for the length of a scope, so the keys must not change
    // while the object lives.
    CSortedWalk(int& iFlag, int bSorted) : iFlag(iFlag) { iFlag = bSorted; }
    // Clears the flag on every way out. Left set, it would let a later look-up trust a check made
    // before the course was edited.
    ~CSortedWalk() { iFlag = 0; }
    CSortedWalk(const CSortedWalk&) = delete;
    CSortedWalk& operator=(const CSortedWalk&) = delete;

private:
    int& iFlag;
};

// Samples three points, as the side direction at the far end comes from the step after this one.
// The next stretch computes the same direction for its near end, so the two strips meet edge to
// edge in a bend. Returns 0 for a stretch without length.
int MakeStretch(CKyr_RiverSystem::CGeometry& kGeometry, unsigned long s, SStretch& k)
{
    float w2 = 0.0f;
    k.P0 = kGeometry.GetCoursePoint(static_cast<float>(s), &k.w0);
    k.P1 = kGeometry.GetCoursePoint(static_cast<float>(s + 1), &k.w1);
    CMath_Vector3 P2 = kGeometry.GetCoursePoint(static_cast<float>(s + 2), &w2);
    if (SquareMagnitude(k.P1 - k.P0) == 0.0f)
        return 0;
    CMath_Vector3 kNone(0.0f, 0.0f, 0.0f);
    // A vertical first step has no side and gets a zero vector, which narrows that end of the
    // strip to a line.
    k.N0 = SideDirection(k.P0, k.P1, kNone);
    // Where the course ends or the next step is vertical, the strip keeps its own direction.
    k.N1 = SideDirection(k.P1, P2, k.N0);
    return 1;
}
} // namespace

// The corners run around the strip: near end minus side, near end plus side, far end plus side,
// far end minus side. The strip reaches the segment count times the width to each side, so 5
// segments of width 2 reach 10 units from the middle. The wave's height is not included.
int CKyr_RiverSystem::CGeometry::GetStretchCorners(unsigned long s, CMath_Vector3 kCorners[4])
{
    SStretch k;
    if (!MakeStretch(*this, s, k))
        return 0;
    const float n = static_cast<float>(dwSegmentsPerWidth);
    const CMath_Vector3 kLift(0.0f, WaveLift, 0.0f);
    kCorners[0] = k.P0 - k.N0 * (n * k.w0) + kLift;
    kCorners[1] = k.P0 + k.N0 * (n * k.w0) + kLift;
    kCorners[2] = k.P1 + k.N1 * (n * k.w1) + kLift;
    kCorners[3] = k.P1 - k.N1 * (n * k.w1) + kLift;
    return 1;
}

// Recomputes the box around all stretches; it must run again after a change of the course, the
// widths or the segment count. Without a single usable stretch the old box stays.
Result CKyr_RiverSystem::CGeometry::CalculateAABB()
{
    const unsigned long dwStretches = GetNumStretches();
    CSortedWalk kWalk(iSortedWalk, HasSortedCourse());
    int bStarted = 0;
    for (unsigned long s = 0; s < dwStretches; ++s)
    {
        CMath_Vector3 c[4];
        if (!GetStretchCorners(s, c))
            continue;
        // The box starts at the first corner found. Started at the origin, it would always reach
        // from there to the river.
        if (!bStarted)
            kAABB = CMath_AABB(c[0], c[0]);
        bStarted = 1;
        for (const CMath_Vector3& p : c)
            kAABB.IncludeVector(p);
    }
    return Res_Ok;
}

// The positions in the array are what the water shader sees, so their order must not change.
// Single values fill all four components. Amplitude and frequency are not among them, because
// WaveVertex applies both while the mesh is built.
void CKyr_RiverSystem::CGeometry::ShaderConstants(CMath_Vector4 kValues[10]) const
{
    auto Repeat = [](float f) { return CMath_Vector4(f, f, f, f); };
    kValues[0] = Repeat(fWaveReflectionMultiplier1);
    kValues[1] = Repeat(fWaveReflectionMultiplier2);
    kValues[2] = Repeat(fWaveReflectionBrightness);
    kValues[3] = Repeat(fWaveSpecularBrightness);
    kValues[4] = Repeat(fWaveSpecularPower);
    kValues[5] = CMath_Vector4(kWaveColor.r, kWaveColor.g, kWaveColor.b, 1.0f);
    kValues[6] = Repeat(fWaveDistortion);
    for (int i = 7; i < 10; ++i)
        kValues[i] = CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

namespace
{
// The wave on a new vertex at course parameter q: its height grows by the
// wave and its normal leans with the raised height.
CGraphics_Model::ModelVertex WaveVertex(const CMath_Vector3& p, float q, float fAmplitude, float fFrequency,
                                        float fPhase, float u, float v, const CMath_Vector2& kSecond)
{
    CMath_Vector3 kPos = p;
    // q is the same for a whole row across the river, so the row rises and falls as one.
    // Subtracting the phase moves the crests towards larger q. At q = 0 and a quarter of a second
    // the phase is pi / 2, and the row lies one amplitude below its rest height.
    kPos.y += fAmplitude * std::sin(std::fabs(q) * fFrequency - fPhase);
    // A flat river (amplitude 0) has upright normals, not a division by 0.
    const float fLean = fAmplitude != 0.0f ? kPos.y / (2.0f * fAmplitude) * 0.5f : 0.0f;
    CMath_Vector3 d = kPos - CMath_Vector3(0.0f, 0.0f, q);
    CMath_Vector3 kDir = SquareMagnitude(d) > 0.0f ? Normalize(d) : CMath_Vector3(0.0f, 0.0f, 0.0f);
    CMath_Vector3 kNormal = kDir * fLean + CMath_Vector3(0.0f, 1.0f, 0.0f);
    // A lean straight down can cancel the upright vector, and a zero vector cannot be normalized.
    kNormal = SquareMagnitude(kNormal) > 0.0f ? Normalize(kNormal) : CMath_Vector3(0.0f, 1.0f, 0.0f);
    return CGraphics_Model::ModelVertex(kPos, kNormal, u, v, CMath_Vector3(1.0f, 0.0f, 0.0f),
                                        CMath_Vector3(0.0f, 0.0f, 1.0f), kSecond);
}
} // namespace

// Lays 2 x segments quads side by side from one bank to the other and adds them to the water
// object, which must exist. Render has checked that before.
void CKyr_RiverSystem::CGeometry::MeshStretch(unsigned long s, float fPhase)
{
    SStretch k;
    if (!MakeStretch(*this, s, k))
        return;
    const float q0 = static_cast<float>(s), q1 = static_cast<float>(s + 1);
    // The second texture coordinates move by 1/8 a stretch, so that texture repeats every 8
    // stretches. The first set runs from 0 to -1 within each stretch.
    const float v0 = -q0 * 0.125f, v1 = -q1 * 0.125f;
    const CMath_Vector3 kLift(0.0f, WaveLift, 0.0f);
    // Signed, because the loop starts at -n; negated as unsigned long it would wrap.
    const int n = static_cast<int>(dwSegmentsPerWidth);
    // The four vertices go around the quad, and the diagonal from 0 to 2 splits it into two
    // triangles.
    static const unsigned long kQuad[6] = {0, 1, 2, 0, 2, 3};
    CGraphics_Model::ModelVertex V[4];
    for (int r = -n; r < n; ++r)
    {
        const float u0 = static_cast<float>(r) * k.w0, u1 = static_cast<float>(r + 1) * k.w0;
        if (r == -n)
        {
            V[0] = WaveVertex(k.P0 + k.N0 * (static_cast<float>(r) * k.w0) + kLift, q0, fWaveAmplitude, fWaveFrequency,
                              fPhase, u0, 0.0f, CMath_Vector2(u0 * 0.125f, v0));
            V[3] = WaveVertex(k.P1 + k.N1 * (static_cast<float>(r) * k.w1) + kLift, q1, fWaveAmplitude, fWaveFrequency,
                              fPhase, u0, -1.0f, CMath_Vector2(u0 * 0.125f, v1));
        }
        else
        {
            // The far edge of the last quad becomes the near edge of this one. Only two vertices
            // are new for each quad, and the shared ones match exactly, so no crack opens between
            // them.
            V[0] = V[1];
            V[3] = V[2];
        }
        V[1] = WaveVertex(k.P0 + k.N0 * (static_cast<float>(r + 1) * k.w0) + kLift, q0, fWaveAmplitude, fWaveFrequency,
                          fPhase, u1, 0.0f, CMath_Vector2(u1 * 0.125f, v0));
        V[2] = WaveVertex(k.P1 + k.N1 * (static_cast<float>(r + 1) * k.w1) + kLift, q1, fWaveAmplitude, fWaveFrequency,
                          fPhase, u1, -1.0f, CMath_Vector2(u1 * 0.125f, v1));
        lpWaterObject->AddIndexedList(4, V, 6, kQuad, 2);
    }
}

// Rebuilds and draws the water for this frame; kStats is added to and not reset, so it sums up
// over all rivers. A course with fewer than two keys returns Res_Ok before the old mesh is
// cleared.
Result CKyr_RiverSystem::CGeometry::Render(const CGraphics_PolygonRenderer::SSceneRenderData* lpScene,
                                           SRenderStats& kStats)
{
    if (!lpWaterObject)
        return Res_Error;
    if (!lpScene || !lpScene->lpCamera || kCourse.GetData()->GetNumItems() < 2)
        return Res_Ok;
    lpWaterObject->Clear();
    const float fPhase = static_cast<float>(Sys_GetTimerMilliseconds() % 1000) * PhasePerMillisecond;
    CGraphics_Camera* lpCamera = lpScene->lpCamera;
    const CMath_Vector3 C = lpCamera->GetPosition();
    const unsigned long dwStretches = GetNumStretches();
    CSortedWalk kWalk(iSortedWalk, HasSortedCourse());
    for (unsigned long s = 0; s < dwStretches; ++s)
    {
        CMath_Vector3 c[4];
        if (!GetStretchCorners(s, c))
            continue;
        // The stretch is tested as a sphere around the mean of its corners, reaching to the
        // farthest one. The distance counts to that middle, so a long stretch can vanish although
        // its near end is closer than the limit.
        CMath_Vector3 M = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        float fRadius = 0.0f;
        for (const CMath_Vector3& p : c)
            fRadius = Max(fRadius, Magnitude(p - M));
        if (SquareMagnitude(C - M) > CullDistanceSquared || !lpCamera->GetFrustum()->IsSphereVisible(M, fRadius))
            continue;
        ++kStats.iSegmentsDrawn;
        MeshStretch(s, fPhase);
        // Two triangles for each of the 2 x segments quads: 5 segments add 20.
        kStats.iTrianglesDrawn += 2 * 2 * static_cast<int>(dwSegmentsPerWidth);
    }
    CMath_Vector4 kConstants[10];
    ShaderConstants(kConstants);
    lpWaterObject->SetMaterial(kMaterial);
    // The vertex buffer is refreshed after the last stretch was added and before the draw, which
    // would otherwise not see this frame's vertices.
    lpWaterObject->RefreshVertexBuffer();
    CGraphics_System* lpSystem = GetGraphicsSystem();
    if (lpWaterObject->GetNumPrimitives() && lpSystem && lpSystem->GetPolygonRenderer())
        lpSystem->GetPolygonRenderer()->RenderObject(lpScene, lpWaterObject, 1, kConstants, 10);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CKyr_RiverSystem
// ---------------------------------------------------------------------------
CKyr_RiverSystem::CKyr_RiverSystem() {}

CKyr_RiverSystem::~CKyr_RiverSystem() { Destroy(); }

// Only stores the system for AddGeometry; rivers added earlier keep the one they were created
// with.
Result CKyr_RiverSystem::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    return Res_Ok;
}

Result CKyr_RiverSystem::Destroy()
{
    kGeometries.DeleteAll();
    return Res_Ok;
}

// Returns null when no geometry can be added. The pointer belongs to the system and ends with the
// next Destroy or Load.
CKyr_RiverSystem::CGeometry* CKyr_RiverSystem::AddGeometry()
{
    CGeometry* lpGeometry = kGeometries.Add();
    if (lpGeometry)
        lpGeometry->Create(GetGraphicsSystem());
    return lpGeometry;
}

// Replaces all rivers. Each keyword line is followed by a block that the new geometry reads
// itself, which leaves the parser at the next line of this one.
Result CKyr_RiverSystem::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addgeometry:", szLine))
            continue;
        if (CGeometry* lpGeometry = AddGeometry())
            lpGeometry->Load(lpParser, lpCallback);
    }
    return Res_Ok;
}

Result CKyr_RiverSystem::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addgeometry:");
        kGeometries[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// Draws every river and counts anew for each call. A river that fails, for example without a water
// object, does not keep the others from being drawn. Without a camera the former counts stay.
Result CKyr_RiverSystem::Render(const CGraphics_PolygonRenderer::SSceneRenderData* lpScene)
{
    if (!lpScene || !lpScene->lpCamera)
        return Res_Ok;
    kStats = SRenderStats();
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
        kGeometries[i]->Render(lpScene, kStats);
    return Res_Ok;
}

// Tests the point against the straight lines between the keys, not against the smooth curve. The
// first segment that fits wins, even if another is nearer. The index written is that of the
// segment's first key, or -1 for none; it does not tell which river it belongs to.
int CKyr_RiverSystem::IsPointBeneathRiver(const CMath_Vector3& p, int* lpKeyIndex) const
{
    if (lpKeyIndex)
        *lpKeyIndex = -1;
    for (unsigned long g = 0; g < kGeometries.GetNumItems(); ++g)
    {
        CGeometry* lpGeometry = kGeometries[g];
        const CMath_AABB& kBox = lpGeometry->GetAABB();
        // No lower bound: a point under the water's box still counts.
        if (p.x < kBox.kMinimum.x || p.z < kBox.kMinimum.z || p.x > kBox.kMaximum.x || p.y > kBox.kMaximum.y ||
            p.z > kBox.kMaximum.z)
            continue;
        TArray<CGeometry::Course::SData>* lpKeys = lpGeometry->GetCourse()->GetData();
        for (unsigned long k = 1; k < lpKeys->GetNumItems(); ++k)
        {
            const float* a = lpKeys->Get(k - 1)->fValue;
            const float* b = lpKeys->Get(k)->fValue;
            const CMath_Vector3 A(a[CGeometry::Key_X], a[CGeometry::Key_Y], a[CGeometry::Key_Z]);
            const CMath_Vector3 B(b[CGeometry::Key_X], b[CGeometry::Key_Y], b[CGeometry::Key_Z]);
            // Only the segment's first key sets the height limit, and the point may lie level with
            // it.
            if (p.y > A.y)
                continue;
            const float d = Magnitude(B - A);
            // Two keys at the same place give no direction and would divide by zero below.
            if (!(d > 0.0f))
                continue;
            const CMath_Vector3 kDir = (B - A) * (1.0f / d);
            // t is how far along the segment the point lies, in world units as kDir has length 1.
            // For keys (0, 5, 0) and (10, 5, 0) the point (4, 2, 3) gives t = 4, the nearest point
            // (4, 5, 0) and a squared distance of 9 + 9 = 18, so it counts as beneath. The depth
            // is part of that distance, so a point 30 or more below does not count.
            const float t = DotProduct(kDir, p - A);
            if (t >= 0.0f && t <= d && SquareMagnitude(p - (A + kDir * t)) < BeneathDistanceSquared)
            {
                if (lpKeyIndex)
                    *lpKeyIndex = static_cast<int>(k - 1);
                return 1;
            }
        }
    }
    return 0;
}
