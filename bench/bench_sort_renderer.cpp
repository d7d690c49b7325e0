// The sort renderer in two measurements:
// - 50,000 cached draws (added once, culled by the clip grid) and 5,000 frame
//   draws added every frame, then CreatePVS and both directions, with the
//   model renderer replaced by a counting callback, beside a plain loop over
//   an array of the same records that adds the frame records and makes the
//   same sphere tests and calls in both directions (target plain / ours >= 0.5);
// - 2,000 real model draws through the sort renderer beside a loop of direct
//   RenderModelEx calls on the same device (target direct / ours >= 0.9).
#include "bench_device.h"

#include "ulmex_sortrenderer.h"

#include "core_graphics_camera.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_system_init.h"
#include "core_system_timer.h"
#include "core_templates_resourcekinds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
typedef CEngine_EntityManager EM;
typedef CEngine_SortRenderer SR;

const int kCached = 50000;
const int kFrameDraws = 5000;
const int kRealDraws = 2000;
const int kFrames = 20;
const int kDeviceRounds = 40, kDeviceFrames = 5;

unsigned long gdwClock = 1000000;
unsigned long Clock() { return gdwClock; }

int gdCalls = 0;
Result CountDraw(void*, CGraphics_Model*, CEngine_ModelRenderer::SModelRenderDataEx*, float)
{
    ++gdCalls;
    return Res_Ok;
}

// A point of a 240 x 240 field around the origin, a fixed pseudo-random walk.
CMath_Vector3 FieldPoint(unsigned int i)
{
    unsigned int h = i * 2654435761u;
    return CMath_Vector3(static_cast<float>(h % 2400) * 0.1f - 120.0f, 0.0f,
                         static_cast<float>((h / 2400) % 2400) * 0.1f - 120.0f);
}

// What the plain loop keeps per draw.
struct SPlainDraw
{
    CMath_Vector3 vCenter;
    float fRadius;
    DWORD dwFlags;
    unsigned long long qwDrawn;
};

// The draws the last frame drew, in the order front to back took them.
std::vector<SR::RenderNode*> DrawnInOrder(SR& kRenderer)
{
    std::vector<SR::RenderNode*> kDrawn;
    SR::CRenderLayer* lpLayer = kRenderer.GetLayer(0);
    auto Keep = [&](SR::RenderNode* lpNode) {
        if (lpNode->qwDrawnFrame == kRenderer.GetFrame())
            kDrawn.push_back(lpNode);
    };
    for (int b = 0; b < SR::NumBuckets; ++b)
        for (unsigned long i = 0; i < lpLayer->aVisible[b].GetNumItems(); ++i)
            Keep(lpLayer->aGridDraws[b].GetData()[lpLayer->aVisible[b].GetData()[i]].lpNode);
    for (int b = 0; b < SR::NumBuckets; ++b)
        for (unsigned long i = lpLayer->aFrameDraws[b].GetNumItems(); i-- > 0;)
            Keep(lpLayer->aFrameDraws[b].GetData()[i].lpNode);
    return kDrawn;
}

// The floor under the passes: each drawn draw's record read in drawing order
// (what drawing one must read of it: placement, matrix, state blocks, mesh,
// opacity and stamps; its stamp written), asked for ahead as the passes do,
// and nothing else done; one frame's reading, taken after a whole frame so
// that the caches hold what they hold when the front-to-back pass begins.
double RecordFloor(const std::vector<SR::RenderNode*>& kDrawn, unsigned long long& qwStamp)
{
    const double t0 = Now();
    float fSum = 0.0f;
    {
        ++qwStamp;
        for (size_t i = 0; i < kDrawn.size(); ++i)
        {
            if (i + 6 < kDrawn.size())
                for (const char* p = reinterpret_cast<const char*>(kDrawn[i + 6]->apCached);
                     p <= reinterpret_cast<const char*>(&kDrawn[i + 6]->dwFlags); p += 64)
                    __builtin_prefetch(p, 1);
            SR::RenderNode* lpNode = kDrawn[i];
            IDirect3DStateBlock9* apBlocks[SR::NumStateBlocks];
            std::memcpy(apBlocks, lpNode->apCached, sizeof(apBlocks));
            fSum += lpNode->vsObject.kRight.x + lpNode->mWorld.f[12] + (apBlocks[7] ? 1.0f : 0.0f) +
                    (lpNode->lpMesh ? 1.0f : 0.0f) + (lpNode->lpOpacity ? 1.0f : 0.0f) +
                    static_cast<float>(lpNode->dwFlags + lpNode->dwNumTransforms + lpNode->qwVisibleFrame);
            lpNode->qwDrawnFrame = qwStamp;
        }
    }
    const double fTime = Now() - t0;
    return fSum == -1.0f ? 0.0 : fTime;
}

void BenchLogic(CGraphics_System& s, CGraphics_Model* lpModel, std::vector<TNode<EM::CEM_Entity_Mesh>*>& kMeshes)
{
    CGraphics_Camera kCamera;
    kCamera.SetViewport(200, 160);
    kCamera.LookAt(CMath_Vector3(0, 2, 0), CMath_Vector3(0, 2, 1));
    kCamera.SetupCamera();
    SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    kScene.lpRenderCallback = CountDraw;

    SR kRenderer;
    SR::CRenderObject kTemplate;
    const double tAdd = Now();
    for (int i = 0; i < kCached; ++i)
    {
        kTemplate.lpMesh = kMeshes[i % kMeshes.size()];
        kTemplate.vsObject.kPosition = FieldPoint(i);
        kRenderer.AddModelToLayer(SR::Draw_Cached, 0, Magnitude(kTemplate.vsObject.kPosition), kTemplate);
    }
    const double fAddCached = Now() - tAdd;
    // Each step's share of the frame, summed over the timed frames.
    double afPhases[4] = {0, 0, 0, 0};
    auto OurFrame = [&] {
        const double t0 = Now();
        kRenderer.ClearAllLayers(SR::Clear_Frame);
        for (int i = 0; i < kFrameDraws; ++i)
        {
            kTemplate.lpMesh = kMeshes[i % kMeshes.size()];
            kTemplate.vsObject.kPosition = FieldPoint(kCached + i);
            kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0, Magnitude(kTemplate.vsObject.kPosition), kTemplate);
        }
        const double t1 = Now();
        kRenderer.Begin();
        kRenderer.CreatePVS(&kScene);
        const double t2 = Now();
        kRenderer.Render(&s, &kScene, 0, 0, 3, 0);
        const double t3 = Now();
        kRenderer.Render(&s, &kScene, 0, 1, 3, 0);
        const double t4 = Now();
        afPhases[0] += t1 - t0;
        afPhases[1] += t2 - t1;
        afPhases[2] += t3 - t2;
        afPhases[3] += t4 - t3;
    };

    std::vector<SPlainDraw> kPlain(kCached + kFrameDraws);
    for (int i = 0; i < kCached; ++i)
        kPlain[i] = SPlainDraw{FieldPoint(i), lpModel->GetRadius(), SR::Draw_Cached, 0};
    unsigned long long qwFrame = 0;
    auto PlainFrame = [&] {
        for (int i = 0; i < kFrameDraws; ++i)
            kPlain[kCached + i] = SPlainDraw{FieldPoint(kCached + i), lpModel->GetRadius(), SR::Draw_Dynamic, 0};
        ++qwFrame;
        for (int dPass = 0; dPass < 2; ++dPass)
            for (SPlainDraw& k : kPlain)
            {
                if (k.qwDrawn == qwFrame || !kCamera.GetFrustum()->IsSphereVisible(k.vCenter, k.fRadius))
                    continue;
                k.qwDrawn = qwFrame;
                CountDraw(nullptr, lpModel, nullptr, 0.0f);
            }
    };

    double fOurs = 1e9, fPlain = 1e9, afBest[4] = {0, 0, 0, 0};
    int dOurCalls = 0, dPlainCalls = 0;
    for (int r = 0; r < 5; ++r)
    {
        OurFrame();
        for (double& f : afPhases)
            f = 0.0;
        gdCalls = 0;
        const double t0 = Now();
        for (int f = 0; f < kFrames; ++f)
            OurFrame();
        const double fRound = (Now() - t0) / kFrames;
        if (fRound < fOurs)
            for (int k = 0; k < 4; ++k)
                afBest[k] = afPhases[k] / kFrames;
        fOurs = std::min(fOurs, fRound);
        dOurCalls = gdCalls / kFrames;
        PlainFrame();
        gdCalls = 0;
        const double t1 = Now();
        for (int f = 0; f < kFrames; ++f)
            PlainFrame();
        fPlain = std::min(fPlain, (Now() - t1) / kFrames);
        dPlainCalls = gdCalls / kFrames;
    }
    std::printf("sorted frame (%d cached + %d frame draws)  %8.3f ms   plain loop %8.3f ms   ratio %.2fx "
                "(target >= 0.5x)\n",
                kCached, kFrameDraws, fOurs * 1e3, fPlain * 1e3, fPlain / fOurs);
    std::printf("  draws handed on per frame: ours %d, plain %d; visible clip boxes %lu; adding the cache %.2f ms\n",
                dOurCalls, dPlainCalls, static_cast<unsigned long>(kRenderer.GetNumVisibleClipBoxes()),
                fAddCached * 1e3);
    std::printf("  our frame in steps: adding the frame draws %.3f ms, Begin + CreatePVS %.3f ms, front to back "
                "%.3f ms, back to front %.3f ms\n",
                afBest[0] * 1e3, afBest[1] * 1e3, afBest[2] * 1e3, afBest[3] * 1e3);
    // Reading the drawn draws' records alone, beside the plain loop: the
    // ratio no frame that draws these records can pass.
    // Taken once: the frame draws' nodes come back from the pool each frame,
    // so the list keeps pointing at the records a frame fills; the stamps
    // written lie far past the frames the renderer counts.
    const std::vector<SR::RenderNode*> kDrawn = DrawnInOrder(kRenderer);
    unsigned long long qwStamp = kRenderer.GetFrame() + 1000;
    double fFloor = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        double fRound = 0.0;
        for (int f = 0; f < kFrames; ++f)
        {
            OurFrame();
            fRound += RecordFloor(kDrawn, qwStamp);
        }
        fFloor = std::min(fFloor, fRound / kFrames);
    }
    std::printf("  floor: reading the %zu drawn draws' records in drawing order after a frame %.3f ms, plain loop "
                "/ floor %.2fx\n",
                kDrawn.size(), fFloor * 1e3, fPlain / fFloor);
    kRenderer.ClearAllLayers(3);
}

const char* const kFlatMaterial =
    "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t}\r\n\taddvertexshader:\r\n\t{\r\n"
    "\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
    "\t\tfloat4 main(float3 p : POSITION) : POSITION\r\n\t\t{\r\n"
    "\t\t\treturn mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t}\r\n\t}\r\n"
    "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n"
    "\t\tfloat4 main() : COLOR\r\n\t\t{\r\n\t\t\treturn diffuse_color;\r\n\t\t}\r\n\t}\r\n}\r\n";

template <class F> double TimeFrames(CGraphics_System& s, F kFrame)
{
    return TimeDeviceFrames(s, kDeviceFrames, 3, BenchFrame_SystemScene, kFrame);
}

void BenchDevice(CGraphics_System& s, EM::CEM_Entity_Mesh* lpMesh)
{
    CGraphics_Camera kCamera;
    kCamera.SetViewport(200, 160);
    kCamera.LookAt(CMath_Vector3(0, 0, -30), CMath_Vector3(0, 0, 0));
    kCamera.SetupCamera();
    SSceneRenderData kScene;
    kScene.lpCamera = &kCamera;
    std::vector<CMath_Vector3> kPositions;
    for (int i = 0; i < kRealDraws; ++i)
        kPositions.push_back(CMath_Vector3(static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40 % 50) * 0.5f - 12.0f,
                                           static_cast<float>(i % 7)));

    SR kRenderer;
    SR::CRenderObject kTemplate;
    kTemplate.lpMesh = lpMesh;
    auto OurFrame = [&] {
        kRenderer.ClearAllLayers(SR::Clear_Frame);
        for (const CMath_Vector3& v : kPositions)
        {
            kTemplate.vsObject.kPosition = v;
            kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0, Magnitude(v - kCamera.GetPosition()), kTemplate);
        }
        kRenderer.Begin();
        kRenderer.Render(&s, &kScene, 0, 0, 3);
    };
    CEngine_ModelRenderer::SModelRenderDataEx d;
    FillRenderDataFromScene(d, &kScene);
    CMath_VectorSpace vs;
    vs.Reset();
    d.lpVectorSpace = &vs;
    d.kMaterialData.lpSlotMask = lpMesh->bMaterialVisible;
    d.kMaterialData.dwSlotMaskLength = 6;
    d.kMaterialData.lpColorMultipliers = reinterpret_cast<CMath_Vector4*>(lpMesh->clMaterialColor);
    d.kMaterialData.dwNumColorMultipliers = 6;
    CGraphics_Model* lpModel = lpMesh->hModel;
    auto DirectFrame = [&] {
        s.BeginStandardVBRendering();
        for (const CMath_Vector3& v : kPositions)
        {
            d.kModelMatrix = MatrixTranslate(v);
            CEngine_ModelRenderer::RenderModelEx(lpModel, &d, 0.0f, 2);
        }
    };
    // The machine is shared and the device's work swings from round to
    // round: the best of many short rounds taken in turn (a short round more
    // often falls in a quiet moment), which side goes first swapped every
    // round (neither always follows the other's work).
    double fOurs = 1e9, fDirect = 1e9;
    for (int r = 0; r < kDeviceRounds; ++r)
    {
        if (r % 2)
            fDirect = std::min(fDirect, TimeFrames(s, DirectFrame));
        fOurs = std::min(fOurs, TimeFrames(s, OurFrame));
        if (!(r % 2))
            fDirect = std::min(fDirect, TimeFrames(s, DirectFrame));
    }
    const DWORD dwDrawn = kRenderer.GetNumRenderedModels();
    const double tAdd = Now();
    for (int f = 0; f < kFrames; ++f)
    {
        kRenderer.ClearAllLayers(SR::Clear_Frame);
        for (const CMath_Vector3& v : kPositions)
        {
            kTemplate.vsObject.kPosition = v;
            kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0, Magnitude(v - kCamera.GetPosition()), kTemplate);
        }
    }
    const double fAdding = (Now() - tAdd) / kFrames;
    std::printf("%d model draws: sort renderer %8.3f ms   direct RenderModelEx %8.3f ms   ratio %.2fx "
                "(target >= 0.9x; %lu drawn per frame, adding them %.3f ms)\n",
                kRealDraws, fOurs * 1e3, fDirect * 1e3, fDirect / fOurs,
                static_cast<unsigned long>(dwDrawn / (kDeviceRounds * (kDeviceFrames + 3))), fAdding * 1e3);
    std::printf("  (best of %d rounds of %d frames each, taken in turn)\n", kDeviceRounds, kDeviceFrames);
    kRenderer.ClearAllLayers(3);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    SetTimerClock(Clock);
    HWND hWindow = MakeWindow(L"BenchSortRenderer", 200, 160);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device: sort renderer not measured\n");
        return 0;
    }
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kPath = std::wstring(szFolder) + L"bench_sorted.material";
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dw = 0;
    WriteFile(h, kFlatMaterial, static_cast<DWORD>(std::strlen(kFlatMaterial)), &dw, nullptr);
    CloseHandle(h);

    EM::CEM_Industry kIndustry;
    std::vector<TNode<EM::CEM_Entity_Mesh>*> kMeshes;
    for (int i = 0; i < 100; ++i)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = kIndustry.kMeshes.GetObjectW();
        s.GetModelManager()->CreateResource(lpMesh->hModel, L"models\\editor\\box.model", 0, 3);
        lpMesh->CalculateObjectAABB();
        kMeshes.push_back(lpMesh);
    }
    CGraphics_Model* lpModel = kMeshes[0]->hModel;
    if (!lpModel)
    {
        std::printf("models\\editor\\box.model not loaded: run from the run folder's bin\n");
        return 0;
    }
    s.GetMaterialManager()->CreateResource(lpModel->GetMaterialSet(0)->kMaterials[0]->kMaterial, kPath.c_str(), 0, 3);
    gdwClock += 5000; // every model fully faded in
    BenchLogic(s, lpModel, kMeshes);
    BenchDevice(s, kMeshes[0]);
    for (TNode<EM::CEM_Entity_Mesh>* lpMesh : kMeshes)
        kIndustry.kMeshes.AddObject(lpMesh);
    SetTimerClock(nullptr);
    return 0;
}
