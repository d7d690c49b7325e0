// The entity editor's animation import and optimisation, in the booted
// plug-in's sequencer, in one run:
// - ImportAnimationFromAse of 200 objects with n position and n rotation
//   samples each (n = 1,000 and 2,000), beside a plain loop doing the same
//   matrix products and key writes into arrays (target plain / ours >= 0.5,
//   and about 2 from n to 2n);
// - OptimizeAnimations over 500 imported files, beside loading and saving
//   the same files through the sequencer's file object (target >= 0.7).
// Best of three each; the files are written again, untimed, before every
// run, and removed afterwards.
#include "bench_clock.h"
#include "kyr_test_pluginhost.h"
#include "plugin_entity_shell_system.h"

#include "plugin_entity_import_animation.h"
#include "ulmex_tools_ase.h"

#include "core_gui_sequencer.h"
#include "core_system_channelset.h"
#include "core_system_init.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
typedef CFileFormat_Ase Ase;

void MakeScene(Ase& kScene, unsigned long dwObjects, unsigned long dwSamples)
{
    // Frame speed times ticks per frame gives 30 x 160 = 4,800 ticks per second. A sample at tick
    // k x 160 therefore falls on frame k, so sample 30 lies at tick 4,800, which is one second.
    kScene.Scene.dwFrameSpeed = 30, kScene.Scene.dwTicksPerFrame = 160, kScene.Scene.dwLastFrame = dwSamples;
    for (unsigned long i = 0; i < dwObjects; ++i)
    {
        Ase::CASEGeomObject* o = kScene.aGeomObjects.Add();
        // The index keeps the names distinct: object_0, object_1 and so on.
        o->strName.Write(L"object_%lu", i);
        for (unsigned long k = 0; k < dwSamples; ++k)
        {
            Ase::CASEAnimationNode* p = o->Animation.aPositions.Add();
            // x and z grow with the sample while y depends on the object alone, so one of the
            // three position tracks is constant in time. Object 3 at sample 10 holds (10, 6, 5).
            p->dwTime = k * 160, p->vValue = CMath_Vector3(1.0f * k, 2.0f * i, 0.5f * k);
            Ase::CASEAnimationNodeRot* r = o->Animation.aRotations.Add();
            // The axis has unit length (0.36 + 0.64 = 1). The angle is a step from the previous
            // sample, not an absolute pose: PlainImport multiplies the steps up, so 1,000 samples
            // add up to an angle of 10.
            r->dwTime = k * 160, r->vAxis = CMath_Vector3(0.0f, 0.6f, 0.8f), r->fAngle = 0.01f;
        }
    }
}

// The import's arithmetic and key writes without the sequencer: twelve key
// arrays per object, filled from the same samples.
struct SKey
{
    // t is the time in seconds. A scalar track uses the last of the four values and leaves the
    // other three at zero.
    float t, v[4];
};

// The caller owns kLines and hands it in again for each run. Its contents are overwritten per
// object, so on return it holds the keys of the last object.
void PlainImport(Ase& kScene, std::vector<std::vector<SKey>>& kLines)
{
    // Ticks per second, the divisor for every key time: tick 480 / 4,800 = 0.1 s.
    const float fRate = static_cast<float>(kScene.Scene.dwFrameSpeed * kScene.Scene.dwTicksPerFrame);
    kLines.assign(12, std::vector<SKey>());
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        // clear() keeps the capacity, so after the first object the pushes fill memory that is
        // already there and the loop measures arithmetic and writes rather than allocation.
        for (std::vector<SKey>& l : kLines)
            l.clear();
        const Ase::CASEAnimation& a = kScene.aGeomObjects[i]->Animation;
        for (unsigned long k = 0; k < a.aPositions.GetNumItems(); ++k)
        {
            const Ase::CASEAnimationNode& p = *a.aPositions[k];
            const float t = static_cast<float>(p.dwTime) / fRate;
            kLines[0].push_back({t, {0, 0, 0, p.vValue.x * 0.01f}});
            kLines[1].push_back({t, {0, 0, 0, p.vValue.z * 0.01f}});
            kLines[2].push_back({t, {0, 0, 0, p.vValue.y * 0.01f}});
        }
        // A gathers the rotation steps and must start from the identity for each object, or one
        // object's turn would leak into the next. B stays as Reset leaves it for all samples.
        CMath_Matrix4x4 A = MatrixIdentity();
        CMath_VectorSpace B;
        B.Reset();
        for (unsigned long k = 0; k < a.aRotations.GetNumItems(); ++k)
        {
            const Ase::CASEAnimationNodeRot& r = *a.aRotations[k];
            // The axis gets the same y and z swap as the positions. The new step is multiplied on
            // the right of what has gathered so far, so the samples have to be visited in time
            // order.
            A = A * MatrixAxisRotate(CMath_Vector3(r.vAxis.x, r.vAxis.z, r.vAxis.y), r.fAngle);
            const float t = static_cast<float>(r.dwTime) / fRate;
            // The three unit axes turned by A are the orientation at this sample. They go through
            // the dialog's own GlobalToLocal.
            const CMath_Vector3 kAxes[3] = {
                CDialog_EntityDesign::GlobalToLocal(PushInMatrix(CMath_Vector3(1, 0, 0), A), B),
                CDialog_EntityDesign::GlobalToLocal(PushInMatrix(CMath_Vector3(0, 1, 0), A), B),
                CDialog_EntityDesign::GlobalToLocal(PushInMatrix(CMath_Vector3(0, 0, 1), A), B)};
            for (int j = 0; j < 3; ++j)
            {
                kLines[3 + 3 * j].push_back({t, {0, 0, 0, kAxes[j].x}});
                kLines[4 + 3 * j].push_back({t, {0, 0, 0, kAxes[j].y}});
                kLines[5 + 3 * j].push_back({t, {0, 0, 0, kAxes[j].z}});
            }
        }
    }
}

// Builds the scene outside both timings and gives the same samples to both sides, so dOurs and
// dPlain can be divided by each other.
void ImportFigures(CDialog_EntityDesign* d, CGui_Sequencer* q, unsigned long dwSamples, double& dOurs, double& dPlain)
{
    Ase kScene;
    MakeScene(kScene, 200, dwSamples);
    dOurs = BestTime(3, [&] { d->ImportAnimationFromAse(kScene, q, 0); });
    std::vector<std::vector<SKey>> kLines;
    dPlain = BestTime(3, [&] { PlainImport(kScene, kLines); });
}

// A relative path, so the folder appears in the working directory of the process.
const wchar_t* const kFolder = L"bench_ase_animation";

std::wstring FileName(unsigned long i) { return std::wstring(kFolder) + L"\\a" + std::to_wstring(i) + L".animation"; }

// 500 copies of the imported scene (4 objects, 100 samples) as files.
void WriteFiles(const std::vector<unsigned char>& kBytes)
{
    // CREATE_ALWAYS replaces whatever an earlier run left under the name, so each timed pass
    // starts from identical bytes.
    for (unsigned long i = 0; i < 500; ++i)
    {
        HANDLE h = CreateFileW(FileName(i).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n = 0;
        WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &n, nullptr);
        CloseHandle(h);
    }
}

void OptimizeFigures(CDialog_EntityDesign* d, CGui_Sequencer* q)
{
    Ase kScene;
    MakeScene(kScene, 4, 100);
    // The import fills the sequencer and SaveToFile below writes that content, so the two calls
    // must stay in this order, with the folder created before the save.
    d->ImportAnimationFromAse(kScene, q, 0);
    CreateDirectoryW(kFolder, nullptr);
    q->SaveToFile(FileName(0).c_str());
    std::vector<unsigned char> kBytes;
    {
        HANDLE h = CreateFileW(FileName(0).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        // The buffer takes the exact file size, as WriteFiles later writes kBytes.size() bytes
        // into each copy.
        kBytes.resize(GetFileSize(h, nullptr));
        DWORD n = 0;
        ReadFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &n, nullptr);
        CloseHandle(h);
    }
    double dOurs = 1e9, dBare = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        // Stands before the clock is read, so the writing is not timed. The second call below puts
        // the original bytes back after the optimisation, giving the bare loop the same input.
        WriteFiles(kBytes);
        const double d0 = Now();
        // Gets the path of file 0 alone, whereas the bare loop below names each of the 500 files
        // itself.
        d->OptimizeAnimations(FileName(0).c_str(), q);
        dOurs = std::min(dOurs, Now() - d0);
        WriteFiles(kBytes);
        const double d1 = Now();
        for (unsigned long i = 0; i < 500; ++i)
            if (q->LoadFromFile(FileName(i).c_str(), nullptr) == Res_Ok)
                q->SaveToFile(FileName(i).c_str());
        dBare = std::min(dBare, Now() - d1);
    }
    // The files have to go first, because RemoveDirectoryW removes an empty directory only.
    for (unsigned long i = 0; i < 500; ++i)
        DeleteFileW(FileName(i).c_str());
    RemoveDirectoryW(kFolder);
    std::printf("500 files of 4 imported objects x 100 samples: OptimizeAnimations %.3f s, sequencer load + save "
                "%.3f s\n",
                dOurs, dBare);
    // Above 1 the optimisation is the faster side. The target of 0.7 lets it take up to about 1.43
    // times the bare load and save.
    std::printf("optimisation, load + save / ours: %.2f (target >= 0.7)\n", dBare / dOurs);
}
} // namespace

int main()
{
    // Unbuffered output shows each figure at once, even if a later stage ends the process early.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    {
        // The inner block ends the host's lifetime before main returns. The plug-in is shut down
        // and deleted inside it, while the host still exists.
        CTestPluginHost kHost(800, 600);
        kHost.kGraphics.InitShaderFragments(L"shaders\\fragments");
        CPluginSystem* s = new CPluginSystem;
        kHost.Boot(s);
        kHost.Activate(s);
        CDialog_EntityDesign* d = s->GetEntityDesign();
        CGui_Sequencer* q = s->GetTrackView()->GetSequencer();
        // Both measurements work through this sequencer, so without one the program reports it and
        // returns 1.
        if (!q)
        {
            std::printf("no sequencer: nothing measured\n");
            return 1;
        }
        double dOurs[2], dPlain[2];
        ImportFigures(d, q, 1000, dOurs[0], dPlain[0]);
        ImportFigures(d, q, 2000, dOurs[1], dPlain[1]);
        for (int i = 0; i < 2; ++i)
            std::printf("200 objects x %d samples: ImportAnimationFromAse %.3f s, plain loop %.3f s\n", 1000 * (i + 1),
                        dOurs[i], dPlain[i]);
        std::printf("import, plain / ours: %.2f (target >= 0.5)\n", dPlain[0] / dOurs[0]);
        // Work linear in the samples gives about 2 here, while quadratic work would give about 4.
        std::printf("import, 2n / n samples: %.2f (target about 2)\n", dOurs[1] / dOurs[0]);
        OptimizeFigures(d, q);
        kHost.ShutDown(s);
        delete s;
    }
    return 0;
}
