// Character creation's two hot steps, in one run of the game's own system
// (run from build/run, where the menu's layouts, palettes and characters
// are):
// - the preview's RebuildCharacter after a head step, a hair step and a race
//   change, beside building the same entity (the race and gender's template
//   graph with the same head and hair attachments) straight through the
//   level's entity manager, activated and given back (target ours / plain
//   <= 1.5);
// - one palette drag step of the appearance page (the pick from the
//   palette's frame buffer, then ApplyColors over the character), beside a
//   plain loop setting the same colour into the skin meshes found once
//   beforehand (target <= 2).
// Each pair takes turns in rounds and keeps its best round.
// The engine headers take the containers' tracking from here.
#include "core_templates.h"

#include "bench_clock.h"
#include "bench_game_main.h"

#include "game_preview_level.h"
#include "game_scene_mainmenu.h"
#include "game_startup.h"
#include "game_system.h"

#include "ulmex_kyr_level_appearance.h"

#include <cstdio>
#include <cwchar>
#include <vector>

namespace
{
typedef CEngine_EntityManager EM;
typedef CLevel::EntityNode EntityNode;

const int kSteps = 60;
const int kWarmUp = 6;
const int kRounds = 3;
const int kDragSteps = 30000;
// Drag steps per timed frame: enough that the message pump between frames
// does not count.
const int kStepsPerFrame = 1000;

void Report(const char* lpWhat, const char* lpPeer, const char* lpRatio, double dOurs, double dPeer, double dTarget)
{
    std::printf("%-52s %10.5f ms\n", lpWhat, dOurs * 1000.0);
    std::printf("%-52s %10.5f ms\n", lpPeer, dPeer * 1000.0);
    std::printf("%-52s %9.2f  (target <= %.1f)\n", lpRatio, dOurs / dPeer, dTarget);
}

Result CollectSkin(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode == EM::Code_Mesh && std::wcscmp(lpNode->GetName(), L"-skin") == 0)
        static_cast<std::vector<EM::CEM_Entity_Mesh*>*>(lpUser)->push_back(static_cast<EM::CEM_Entity_Mesh*>(lpNode));
    return Res_Ok;
}

class CBenchGame : public CSystem
{
public:
    Result OnCreate() override
    {
        CSystem::OnCreate();
        CScene_MainMenu* lpMenu = dynamic_cast<CScene_MainMenu*>(GetScene(1));
        if (!lpMenu)
        {
            std::printf("no menu: nothing measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        ActivateScene(1, 0, nullptr);
        lpMenu->HandleMessage(&lpMenu->kMain, 1, 0, nullptr); // new game: the preview level
        CLevel* lpLevel = lpMenu->GetLevel();
        if (!lpLevel || !lpLevel->GetCharacterEntity())
            std::printf("no preview character: nothing measured\n");
        else
        {
            MeasureRebuild(*lpLevel);
            MeasureDrag(*lpMenu, *lpLevel);
        }
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // The step of iteration i: head, hair, then race and gender.
    static void Step(CDataBase_CreatureData& d, int i)
    {
        switch (i % 3)
        {
            case 0: d.iHead = (d.iHead + 1) % 10; break;
            case 1: d.iHair = (d.iHair + 1) % 3; break;
            default:
                d.cRace = static_cast<unsigned char>((d.cRace + 1) % 3);
                d.iHead = d.iHair = 0;
                break;
        }
    }

    void PlainBuild(CLevel& kLevel, const CDataBase_CreatureData& d)
    {
        EM* lpManager = kLevel.GetEntityManager();
        EntityNode* lpTree = lpManager->CreateEntityFromMemory(&kLevel.GetCharacterTemplate(d.cGender));
        if (!lpTree)
            return;
        wchar_t szPath[Kyr_CharacterPathLength];
        if (Kyr_GetCharacterHeadPath(d.cRace, d.cGender, d.iHead, szPath, Kyr_CharacterPathLength) == Res_Ok)
            lpManager->AddAttachment(lpTree, szPath, L"head", nullptr);
        if (Kyr_GetCharacterHairPath(d.cRace, d.cGender, d.iHair, szPath, Kyr_CharacterPathLength) == Res_Ok)
            lpManager->AddAttachment(lpTree, szPath, L"head", nullptr);
        kLevel.ActivateEntity(lpTree, 0, nullptr);
        kLevel.DeactivateEntity(lpTree);
        lpManager->DestroyEntity(lpTree);
    }

    void MeasureRebuild(CLevel& kLevel)
    {
        CDataBase_CreatureData& d = *kLevel.GetCreatureData();
        d.cGender = 0;
        int i = 0, j = 0, iFailed = 0;
        CDataBase_CreatureData kPlain;
        kPlain.cRace = 0;
        kPlain.cGender = 0;
        kPlain.iHead = kPlain.iHair = 0;
        double dOurs = 0, dPlain = 0;
        BestOfRounds(
            [&] {
                Step(d, i++);
                iFailed += kLevel.RebuildCharacter() != Res_Ok || !kLevel.GetCharacterEntity();
            },
            [&] {
                Step(kPlain, j++);
                PlainBuild(kLevel, kPlain);
            },
            &dOurs, &dPlain, kSteps, kWarmUp, kRounds);
        std::printf("best of %d rounds of %d builds each (%d rebuilds failed)\n", kRounds, kSteps / kRounds, iFailed);
        Report("RebuildCharacter (head, hair, race steps)", "template + head + hair via the entity manager",
               "ratio rebuild / plain build:", dOurs, dPlain, 1.5);
    }

    void MeasureDrag(CScene_MainMenu& kMenu, CLevel& kLevel)
    {
        kLevel.GetCreatureData()->cRace = 0;
        kLevel.RebuildCharacter();
        kMenu.HandleMessage(&kMenu.kRaceGender, 2, 0, nullptr);
        kMenu.HandleMessage(&kMenu.kAbilityScores, 2, 0, nullptr); // the appearance page, palettes loaded
        CScene_CharGen_Appearance& kPage = kMenu.kAppearance;
        CG_Window* lpArea = kPage.GetArea(CScene_CharGen_Appearance::Palette_Skin);
        if (!lpArea || !kPage.GetPaletteBuffer(CScene_CharGen_Appearance::Palette_Skin).GetWidth())
        {
            std::printf("no skin palette: drag steps not measured\n");
            return;
        }
        std::vector<EM::CEM_Entity_Mesh*> kSkin;
        for (EntityNode* lpNode = kLevel.GetCharacterEntity(); lpNode; lpNode = lpNode->lpNext)
            lpNode->Parse(&CollectSkin, &kSkin, EM::Kind_All);
        int i = 0, j = 0;
        const float x = lpArea->GetScreenX(), y = lpArea->GetScreenY(), w = lpArea->GetWidth();
        double dOurs = 0, dPlain = 0;
        BestOfRounds(
            [&] {
                for (int n = 0; n < kStepsPerFrame; ++n, ++i)
                    kPage.Pick(CScene_CharGen_Appearance::Palette_Skin, lpArea,
                               x + static_cast<float>(i % 256) * w / 256, y + 10.0f);
            },
            [&] {
                for (int n = 0; n < kStepsPerFrame; ++n, ++j)
                {
                    const CMath_Color c(static_cast<float>(j % 256) / 255.0f, 0.5f, 0.25f, 1.0f);
                    for (EM::CEM_Entity_Mesh* lpMesh : kSkin)
                        for (int s = 0; s < 5; ++s)
                            lpMesh->clMaterialColor[s] = c;
                }
            },
            &dOurs, &dPlain, kDragSteps / kStepsPerFrame, 2, kRounds);
        std::printf("%u skin meshes; best of %d rounds of %d steps each\n", static_cast<unsigned>(kSkin.size()),
                    kRounds, kDragSteps / kRounds);
        Report("palette drag step (frame buffer read, ApplyColors)", "plain loop setting the skin mesh colours",
               "ratio drag step / plain loop:", dOurs / kStepsPerFrame, dPlain / kStepsPerFrame, 2.0);
    }
};

CSystem* MakeBenchSystem() { return new CBenchGame; }
} // namespace

int wmain() { return RunBenchGame(MakeBenchSystem); }
