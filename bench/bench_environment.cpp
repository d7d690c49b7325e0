// The environment and the rivers beside plain code doing the same work:
// - CalculateEnvironmentForTime (4 sectors x 19 channels, the clamps and the
//   blend) beside a plain evaluation of the same channel lists into arrays;
// - the mesh of a 50-key river in view (built, uploaded and drawn) beside a
//   plain loop writing the same vertices from the same course and uploading
//   and drawing them once;
// - IsPointBeneathRiver over n and 2n keys (the time should double);
// - MoveTime at density 1000 beside a plain Add_Particle loop.
// Best of five rounds taken in turn; the machine may be shared.
#include "bench_device.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_terrain_rivers.h"

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
typedef CKyr_Environment::CDay CDay;
typedef CKyr_RiverSystem::CGeometry CGeometry;

// The best of seven rounds of each, the two taken in turn so that a busy
// moment of the shared machine falls on both.
template <class A, class B> void BestPair(A fnA, B fnB, double& dA, double& dB)
{
    // The start value lies far above the time of a round, so the first round replaces it. The
    // results are seconds for a whole call of fnA or fnB, not for one frame.
    dA = dB = 1e9;
    for (int r = 0; r < 7; ++r)
    {
        double t0 = Now();
        fnA();
        dA = std::min(dA, Now() - t0);
        t0 = Now();
        fnB();
        dB = std::min(dB, Now() - t0);
    }
}

void LoadText(CFile_IOObject& kObject, const std::wstring& kText)
{
    CFile_Parser kParser;
    // The parser is given the text as little-endian UTF-16: the mark FF FE first, then the low and
    // the high byte of each character. The letter a, 0x0061, becomes 61 00.
    std::vector<unsigned char> k = {0xFF, 0xFE};
    for (wchar_t c : kText)
        k.push_back(static_cast<unsigned char>(c & 0xFF)), k.push_back(static_cast<unsigned char>(c >> 8));
    kParser.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    kObject.Load(&kParser, nullptr);
}

// ---------------------------------------------------------------------------
// Light and fog
// ---------------------------------------------------------------------------
float Clamped(float f, float a, float b) { return f < a ? a : f > b ? b : f; }

// The channels of one day as plain lists, evaluated with their own cursors.
struct SPlainDay
{
    TChannelList<float, 4> kLists[CDay::NumChannels];
    // One cursor per list carries the place found by the last lookup into the next. The plain side
    // keeps its own, so the two sides do not disturb each other's.
    unsigned long dwCursors[CDay::NumChannels];
    bool bColor[CDay::NumChannels];
};

// Evaluates one day at hour h and writes 29 floats to v: 12 for four lights, 8 for two colours
// with a fourth component, 3 for the fog colour and 6 single values. v must have room for all of
// them. The clamps are applied here, before the caller blends the sectors.
void PlainSector(SPlainDay& d, float h, float* v)
{
    float f[CDay::NumChannels];
    float c[CDay::NumChannels][4];
    for (unsigned long i = 0; i < CDay::NumChannels; ++i)
    {
        // A channel fills either its row of c or its entry of f, and the other stays unset. The
        // reads below rely on channels 0, 2, 4, 6, 8, 10 and 12 being colours and the rest single
        // values, as DayText writes them.
        if (d.bColor[i])
        {
            TChannelList<float, 4>::SData k;
            d.kLists[i].GetLinearInterpolationAll(h, k, d.dwCursors[i]);
            std::copy(k.fValue, k.fValue + 4, c[i]);
        }
        else
            f[i] = d.kLists[i].GetTCBInterpolation(h, 3, d.dwCursors[i]);
    }
    int n = 0;
    // Channels come in pairs, a colour and its strength. For l = 3 that is colour 6 and strength
    // 7. The strength is clamped first and the product again, so a colour of 0.5 at strength 4000
    // ends at 1000.
    for (int l = 0; l < 4; ++l)
    {
        const float p = Clamped(f[2 * l + 1], 0, 10000);
        for (int k = 0; k < 3; ++k)
            v[n++] = Clamped(c[2 * l][k] * p, 0, 1000);
    }
    // For the pairs 8/9 and 10/11 the product alone is clamped, not the strength by itself.
    for (int s = 8; s <= 10; s += 2)
    {
        for (int k = 0; k < 3; ++k)
            v[n++] = Clamped(c[s][k] * f[s + 1], 0, 1000);
        v[n++] = 1.0f;
    }
    for (int k = 0; k < 3; ++k)
        v[n++] = c[12][k];
    // n is 23 here, so the last write is v[28]. The second value of each pair is a distance added
    // to the first: 10 and 50 give 10 and 60. In the second pair the base is channel 16 and the
    // distance channel 15.
    v[n] = Clamped(f[13], 0, 100);
    v[n + 1] = v[n] + Clamped(f[14], 0, 100);
    v[n + 2] = Clamped(f[16], 0, 100);
    v[n + 3] = v[n + 2] + Clamped(f[15], 0, 100);
    // The last two channels are percentages: 40 becomes 0.4, and values above 100 stop at 1.
    v[n + 4] = Clamped(f[17] * 0.01f, 0, 1);
    v[n + 5] = Clamped(f[18] * 0.01f, 0, 1);
}

std::wstring DayText(float fScale)
{
    std::wstring k = L"{\r\naddsetdata:\r\n{\r\nsetlength: 24\r\n";
    for (int g = 0; g < 2; ++g)
    {
        k += std::wstring(L"addgroup:\r\n{\r\naddtitle: ") + (g ? L"Fog" : L"Ambient") + L"\r\n";
        // The first group takes channels 0 to 11 and the second 12 to 18, so the 19 channels are
        // written in index order.
        for (unsigned long i = g ? 12 : 0; i < (g ? 19ul : 12ul); ++i)
        {
            const bool bColor = i == 0 || i == 2 || i == 4 || i == 6 || i == 8 || i == 10 || i == 12;
            k += std::wstring(L"addline:\r\n{\r\naddtitle: ") + CDay::GetChannelTitle(i) + L"\r\naddcontrollertype: " +
                 (bColor ? L"float_linear4" : L"float_tcb") + L"\r\naddchannel:\r\n{\r\n";
            for (int h = 0; h <= 24; h += 3)
            {
                wchar_t sz[160];
                // The pattern gives values from 1 to 5 times fScale that change with hour and
                // channel. For h = 3 and i = 2, (21 + 2) % 5 = 3, so v is 4 * fScale. Nine keys,
                // from hour 0 to 24, make up a channel.
                const float v = fScale * (1.0f + static_cast<float>((h * 7 + i) % 5));
                if (bColor)
                    _snwprintf(sz, 160, L"addnode: %d %f %f %f 1\r\n", h, v * 0.1, v * 0.2, v * 0.15);
                else
                    _snwprintf(sz, 160, L"addnode: %d 0 0 0 %f\r\n", h, static_cast<double>(v * 10.0f));
                k += sz;
            }
            k += L"}\r\n}\r\n";
        }
        k += L"}\r\n";
    }
    return k + L"}\r\n}\r\n";
}

// The blended fields of a record, added up (what a frame reads of them).
float Sum(const CKyr_Environment::SSceneRenderData& d)
{
    float f = d.fFogStart + d.fFogEnd + d.fFogColor[0] + d.fFogColor[1] + d.fFogColor[2];
    for (const CMath_Vector3& c : d.kDiffuseColor)
        f += c.x + c.y + c.z;
    for (int i = 0; i < 4; ++i)
        f += d.kAmbientColor.f[i] + d.kSpecularColor.f[i] + d.kFogVerticalData.f[i];
    return f;
}

void BenchLight()
{
    CKyr_WorldInitData kMap;
    // A map of 32 x 32 squares in sectors of 16 x 16 has 2 x 2 sectors. With squares of 3 units a
    // sector is 48 units wide, the divisor in the blend weights below.
    LoadText(kMap, L"{\r\naddlookuptexelspersquare: 4\r\naddmapwidth: 32\r\naddmapheight: 32\r\naddsectorwidth: 16\r\n"
                   L"addsectorheight: 16\r\naddsquaresize: 3\r\n}\r\n");
    CKyr_Environment kEnv;
    kEnv.Create(&kMap, nullptr, nullptr);
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    SPlainDay kPlain[4];
    for (int a = 0; a < 4; ++a)
    {
        const std::wstring kPath = std::wstring(szTemp) + L"bench_environment_" + std::to_wstring(a) + L".day";
        HANDLE hFile = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        // The scale 1 + a gives the four days different values, so a mistake in the blend between
        // sectors would show in the sums.
        const std::wstring kText = L"\xFEFF" + DayText(1.0f + static_cast<float>(a));
        DWORD dw = 0;
        WriteFile(hFile, kText.data(), static_cast<DWORD>(kText.size() * 2), &dw, nullptr);
        CloseHandle(hFile);
        LoadText(*kEnv.AddAmbient(), L"{\r\naddday:\r\n{\r\ncFileName: " + kPath + L"\r\n}\r\n}\r\n");
        // The file is needed only while the ambient is loaded, which happens on the line before,
        // so it can go at once.
        DeleteFileW(kPath.c_str());
        // Ambient a goes to sector (a % 2, a / 2), so 1 is the neighbour in x and 2 the neighbour
        // in z. The plain blend takes v[0] to v[3] in this same order.
        kEnv.GetSector(a % 2, a / 2)->dwAmbient = static_cast<unsigned long>(a);
        for (unsigned long i = 0; i < CDay::NumChannels; ++i)
        {
            CEngine_AnimationSet::CAnimation_Handle& h = kEnv.GetDay(a, 0)->GetHandle(i);
            // The plain side takes the keys as the environment has read them from the day file, so
            // both evaluate the same numbers. The interpolation is chosen by the controller type
            // read back from the handle.
            kPlain[a].kLists[i] = h.GetChannel()->kKeys;
            kPlain[a].dwCursors[i] = Channel_NoCursor;
            kPlain[a].bColor[i] = h.GetControlerType() == CEngine_AnimationSet::Controller_FloatLinear4;
        }
    }
    CDataBase_PlayerData kPlayer;
    CGraphics_Camera kCamera;
    kCamera.SetPosition(CMath_Vector3(30.0f, 0.0f, 20.0f));
    CKyr_Environment::SSceneRenderData kData;
    kData.lpCamera = &kCamera;
    // Both sides must give the same light and fog (checked once, untimed).
    auto Plain = [&](float h, float* out) {
        // The camera at x = 30, z = 20 gives the weights 0.625 and 0.417. Sector values of 1, 2, 3
        // and 4 blend to 1.625 and 3.625 along x, then to about 2.46 along z.
        const float fx = 30.0f / 48.0f, fz = 20.0f / 48.0f;
        float v[4][29];
        for (int k = 0; k < 4; ++k)
            PlainSector(kPlain[k], h, v[k]);
        for (int k = 0; k < 29; ++k)
            out[k] = Math_Lerp(fz, Math_Lerp(fx, v[0][k], v[1][k]), Math_Lerp(fx, v[2][k], v[3][k]));
    };
    for (float h = 0.0f; h < 24.0f; h += 1.7f)
    {
        float out[29], f = 0.0f;
        Plain(h, out);
        kEnv.CalculateEnvironmentForTime(kData, kPlayer, h);
        for (float o : out)
            f += o;
        // The tolerance grows with the size of the sum: at 500 a difference of about 0.5 is
        // accepted. A larger one is reported, and the measurement still goes on.
        if (std::fabs(Sum(kData) - f) > 1e-3f * (1.0f + std::fabs(f)))
            std::printf("light and fog: ours and plain differ at hour %.1f\n", static_cast<double>(h));
    }
    const int iFrames = 20000;
    float fSink = 0.0f;
    double dOurs = 0.0, dPlain = 0.0;
    BestPair(
        [&] {
            for (int i = 0; i < iFrames; ++i)
            {
                // The hour runs from 0 to 23.99 in steps of 0.01 and then starts over, so 20000
                // frames cover a little more than eight days. The cursors mostly move forward and
                // jump back at each new day.
                kEnv.CalculateEnvironmentForTime(kData, kPlayer, static_cast<float>(i % 2400) * 0.01f);
                fSink += Sum(kData);
            }
        },
        [&] {
            for (int i = 0; i < iFrames; ++i)
            {
                const float h = static_cast<float>(i % 2400) * 0.01f, fx = 30.0f / 48.0f, fz = 20.0f / 48.0f;
                float v[4][29], out[29];
                for (int k = 0; k < 4; ++k)
                    PlainSector(kPlain[k], h, v[k]);
                for (int k = 0; k < 29; ++k)
                    out[k] = Math_Lerp(fz, Math_Lerp(fx, v[0][k], v[1][k]), Math_Lerp(fx, v[2][k], v[3][k]));
                for (float f : out)
                    fSink += f;
            }
        },
        dOurs, dPlain);
    std::printf("light and fog of %d frames: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.7)\n",
                iFrames, dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    // The sum is printed so that the results are used and the timed work cannot be dropped as
    // unneeded.
    std::printf("  (sink %g)\n", static_cast<double>(fSink));
}

// ---------------------------------------------------------------------------
// Rivers
// ---------------------------------------------------------------------------
CGeometry* StraightRiver(CKyr_RiverSystem& kRivers, int iKeys, float fStep)
{
    CGeometry* g = kRivers.AddGeometry();
    g->dwSegmentsPerWidth = 3;
    for (int k = 0; k < iKeys; ++k)
    {
        CGeometry::Course::SData* d = g->GetCourse()->Add();
        *d = CGeometry::Course::SData{static_cast<float>(k),
                                      {0.0f, 0.0f, 0.0f, fStep * k, -1.0f, 4.0f * std::sin(0.1f * k), 2.0f}};
    }
    g->CalculateAABB();
    return g;
}

// The same vertices from the same course, in one array, uploaded once.
void PlainMesh(CGeometry& g, CGraphics_PolygonRenderer::CRenderableObject* o,
               std::vector<CGraphics_Model::ModelVertex>& kVertices, std::vector<unsigned long>& kIndices)
{
    // Clearing keeps the memory of the vectors, so after the first frame the loop writes into
    // storage it already has.
    kVertices.clear();
    kIndices.clear();
    const int n = static_cast<int>(g.dwSegmentsPerWidth);
    // 0.006283185 is 2 pi / 1000, so the wave turns once a second. At 250 ms the phase is a
    // quarter turn, about 1.571.
    const float fPhase = static_cast<float>(GetTickCount() % 1000) * 0.006283185f;
    const unsigned long dwStretches = g.GetNumStretches();
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
    for (unsigned long s = 0; s < dwStretches; ++s)
    {
        float w0, w1, w2;
        const CMath_Vector3 P0 = g.GetCoursePoint(static_cast<float>(s), &w0);
        const CMath_Vector3 P1 = g.GetCoursePoint(static_cast<float>(s + 1), &w1);
        const CMath_Vector3 P2 = g.GetCoursePoint(static_cast<float>(s + 2), &w2);
        // Two equal points give no direction, and normalising their difference would divide by
        // zero, so the stretch is left out.
        if (SquareMagnitude(P1 - P0) == 0.0f)
            continue;
        // The sideways direction is up cross forward: a course along +x gives (0, 0, -1).
        const CMath_Vector3 N0 = Normalize(CrossProduct(kUp, Normalize(P1 - P0)));
        // The far edge uses the sideways direction of the next stretch, which that stretch uses
        // for its near edge, so the two meet without a gap. Where no further distinct point
        // follows, the stretch keeps its own direction.
        const CMath_Vector3 N1 =
            SquareMagnitude(P2 - P1) > 0.0f ? Normalize(CrossProduct(kUp, Normalize(P2 - P1))) : N0;
        // Rows run from -n to n, with a vertex at the near and the far end of each. For n = 3 that
        // is 14 vertices and 6 quads for a stretch.
        for (int r = -n; r <= n; ++r)
            for (int e = 0; e < 2; ++e)
            {
                const float q = static_cast<float>(s + e);
                CMath_Vector3 p = (e ? P1 + N1 * (r * w1) : P0 + N0 * (r * w0)) + CMath_Vector3(0.0f, 0.2f, 0.0f);
                // The height depends on the place along the course and not on the stretch, so the
                // shared edge of two stretches also has one height. The amplitude must not be
                // zero, as the normal below divides by it.
                p.y += g.fWaveAmplitude * std::sin(q * g.fWaveFrequency - fPhase);
                const CMath_Vector3 nrm =
                    Normalize(Normalize(p - CMath_Vector3(0, 0, q)) * (p.y / (2.0f * g.fWaveAmplitude) * 0.5f) + kUp);
                kVertices.push_back(CGraphics_Model::ModelVertex(p, nrm, r * w0, e ? -1.0f : 0.0f,
                                                                 CMath_Vector3(1, 0, 0), CMath_Vector3(0, 0, 1),
                                                                 CMath_Vector2(r * w0 * 0.125f, -q * 0.125f)));
            }
        // b is the first vertex of the stretch just written. It is taken from the size of the
        // array because skipped stretches add no vertices, so s alone would not give it.
        const unsigned long b = static_cast<unsigned long>(kVertices.size()) - 2 * (2 * n + 1);
        for (int r = 0; r < 2 * n; ++r)
        {
            // Near and far vertices alternate, so a row takes two places. With b = 14 and r = 1
            // the quad is 16, 18, 19, 17.
            const unsigned long v0 = b + 2 * r, v1 = v0 + 2, v2 = v0 + 3, v3 = v0 + 1;
            const unsigned long kQuad[6] = {v0, v1, v2, v0, v2, v3};
            kIndices.insert(kIndices.end(), kQuad, kQuad + 6);
        }
    }
    o->Clear();
    o->AddIndexedList(static_cast<unsigned long>(kVertices.size()), kVertices.data(),
                      static_cast<unsigned long>(kIndices.size()), kIndices.data(),
                      static_cast<unsigned long>(kIndices.size() / 3));
    o->RefreshVertexBuffer();
}

void BenchRivers(CBenchSystem& s)
{
    CKyr_RiverSystem kRivers;
    kRivers.Create(&s);
    CGeometry* g = StraightRiver(kRivers, 50, 3.0f);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(640, 480);
    kCamera.SetFOV(1.5f);
    // The camera hangs above the middle of the course, which runs from x = 0 to 147. The offset of
    // -1 in z keeps the view from pointing exactly along the y axis.
    kCamera.LookAt(CMath_Vector3(75.0f, 90.0f, -1.0f), CMath_Vector3(75.0f, 0.0f, 0.0f));
    kCamera.SetupCamera();
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    // The object is added to the system's shared renderer, so it has to be removed again at the
    // end of this function.
    CGraphics_PolygonRenderer::CRenderableObject* o = s.GetPolygonRenderer()->AddRenderingObject();
    o->SetMaterial(g->GetMaterial());
    std::vector<CGraphics_Model::ModelVertex> kVertices;
    std::vector<unsigned long> kIndices;
    CMath_Vector4 kConstants[10] = {};
    const int iFrames = 300;
    auto Frames = [&](auto fnDraw) {
        for (int i = 0; i < iFrames; ++i)
        {
            s.Clear(0);
            s.BeginScene();
            fnDraw();
            s.EndScene();
        }
        // The wait for the device is inside the timed call, so a round also pays for the drawing
        // it has queued.
        FinishDevice(s.GetDevice());
    };
    double dOurs = 0.0, dPlain = 0.0;
    BestPair([&] { Frames([&] { kRivers.Render(&kScene); }); },
             [&] {
                 Frames([&] {
                     PlainMesh(*g, o, kVertices, kIndices);
                     s.GetPolygonRenderer()->RenderObject(&kScene, o, 1, kConstants, 10);
                 });
             },
             dOurs, dPlain);
    const int iDrawn = kRivers.GetStats().iSegmentsDrawn;
    std::printf("50-key river mesh, %d frames (%d stretches drawn, %lu vertices): ours %.2f ms, plain %.2f ms; "
                "plain / ours = %.2f (target >= 0.6)\n",
                iFrames, iDrawn, static_cast<unsigned long>(kVertices.size()), dOurs * 1e3, dPlain * 1e3,
                dPlain / dOurs);

    // The beneath query scans every pair: twice the keys, twice the time.
    CKyr_RiverSystem kLong[2];
    for (int k = 0; k < 2; ++k)
    {
        CGeometry* lpLong = StraightRiver(kLong[k], 2000 * (k + 1), 1.0f);
        lpLong->dwSegmentsPerWidth = 20;
        // Calculated a second time, because the river has become wider since StraightRiver did it:
        // 20 segments of width 2 reach 40 units to either side.
        lpLong->CalculateAABB();
    }
    int iSink = 0;
    auto Queries = [&](CKyr_RiverSystem& r) {
        for (int i = 0; i < 5000; ++i)
            iSink += r.IsPointBeneathRiver(CMath_Vector3(10.0f + i % 50, -3.0f, 38.0f), nullptr);
    };
    double dTimes[2];
    // Both sides ask the same 5000 points, so only the number of keys differs. Times of 10 ms and
    // 20 ms would give the ratio 2.
    BestPair([&] { Queries(kLong[0]); }, [&] { Queries(kLong[1]); }, dTimes[0], dTimes[1]);
    std::printf("  beneath over 2000 and 4000 keys: %.2f ms, %.2f ms (sink %d)\n", dTimes[0] * 1e3, dTimes[1] * 1e3,
                iSink);
    std::printf("beneath queries over 2n / n keys: time ratio %.2f (target 1.8 ... 2.2)\n", dTimes[1] / dTimes[0]);
    s.GetPolygonRenderer()->RemoveRenderingObject(o);
}

// ---------------------------------------------------------------------------
// Weather
// ---------------------------------------------------------------------------
void BenchWeather(CBenchSystem& s)
{
    CEffects_System* fx = s.GetEffectsSystem();
    CGraphics_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(20, 5, 20), CMath_Vector3(20, 5, 30));
    CKyr_WeatherEffects w;
    w.SetDensity(1000);
    const int iSteps = 200;
    // Run after each step on both sides, so every step starts from empty layers and particles
    // cannot use up the room of the next step.
    auto Clear = [&] {
        for (unsigned long l = 0; l < fx->GetNumLayers(); ++l)
            fx->Remove_Particles(fx->GetLayer(l));
    };
    double dOurs = 0.0, dPlain = 0.0;
    BestPair(
        [&] {
            for (int i = 0; i < iSteps; ++i)
            {
                w.MoveTime(&s, &kCamera, nullptr, 12.0f);
                Clear();
            }
        },
        [&] {
            for (int i = 0; i < iSteps; ++i)
            {
                CEffects_System::CEffects_Layer* lpLayer = fx->GetLayer(0);
                // The count equals the density set above, so the two sides are compared at the
                // same nominal load.
                for (int k = 0; k < 1000; ++k)
                {
                    CEffects_System::ParticleNode* p = fx->Add_Particle(lpLayer);
                    // A null result means no more particles are to be had, and the rest of the
                    // step is given up.
                    if (!p)
                        break;
                    // Reset comes before the fields are set, or it could wipe them out.
                    p->Reset();
                    p->fRemainingLife = 1.0f;
                    p->fAge = 0.25f;
                    p->fSize = 2.0f;
                    p->fHeightFactor = 1.0f;
                    p->fRotationSpeed = 0.0f;
                    p->dwRenderFlags = 0x8203;
                    p->dwAtlasCell = 179;
                    // The particles are spread around a point 50 units ahead of the camera and 20
                    // above it. The camera at (20, 5, 20) looks along +z, so that centre is (20,
                    // 25, 70).
                    p->kPosition = kCamera.GetPosition() + kCamera.GetFront() * 50.0f + Math_GetRandVector() * 20.0f +
                                   CMath_Vector3(0, 20, 0);
                    p->kVelocity = CMath_Vector3(0.0f, -0.5f, 0.0f);
                    p->fSpare0 = p->fSpare1 = 1.0f;
                }
                Clear();
            }
        },
        dOurs, dPlain);
    std::printf("weather at density 1000, %d steps: ours %.2f ms, plain %.2f ms; plain / ours = %.2f (target >= 0.8)\n",
                iSteps, dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    // The lookup tables are filled before the first benchmark, so their setup is not part of a
    // measured time.
    Math_InitLookupTables();
    // Light and fog need no device. They are measured first, so their result is printed even when
    // the device cannot be created.
    BenchLight();
    HWND hWindow = MakeWindow(L"BenchEnvironment", 640, 480);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    BenchRivers(s);
    BenchWeather(s);
    // The river and weather objects are local to their functions and already gone here. The system
    // is then taken down before its window, and the core last.
    s.Destroy();
    DestroyWindow(hWindow);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
