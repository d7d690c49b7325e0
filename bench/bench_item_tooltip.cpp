// The item tooltip in the in-game scene on the play-size level
// (maps\kyr\level_a) under the game's own system object:
//  - ComposeTooltipBody of the richest sample item (a one-handed sword with
//    material, special and set templates, requirements, crafting parts and
//    a price: about 60 lines) beside a plain build of the same final string:
//    the same lines, each printed with swprintf into one buffer and appended
//    to a std::wstring. Target: plain / composition >= 0.5.
//  - LayoutTooltip three times per frame (the scene's measuring call, then
//    measure and draw) for three tooltips side by side, as the comparison
//    tooltips are: ms per frame, with the shares of the composition and of
//    the text layout (CGraphics_FormattedText::Create of title and body).
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"

#include "game_itemtooltip_markup.h"
#include "game_scene_game.h"
#include "game_scene_itemtooltip.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;

double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

class CBenchTooltip : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        CScene_Game* g = static_cast<CScene_Game*>(GetScene(Scene_Game));
        CSystemData* d = GetSystemData();
        if (r != Res_Ok || !g || !d || d->CreateClient() != Res_Ok || d->lpClient->LoadMap(kLevel, 0) != Res_Ok)
            std::printf("the game or the play-size level did not start: the tooltip not measured\n");
        else
            Measure(*g, *d->lpClient);
        if (d)
            d->DeleteClient();
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // The richest item the sample rules give: category 7, variation 0, the
    // first material, special and set templates, every requirement.
    static CDataBase_ItemInstance RichItem(CKyr_World& w)
    {
        CDataBase_ItemInstance i;
        i.wItemTemplate = 7;
        i.wVariation = 0;
        i.wLevel = 12;
        i.wRaceMaterialTemplate = w.GetRules()->GetRacialMaterialItemTemplate().GetNumItems() ? 0 : 0xFFFF;
        i.wSpecialModifierTemplate = w.GetRules()->GetSpecialItemTemplate().GetNumItems() ? 0 : 0xFFFF;
        i.wSetModifierTemplate = w.GetRules()->GetSetItemTemplate().GetNumItems() ? 0 : 0xFFFF;
        i.wArmor = 3;
        i.wDefense = 5;
        i.wMinDamage = 7;
        i.wMaxDamage = 12;
        i.dwCriticalChance = 15;
        i.dwMaxCharge = 10;
        i.dwCharge = 4;
        i.dwChargeFlags = 1;
        i.dwDurability = 35;
        i.dwGold = 12345;
        for (unsigned long q = 0; q < CDataBase_ItemInstance::NumRequirements; ++q)
            i.dwRequirements[q] = 5 + q;
        return i;
    }
    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        CKyr_World& w = *c.GetWorld();
        CScene_ItemTooltip& t = *g.GetItemTooltip();
        CDataBase_CreatureData* p = t.GetPlayerData();
        CDataBase_CreatureData kFallback;
        if (!p)
            p = &kFallback;
        CDataBase_ItemInstance kItem = RichItem(w);
        CDataBase_ItemCategory* lpCategory = nullptr;
        CDataBase_ItemCategory::CItem* v = nullptr;
        CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
        CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
        CDataBase_ItemTemplate_Set* lpSet = nullptr;
        if (w.GetRules()->GetItemData(kItem, &lpCategory, &v, &lpRacial, &lpSpecial, &lpSet) != Res_Ok || !v)
        {
            std::printf("the sample rules have no one-handed sword: the tooltip not measured\n");
            return;
        }
        const ItemTooltip::STooltipInput in = t.MakeInput(&kItem, v, lpRacial, lpSpecial, lpSet, &w, p);
        const CSys_String kBody = ItemTooltip::ComposeTooltipBody(in, 0);
        std::vector<std::wstring> kLines;
        const std::wstring s = kBody.Get() ? kBody.Get() : L"";
        for (size_t a = 0, b; a < s.size(); a = b)
        {
            b = s.find(L"<newline> ", a);
            b = b == std::wstring::npos ? s.size() : b + 10;
            kLines.push_back(s.substr(a, b - a));
        }
        const int n = 2000;
        const double dCompose = Best(n, [&] { ItemTooltip::ComposeTooltipBody(in, 0); });
        static wchar_t szLine[2048];
        const double dPlain = Best(n, [&] {
            std::wstring k;
            for (const std::wstring& l : kLines)
            {
                std::swprintf(szLine, 2048, L"%ls", l.c_str());
                k += szLine;
            }
            if (k.size() != s.size())
                std::printf("the plain build differs\n");
        });
        std::printf("body: %u lines, %u characters\n", static_cast<unsigned>(kLines.size()),
                    static_cast<unsigned>(s.size()));
        std::printf("compose %.4f ms, plain build %.4f ms\n", dCompose * 1000.0, dPlain * 1000.0);
        std::printf("composition: plain / ours                  %8.2f  (target >= 0.5)\n", dPlain / dCompose);

        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        const auto Frame = [&] {
            lpSR->Clear();
            for (int k = 0; k < 3; ++k)
            {
                TRectangle<float> r(20.0f + 410.0f * k, 40.0f, 400.0f, 0.0f);
                t.LayoutTooltip(r, &kItem, &w, 0, p);
                t.LayoutTooltip(r, &kItem, &w, 0, p);
                t.LayoutTooltip(r, &kItem, &w, 1, p);
            }
        };
        const double dFrame = Best(50, Frame);
        CGraphics_FormattedText kText;
        SFormattedTextData kData;
        kData.dwFlags = 3;
        kData.fLineSpacing = 2.0f;
        CScene_ItemTooltip::FontRef hFont;
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
        const double dLayout = Best(50, [&] {
            for (int k = 0; k < 9; ++k)
            {
                kText.Create(hFont, TRectangle<float>(0.0f, 0.0f, 300.0f, 1.0f), &kData, s.c_str());
                kText.Create(hFont, TRectangle<float>(0.0f, 0.0f, 280.0f, 1.0f), &kData, L"A sword of the test");
            }
        });
        lpSR->Clear();
        std::printf("three tooltips, three calls each: %.3f ms per frame\n", dFrame * 1000.0);
        std::printf("  composition %.3f ms (%.0f %%), text layout %.3f ms (%.0f %%)\n", dCompose * 9000.0,
                    100.0 * dCompose * 9.0 / dFrame, dLayout * 1000.0, 100.0 * dLayout / dFrame);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchTooltip>(L"bench_item_tooltip", 1280, 720, "the item tooltip"); }
