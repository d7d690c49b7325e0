// Pieces of the world-render tests: a perspective camera over the shared
// test device, world points to pixels, a frame read back whole (and counted
// by rectangle), and effect materials of the tests'
// own whose pixel shader sees the progress (TEXCOORD2 of the vertex), the
// first shader value and the decal's user texture.
#pragma once

#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"

#include "core_graphics_camera.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_spriterenderer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace kyrrender
{
using graphics_test::ReadBackBufferPixel;
typedef rendermaterials::MaterialRef MaterialRef;

// A material whose pixel shader body sees "t" (the vertex's progress),
// "uv", "param_0", "param_2", "diffuse_color" and the sampler "Texture0".
inline std::string EffectMaterialText(const std::string& kBody)
{
    return "{\r\n\taddstate:\r\n\t{\r\n\t\tflags: 16\r\n\t\talphatest: 0\r\n\t\talphablend: 0\r\n"
           "\t\tminfilter: 1\r\n\t\tmagfilter: 1\r\n\t}\r\n"
           "\taddvertexshader:\r\n\t{\r\n"
           "\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
           "\t\tvoid main(float3 p : POSITION, float2 uv : TEXCOORD0, float3 s : TEXCOORD2,\r\n"
           "\t\t\tout float4 oP : POSITION, out float2 oUV : TEXCOORD0, out float3 oS : TEXCOORD1)\r\n"
           "\t\t{\r\n\t\t\toP = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n"
           "\t\t\toUV = uv;\r\n\t\t\toS = s;\r\n\t\t}\r\n\t}\r\n"
           "\taddpixelshader:\r\n\t{\r\n"
           "\t\tfloat4 param_0;\r\n\t\tfloat4 param_2;\r\n\t\tfloat4 diffuse_color;\r\n\t\tsampler Texture0;\r\n"
           "\t\tfloat4 main(float2 uv : TEXCOORD0, float3 s : TEXCOORD1) : COLOR\r\n\t\t{\r\n"
           "\t\t\tfloat t = s.x;\r\n\t\t\t" +
           kBody + "\r\n\t\t}\r\n\t}\r\n}\r\n";
}

// (t, param_0.x, blue / 255): the progress, the fade and a tint.
inline std::string ProgressText(int dBlue)
{
    char sz[96];
    std::snprintf(sz, sizeof(sz), "return float4(t, param_0.x, %d.0 / 255, 1);", dBlue);
    return EffectMaterialText(sz);
}

inline std::string FlatEffectText(DWORD dwColor) { return rendermaterials::FlatText(dwColor); }

// The back buffer's pixels (0xAARRGGBB, rows from the top). With
// KYR_DUMP_DEBUG set (a path prefix), every frame read back is also written
// as <prefix><n>.ppm, for looking at a failing picture.
inline std::vector<unsigned long> ReadBack(IDirect3DDevice9* lpDevice)
{
    static int s_iDump = 0;
    int w = 0, h = 0;
    std::vector<unsigned long> k = graphics_test::ReadBackBuffer(lpDevice, &w, &h);
    if (const char* lpDump = std::getenv("KYR_DUMP_DEBUG"))
        if (FILE* f = std::fopen((std::string(lpDump) + std::to_string(s_iDump++) + ".ppm").c_str(), "wb"))
        {
            std::fprintf(f, "P6 %d %d 255\n", w, h);
            for (unsigned long c : k)
            {
                const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                              static_cast<unsigned char>(c)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    return k;
}

// The shared device with a perspective camera and a scene record on it.
class CWorldDrawFixture : public graphics_test::CGraphicsFixture
{
protected:
    CTestFiles kFiles;
    CGraphics_Camera kCamera;
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    CGraphics_PolygonRenderer* lpRenderer = nullptr;
    int dMaterials = 0;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        lpRenderer = lpSystem->GetPolygonRenderer();
        ASSERT_NE(lpRenderer, nullptr);
        for (unsigned long i = 0; i < lpRenderer->GetNumRenderingObjects(); ++i)
            kOthersObjects.insert(lpRenderer->GetRenderingObject(i));
        Look(CMath_Vector3(0.0f, 15.0f, -15.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
        kScene.lpCamera = &kCamera;
    }
    // Only the objects the test took go: the effects system's stay its own.
    void TearDown() override
    {
        for (unsigned long i = lpRenderer ? lpRenderer->GetNumRenderingObjects() : 0; i-- > 0;)
            if (!kOthersObjects.count(lpRenderer->GetRenderingObject(i)))
                lpRenderer->RemoveRenderingObject(lpRenderer->GetRenderingObject(i));
    }
    std::set<const void*> kOthersObjects;
    void Look(const CMath_Vector3& kEye, const CMath_Vector3& kTarget)
    {
        kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kCamera.Set3D(1);
        kCamera.SetFOV(1.2f);
        kCamera.SetNearDistance(0.1f);
        kCamera.SetFarDistance(500.0f);
        kCamera.LookAt(kEye, kTarget);
        kCamera.SetupCamera();
    }
    // Each material from a file of its own (the manager shares by path).
    MaterialRef Material(const std::string& kText)
    {
        MaterialRef k;
        wchar_t szName[64];
        _snwprintf(szName, 64, L"effect_%d.material", dMaterials++);
        const std::wstring kPath = kFiles.Path(szName);
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        WriteFile(h, kText.data(), static_cast<DWORD>(kText.size()), &dw, nullptr);
        CloseHandle(h);
        EXPECT_EQ(lpSystem->GetMaterialManager()->CreateResource(k, kPath.c_str(), 0, 3), Res_Ok);
        EXPECT_TRUE(k.IsValid() && k->GetVS() && k->GetPS()) << kText;
        return k;
    }
    // The pixel of a world point, and whether it lies in the view.
    bool PixelOf(const CMath_Vector3& p, int& x, int& y)
    {
        const CMath_Vector3 h = PushInMatrix(p, kCamera.GetCameraMatrix());
        x = static_cast<int>(std::floor((h.x + 1.0f) * 0.5f * Width));
        y = static_cast<int>(std::floor((1.0f - h.y) * 0.5f * Height));
        return x >= 0 && y >= 0 && x < Width && y < Height;
    }
    DWORD At(const CMath_Vector3& p)
    {
        int x = 0, y = 0;
        EXPECT_TRUE(PixelOf(p, x, y)) << p.x << " " << p.y << " " << p.z;
        return ReadBackBufferPixel(lpDevice, static_cast<UINT>(x), static_cast<UINT>(y));
    }
    template <class F> void Draw(F kDraw)
    {
        ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
        ASSERT_EQ(Frame(0, kDraw), 1);
    }
    // The pixels of one frame of the draw on black; the sprite batch is
    // drawn at its end as the program's frame does.
    template <class F> std::vector<unsigned long> Pixels(F kDraw)
    {
        CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
        sr->Clear();
        EXPECT_EQ(FrameUntilDrawn(0, 2000), 1);
        EXPECT_EQ(Frame(0,
                        [&] {
                            kDraw();
                            sr->Render();
                        }),
                  1);
        return ReadBack(lpDevice);
    }
    static unsigned long At(const std::vector<unsigned long>& k, int x, int y)
    {
        return x >= 0 && y >= 0 && x < Width && y < Height ? k[static_cast<size_t>(y) * Width + x] : 0;
    }
    // How many pixels of the rectangle pass the test.
    template <class P> static int Count(const std::vector<unsigned long>& k, int x0, int y0, int x1, int y1, P kTest)
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += x >= 0 && y >= 0 && x < Width && y < Height && kTest(At(k, x, y)) ? 1 : 0;
        return n;
    }
};

inline int Channel(DWORD dwPixel, int dShift) { return static_cast<int>((dwPixel >> dShift) & 0xFF); }
} // namespace kyrrender
