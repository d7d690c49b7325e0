// The game's script resource and holder objects on the sample level
// (maps\kyr\level_small, from the run folder, with a graphics device, the
// audio system when a sound device opens, and the English texts):
//  (1) the script data of n entity scripts (each an Entity, a Sound and a
//      Document object: the lever's ID, the hum, the sign's key) built and
//      destroyed through the runtime and the constructor callbacks, for
//      n = 100 and 200, beside the same GetEntityByID, CreateDuplicate and
//      CGraphics_FormattedText::Create calls with the same values in a plain
//      loop (target: plain / ours >= 0.8; the work is linear: 200 / 100 <=
//      2.2);
//  (2) CreateRandomItemsForTreasureTable (10, 24) beside the same draws and
//      GenerateRandomItem calls in a plain loop (target plain / ours >= 0.9).
// The machine is shared: each figure is the best of five interleaved rounds.
//
//   bench_kyr_script_resources.exe
#include "bench_device.h"

#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_world.h"

#include "core_audio_system.h"
#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "ulmex_physics_system.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
const wchar_t* const kLever = L"lever_01";
const wchar_t* const kHum = L"sounds\\entities\\hum.wav";
const wchar_t* const kSignKey = L"scripts\\kyr\\level_a\\sign_01";
const unsigned long kRounds = 20;

class CBenchAudio : public CAudio_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
};

// n entity scripts: one script of 3n objects, as the level's instances
// would hold them.
void MakeScript(CEngine_ScriptSystem& kSystem, CEngine_Script& kScript, unsigned long n)
{
    kScript.Destroy();
    for (unsigned long i = 0; i < n; ++i)
    {
        kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(L"Entity"), kLever);
        kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(L"Sound"), kHum);
        kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(L"Document"), kSignKey);
    }
}

// The same lookups and copies in a plain loop; the copies live together
// until the end, as the objects of one script's data do.
void PlainObjects(SScriptInitData& kRecord, unsigned long n)
{
    CKyr_Level* lpLevel = kRecord.lpWorld->GetLevel();
    CSys_Language* lpLanguage = kRecord.lpGuiRenderer->GetLanguage();
    std::vector<CAudio_Sound*> kSounds(n, nullptr);
    std::vector<CGraphics_FormattedText*> kTexts(n, nullptr);
    for (unsigned long i = 0; i < n; ++i)
    {
        CKyr_Entity* lpInstance = nullptr;
        volatile void* lpNode = lpLevel->GetEntityByID(kLever, &lpInstance);
        (void)lpNode;
        kSounds[i] = new CAudio_Sound;
        if (kRecord.lpAudioSystem)
            if (CAudio_Sound* lpShared = kRecord.lpAudioSystem->GetSoundManager()->CreateResource(kHum, 0))
                if (lpShared->GetSound())
                {
                    kSounds[i]->CreateDuplicate(*lpShared);
                    kSounds[i]->Stop(1);
                }
        kTexts[i] = new CGraphics_FormattedText;
        SFormattedTextData kLayout;
        kLayout.dwFlags = 64;
        CSys_String* lpKey = lpLanguage->GetText(kSignKey);
        kTexts[i]->Create(kRecord.lpWorld->GetDocumentFont(), TRectangle<float>(0, 0, 400, 300), &kLayout,
                          lpKey ? lpKey->Get() : L"");
    }
    for (unsigned long i = 0; i < n; ++i)
    {
        delete kSounds[i];
        delete kTexts[i];
    }
}

template <class F> void Best(double& dBest, F&& kRun)
{
    const double t = Now();
    kRun();
    const double d = Now() - t;
    if (dBest == 0.0 || d < dBest)
        dBest = d;
}

// The treasure fill of 24 in a plain loop: the same draws, the same calls.
void PlainTreasure(CKyr_World& kWorld, CDataBase_ItemHolder& kItems)
{
    const unsigned char* lpTable = CScript_ItemHolder::GetTreasureTable();
    unsigned long n = 0;
    for (unsigned long i = 0; i < 24; ++i)
    {
        if (std::rand() % 100 >= 50 || n >= CDataBase_ItemHolder::NumSlots)
            continue;
        const unsigned long c = lpTable[std::rand() % CScript_ItemHolder::TreasureTableSize];
        kItems.kItems[n].Reset();
        kWorld.GenerateRandomItem(c, 0, 0, 10, 10, 1, 1, kItems.kItems[n]);
        n += kItems.kItems[n].IsEmpty() ? 0 : 1;
    }
}
} // namespace

int main()
{
    HWND hWindow = MakeWindow(L"BenchScriptResources", 320, 240);
    CBenchSystem kGraphics;
    if (kGraphics.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no graphics device\n");
        return 1;
    }
    std::unique_ptr<CBenchAudio> lpAudio(new CBenchAudio);
    if (lpAudio->Create(hWindow) != Res_Ok)
        lpAudio.reset();
    Physics_SetApplicationId("");
    CPhysics_System kPhysics;
    const bool bPhysics = kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
    CEngine_Animation_System kAnimations;
    CSys_Language kLanguage;
    kLanguage.LoadFromFile(L"languages\\kyr\\english\\language_reference.txt", 0);
    CG_Renderer kRenderer;
    kRenderer.SetLanguage(&kLanguage);
    CEngine_ScriptSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    lpWorld->SetPhysicsSystem(bPhysics ? &kPhysics : nullptr);
    SScriptInitData kRecord = {};
    kRecord.lpGraphicsSystem = &kGraphics;
    kRecord.lpAudioSystem = lpAudio.get();
    kRecord.lpAnimationSystem = &kAnimations;
    kRecord.lpGuiRenderer = &kRenderer;
    kRecord.lpWorld = lpWorld.get();
    kRecord.lpEnvironment = lpWorld->GetEnvironment();
    lpWorld->SetScriptEntityPointer(&kRecord.lpScriptEntity);
    kSystem.SetUserData(&kRecord);
    if (lpWorld->Create(&kGraphics, lpAudio.get(), &kSystem, &kAnimations, &kRenderer, L"maps\\kyr\\level_small",
                        nullptr) != Res_Ok)
    {
        std::printf("the sample level did not load (run the build)\n");
        return 1;
    }
    if (!lpWorld->GetLevel()->GetEntityByID(kLever, nullptr))
        std::printf("warning: %ls is not in the level\n", kLever);
    if (!lpAudio)
        std::printf("note: no sound device; the sounds stay empty on both sides\n");

    // (1) script data of 100 and 200 entity scripts.
    double dOurs[2] = {}, dPlain[2] = {};
    CEngine_Script kScripts[2];
    MakeScript(kSystem, kScripts[0], 100);
    MakeScript(kSystem, kScripts[1], 200);
    CEngine_ScriptData kData;
    for (int r = 0; r < 5; ++r)
        for (int s = 0; s < 2; ++s)
        {
            const unsigned long n = s ? 200 : 100;
            Best(dOurs[s], [&] {
                for (unsigned long k = 0; k < kRounds; ++k)
                {
                    kSystem.CreateScriptDataFromScript(kData, kScripts[s]);
                    kSystem.DestroyScriptData(&kData);
                }
            });
            Best(dPlain[s], [&] {
                for (unsigned long k = 0; k < kRounds; ++k)
                    PlainObjects(kRecord, n);
            });
        }
    for (int s = 0; s < 2; ++s)
        std::printf("%lu entity scripts: ours %.3f ms, plain %.3f ms, plain / ours %.2f (target 0.8)\n",
                    s ? 200ul : 100ul, 1000.0 * dOurs[s] / kRounds, 1000.0 * dPlain[s] / kRounds, dPlain[s] / dOurs[s]);
    std::printf("entity scripts, 200 beside 100: %.2f (target 2.2)\n", dOurs[1] / dOurs[0]);
    // The same figure of the plain loop: what the platform's allocations and
    // copies cost at these sizes on their own.
    std::printf("(plain loop, 200 beside 100: %.2f)\n", dPlain[1] / dPlain[0]);

    // (2) the treasure fill.
    void* lpSlot = nullptr;
    CEngine_ScriptSystem::SObjectInit kInit = {nullptr, L"", &lpSlot, &kRecord};
    ObjectConstructor<CScript_ItemHolder>(1, 0, &kInit);
    CScript_ItemHolder* lpHolder = ScriptObjectFromSlot<CScript_ItemHolder>(lpSlot);
    CDataBase_ItemHolder kPlainItems;
    const unsigned long kFills = 2000;
    double dFill = 0, dPlainFill = 0;
    for (int r = 0; r < 5; ++r)
    {
        Best(dFill, [&] {
            std::srand(1);
            for (unsigned long k = 0; k < kFills; ++k)
                lpHolder->CreateRandomItemsForTreasureTable(10, 24);
        });
        Best(dPlainFill, [&] {
            std::srand(1);
            for (unsigned long k = 0; k < kFills; ++k)
                PlainTreasure(*lpWorld, kPlainItems);
        });
    }
    std::printf("treasure fill (10, 24): ours %.2f us, plain %.2f us, plain / ours %.2f (target 0.9)\n",
                1e6 * dFill / kFills, 1e6 * dPlainFill / kFills, dPlainFill / dFill);
    ObjectConstructor<CScript_ItemHolder>(2, 0, lpSlot);

    kSystem.SetUserData(nullptr);
    lpWorld.reset();
    if (bPhysics)
        kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
    lpAudio.reset();
    DestroyWindow(hWindow);
    return 0;
}
