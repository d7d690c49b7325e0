// Render targets and cube render targets drawn into and read back.
#include "core_test_graphics.h"
#include "core_graphics_camera.h"
#include "core_graphics_rendertarget.h"
#include "core_math_vector.h"

using namespace graphics_test;

namespace
{
// Draws into off-screen targets and reads the pixels back, checking both what was drawn and which
// surfaces the device has bound. The fixture's two helpers report the bound colour and depth
// surfaces, so a test can note them before Begin, compare while the target is bound, and compare
// again after End. Invalidate and Restore drop and rebuild the surfaces between uses. The cube
// tests follow the same path face by face; the last test needs no device, because it checks only
// directions and camera placement.
class GraphicsRenderTarget : public CGraphicsFixture
{
protected:
    IDirect3DSurface9* CurrentTarget(DWORD dwIndex = 0)
    {
        IDirect3DSurface9* lpSurface = nullptr;
        // GetRenderTarget adds a reference to the surface. It is given back at once, so the
        // returned pointer serves only for comparison, kept alive by the device's own binding; a
        // reference left open would make a later device reset fail. Null comes back when the call
        // fails.
        if (SUCCEEDED(lpDevice->GetRenderTarget(dwIndex, &lpSurface)))
            lpSurface->Release();
        return lpSurface;
    }
    IDirect3DSurface9* CurrentDepth()
    {
        IDirect3DSurface9* lpSurface = nullptr;
        // Direct3D reports an error when no depth surface is bound, and the result then stays
        // null.
        if (SUCCEEDED(lpDevice->GetDepthStencilSurface(&lpSurface)))
            lpSurface->Release();
        return lpSurface;
    }
};
} // namespace

TEST_F(GraphicsRenderTarget, TargetWithDepthBindsItsSurfacesAndViewportUntilEnd)
{
    CGraphics_RenderTarget kTarget;
    kTarget.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kTarget.Create(256, 128, 1), Res_Ok);
    EXPECT_EQ(kTarget.GetFormat(), D3DFMT_A8R8G8B8);
    ASSERT_NE(kTarget.GetDepthSurface(), nullptr);
    D3DSURFACE_DESC kDesc;
    kTarget.GetDepthSurface()->GetDesc(&kDesc);
    EXPECT_EQ(kDesc.Format, D3DFMT_D24S8);
    EXPECT_EQ(kDesc.Width, 256u);

    // Noted before Begin, so the checks after the frame can show that End put back these very
    // surfaces.
    IDirect3DSurface9* lpBackBuffer = CurrentTarget();
    IDirect3DSurface9* lpBackDepth = CurrentDepth();
    // A failed ASSERT inside the lambda leaves only the lambda, not the test, so the frame still
    // runs to its end.
    ASSERT_EQ(Frame(0x404040, [&] {
                  ASSERT_EQ(kTarget.Begin(), Res_Ok);
                  EXPECT_EQ(CurrentTarget(), kTarget.GetSurface());
                  EXPECT_EQ(CurrentDepth(), kTarget.GetDepthSurface());
                  EXPECT_EQ(lpSystem->GetViewWidth(), 256.0f);
                  D3DVIEWPORT9 kViewport;
                  lpDevice->GetViewport(&kViewport);
                  EXPECT_EQ(kViewport.Height, 128u);
                  // Depth is cleared to 1.0, the far end, so the first quad passes the depth test
                  // wherever it lands.
                  lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000FF, 1.0f, 0);
                  // The near quad hides the far one drawn after it: the
                  // target's own depth buffer works.
                  DrawQuad(lpDevice, 200, 100, 256, 128, 0.2f, 0xFF00FF00);
                  DrawQuad(lpDevice, 180, 90, 256, 128, 0.6f, 0xFFFF0000);
                  EXPECT_EQ(kTarget.End(), Res_Ok);
              }),
              1);
    EXPECT_EQ(CurrentTarget(), lpBackBuffer);
    EXPECT_EQ(CurrentDepth(), lpBackDepth);
    EXPECT_EQ(lpSystem->GetViewWidth(), float(Width));
    EXPECT_EQ(ReadPixel(lpDevice, kTarget.GetSurface(), 10, 10), 0x0000FFu);
    EXPECT_EQ(ReadPixel(lpDevice, kTarget.GetSurface(), 250, 120), 0x00FF00u);
    // Only the far quad covers this pixel. Red here shows that it was drawn, so the green at (250,
    // 120), where both quads lie, comes from the depth test (0.6 behind 0.2) and not from a lost
    // draw.
    EXPECT_EQ(ReadPixel(lpDevice, kTarget.GetSurface(), 190, 95), 0xFF0000u);
    // The target's blue clear would have covered this pixel had it gone to the back buffer.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 150, 110), 0x404040u) << "nothing leaked into the back buffer";
}

TEST_F(GraphicsRenderTarget, TargetWithoutDepthKeepsTheDeviceDepthBound)
{
    CGraphics_RenderTarget kTarget;
    kTarget.SetGraphicsSystem(lpSystem);
    // Direct3D 9 wants a depth surface at least as large as the colour target; 32 x 32 fits within
    // the device's own depth buffer, which stays bound here.
    ASSERT_EQ(kTarget.Create(32, 32, 0, D3DFMT_X8R8G8B8), Res_Ok);
    EXPECT_EQ(kTarget.GetDepthSurface(), nullptr);
    IDirect3DSurface9* lpBackDepth = CurrentDepth();
    ASSERT_EQ(kTarget.Begin(), Res_Ok);
    EXPECT_EQ(CurrentDepth(), lpBackDepth);
    // Clear works outside a scene, so no Frame is needed. Only the colour is cleared, as the bound
    // depth buffer is not the target's.
    lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xABCDEF, 1.0f, 0);
    kTarget.End();
    EXPECT_EQ(ReadPixel(lpDevice, kTarget.GetSurface(), 31, 31), 0xABCDEFu);

    // Invalidate keeps the size and format for Restore.
    kTarget.Invalidate();
    EXPECT_EQ(kTarget.GetTexture(), nullptr);
    EXPECT_EQ(kTarget.GetWidth(), 32u);
    ASSERT_EQ(kTarget.Restore(), Res_Ok);
    EXPECT_NE(kTarget.GetSurface(), nullptr);
    kTarget.Destroy();
    // Unlike Invalidate, Destroy forgets the size as well.
    EXPECT_EQ(kTarget.GetWidth(), 0u);
}

TEST_F(GraphicsRenderTarget, FailedTargetBindsNothing)
{
    // Created against a system that has no device, then used with the real
    // one without a successful Create.
    CTestSystem kNoDevice;
    CGraphics_RenderTarget kTarget;
    EXPECT_EQ(kTarget.Create(64, 64, 0), Res_Error) << "no graphics system";
    kTarget.SetGraphicsSystem(&kNoDevice);
    ASSERT_EQ(kTarget.Create(64, 64, 1), Res_Error);
    EXPECT_EQ(kTarget.GetTexture(), nullptr);
    kTarget.SetGraphicsSystem(lpSystem);
    IDirect3DSurface9* lpBackBuffer = CurrentTarget();
    IDirect3DSurface9* lpBackDepth = CurrentDepth();
    // Begin has to fail before it touches the device: the bindings and the view width are compared
    // with their values from before the call.
    EXPECT_EQ(kTarget.Begin(), Res_Error);
    EXPECT_EQ(CurrentTarget(), lpBackBuffer);
    EXPECT_EQ(CurrentDepth(), lpBackDepth);
    EXPECT_EQ(lpSystem->GetViewWidth(), float(Width));
    // End after a refused Begin succeeds and must leave the back buffer bound, so callers may pair
    // the two without testing Begin's result.
    EXPECT_EQ(kTarget.End(), Res_Ok);
    EXPECT_EQ(CurrentTarget(), lpBackBuffer);
    EXPECT_EQ(Frame(0x00FF00, [] {}), 1);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, 5), 0x00FF00u);
}

TEST_F(GraphicsRenderTarget, CubeFacesAreDrawnOneAtATime)
{
    CGraphics_RenderTargetCube kCube;
    ASSERT_EQ(kCube.Create(lpSystem, 16, D3DFMT_A8R8G8B8), Res_Ok);
    ASSERT_NE(kCube.GetTexture(), nullptr);
    // Each face gets its own colour, so a face drawn into the wrong surface shows up.
    const DWORD kColors[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
    IDirect3DSurface9* lpBackBuffer = CurrentTarget();
    for (DWORD dwFace = 0; dwFace < 6; ++dwFace)
    {
        ASSERT_EQ(kCube.Begin(dwFace), Res_Ok);
        lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, kColors[dwFace], 1.0f, 0);
        if (dwFace == 0)
        {
            IDirect3DSurface9* lpBound = CurrentTarget();
            // The refused call must leave face 0 bound; the single End below then still closes the
            // first Begin and returns to the back buffer.
            EXPECT_EQ(kCube.Begin(1), Res_Error) << "a second Begin without End";
            EXPECT_EQ(CurrentTarget(), lpBound);
        }
        EXPECT_EQ(kCube.End(), Res_Ok);
        EXPECT_EQ(CurrentTarget(), lpBackBuffer);
    }
    // The faces are read only after all six are drawn, which also catches a later face overwriting
    // an earlier one.
    for (DWORD dwFace = 0; dwFace < 6; ++dwFace)
    {
        IDirect3DSurface9* lpFace = nullptr;
        ASSERT_EQ(kCube.GetTexture()->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(dwFace), 0, &lpFace), D3D_OK);
        EXPECT_EQ(ReadPixel(lpDevice, lpFace, 8, 8), kColors[dwFace]) << "face " << dwFace;
        // GetCubeMapSurface adds a reference that the caller has to release.
        lpFace->Release();
    }
    kCube.Invalidate();
    EXPECT_EQ(kCube.GetTexture(), nullptr);
    EXPECT_EQ(kCube.Begin(0), Res_Error);
    ASSERT_EQ(kCube.Restore(), Res_Ok);
    EXPECT_NE(kCube.GetTexture(), nullptr);
    CGraphics_RenderTargetCube kUnset;
    // A cube that was never created has neither a system nor a size to restore from.
    EXPECT_EQ(kUnset.Restore(), Res_Error);
}

TEST(GraphicsRenderTargetCube, FaceDirections)
{
    // The two y faces lean by 0.001 in z. A direction exactly along y would be parallel to a y up
    // vector, and a look-at matrix could then find no side axis.
    const float kExpected[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0.001f}, {0, -1, 0.001f}, {0, 0, 1}, {0, 0, -1}};
    for (DWORD dwFace = 0; dwFace < 6; ++dwFace)
    {
        D3DXVECTOR3 kDirection;
        ASSERT_EQ(CGraphics_RenderTargetCube::GetFaceDirection(dwFace, &kDirection), Res_Ok);
        EXPECT_FLOAT_EQ(kDirection.x, kExpected[dwFace][0]);
        EXPECT_FLOAT_EQ(kDirection.y, kExpected[dwFace][1]);
        EXPECT_FLOAT_EQ(kDirection.z, kExpected[dwFace][2]);
    }
    D3DXVECTOR3 kDirection;
    EXPECT_EQ(CGraphics_RenderTargetCube::GetFaceDirection(6, &kDirection), Res_Error);

    // The camera looks from the position along the face; other faces leave
    // it as it was.
    CGraphics_RenderTargetCube kCube;
    CGraphics_Camera kCamera;
    const CMath_Vector3 kPosition(1, 2, 3);
    ASSERT_EQ(kCube.FaceCamera(&kCamera, 2, kPosition), Res_Ok);
    EXPECT_FLOAT_EQ(kCamera.GetPosition().y, 2.0f);
    // The length of (0, 1, 0.001) is about 1.0000005, so normalising moves both components by far
    // less than the tolerance.
    EXPECT_NEAR(kCamera.GetFront().y, 1.0f, 1e-5f);
    EXPECT_NEAR(kCamera.GetFront().z, 0.001f, 1e-5f);
    ASSERT_EQ(kCube.FaceCamera(&kCamera, 4, kPosition), Res_Ok);
    EXPECT_NEAR(kCamera.GetFront().z, 1.0f, 1e-5f);
    // Face 9 reports success but moves nothing: x stays 1 instead of 7, and the front is still
    // that of face 4.
    ASSERT_EQ(kCube.FaceCamera(&kCamera, 9, CMath_Vector3(7, 7, 7)), Res_Ok);
    EXPECT_FLOAT_EQ(kCamera.GetPosition().x, 1.0f);
    EXPECT_NEAR(kCamera.GetFront().z, 1.0f, 1e-5f);
}
