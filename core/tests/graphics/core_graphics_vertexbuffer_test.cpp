// Vertex buffers on a real device: layouts, growth by locking, drawing
// through the buffer's own declaration, the frame counters, device resets.
#include <windows.h>

#include <cstring>

#include "core_test_graphics.h"
#include "core_test_log.h"

#include "core_graphics_indexbuffer.h"
#include "core_graphics_lockcheck.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_vertexbuffer.h"
#include "core_graphics_vertexdeclaration.h"

using namespace graphics_test;

namespace
{
class GraphicsVertexBuffer : public CGraphicsFixture
{
};

// Asks Direct3D for the size instead of the wrapper, so the tests can check the real allocation
// against the wrapper's own count. The buffer must exist, since its pointer is used without a
// check. The zeroed description makes a failed GetDesc read as 0 bytes.
UINT BufferBytes(const CGraphics_VertexBuffer& kBuffer)
{
    D3DVERTEXBUFFER_DESC kDesc{};
    kBuffer.GetD3DVertexBuffer()->GetDesc(&kDesc);
    return kDesc.Size;
}

// Pre-transformed position and colour: 20 bytes.
const unsigned long kScreenLayout[] = {VertexKind_Float4, 16, VertexKind_Color, 17, 0, 0};

// Writes the two triangles of a screen rectangle (counter-clockwise on
// screen, which the default states draw).
void WriteQuad(void* lpMemory, float x0, float y0, float x1, float y1, DWORD dwColor)
{
    SScreenVertex kCorners[4];
    MakeQuad(kCorners, x0, y0, x1, y1, 0.5f, dwColor);
    // The locked memory must have room for six vertices of 20 bytes. The triangles 0-3-2 and 0-2-1
    // share the diagonal 0-2, so four corners become a plain list that needs no index buffer.
    SScreenVertex* v = static_cast<SScreenVertex*>(lpMemory);
    const int kOrder[6] = {0, 3, 2, 0, 2, 1};
    for (int i = 0; i < 6; ++i)
        v[i] = kCorners[kOrder[i]];
}

void DrawBuffer(IDirect3DDevice9* lpDevice, CGraphics_VertexBuffer& kBuffer)
{
    // With both shaders off and stage 0 passing the diffuse colour through, a pixel shows exactly
    // the vertex colour, which the read-backs compare.
    lpDevice->SetVertexShader(nullptr);
    lpDevice->SetPixelShader(nullptr);
    lpDevice->SetTexture(0, nullptr);
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    EXPECT_EQ(kBuffer.Begin(1), Res_Ok);
    // Two triangles from vertex 0 use the six vertices that WriteQuad stores. The vertex format
    // comes from Begin, so nothing here names it.
    lpDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
    EXPECT_EQ(kBuffer.End(), Res_Ok);
    // Unbinds the stream so that the device no longer refers to a buffer which the test may
    // release or destroy next.
    lpDevice->SetStreamSource(0, nullptr, 0, 0);
}
} // namespace

TEST_F(GraphicsVertexBuffer, LayoutsGiveVertexSizeAndFixedFunctionFormat)
{
    // Each layout is a list of type and usage pairs closed by 0, 0. This one is three floats of
    // position (12), a colour (4) and two floats of texture coordinates (8), 24 bytes in all.
    const unsigned long kColored[] = {4, 0, 16, 17, 2, 5, 0, 0};
    const unsigned long kSkinned[] = {4, 0, 8, 1, 32, 2, 4, 3, 0, 0};
    const unsigned long kTwoStreams[] = {4, 0, 4, 3, 0x20000 | 2, 5, 0, 0};
    const struct
    {
        const unsigned long* lpLayout;
        unsigned long dwSize, dwFVF;
        // 0 marks a layout that shares the system's common declaration instead of getting one of
        // its own.
        int bOwnDeclaration;
    } kCases[] = {
        {kColored, 24, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 1},
        {kSkinned, 44, D3DFVF_XYZ | D3DFVF_XYZB1 | D3DFVF_NORMAL, 1},
        // The stream-1 element starts at offset 0; the size is the running
        // offset, which restarts there.
        {kTwoStreams, 8, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, 1},
        {dwStandardModelLayout, 68,
         D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX5 | D3DFVF_TEXCOORDSIZE3(1) | D3DFVF_TEXCOORDSIZE3(2) |
             D3DFVF_TEXCOORDSIZE1(4),
         0},
    };
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(testing::Message() << "size " << k.dwSize);
        CGraphics_VertexBuffer kBuffer;
        ASSERT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, k.lpLayout, CGraphics_VertexBuffer::Kind_Static, 16),
                  Res_Ok);
        EXPECT_EQ(kBuffer.GetFVFSize(), k.dwSize);
        EXPECT_EQ(kBuffer.GetFVF(), k.dwFVF);
        EXPECT_EQ(kBuffer.GetNumAllocatedVertices(), 16u);
        ASSERT_NE(kBuffer.GetD3DVertexBuffer(), nullptr);
        // The allocation is count times vertex size, so the 68-byte layout takes 16 * 68 = 1088
        // bytes.
        EXPECT_EQ(BufferBytes(kBuffer), 16 * k.dwSize);
        ASSERT_NE(kBuffer.GetD3DVertexDeclaration(), nullptr);
        const bool bCommon = kBuffer.GetD3DVertexDeclaration() ==
                             lpSystem->GetCommonVertexDeclaration()->GetD3DVertexDeclaration();
        EXPECT_EQ(bCommon, !k.bOwnDeclaration);
    }

    // The element types the layout names reach the declaration.
    CGraphics_VertexBuffer kBuffer;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, kSkinned, 0, 4), Res_Ok);
    // One entry more than the longest declaration leaves room for the end marker, which
    // GetDeclaration also returns.
    D3DVERTEXELEMENT9 kElements[MAXD3DDECLLENGTH + 1];
    UINT dwCount = MAXD3DDECLLENGTH + 1;
    ASSERT_EQ(kBuffer.GetD3DVertexDeclaration()->GetDeclaration(kElements, &dwCount), D3D_OK);
    // Four elements and the end marker.
    ASSERT_EQ(dwCount, 5u);
    EXPECT_EQ(kElements[1].Type, D3DDECLTYPE_FLOAT4);
    EXPECT_EQ(kElements[1].Usage, D3DDECLUSAGE_BLENDWEIGHT);
    EXPECT_EQ(kElements[2].Type, D3DDECLTYPE_UBYTE4);
    // The position takes 12 bytes and the four blend weights 16, so the indices start at 28. They
    // take 4 bytes, which puts the normal at 32.
    EXPECT_EQ(kElements[2].Offset, 28);
    EXPECT_EQ(kElements[3].Offset, 32);

    // A layout that starts with its terminator has no elements and is refused, like a null layout
    // or a null buffer.
    const unsigned long kEmpty[] = {0, 0};
    EXPECT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, kEmpty, 0, 4), Res_Error);
    EXPECT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, nullptr, 0, 4), Res_Error);
    EXPECT_EQ(lpSystem->CreateVertexBuffer(nullptr, kColored, 0, 4), Res_Error);
}

TEST_F(GraphicsVertexBuffer, LockGrowsTheBufferAndOnlyStaticAndDynamicKindsLock)
{
    CGraphics_VertexBuffer kBuffer;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, kScreenLayout, CGraphics_VertexBuffer::Kind_Static, 64), Res_Ok);
    // The pointer is kept to tell reuse from reallocation: a lock of 10 fits in the 64 vertices,
    // while a lock of 100 needs a larger buffer.
    IDirect3DVertexBuffer9* lpBefore = kBuffer.GetD3DVertexBuffer();
    ASSERT_NE(kBuffer.Lock(10), nullptr);
    EXPECT_EQ(kBuffer.UnLock(), Res_Ok);
    EXPECT_EQ(kBuffer.GetD3DVertexBuffer(), lpBefore) << "a smaller lock keeps the buffer";
    ASSERT_NE(kBuffer.Lock(100), nullptr);
    EXPECT_EQ(kBuffer.UnLock(), Res_Ok);
    // Growth goes to exactly the count asked for, with no spare room.
    EXPECT_EQ(kBuffer.GetNumAllocatedVertices(), 100u);
    EXPECT_EQ(BufferBytes(kBuffer), 100u * 20);

    // Two vertices or fewer make no buffer; the object stays usable.
    logtest::CScratchLog kLog(L"vertexbuffer_log.htm");
    EXPECT_EQ(kBuffer.Resize(2), Res_Error);
    EXPECT_EQ(kBuffer.GetNumAllocatedVertices(), 100u) << "a refused size changes nothing";
    CGraphics_VertexBuffer kTiny;
    // Creation reports success although no Direct3D buffer is made, so a caller has to check the
    // pointer or the result of Lock.
    EXPECT_EQ(lpSystem->CreateVertexBuffer(&kTiny, kScreenLayout, 0, 2), Res_Ok);
    EXPECT_EQ(kTiny.GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(kTiny.Lock(2), nullptr);
    EXPECT_EQ(kTiny.UnLock(), Res_Error);
    ASSERT_NE(kTiny.Lock(6), nullptr) << "a larger lock makes the buffer";
    EXPECT_EQ(kTiny.UnLock(), Res_Ok);

    CGraphics_VertexBuffer kReadWrite;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kReadWrite, kScreenLayout, CGraphics_VertexBuffer::Kind_ReadWrite, 8),
              Res_Ok);
    // The buffer exists and 4 vertices would fit, so the null from the lock below comes from the
    // kind alone.
    ASSERT_NE(kReadWrite.GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(kReadWrite.Lock(4), nullptr);

    CGraphics_VertexBuffer kNoSystem;
    EXPECT_EQ(kNoSystem.Create(kScreenLayout, 0, 8), Res_Error) << "its own declaration needs a device";
    // The standard layout uses the common declaration, so creating succeeds without a graphics
    // system. The failure shows only as a null lock and in the log, whose 8 is the count given to
    // Create, not the 4 asked of Lock.
    EXPECT_EQ(kNoSystem.Create(dwStandardModelLayout, 0, 8), Res_Ok);
    EXPECT_EQ(kNoSystem.Lock(4), nullptr);
    EXPECT_NE(kLog.Text().find(L"Core::CGraphics_VertexBuffer: failed to (re)create vertex buffer (8 vert)"),
              std::wstring::npos);
}

TEST_F(GraphicsVertexBuffer, BuffersDrawAndComeBackAfterAReset)
{
    CGraphics_VertexBuffer kStatic, kDynamic;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kStatic, kScreenLayout, CGraphics_VertexBuffer::Kind_Static, 6), Res_Ok);
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kDynamic, kScreenLayout, CGraphics_VertexBuffer::Kind_Dynamic, 6),
              Res_Ok);
    void* lpMemory = kStatic.Lock(6);
    ASSERT_NE(lpMemory, nullptr);
    WriteQuad(lpMemory, 10, 10, 40, 40, 0xFFFF0000);
    kStatic.UnLock();
    // The dynamic quad is written by a helper because it must be filled again after the reset. The
    // assertion inside leaves only the lambda, not the test.
    auto FillDynamic = [&](DWORD dwColor) {
        void* lp = kDynamic.Lock(6);
        ASSERT_NE(lp, nullptr);
        WriteQuad(lp, 60, 10, 90, 40, dwColor);
        kDynamic.UnLock();
    };
    FillDynamic(0xFF00FF00);
    auto DrawBoth = [&] {
        return Frame(0x000000, [&] {
            DrawBuffer(lpDevice, kStatic);
            DrawBuffer(lpDevice, kDynamic);
        });
    };
    ASSERT_EQ(DrawBoth(), 1);
    // Each sample point is the middle of its quad: 25 lies halfway between 10 and 40, 75 halfway
    // between 60 and 90. The read-back value has no alpha, so 0xFFFF0000 comes back as 0xFF0000.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 25, 25), 0xFF0000u);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 75, 25), 0x00FF00u);

    // The reset succeeds only when the default-pool buffer was released.
    IDirect3DVertexBuffer9* lpStaticBefore = kStatic.GetD3DVertexBuffer();
    // The test's own buffers are released and restored through these hooks, which stay set for the
    // device loss further down.
    lpSystem->kOnInvalidate = [&] {
        kStatic.Invalidate();
        kDynamic.Invalidate();
        EXPECT_EQ(kDynamic.GetD3DVertexBuffer(), nullptr);
    };
    lpSystem->kOnRestore = [&] {
        kStatic.Restore();
        kDynamic.Restore();
    };
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    // The static buffer keeps its Direct3D object over the reset. The dynamic one is made anew
    // with the same count, but its vertices are gone and must be written again before drawing.
    EXPECT_EQ(kStatic.GetD3DVertexBuffer(), lpStaticBefore);
    ASSERT_NE(kDynamic.GetD3DVertexBuffer(), nullptr);
    EXPECT_EQ(kDynamic.GetNumAllocatedVertices(), 6u);
    FillDynamic(0xFF0000FF);
    ASSERT_EQ(DrawBoth(), 1);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 25, 25), 0xFF0000u) << "the managed buffer kept its vertices";
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 75, 25), 0x0000FFu);

    // A dynamic buffer released for a reset is not made again while the
    // device is lost.
    LoseDevice();
    EXPECT_EQ(kDynamic.Lock(6), nullptr);
    // A drawn frame shows that the device is back, after which the same lock succeeds.
    ASSERT_EQ(FrameUntilDrawn(0x000000, 2000), 1);
    EXPECT_NE(kDynamic.Lock(6), nullptr);
    kDynamic.UnLock();
}

// With the lock check on, a lock hands out a copy of the locked bytes with a
// guard behind it: a write past the locked vertices or indices is counted and
// logged instead of landing in the driver's memory, and what was locked still
// reaches the buffer (drawn and read back). A count of 0 locks it whole.
TEST_F(GraphicsVertexBuffer, TheLockCheckFindsWritesPastTheLockAndTheLockedPartStillDraws)
{
    // The switch is static and so shared by all buffers; the old value is put back at the end for
    // the tests that follow.
    const int bWasEnabled = CGraphics_LockCheck::IsEnabled();
    CGraphics_LockCheck::SetEnabled(1);
    logtest::CScratchLog kLog(L"vertexbuffer_lockcheck_log.htm");
    CGraphics_VertexBuffer kBuffer;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, kScreenLayout, CGraphics_VertexBuffer::Kind_Dynamic, 12), Res_Ok);
    CGraphics_IndexBuffer kIndices;
    kIndices.SetGraphicsSystem(lpSystem);
    // Six indices of 16 bits, 2 bytes each.
    ASSERT_EQ(kIndices.Create(16, CGraphics_IndexBuffer::Kind_Dynamic, 6), Res_Ok);
    struct SCase
    {
        int bIndices;
        // Vertices or indices to lock, not bytes.
        unsigned long dwLock;
        size_t dwWrite; // bytes written from the start
        int bPast;
    } kCases[] = {
        {0, 6, 6 * 20, 0}, {0, 6, 6 * 20 + 1, 1}, {0, 5, 6 * 20, 1},   {0, 0, 12 * 20, 0},
        {0, 0, 12 * 20 + 4, 1}, {1, 3, 3 * 2, 0}, {1, 3, 4 * 2, 1}, {1, 0, 6 * 2 + 1, 1},
    };
    // The limit is the lock, not the buffer: 5 locked vertices end at byte 100, so writing 120 is
    // an overrun although the buffer holds 240. With a count of 0 the limit is those 240 bytes,
    // and 244 goes past it.
    for (const SCase& c : kCases)
    {
        // The counter runs on across locks, so each case compares the difference. One lock adds at
        // most 1 here, however many bytes went past its end.
        const unsigned long dwBefore = CGraphics_LockCheck::GetNumOverruns();
        void* p = c.bIndices ? kIndices.Lock(c.dwLock) : kBuffer.Lock(c.dwLock);
        ASSERT_NE(p, nullptr) << c.dwLock;
        std::memset(p, 0x11, c.dwWrite);
        c.bIndices ? kIndices.UnLock() : kBuffer.UnLock();
        EXPECT_EQ(CGraphics_LockCheck::GetNumOverruns() - dwBefore, c.bPast ? 1u : 0u)
            << (c.bIndices ? "indices " : "vertices ") << c.dwLock << " locked, " << c.dwWrite << " bytes written";
    }
    // Offsets count from the start of the lock: 6 * 20 = 120 is the first byte past six vertices,
    // and 3 * 2 = 6 the first past three indices.
    EXPECT_NE(kLog.Text().find(L"Core::CGraphics_VertexBuffer written past the lock of 6 x 20 bytes (first at +120)"),
              std::wstring::npos);
    EXPECT_NE(kLog.Text().find(L"Core::CGraphics_IndexBuffer written past the lock of 3 x 2 bytes (first at +6)"),
              std::wstring::npos);

    // One vertex past the quad: counted, and the quad is drawn all the same.
    const unsigned long dwBefore = CGraphics_LockCheck::GetNumOverruns();
    void* p = kBuffer.Lock(6);
    ASSERT_NE(p, nullptr);
    WriteQuad(p, 10, 10, 40, 40, 0xFFFF0000);
    // Overwrites bytes 120 to 139, the whole seventh vertex.
    std::memset(static_cast<char*>(p) + 6 * 20, 0, 20);
    kBuffer.UnLock();
    // The overrun has been counted by the time UnLock returns.
    EXPECT_EQ(CGraphics_LockCheck::GetNumOverruns(), dwBefore + 1);
    ASSERT_EQ(Frame(0x000000, [&] { DrawBuffer(lpDevice, kBuffer); }), 1);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 25, 25), 0xFF0000u);
    CGraphics_LockCheck::SetEnabled(bWasEnabled);
}

TEST_F(GraphicsVertexBuffer, BeginCountsDeclarationsAndStreamsUntilTheNextScene)
{
    CGraphics_VertexBuffer kBuffer;
    ASSERT_EQ(lpSystem->CreateVertexBuffer(&kBuffer, dwStandardModelLayout, 0, 8), Res_Ok);
    // A reference to the shared counters, so the checks after each frame read current values.
    CEngine_ModelRenderer::SGlobalRenderData& kCounters = CEngine_ModelRenderer::GlobalRenderData;
    ASSERT_EQ(Frame(0x000000, [&] {
                  EXPECT_EQ(kCounters.dwNumVertexDeclarations, 0u);
                  // Three buffer Begins give three stream sources. The declaration count is also
                  // 3: one for each Begin(1), none for Begin(0) and one for the common
                  // declaration's own Begin. Setting the same declaration again still counts.
                  kBuffer.Begin(1);
                  kBuffer.Begin(1);
                  kBuffer.Begin(0);
                  lpSystem->GetCommonVertexDeclaration()->Begin();
                  IDirect3DVertexDeclaration9* lpSet = nullptr;
                  lpDevice->GetVertexDeclaration(&lpSet);
                  EXPECT_EQ(lpSet, lpSystem->GetCommonVertexDeclaration()->GetD3DVertexDeclaration());
                  // GetVertexDeclaration adds a reference, which must be given back.
                  if (lpSet)
                      lpSet->Release();
                  lpDevice->SetStreamSource(0, nullptr, 0, 0);
              }),
              1);
    // The totals outlast the end of their scene; the empty frame below is what clears them.
    EXPECT_EQ(kCounters.dwNumVertexDeclarations, 3u);
    EXPECT_EQ(kCounters.dwNumStreamSources, 3u);
    ASSERT_EQ(Frame(0x000000, [] {}), 1);
    EXPECT_EQ(kCounters.dwNumVertexDeclarations, 0u) << "every scene starts from zero";
    EXPECT_EQ(kCounters.dwNumStreamSources, 0u);

    logtest::CScratchSaver kReport(L"vertexbuffer_report.htm");
    EXPECT_EQ(kBuffer.WriteInfo(L"buffer", &kReport.kSaver, 0), Res_Ok);
    const std::wstring kText = kReport.Text();
    EXPECT_NE(kText.find(L"<strong>68</strong>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"Vertex Element 6"), std::wstring::npos);
    EXPECT_NE(kText.find(L"D3DDECLUSAGE_TEXCOORD"), std::wstring::npos);
}
