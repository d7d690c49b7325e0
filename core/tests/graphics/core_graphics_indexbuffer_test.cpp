// Index buffers: sizing, locking by kind, drawing and device loss.
#include "core_test_graphics.h"
#include "core_graphics_indexbuffer.h"

using namespace graphics_test;

namespace
{
// Gives these tests their own suite name on top of the shared device fixture.
class GraphicsIndexBuffer : public CGraphicsFixture
{
};

// Needs an existing Direct3D buffer: the pointer is used unchecked, and it is null after a Create
// with zero indices until the first lock.
UINT BufferBytes(const CGraphics_IndexBuffer& kBuffer)
{
    D3DINDEXBUFFER_DESC kDesc{};
    kBuffer.GetD3DIndexBuffer()->GetDesc(&kDesc);
    return kDesc.Size;
}
} // namespace

TEST_F(GraphicsIndexBuffer, SizeFormatAndLockFollowTheKind)
{
    struct SCase
    {
        DWORD dwBits, dwKind, dwCount;
        D3DFORMAT eFormat;
        D3DPOOL ePool;
        int dLockable;
    };
    // Only kind 1 lives in the default pool, and only kind 2 refuses a lock. A width of 8 bits
    // gives 16-bit indices, so ten of them take 20 bytes, against 40 for the 32-bit case.
    const SCase kCases[] = {{16, 0, 10, D3DFMT_INDEX16, D3DPOOL_MANAGED, 1},
                            {32, 1, 10, D3DFMT_INDEX32, D3DPOOL_DEFAULT, 1},
                            {8, 2, 10, D3DFMT_INDEX16, D3DPOOL_MANAGED, 0}};
    for (const SCase& kCase : kCases)
    {
        CGraphics_IndexBuffer kBuffer;
        ASSERT_EQ(lpSystem->CreateIndexBuffer(&kBuffer, kCase.dwBits, kCase.dwKind, kCase.dwCount), Res_Ok);
        ASSERT_NE(kBuffer.GetD3DIndexBuffer(), nullptr);
        D3DINDEXBUFFER_DESC kDesc{};
        kBuffer.GetD3DIndexBuffer()->GetDesc(&kDesc);
        EXPECT_EQ(kDesc.Format, kCase.eFormat);
        EXPECT_EQ(kDesc.Pool, kCase.ePool);
        EXPECT_EQ(kDesc.Size, kCase.dwCount * (kCase.eFormat == D3DFMT_INDEX32 ? 4 : 2));
        EXPECT_EQ(kBuffer.GetType(), kCase.dwKind);
        // Four indices fit in the ten allocated, so a null result comes from the kind and not from
        // a lack of room.
        void* lpData = kBuffer.Lock(4);
        EXPECT_EQ(lpData != nullptr, kCase.dLockable == 1) << "kind " << kCase.dwKind;
        if (lpData)
        {
            EXPECT_EQ(kBuffer.UnLock(), Res_Ok);
        }
    }
    EXPECT_EQ(lpSystem->CreateIndexBuffer(nullptr, 16, 0, 6), Res_Error);
}

TEST_F(GraphicsIndexBuffer, EmptyBufferIsMadeByTheFirstLockAndGrowsOnDemand)
{
    CGraphics_IndexBuffer kBuffer;
    // This buffer isn't made through CreateIndexBuffer, so it has to be given its system before it
    // can create anything.
    kBuffer.SetGraphicsSystem(lpSystem);
    // Zero indices is a valid request that only records the format and kind; the Direct3D buffer
    // waits for a lock that says how many are needed.
    ASSERT_EQ(kBuffer.Create(16, 0, 0), Res_Ok);
    EXPECT_EQ(kBuffer.GetD3DIndexBuffer(), nullptr);
    EXPECT_EQ(kBuffer.GetNumAllocatedIndices(), 0u);
    // Six 16-bit indices make the 12 bytes checked below.
    ASSERT_NE(kBuffer.Lock(6), nullptr);
    kBuffer.UnLock();
    EXPECT_EQ(BufferBytes(kBuffer), 12u);
    ASSERT_NE(kBuffer.Lock(4), nullptr) << "a smaller lock keeps the buffer";
    kBuffer.UnLock();
    EXPECT_EQ(kBuffer.GetNumAllocatedIndices(), 6u);
    // Nine exceeds the six allocated, so the buffer is replaced by one of exactly nine.
    ASSERT_NE(kBuffer.Lock(9), nullptr);
    kBuffer.UnLock();
    EXPECT_EQ(kBuffer.GetNumAllocatedIndices(), 9u);
    EXPECT_EQ(kBuffer.Resize(0), Res_Error);

    // After a failed Resize the count must stay at 0; a count of 4 without a buffer would make the
    // next Lock believe it had room.
    CGraphics_IndexBuffer kNoSystem;
    EXPECT_EQ(kNoSystem.Resize(4), Res_Error);
    EXPECT_EQ(kNoSystem.GetNumAllocatedIndices(), 0u);
    EXPECT_EQ(kNoSystem.Lock(4), nullptr);
}

TEST_F(GraphicsIndexBuffer, DynamicBufferDrawsAndComesBackAfterAReset)
{
    CGraphics_IndexBuffer kBuffer;
    lpSystem->CreateIndexBuffer(&kBuffer, 32, CGraphics_IndexBuffer::Kind_Dynamic, 6);
    // Direct3D 9 can't reset a device while default-pool resources exist, so the dynamic buffer
    // has to be released in this callback and made again in the restore one. Both hold kBuffer by
    // reference, so it must be alive during UpdateDevice.
    lpSystem->kOnInvalidate = [&] {
        kBuffer.Invalidate();
        EXPECT_EQ(kBuffer.GetD3DIndexBuffer(), nullptr);
    };
    lpSystem->kOnRestore = [&] { kBuffer.Restore(); };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    ASSERT_NE(kBuffer.GetD3DIndexBuffer(), nullptr);
    EXPECT_EQ(kBuffer.GetNumAllocatedIndices(), 6u);

    IDirect3DVertexBuffer9* lpVertices = nullptr;
    ASSERT_EQ(lpDevice->CreateVertexBuffer(4 * sizeof(SScreenVertex), D3DUSAGE_WRITEONLY, ScreenVertexFVF,
                                           D3DPOOL_MANAGED, &lpVertices, nullptr),
              D3D_OK);
    void* lpData = nullptr;
    lpVertices->Lock(0, 0, &lpData, 0);
    MakeQuad(static_cast<SScreenVertex*>(lpData), 10, 20, 50, 40, 0.5f, 0xFF00FF00);
    lpVertices->Unlock();
    // Filled only after the reset, since a recreated buffer doesn't bring back its contents. DWORD
    // matches the 32-bit format chosen above.
    DWORD* lpIndices = static_cast<DWORD*>(kBuffer.Lock(6));
    ASSERT_NE(lpIndices, nullptr);
    // Two triangles that share the diagonal from corner 0 to corner 2 and together cover the quad.
    const DWORD kIndices[6] = {0, 3, 2, 0, 2, 1};
    std::copy(kIndices, kIndices + 6, lpIndices);
    kBuffer.UnLock();

    // Texture stage 0 passes the vertex colour through, so the quad appears in plain green. Begin
    // must come before the draw call, which uses the bound indices: two triangles, six indices,
    // four vertices.
    ASSERT_EQ(Frame(0x101010, [&] {
                  lpDevice->SetFVF(ScreenVertexFVF);
                  lpDevice->SetTexture(0, nullptr);
                  lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
                  lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
                  lpDevice->SetStreamSource(0, lpVertices, 0, sizeof(SScreenVertex));
                  EXPECT_EQ(kBuffer.Begin(), Res_Ok);
                  lpDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
                  EXPECT_EQ(kBuffer.End(), Res_Ok);
                  lpDevice->SetStreamSource(0, nullptr, 0, 0);
              }),
              1);
    // Starts as a non-null dummy, so the null checked below can only have come from GetIndices and
    // shows that End unbound the buffer.
    IDirect3DIndexBuffer9* lpBound = reinterpret_cast<IDirect3DIndexBuffer9*>(1);
    lpDevice->GetIndices(&lpBound);
    EXPECT_EQ(lpBound, nullptr);
    // The quad spans x from 10 to 50, so x = 30 is inside it and x = 55 still shows the background
    // colour.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 30, 30), 0x00FF00u);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 55, 30), 0x101010u);
    // The vertex buffer is a raw interface pointer owned by this test and needs its own Release.
    lpVertices->Release();
    kBuffer.Destroy();
    EXPECT_EQ(kBuffer.GetD3DIndexBuffer(), nullptr);
}
