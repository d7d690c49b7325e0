// The post-processor on the real device: its operators run on known target
// contents and are compared texel by texel with the same operation done on
// the CPU; the standard target set with its sizes before and after a device
// reset; Render with the targets it binds; and operator materials that are
// missing, broken or garbled.
#include "ulmex_postprocessor.h"

#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_graphics.h"
#include "core_test_log.h"
#include "ulmex_test_surfaces.h"

#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_templates_resourcekinds.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace graphics_test;
using namespace surface_test;

namespace
{
typedef CEngine_PostProcessor PP;
typedef std::vector<DWORD> Texels;

Texels RandomTexels(size_t dwCount, unsigned dwSeed, int iMax)
{
    std::mt19937 kRandom(dwSeed);
    std::uniform_int_distribution<int> kChannel(0, iMax);
    Texels k(dwCount);
    for (DWORD& c : k)
        c = Rgb(kChannel(kRandom), kChannel(kRandom), kChannel(kRandom));
    return k;
}

// The largest channel difference of two pictures (256 when sizes differ).
int Distance(const Texels& a, const Texels& b)
{
    if (a.size() != b.size())
        return 256;
    int d = 0;
    for (size_t i = 0; i < a.size(); ++i)
        d = std::max(d, ColourDistance(a[i], b[i]));
    return d;
}

// A folder under %TEMP% made the working folder for the life of the object,
// with "shaders\postprocessing" inside for operator files.
class CWorkingFolder
{
public:
    CWorkingFolder()
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        kRoot = std::wstring(szTemp) + L"ulmex_pp_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(kRoot.c_str(), nullptr);
        CreateDirectoryW((kRoot + L"\\shaders").c_str(), nullptr);
        CreateDirectoryW((kRoot + L"\\shaders\\postprocessing").c_str(), nullptr);
        GetCurrentDirectoryW(MAX_PATH, szPrevious);
        SetCurrentDirectoryW(kRoot.c_str());
    }
    ~CWorkingFolder()
    {
        SetCurrentDirectoryW(szPrevious);
        for (const std::wstring& kFile : kFiles)
            DeleteFileW(kFile.c_str());
        RemoveDirectoryW((kRoot + L"\\shaders\\postprocessing").c_str());
        RemoveDirectoryW((kRoot + L"\\shaders").c_str());
        RemoveDirectoryW(kRoot.c_str());
    }
    // Writes the operator file of a slot (relative to this folder).
    void Operator(DWORD dwSlot, const std::vector<unsigned char>& kBytes)
    {
        const std::wstring kPath = kRoot + L"\\" + PP::GetOperatorPath(dwSlot);
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        if (!kBytes.empty())
            WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dw, nullptr);
        CloseHandle(h);
        kFiles.push_back(kPath);
    }

    std::wstring kRoot;

private:
    wchar_t szPrevious[MAX_PATH];
    std::vector<std::wstring> kFiles;
};

std::vector<unsigned char> FileBytes(const wchar_t* lpPath) { return CTestFiles::Read(lpPath); }

class PostProcessor : public CGraphicsFixture
{
protected:
    PP kPP;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        ASSERT_EQ(kPP.Create(lpSystem), Res_Ok);
    }
    void TearDown() override
    {
        lpSystem->kOnInvalidate = nullptr;
        lpSystem->kOnRestore = nullptr;
    }
    // Appends a fixed-size target filled with the texels; its index.
    DWORD Target(DWORD dwWidth, DWORD dwHeight, const Texels& kTexels)
    {
        EXPECT_EQ(kPP.AddRT(PP::Size_Fixed, dwWidth, dwHeight, 0), Res_Ok);
        const DWORD dwIndex = kPP.GetNumRT() - 1;
        if (!kTexels.empty())
        {
            EXPECT_TRUE(WriteSurface(lpDevice, kPP.GetRT(dwIndex)->GetSurface(), kTexels));
        }
        return dwIndex;
    }
    Texels Read(DWORD dwIndex) { return ReadSurface<DWORD>(lpDevice, kPP.GetRT(dwIndex)->GetSurface()); }
    // One operator inside a frame.
    void Run(DWORD dwOperator, DWORD dwTarget, DWORD dwSource0, DWORD dwSource1, const CMath_Vector3& vParam)
    {
        ASSERT_EQ(Frame(0,
                        [&] {
                            ASSERT_EQ(kPP.BeginPostProcessing(), Res_Ok);
                            EXPECT_EQ(kPP.ExecuteOperator(dwOperator, dwTarget, dwSource0, dwSource1, vParam), Res_Ok);
                            kPP.EndPostProcessing();
                        }),
                  1);
    }
    IDirect3DSurface9* BoundTarget() { return surface_test::BoundTarget(lpDevice); }
    IDirect3DSurface9* BackBuffer() { return surface_test::BackBuffer(lpDevice); }
};
} // namespace

TEST_F(PostProcessor, OperatorsLoadWithTheirConstants)
{
    for (DWORD i = 0; i < PP::NumOperators; ++i)
    {
        SCOPED_TRACE(PP::GetOperatorPath(i));
        ASSERT_NE(kPP.GetOperator(i)->GetVS(), nullptr);
        ASSERT_NE(kPP.GetOperator(i)->GetPS(), nullptr);
        EXPECT_NE(kPP.GetOperatorConstant(i, PP::Const_PixelOffset), nullptr);
        EXPECT_NE(kPP.GetOperatorConstant(i, PP::Const_DiffuseColor), nullptr);
        EXPECT_NE(kPP.GetOperatorConstant(i, PP::Const_Texture0), nullptr);
        // The screen-space operators draw the quad in clip coordinates.
        EXPECT_EQ(kPP.GetOperatorConstant(i, PP::Const_CameraMatrix), nullptr);
    }
    const DWORD kTwoSources[] = {PP::Op_Displace, PP::Op_Add, PP::Op_Refraction};
    for (DWORD i : kTwoSources)
        EXPECT_NE(kPP.GetOperatorConstant(i, PP::Const_Texture1), nullptr) << i;
    EXPECT_EQ(kPP.GetOperatorConstant(PP::Op_StretchBlit, PP::Const_Param), nullptr);
    EXPECT_NE(kPP.GetOperatorConstant(PP::Op_BlurHorizontal, PP::Const_Param), nullptr);
    EXPECT_EQ(kPP.GetOperator(14)->GetVS(), nullptr) << "slot 14 stays empty";
    EXPECT_EQ(PP::GetOperatorPath(14), nullptr);
}

// Same-size copies are exact: the half-texel shift of "pixeloffset" follows
// the target (here smaller than the view and not square).
TEST_F(PostProcessor, StretchBlitCopies)
{
    const Texels kSource = RandomTexels(48 * 20, 1, 255);
    const DWORD dwSource = Target(48, 20, kSource), dwCopy = Target(48, 20, Texels(48 * 20, 0));
    Run(PP::Op_StretchBlit, dwCopy, dwSource, PP::NoIndex, CMath_Vector3(0, 0, 0));
    EXPECT_LE(Distance(Read(dwCopy), kSource), 1);
    EXPECT_EQ(BoundTarget(), BackBuffer()) << "the target was ended";

    // A target that lost its surface draws nothing, not into the back buffer.
    kPP.GetRT(dwCopy)->Invalidate();
    Run(PP::Op_StretchBlit, dwCopy, dwSource, PP::NoIndex, CMath_Vector3(0, 0, 0));
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, 5), 0u);
    EXPECT_EQ(kPP.LoadBackBufferInRenderTarget(dwCopy), Res_Error);
}

// Without a target the operator draws into the bound one, with half a texel
// of the view for "pixeloffset": a 64 x 48 target begun by hand (the back
// buffer is 160 x 120) still receives an exact copy.
TEST_F(PostProcessor, NoTargetUsesTheViewSize)
{
    const Texels kSource = RandomTexels(64 * 48, 2, 255);
    const DWORD dwSource = Target(64, 48, kSource), dwBound = Target(64, 48, Texels(64 * 48, 0));
    ASSERT_EQ(Frame(0,
                    [&] {
                        ASSERT_EQ(kPP.Begin(dwBound), Res_Ok);
                        EXPECT_EQ(lpSystem->GetViewWidth(), 64.0f);
                        kPP.BeginPostProcessing();
                        kPP.ExecuteOperator(PP::Op_StretchBlit, PP::NoIndex, dwSource, PP::NoIndex,
                                            CMath_Vector3(0, 0, 0));
                        kPP.EndPostProcessing();
                        EXPECT_EQ(BoundTarget(), kPP.GetRT(dwBound)->GetSurface()) << "nothing was begun or ended";
                        kPP.End(dwBound);
                    }),
              1);
    EXPECT_LE(Distance(Read(dwBound), kSource), 1);
    EXPECT_EQ(BoundTarget(), BackBuffer());
}

// Each target texel is the mean of the source block it covers, for sources
// two and four times the target's size.
TEST_F(PostProcessor, DownsampleAverages)
{
    const DWORD W = 8, H = 6;
    for (DWORD dwFactor : {2u, 4u})
    {
        SCOPED_TRACE(dwFactor);
        const DWORD SW = W * dwFactor, SH = H * dwFactor;
        const Texels kSource = RandomTexels(SW * SH, 3 + dwFactor, 255);
        const DWORD dwSource = Target(SW, SH, kSource), dwSmall = Target(W, H, Texels(W * H, 0));
        Run(PP::Op_DownSample, dwSmall, dwSource, PP::NoIndex, CMath_Vector3(0.5f / W, 0.5f / H, 0));
        Texels kExpected(W * H);
        for (DWORD y = 0; y < H; ++y)
            for (DWORD x = 0; x < W; ++x)
            {
                int iSum[3] = {0, 0, 0};
                for (DWORD v = 0; v < dwFactor; ++v)
                    for (DWORD u = 0; u < dwFactor; ++u)
                        for (int k = 0; k < 3; ++k)
                            iSum[k] += Channel(kSource[(y * dwFactor + v) * SW + x * dwFactor + u], k);
                const int n = static_cast<int>(dwFactor * dwFactor);
                kExpected[y * W + x] = Rgb((iSum[2] + n / 2) / n, (iSum[1] + n / 2) / n, (iSum[0] + n / 2) / n);
            }
        EXPECT_LE(Distance(Read(dwSmall), kExpected), 2);
    }
}

// One white texel spreads over seven texels along the blur's axis with the
// binomial weights, equally to both sides, and nowhere else.
TEST_F(PostProcessor, BlursSpreadASinglePixelSymmetrically)
{
    const DWORD W = 32, H = 24, X = 16, Y = 12;
    const double kWeights[4] = {20 / 64.0, 15 / 64.0, 6 / 64.0, 1 / 64.0};
    const struct
    {
        DWORD dwOperator;
        int dx, dy;
    } kCases[] = {{PP::Op_BlurHorizontal, 1, 0}, {PP::Op_BlurVertical, 0, 1}};
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.dwOperator);
        Texels kDot(W * H, Rgb(0, 0, 0));
        kDot[Y * W + X] = Rgb(255, 255, 255);
        const DWORD dwSource = Target(W, H, kDot), dwBlurred = Target(W, H, Texels(W * H, 0));
        Run(c.dwOperator, dwBlurred, dwSource, PP::NoIndex, CMath_Vector3(0.5f / W, 0.5f / H, 1.0f));
        const Texels kOut = Read(dwBlurred);
        ASSERT_EQ(kOut.size(), size_t(W * H));
        Texels kExpected(W * H, Rgb(0, 0, 0));
        for (int k = -3; k <= 3; ++k)
        {
            const int v = static_cast<int>(255 * kWeights[std::abs(k)] + 0.5);
            kExpected[(Y + k * c.dy) * W + X + k * c.dx] = Rgb(v, v, v);
            const DWORD dwLeft = kOut[(Y - k * c.dy) * W + X - k * c.dx],
                        dwRight = kOut[(Y + k * c.dy) * W + X + k * c.dx];
            EXPECT_LE(ColourDistance(dwLeft, dwRight), 1) << "offset " << k;
        }
        EXPECT_LE(Distance(kOut, kExpected), 2);
    }
}

TEST_F(PostProcessor, AddSumsTwoTargets)
{
    const Texels a = RandomTexels(40 * 30, 7, 127), b = RandomTexels(40 * 30, 8, 127);
    const DWORD dwA = Target(40, 30, a), dwB = Target(40, 30, b), dwSum = Target(40, 30, Texels(40 * 30, 0));
    Run(PP::Op_Add, dwSum, dwA, dwB, CMath_Vector3(0, 0, 0));
    Texels kExpected(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        kExpected[i] = Rgb(Channel(a[i], 2) + Channel(b[i], 2), Channel(a[i], 1) + Channel(b[i], 1),
                           Channel(a[i], 0) + Channel(b[i], 0));
    EXPECT_LE(Distance(Read(dwSum), kExpected), 1);
    // Source 1 absent: nothing is bound to "Texture1" by this draw.
    lpDevice->SetTexture(1, nullptr);
    Run(PP::Op_Add, dwSum, dwA, PP::NoIndex, CMath_Vector3(0, 0, 0));
    EXPECT_LE(Distance(Read(dwSum), a), 1);
}

// The thirteen targets at 1680 x 1050, then after a device reset with a new
// back-buffer size: classes 1 and 3 follow it, class 0 keeps its size, each
// keeps its format. Targets 11 and 12 stay at a quarter.
TEST_F(PostProcessor, StandardTargetsBySizeClass)
{
    EXPECT_EQ(CreateStandardPostprocessorRenderTargets(nullptr, 1680, 1050), Res_Error);
    EXPECT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, 1, 1050), Res_Error);
    EXPECT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, 1680, 1), Res_Error);
    EXPECT_EQ(kPP.GetNumRT(), 0u);
    ASSERT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, 1680, 1050), Res_Ok);
    ASSERT_EQ(kPP.GetNumRT(), 13u);
    const struct
    {
        DWORD dwClass, dwWidth, dwHeight, dwAfterWidth, dwAfterHeight;
        D3DFORMAT eFormat;
    } kTable[13] = {
        {1, 1680, 1050, 320, 200, D3DFMT_A8R8G8B8}, {1, 1680, 1050, 320, 200, D3DFMT_A8R8G8B8},
        {1, 1680, 1050, 320, 200, D3DFMT_G16R16F},  {1, 1680, 1050, 320, 200, D3DFMT_A8R8G8B8},
        {1, 1680, 1050, 320, 200, D3DFMT_A8R8G8B8}, {3, 420, 262, 80, 50, D3DFMT_A8R8G8B8},
        {0, 128, 96, 128, 96, D3DFMT_A8R8G8B8},     {0, 64, 48, 64, 48, D3DFMT_A8R8G8B8},
        {3, 420, 262, 80, 50, D3DFMT_A8R8G8B8},     {0, 128, 96, 128, 96, D3DFMT_A8R8G8B8},
        {0, 64, 48, 64, 48, D3DFMT_A8R8G8B8},       {3, 420, 262, 80, 50, D3DFMT_A8R8G8B8},
        {3, 420, 262, 80, 50, D3DFMT_A8R8G8B8},
    };
    for (DWORD i = 0; i < 13; ++i)
    {
        SCOPED_TRACE(i);
        const PP::CGraphics_RenderTargetEx* t = kPP.GetRT(i);
        EXPECT_EQ(t->dwSizeClass, kTable[i].dwClass);
        EXPECT_EQ(t->GetWidth(), kTable[i].dwWidth);
        EXPECT_EQ(t->GetHeight(), kTable[i].dwHeight);
        EXPECT_EQ(t->GetFormat(), kTable[i].eFormat);
        EXPECT_NE(t->GetTexture(), nullptr);
    }
    // A target of the caller's with a depth surface keeps it across the reset.
    ASSERT_EQ(kPP.AddRT(PP::Size_Half, 100, 100, 1), Res_Ok);
    ASSERT_NE(kPP.GetRT(13)->GetDepthSurface(), nullptr);

    lpSystem->kOnInvalidate = [&] { kPP.Invalidate(); };
    lpSystem->kOnRestore = [&] { kPP.Restore(); };
    lpSystem->GetPP().BackBufferWidth = 320;
    lpSystem->GetPP().BackBufferHeight = 200;
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_EQ(lpSystem->dRestores, 1);
    for (DWORD i = 0; i < 13; ++i)
    {
        SCOPED_TRACE(i);
        const PP::CGraphics_RenderTargetEx* t = kPP.GetRT(i);
        EXPECT_EQ(t->GetWidth(), kTable[i].dwAfterWidth);
        EXPECT_EQ(t->GetHeight(), kTable[i].dwAfterHeight);
        EXPECT_EQ(t->GetFormat(), kTable[i].eFormat);
        EXPECT_NE(t->GetTexture(), nullptr);
    }
    EXPECT_EQ(kPP.GetRT(13)->GetWidth(), 160u);
    EXPECT_EQ(kPP.GetRT(13)->GetHeight(), 100u);
    EXPECT_NE(kPP.GetRT(13)->GetDepthSurface(), nullptr);
    // The quad's half-texel shift follows the new back buffer.
    CGraphics_Model::ModelVertex* v = static_cast<CGraphics_Model::ModelVertex*>(kPP.GetQuad()->Lock(6));
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v[0].fU, 0.5f / 320);
    EXPECT_FLOAT_EQ(v[2].fV, 1 + 0.5f / 200);
    EXPECT_EQ(v[5].kPosition.x, 1.0f);
    EXPECT_EQ(v[5].kPosition.y, 1.0f);
    kPP.GetQuad()->UnLock();
}

// The whole chain on the standard set at the window's size: every target is
// ended again and the view is the back buffer's.
TEST_F(PostProcessor, StandardChainReturnsToTheBackBuffer)
{
    ASSERT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, Width, Height), Res_Ok);
    EXPECT_EQ(ExecuteStandardPostprocessing(nullptr, lpSystem), Res_Error);
    Result r = Res_Error;
    ASSERT_EQ(Frame(0xFF204060,
                    [&] {
                        kPP.LoadBackBufferInRenderTarget(0);
                        r = ExecuteStandardPostprocessing(&kPP, lpSystem);
                    }),
              1);
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(BoundTarget(), BackBuffer());
    EXPECT_EQ(lpSystem->GetViewWidth(), static_cast<float>(Width));
    EXPECT_EQ(lpSystem->GetViewHeight(), static_cast<float>(Height));
    // A flat picture goes through the antialiasing step unchanged.
    const Texels kOut = Read(1);
    ASSERT_FALSE(kOut.empty());
    EXPECT_LE(ColourDistance(kOut[Width * Height / 2 + Width / 2], 0x204060), 1);
}

// Each texel moves towards the mean of itself (four times) and its four
// neighbours (the edge texel standing in past the border) by twice the
// luminance contrast among the five, held to 1: the texels as they are,
// not filtered between them.
TEST_F(PostProcessor, AntiAliasingBlendsEachTexelWithItsNeighboursByTheirContrast)
{
    const int W = 40, H = 24;
    Texels kSource = RandomTexels(W * H, 11, 255);
    for (int i = 0; i < W * H / 3; ++i)
        kSource[i] = Rgb(90, 90, 90); // a flat part stays as it is
    const DWORD dwSource = Target(W, H, kSource), dwOut = Target(W, H, Texels(W * H, 0));
    Run(PP::Op_AntiAliasing, dwOut, dwSource, PP::NoIndex, CMath_Vector3(1.0f / W, 1.0f / H, 0));
    auto At = [&](int x, int y) { return kSource[std::min(std::max(y, 0), H - 1) * W + std::min(std::max(x, 0), W - 1)]; };
    auto Luminance = [](DWORD c) { return (0.299 * Channel(c, 2) + 0.587 * Channel(c, 1) + 0.114 * Channel(c, 0)) / 255.0; };
    Texels kExpected(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const DWORD k[5] = {At(x, y), At(x, y - 1), At(x, y + 1), At(x - 1, y), At(x + 1, y)};
            double fLow = 1.0, fHigh = 0.0;
            for (DWORD c : k)
                fLow = std::min(fLow, Luminance(c)), fHigh = std::max(fHigh, Luminance(c));
            const double t = std::min(1.0, (fHigh - fLow) * 2.0);
            int v[3];
            for (int j = 0; j < 3; ++j)
            {
                const double fMean = (4.0 * Channel(k[0], j) + Channel(k[1], j) + Channel(k[2], j) + Channel(k[3], j) +
                                      Channel(k[4], j)) / 8.0;
                v[j] = static_cast<int>(Channel(k[0], j) + (fMean - Channel(k[0], j)) * t + 0.5);
            }
            kExpected[y * W + x] = Rgb(v[2], v[1], v[0]);
        }
    EXPECT_LE(Distance(Read(dwOut), kExpected), 1);
}

// A cleared target 11 gives opaque black in targets 11 and 12. Once a run
// has given it, a run noted as cleared leaves the three outline steps out
// (a marker in target 12 stays) and puts only the black back into 11;
// anything drawn into 11, a run without the note or a device reset makes the
// next noted run draw the steps again.
TEST_F(PostProcessor, OutlineOfAClearedSourceIsLeftOutOnceItsBlackIsThere)
{
    ASSERT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, Width, Height), Res_Ok);
    const DWORD kMarker = 0xFF20C040, kBlack = 0xFF000000;
    auto Fill = [&](DWORD dwIndex, DWORD dwColour) {
        ASSERT_TRUE(SUCCEEDED(lpDevice->ColorFill(kPP.GetRT(dwIndex)->GetSurface(), nullptr, dwColour)));
    };
    auto Chain = [&](int bNoted) {
        kPP.SetOutlineSourceCleared(1);
        if (!bNoted)
            kPP.SetOutlineSourceCleared(0); // a later word takes the note back
        ASSERT_EQ(Frame(0, [&] { ExecuteStandardPostprocessing(&kPP, lpSystem); }), 1);
    };
    auto Texel = [&](DWORD dwIndex) {
        const Texels k = Read(dwIndex);
        return k.empty() ? 0u : k[k.size() / 2 + 7];
    };
    const int bLeftOut = 1, bDrawn = 0;
    const struct
    {
        const char* lpStep;
        int bNoted, bPattern, bReset, bExpectLeftOut;
    } kRuns[] = {
        {"first noted run draws", 1, 0, 0, bDrawn},
        {"second noted run leaves out", 1, 0, 0, bLeftOut},
        {"and the next", 1, 0, 0, bLeftOut},
        {"a run without the note draws", 0, 0, 0, bDrawn},
        {"a noted run after it draws", 1, 0, 0, bDrawn},
        {"drawn into 11, unnoted", 0, 1, 0, bDrawn},
        {"noted again: its black is not there yet", 1, 0, 0, bDrawn},
        {"then left out", 1, 0, 0, bLeftOut},
        {"after a device reset it draws", 1, 0, 1, bDrawn},
        {"and then leaves out", 1, 0, 0, bLeftOut},
    };
    for (const auto& r : kRuns)
    {
        SCOPED_TRACE(r.lpStep);
        if (r.bReset)
        {
            kPP.Invalidate();
            kPP.Restore();
        }
        Fill(12, kMarker);
        if (r.bPattern)
            ASSERT_TRUE(WriteSurface(lpDevice, kPP.GetRT(11)->GetSurface(), RandomTexels(Width / 4 * (Height / 4), 5, 255)));
        else
            Fill(11, 0);
        Chain(r.bNoted);
        if (r.bExpectLeftOut)
            EXPECT_EQ(Texel(12), kMarker) << "the outline steps were left out";
        else
            EXPECT_NE(Texel(12), kMarker) << "the outline steps drew";
        if (!r.bPattern)
        {
            EXPECT_EQ(Texel(12) == kMarker ? kBlack : Texel(12), kBlack) << std::hex << Texel(12);
            EXPECT_EQ(Texel(11), kBlack) << std::hex << Texel(11);
        }
    }
}

TEST_F(PostProcessor, LoadBackBufferInRenderTarget)
{
    const DWORD dwTarget = Target(Width, Height, Texels(Width * Height, 0));
    Result r = Res_Error;
    ASSERT_EQ(Frame(0xFF80C040, [&] { r = kPP.LoadBackBufferInRenderTarget(dwTarget); }), 1);
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(Distance(Read(dwTarget), Texels(Width * Height, 0x80C040)), 0);
    EXPECT_EQ(kPP.LoadBackBufferInRenderTarget(kPP.GetNumRT()), Res_Error);
}

// Render draws the quad over the whole view with the caller's material: the
// textures of targets 1, 3 and 6 reach "PostProcessing_RT0", "_RT3" and
// "_RT5", the first colour "diffuse_color", the second "ambient_color" and
// the parameters "param_0".
TEST_F(PostProcessor, RenderBindsTheTargetsAndColours)
{
    ASSERT_EQ(CreateStandardPostprocessorRenderTargets(&kPP, Width, Height), Res_Ok);
    const struct
    {
        DWORD dwTarget;
        D3DCOLOR c;
    } kFills[] = {{1, 0xFFFF0000}, {3, 0xFF0000FF}, {6, 0xFF00FF00}, {0, 0xFFFFFFFF}, {4, 0xFFFFFFFF}};
    for (const auto& f : kFills)
        ASSERT_TRUE(SUCCEEDED(lpDevice->ColorFill(kPP.GetRT(f.dwTarget)->GetSurface(), nullptr, f.c)));
    const char* const kText =
        "{\r\n\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
        "\t\tvoid main(float3 p : POSITION, float2 t : TEXCOORD0, out float4 oP : POSITION, out float2 oT : "
        "TEXCOORD0)\r\n\t\t{\r\n\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t\toT = t;\r\n"
        "\t\t}\r\n\t}\r\n\taddpixelshader:\r\n\t{\r\n\t\tsampler PostProcessing_RT0;\r\n\t\tsampler "
        "PostProcessing_RT3;\r\n\t\tsampler PostProcessing_RT5;\r\n\t\tfloat4 diffuse_color;\r\n\t\tfloat4 "
        "ambient_color;\r\n\t\tfloat4 param_0;\r\n\t\tfloat4 main(float2 t : TEXCOORD0) : COLOR\r\n\t\t{\r\n"
        "\t\t\tfloat3 c = float3(tex2D(PostProcessing_RT0, t).r, tex2D(PostProcessing_RT5, t).g, "
        "tex2D(PostProcessing_RT3, t).b);\r\n\t\t\treturn float4(c * diffuse_color.rgb + ambient_color.rgb + "
        "param_0.rgb, 1);\r\n\t\t}\r\n\t}\r\n}\r\n";
    CTestFiles kFiles;
    const std::wstring kPath =
        kFiles.WithBytes(L"pp_render.material", std::vector<unsigned char>(kText, kText + strlen(kText)));
    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    ASSERT_EQ(lpSystem->GetMaterialManager()->CreateResource(hMaterial, kPath.c_str(), 0, 3), Res_Ok);
    ASSERT_TRUE(hMaterial.IsValid());
    const CMath_Vector4 kParams[1] = {CMath_Vector4(0, 0.25f, 0, 0)};
    Result r = Res_Error;
    ASSERT_EQ(Frame(0,
                    [&] {
                        r = kPP.Render(hMaterial, 0.0f, CMath_Color(1, 0.5f, 0.5f, 0), CMath_Color(0, 0, 0.25f, 0),
                                       kParams, 1);
                    }),
              1);
    EXPECT_EQ(r, Res_Ok);
    for (const POINT& p : {POINT{0, 0}, POINT{Width / 2, Height / 2}, POINT{Width - 1, Height - 1}})
        EXPECT_LE(ColourDistance(ReadBackBufferPixel(lpDevice, p.x, p.y), 0xFFBFBF), 2) << p.x << "," << p.y;
    // Without the parameters.
    ASSERT_EQ(Frame(0, [&] { kPP.Render(hMaterial, 0.0f, CMath_Color(1, 1, 1), CMath_Color(0, 0, 0)); }), 1);
    EXPECT_LE(ColourDistance(ReadBackBufferPixel(lpDevice, Width / 2, Height / 2), 0xFFFFFF), 1);

    PP kBare;
    EXPECT_EQ(kBare.Render(hMaterial, 0.0f, CMath_Color(1, 1, 1), CMath_Color(1, 1, 1)), Res_Error);
    EXPECT_EQ(kBare.BeginPostProcessing(), Res_Error);
    EXPECT_EQ(ExecuteStandardPostprocessing(&kBare, nullptr), Res_Error);
}

// Missing files, a vertex shader and a pixel shader that do not compile:
// the three log texts, and the chain still binds and ends each target and
// returns 1 while drawing nothing.
TEST_F(PostProcessor, MissingOrBrokenOperatorsAreLoggedAndSkipped)
{
    const std::vector<unsigned char> kBlit = FileBytes(L"shaders\\postprocessing\\material_pp_stretchblit.material");
    ASSERT_FALSE(kBlit.empty());
    std::string kBadVS(kBlit.begin(), kBlit.end()), kBadPS = kBadVS;
    kBadVS.replace(kBadVS.find("oPosition = float4(kPosition, 1);"), 9, "oPosition = undefined_name +");
    kBadPS.replace(kBadPS.find("return tex2D"), 6, "return 1 +* ");
    PP kBroken;
    logtest::CScratchLog kLog(L"pp_operators_log.htm");
    {
        CWorkingFolder kFolder;
        kFolder.Operator(PP::Op_StretchBlit, std::vector<unsigned char>(kBadVS.begin(), kBadVS.end()));
        kFolder.Operator(PP::Op_AntiAliasing, std::vector<unsigned char>(kBadPS.begin(), kBadPS.end()));
        ASSERT_EQ(kBroken.Create(lpSystem), Res_Ok);
    }
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"CEngine_PostProcessor:: failed to create vs for "
                         L"shaders\\postprocessing\\material_pp_stretchblit.material"),
              std::wstring::npos);
    EXPECT_NE(kText.find(L"CEngine_PostProcessor:: failed to create ps for "
                         L"shaders\\postprocessing\\material_pp_antialiasing.material"),
              std::wstring::npos);
    for (DWORD i = 1; i < 13; ++i)
        EXPECT_NE(kText.find(std::wstring(L"CEngine_PostProcessor:: failed to create ") + PP::GetOperatorPath(i)),
                  std::wstring::npos)
            << i;

    ASSERT_EQ(CreateStandardPostprocessorRenderTargets(&kBroken, Width, Height), Res_Ok);
    const Texels kMarked = RandomTexels(Width * Height, 9, 255);
    ASSERT_TRUE(WriteSurface(lpDevice, kBroken.GetRT(1)->GetSurface(), kMarked));
    Result r = Res_Error;
    ASSERT_EQ(Frame(0, [&] { r = ExecuteStandardPostprocessing(&kBroken, lpSystem); }), 1);
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(BoundTarget(), BackBuffer());
    EXPECT_EQ(lpSystem->GetViewWidth(), static_cast<float>(Width));
    EXPECT_EQ(Distance(ReadSurface<DWORD>(lpDevice, kBroken.GetRT(1)->GetSurface()), kMarked), 0)
        << "the broken antialiasing drew nothing";
    // Loaded again from the run folder, the operators work.
    ASSERT_EQ(kBroken.RecreateFragments(), Res_Ok);
    EXPECT_NE(kBroken.GetOperator(PP::Op_StretchBlit)->GetVS(), nullptr);
}

// Garbled operator files (bounded, seeded mutations of three real ones)
// never crash loading or drawing; each either loads or leaves a log line
// naming its path.
TEST_F(PostProcessor, GarbledOperatorFilesAreSurvived)
{
    const DWORD kSlots[] = {PP::Op_StretchBlit, PP::Op_BlurHorizontal, PP::Op_Add};
    std::vector<fuzztest::Bytes> kSeeds;
    for (DWORD dwSlot : kSlots)
    {
        kSeeds.push_back(FileBytes(PP::GetOperatorPath(dwSlot)));
        ASSERT_FALSE(kSeeds.back().empty());
    }
    fuzztest::CMutator kMutator(20261217, kSeeds,
                                {fuzztest::Narrow("{"), fuzztest::Narrow("}"), fuzztest::Narrow("addpixelshader:"),
                                 fuzztest::Narrow("float4"), fuzztest::Narrow("tex2D("), fuzztest::Narrow("\r\n")});
    fuzztest::CBounds kBounds(5000);
    CWorkingFolder kFolder;
    for (size_t n = 0; n < 24; ++n)
    {
        const DWORD dwSlot = kSlots[n % 3];
        kFolder.Operator(dwSlot, kMutator.Next());
        kBounds.Begin();
        logtest::CScratchLog kLog(L"pp_garbled_log.htm");
        PP kFuzzed;
        ASSERT_EQ(kFuzzed.Create(lpSystem), Res_Ok);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(kFuzzed.AddRT(PP::Size_Fixed, 16, 16, 0), Res_Ok);
        const int bLoaded = kFuzzed.GetOperator(dwSlot)->GetVS() && kFuzzed.GetOperator(dwSlot)->GetPS();
        ASSERT_EQ(Frame(0,
                        [&] {
                            kFuzzed.BeginPostProcessing();
                            EXPECT_EQ(kFuzzed.ExecuteOperator(dwSlot, 0, 1, 2, CMath_Vector3(0.5f / 16, 0.5f / 16, 1)),
                                      Res_Ok);
                            kFuzzed.EndPostProcessing();
                        }),
                  1);
        kBounds.End(n);
        EXPECT_TRUE(bLoaded || kLog.Text().find(PP::GetOperatorPath(dwSlot)) != std::wstring::npos) << n;
        EXPECT_EQ(BoundTarget(), BackBuffer()) << n;
    }
}
