// The world editor's environment model and Ambient Editor tree on the
// play-size sample level (maps\kyr\level_a):
// - CalculateEnvironmentForTime at 10,000 camera positions beside a plain
//   evaluation of the same four sectors' 19 channels (the day's handles
//   read directly into flat arrays, the same clamps and the same bilinear
//   blend; plain time over ours);
// - Environment_CreateBitmap of the ambient map from sector (0, 0), of a
//   whole 32 x 32-sector window and of the play-size level's map, beside a
//   plain GDI loop drawing the same rectangles and "%u" texts into the same
//   bitmap (plain over ours);
// - UpdateTree_Ambient with 100 and with 200 ambients of 10 days (the time
//   ratio, linear: 2).
// Each side's best of several turns, the sides taking turns. The machine
// is shared: figures are noisy.
#include "bench_clock.h"
#include "core_test_files.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_file_parser.h"
#include "core_graphics_camera.h"
#include "core_gui_bitmap.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_math_tables.h"
#include "core_system_init.h"
#include "plugin_world_environment_editor.h"
#include "ulmex_kyr_database_playerdata.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
typedef CKyr_Environment::CDay CDay;
typedef CEngine_ModelRenderer::SSceneRenderData SView;

// The best of iTurns timed calls of each, the two taking turns, so that a
// stretch of load on the shared machine falls on both sides.
template <class A, class B> void BestOfTurns(int iTurns, A&& kOurs, B&& kPlain, double& dOurs, double& dPlain)
{
    dOurs = dPlain = 1e9;
    for (int t = 0; t < iTurns; ++t)
    {
        dOurs = std::min(dOurs, BestTime(1, kOurs));
        dPlain = std::min(dPlain, BestTime(1, kPlain));
    }
}

float Clamped(float v, float a, float b) { return v < a ? a : v > b ? b : v; }

// The plain pass: the 21 blended values of one sector from its day's
// handles, zero for a sector without a usable day.
void PlainSector(CKyr_World& w, CKyr_Environment& env, float t, int c, int r, float* v)
{
    std::fill(v, v + 21, 0.0f);
    const unsigned long nc = env.GetNumColumns(), nr = env.GetNumRows();
    const CKyr_Environment::CSector* s = unsigned(c) < nc && unsigned(r) < nr ? env.GetSector(c, r)
                                         : nc && nr                          ? env.GetSector(0, 0)
                                                                             : nullptr;
    CKyr_Environment::CAmbient* a = s ? env.GetAmbient(s->dwAmbient) : nullptr;
    CDay* d = a ? a->GetDay(w.GetPlayerData()->GetAmbientDay(s->dwAmbient)) : nullptr;
    if (!d)
        return;
    float f[CDay::NumChannels] = {};
    CMath_Vector4 k[CDay::NumChannels];
    for (unsigned long i = 0; i < CDay::NumChannels; ++i)
    {
        k[i] = CMath_Vector4(0, 0, 0, 0);
        CEngine_AnimationSet::CAnimation_Handle& h = d->GetHandle(i);
        if (h.GetControlerType() == 0)
            h.GetFloat(f[i], t);
        else
            h.GetVector(k[i], t);
    }
    int n = 0;
    for (unsigned long l = 0; l < 4; ++l)
    {
        const float p = Clamped(f[CDay::Channel_DirPower + 2 * l], 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i)
            v[n++] = Clamped(k[CDay::Channel_DirColor + 2 * l].f[i] * p, 0.0f, 1.0f);
    }
    for (int i = 0; i < 3; ++i)
        v[n++] = k[CDay::Channel_FogColor].f[i];
    v[n] = Clamped(f[CDay::Channel_FogNear], 0.0f, 100.0f);
    v[n + 1] = v[n] + Clamped(f[CDay::Channel_FogDistance], 0.0f, 100.0f);
    v[n + 2] = Clamped(f[CDay::Channel_FogHeightLower], 0.0f, 100.0f);
    v[n + 3] = v[n + 2] + Clamped(f[CDay::Channel_FogHeight], 0.0f, 100.0f);
    v[n + 4] = Clamped(f[CDay::Channel_FogBlendLower] * 0.01f, 0.0f, 1.0f);
    v[n + 5] = Clamped(f[CDay::Channel_FogBlendUpper] * 0.01f, 0.0f, 1.0f);
}

void LightAndFog(CWorldData& w)
{
    CKyr_EnvironmentEditor* e = w.GetEnvironmentEditor();
    CKyr_Environment& env = *w.GetEnvironment();
    const float sw = w.GetWorldInitData()->GetSectorFloatWidth(), sh = w.GetWorldInitData()->GetSectorFloatHeight();
    const float W = sw * float(env.GetNumColumns()), H = sh * float(env.GetNumRows());
    std::vector<CMath_Vector3> kPositions;
    for (int i = 0; i < 10000; ++i)
        kPositions.push_back(CMath_Vector3(W * Math_GetSeedRand(unsigned(2 * i + 1)), 10.0f,
                                           H * Math_GetSeedRand(unsigned(2 * i + 2))));
    CGraphics_Camera kCamera;
    SView kView;
    kView.lpCamera = &kCamera;
    float fCheck = 0.0f;
    auto kOurs = [&]() {
        for (size_t i = 0; i < kPositions.size(); ++i)
        {
            kCamera.SetPosition(kPositions[i]);
            e->CalculateEnvironmentForTime(kView, float(i % 24), &w);
            fCheck += kView.fFogEnd;
        }
    };
    float fPlainCheck = 0.0f;
    auto kPlain = [&]() {
        for (size_t i = 0; i < kPositions.size(); ++i)
        {
            const CMath_Vector3& P = kPositions[i];
            const float fc = std::floor(P.x / sw), fr = std::floor(P.z / sh);
            const int c = int(fc), r = int(fr);
            float v[4][21];
            PlainSector(w, env, float(i % 24), c, r, v[0]);
            PlainSector(w, env, float(i % 24), c + 1, r, v[1]);
            PlainSector(w, env, float(i % 24), c, r + 1, v[2]);
            PlainSector(w, env, float(i % 24), c + 1, r + 1, v[3]);
            const float fx = (P.x - fc * sw) / sw, fz = (P.z - fr * sh) / sh;
            float o[21];
            for (int k = 0; k < 21; ++k)
                o[k] = Math_Lerp(fz, Math_Lerp(fx, v[0][k], v[1][k]), Math_Lerp(fx, v[2][k], v[3][k]));
            fPlainCheck += o[16];
        }
    };
    double dOurs = 0.0, dPlain = 0.0;
    BestOfTurns(9, kOurs, kPlain, dOurs, dPlain);
    std::printf("CalculateEnvironmentForTime at 10,000 positions: %.2f ms, plain %.2f ms (checks %.1f, %.1f); "
                "plain / ours: %.2f (target >= 0.7)\n",
                dOurs * 1e3, dPlain * 1e3, double(fCheck / 3), double(fPlainCheck / 3), dPlain / dOurs);
}


// The ambient map of the editor's sectors from (0, 0); `lpWhat` names them.
void Bitmap(CKyr_EnvironmentEditor* e, const char* lpWhat)
{
    CGui_Bitmap b;
    b.Create(512, 512, 32);
    const int Rounds = 20;
    auto kOurs = [&]() {
        for (int k = 0; k < Rounds; ++k)
            e->Environment_CreateBitmap(&b, 0, 0, 0);
    };
    const unsigned long nc = std::min(e->GetNumColumns(), 32ul), nr = std::min(e->GetNumRows(), 32ul);
    CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
    CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(6) : nullptr;
    CGui_Brush* lpBrush = lpTheme ? lpTheme->GetBrush(2) : nullptr;
    auto kPlain = [&]() {
        for (int k = 0; k < Rounds; ++k)
        {
            HDC hDC = CreateCompatibleDC(nullptr);
            HBITMAP hOld = b.Activate(hDC);
            const RECT kAll = {0, 0, 1024, 512};
            FillRect(hDC, &kAll, lpBrush ? lpBrush->GetBrush() : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            HGDIOBJ hBrush = SelectObject(hDC, GetStockObject(DC_BRUSH));
            HGDIOBJ hPen = SelectObject(hDC, GetStockObject(DC_PEN));
            for (unsigned long j = 0; j < nr; ++j)
                for (unsigned long i = 0; i < nc; ++i)
                {
                    const unsigned long c = CKyr_EnvironmentEditor::SectorColour(e->GetSectorAmbient(i, j), 0);
                    SetDCBrushColor(hDC, RGB((c >> 16) & 255, (c >> 8) & 255, c & 255));
                    Rectangle(hDC, int(16 * i), int(495 - 16 * j), int(16 * i + 17), int(512 - 16 * j));
                }
            HFONT hFont = lpFont ? lpFont->Activate(hDC) : nullptr;
            for (unsigned long j = 0; lpFont && j < nr; ++j)
                for (unsigned long i = 0; i < nc; ++i)
                {
                    wchar_t sz[16];
                    std::swprintf(sz, 16, L"%u", unsigned(e->GetSectorAmbient(i, j)));
                    lpFont->Write(hDC, sz, 0, int(16 * i), int(496 - 16 * j), 16, 16);
                }
            if (lpFont)
                lpFont->Deactivate(hDC, hFont);
            SelectObject(hDC, hPen);
            SelectObject(hDC, hBrush);
            b.Deactivate(hDC, hOld);
            DeleteDC(hDC);
        }
    };
    double dOurs = 0.0, dPlain = 0.0;
    BestOfTurns(15, kOurs, kPlain, dOurs, dPlain);
    std::printf("Environment_CreateBitmap of %s (%lu x %lu sectors): %.2f ms, plain GDI loop %.2f ms; plain / ours: "
                "%.2f (target >= 0.8)\n",
                lpWhat, nc, nr, dOurs * 1e3 / Rounds, dPlain * 1e3 / Rounds, dPlain / dOurs);
}

// The whole 32 x 32-sector window of the map display: an editor over a map
// of its own of 32 x 32 sectors (the play-size level has fewer), every
// sector on one of five ambients.
void WindowBitmap()
{
    CKyr_WorldInitData kMap;
    {
        const std::vector<unsigned char> b =
            Utf16FileBytes(L"{\r\naddlookuptexelspersquare: 4\r\naddmapwidth: 512\r\naddmapheight: 512\r\n"
                  L"addsectorwidth: 16\r\naddsectorheight: 16\r\naddsquaresize: 3.0\r\nwatermaterial: \r\n}\r\n");
        CFile_Parser kParser;
        kParser.AddMemory(b.data(), static_cast<unsigned long>(b.size()));
        kMap.Load(&kParser, nullptr);
    }
    CKyr_Environment kEnvironment;
    kEnvironment.Create(&kMap, nullptr, nullptr);
    CKyr_EnvironmentEditor e;
    e.SetWorldInitData(&kMap);
    e.SetEnvironment(&kEnvironment);
    for (unsigned long r = 0; r < e.GetNumRows(); ++r)
        for (unsigned long c = 0; c < e.GetNumColumns(); ++c)
            e.SetSectorAmbient(c, r, (7 * c + 3 * r) % 5);
    if (e.GetNumColumns() != 32 || e.GetNumRows() != 32)
        std::printf("the 32 x 32-sector map was not made (%lu x %lu)\n", e.GetNumColumns(), e.GetNumRows());
    Bitmap(&e, "a 32 x 32-sector window");
}

// An environment of n ambients of 10 days (the day files absent: nothing
// to read) replaces the level's.
void LoadAmbients(CWorldData& w, unsigned long n)
{
    std::wstring k = L"{\r\n";
    for (unsigned long a = 0; a < n; ++a)
    {
        k += L"addambient:\r\n{\r\n";
        for (int d = 0; d < 10; ++d)
            k += L"addday:\r\n{\r\ncName: day\r\ncFileName: maps\\kyr\\none\\none.day\r\n}\r\n";
        k += L"}\r\n";
    }
    k += L"}\r\n";
    const std::vector<unsigned char> b = Utf16FileBytes(k);
    CFile_Parser kParser;
    kParser.AddMemory(b.data(), static_cast<unsigned long>(b.size()));
    w.GetEnvironmentEditor()->Load(&kParser, nullptr);
}

void Tree(CPluginSystem& s)
{
    // The two sizes take turns, so that a stretch of load on the shared
    // machine falls on both; the best round of each counts. The first
    // rebuild after a load replaces the other size's tree and is not timed.
    const int Rounds = 10;
    double d[2] = {1e9, 1e9};
    const unsigned long kCounts[2] = {100, 200};
    for (int t = 0; t < 30; ++t)
        for (int i = 0; i < 2; ++i)
        {
            LoadAmbients(s.GetWorld(), kCounts[i]);
            s.UpdateTree_Ambient(1); // the tree of the other size goes untimed
            d[i] = std::min(d[i], BestTime(1, [&]() {
                                for (int k = 0; k < Rounds; ++k)
                                    s.UpdateTree_Ambient(1);
                            }));
        }
    std::printf("UpdateTree_Ambient, 100 ambients of 10 days: %.2f ms, 200: %.2f ms\n", d[0] * 1e3 / Rounds,
                d[1] * 1e3 / Rounds);
    std::printf("UpdateTree_Ambient time, 200 ambients over 100: %.2f (target 1.8 to 2.2)\n", d[1] / d[0]);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        CWorldData& w = lpSystem->GetWorld();
        if (!w.IsInitialized())
            std::printf("the play-size level did not load\n");
        else
        {
            LightAndFog(w);
            WindowBitmap();
            Bitmap(w.GetEnvironmentEditor(), "the play-size level's map");
            Tree(*lpSystem);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
