// The account page on an engine: its drawn list read back from the screen
// (the highlight strengths, the difficulty icons, the text colours), and
// starting play with an account on the small sample level with the real
// world (the template, the placement, the flags, the starting equipment,
// the bag item, the creature cache, an existing local player).
#include "game_kyr_client_test_host.h"

#include "game_kyr_test_accounts.h"
#include "game_kyr_test_gui.h"

#include "game_preview_level.h"
#include "game_scene_chooseaccount.h"
#include "game_scene_chooseserver.h"
#include "game_systemdata_client.h"

#include "game_kyr_server_user.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_file_saver.h"
#include "core_ggui_list.h"
#include "core_ggui_renderer.h"

#include <string>
#include <vector>

namespace
{
const wchar_t* const kAccountPage = L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_account.guiscript";
const wchar_t* const kFemale = L"gamedata\\kyr\\creatures\\templates\\female_normal.creature";
const wchar_t* const kMale = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
const wchar_t* const kKolpia = L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature";

// A scratch folder of account files below the working folder.
class CAccountFolder : public accounttest::CScratch
{
public:
    explicit CAccountFolder(const wchar_t* lpName) : accounttest::CScratch(lpName) {}
    // One account with one character; the callback shapes the character.
    void Write(const wchar_t* lpFile, const wchar_t* lpName, const accounttest::Shape& kShape)
    {
        EXPECT_TRUE(accounttest::WriteAccount(Make(lpFile), lpName, kShape)) << lpName;
    }
};

// The page as the menu makes it, on the host's engine and GUI, with a bare
// preview level and the system data holding the host's client.
struct SPage
{
    SPage(CEngine_System& s, CG_Window* lpParent, const wchar_t* lpFolder)
    {
        s.InitalizeScene(&kPage, 0);
        const unsigned long n = lpParent->GetNumChildren();
        s.GetGuiRenderer()->CreateControlTreeFromFile(lpParent, kAccountPage);
        lpWindow =
            lpParent->GetNumChildren() > n ? lpParent->GetControlFromIndex(lpParent->GetNumChildren() - 1) : nullptr;
        kPage.InitGui(lpWindow);
        kPage.SetLevel(&kLevel);
        kPage.SetAccountFolder(lpFolder);
        kPage.HandleSystemMessage(0, 0, &kData);
    }
    ~SPage()
    {
        kData.lpClient = nullptr; // the host owns it
        kPage.SetLevel(nullptr);
        kPage.Destroy();
    }
    CSystemData kData;
    CLevel kLevel;
    CScene_ChooseAccount kPage;
    CG_Window* lpWindow = nullptr;
};

struct SLineBox
{
    float x, y, w, h;
};
SLineBox LineBox(CG_List* lpList, unsigned long i)
{
    const float fLine = lpList->GetLineHeight();
    return {lpList->GetScreenX() + 6.0f, lpList->GetScreenY() + 5.0f + 7.0f + fLine * static_cast<float>(i),
            lpList->GetWidth() - 30.0f - 36.0f, fLine};
}

int Channel(DWORD c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// The brightest pixel of a rectangle of a back buffer read once (w wide).
DWORD Brightest(const std::vector<unsigned long>& kPixels, int w, int x0, int y0, int x1, int y1)
{
    DWORD dwBest = 0;
    int dBest = -1;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const DWORD c = kPixels[static_cast<size_t>(y) * w + x];
            const int d = Channel(c, 16) + Channel(c, 8) + Channel(c, 0);
            if (d > dBest)
            {
                dBest = d;
                dwBest = c;
            }
        }
    return dwBest;
}

DWORD Mix(DWORD dwBack, DWORD dwFront, float a)
{
    DWORD r = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const float v = Channel(dwBack, shift) + a * (Channel(dwFront, shift) - Channel(dwBack, shift));
        r |= static_cast<DWORD>(v + 0.5f) << shift;
    }
    return r;
}

// What the world's rules make of the category and subtype: an item of
// both when they exist, else an empty slot (the sample rules hold a few
// variations per category).
bool Generated(CKyr_World& w, unsigned long dwCategory, unsigned long dwSubtype, const CDataBase_ItemInstance& kGot)
{
    CDataBase_ItemInstance kProbe;
    if (w.GenerateSpecifiedItem(dwCategory, 0, 1, 1, 1, 1, 0xFFFFFFFF, dwSubtype, 0xFFFFFFFF, 0xFFFFFFFF, kProbe) !=
        Res_Ok)
        return kGot.IsEmpty();
    return kGot.wItemTemplate == dwCategory && kGot.wVariation == dwSubtype;
}
} // namespace

// Three accounts of difficulty 0, 2 and 4; line 1 selected, the pointer over
// line 2. The highlight blends the element's colour (#5070A0) at 0.3 on the
// selected line and 0.1 under the pointer; each icon is its difficulty's
// disc (200, 40 + 40 d, 40); the text is orange, pale and white.
TEST(AccountPageDrawing, HighlightsIconsAndTextColoursReadBack)
{
    CAccountFolder kFolder(L"menus_accounts_draw");
    kFolder.Write(L"profile_03012026_000000.netuser", L"Alpha",
                  [](CKyrCommon_Character& c) { c.GetPlayerData().SetDifficulty(0); });
    kFolder.Write(L"profile_02012026_000000.netuser", L"Beta",
                  [](CKyrCommon_Character& c) { c.GetPlayerData().SetDifficulty(2); });
    kFolder.Write(L"profile_01012026_000000.netuser", L"Gamma",
                  [](CKyrCommon_Character& c) { c.GetPlayerData().SetDifficulty(4); });
    clienttest::RunClient(800, 600, [&](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        // As the game: the GUI atlas is the renderer's texture.
        TResourceManager<CGraphics_Texture>::THandleR hGui;
        s.GetGraphics()->GetTextureManager()->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
        s.GetGuiRenderer()->SetDefaultTexture(static_cast<CGraphics_Texture*>(hGui));
        SPage p(s, h.GetDesktop(), kFolder.kPath.c_str());
        ASSERT_NE(p.lpWindow, nullptr);
        p.kPage.Activate(0, nullptr);
        CG_List* lpList = p.kPage.GetAccountList();
        ASSERT_EQ(lpList->GetNumLines(), 3u);
        p.kPage.SelectAccount(1);
        s.Frame();
        const SLineBox kHover = LineBox(lpList, 2);
        POINT kPoint = {static_cast<LONG>(kHover.x + kHover.w - 30), static_cast<LONG>(kHover.y + 40)};
        ClientToScreen(s.GetHwnd(0), &kPoint);
        SetCursorPos(kPoint.x, kPoint.y);
        // The textures stream in: frames until line 0's icon shows (at most 10 s).
        const SLineBox k0 = LineBox(lpList, 0);
        for (int i = 0; i < 200; ++i)
        {
            s.Frame();
            frame_test::Pump();
            if (gui_test::Near(s.Pixel(static_cast<UINT>(k0.x + 24), static_cast<UINT>(k0.y + 23)), 0xC82828))
                break;
            Sleep(50);
        }
        const unsigned long kDiscs[3] = {0xC82828, 0xC87828, 0xC8C828};
        for (unsigned long i = 0; i < 3; ++i)
        {
            const SLineBox b = LineBox(lpList, i);
            EXPECT_TRUE(gui_test::Near(s.Pixel(static_cast<UINT>(b.x + 24), static_cast<UINT>(b.y + 23)), kDiscs[i]))
                << "line " << i << std::hex << " " << s.Pixel(static_cast<UINT>(b.x + 24), static_cast<UINT>(b.y + 23));
        }
        // The highlight, in the middle of each box (clear of icon and text).
        DWORD dwPlain[3];
        for (unsigned long i = 0; i < 3; ++i)
        {
            const SLineBox b = LineBox(lpList, i);
            dwPlain[i] = s.Pixel(static_cast<UINT>(b.x + b.w / 2), static_cast<UINT>(b.y + b.h / 2));
        }
        EXPECT_TRUE(gui_test::Near(dwPlain[1], Mix(dwPlain[0], 0x5070A0, 0.3f), 5))
            << std::hex << dwPlain[0] << " " << dwPlain[1];
        EXPECT_TRUE(gui_test::Near(dwPlain[2], Mix(dwPlain[0], 0x5070A0, 0.1f), 4))
            << std::hex << dwPlain[0] << " " << dwPlain[2];
        EXPECT_FALSE(gui_test::Near(dwPlain[1], dwPlain[2], 4)) << "0.3 and 0.1 differ";
        // The text from 50 into the box, 16 down.
        DWORD dwText[3];
        int w = 0, hh = 0;
        const std::vector<unsigned long> kBack = graphics_test::ReadBackBuffer(s.GetGraphics()->GetDevice(), &w, &hh);
        ASSERT_EQ(w, 800);
        ASSERT_EQ(hh, 600);
        for (unsigned long i = 0; i < 3; ++i)
        {
            const SLineBox b = LineBox(lpList, i);
            dwText[i] = Brightest(kBack, w, static_cast<int>(b.x + 50), static_cast<int>(b.y + 16),
                                  static_cast<int>(b.x + 110), static_cast<int>(b.y + 34));
        }
        const int r0 = Channel(dwText[0], 16), g0 = Channel(dwText[0], 8), b0 = Channel(dwText[0], 0);
        const int r1 = Channel(dwText[1], 16), g1 = Channel(dwText[1], 8), b1 = Channel(dwText[1], 0);
        const int r2 = Channel(dwText[2], 16), g2 = Channel(dwText[2], 8), b2 = Channel(dwText[2], 0);
        EXPECT_GT(r0, 180) << std::hex << dwText[0];
        EXPECT_GT(b0 * 10, r0 * 8) << "white " << std::hex << dwText[0];
        EXPECT_GT(r1, 180) << std::hex << dwText[1];
        EXPECT_LT(g1 * 10, r1 * 7) << "orange " << std::hex << dwText[1];
        EXPECT_LT(b1 * 10, r1 * 4) << "orange " << std::hex << dwText[1];
        EXPECT_GT(r2, 180) << std::hex << dwText[2];
        EXPECT_LT(b2 * 100, r2 * 93) << "pale " << std::hex << dwText[2];
        EXPECT_GT(b2 * 10, r2 * 5) << "pale " << std::hex << dwText[2];
        EXPECT_GT(g2, b2) << "pale " << std::hex << dwText[2];
        (void)g0;
        s.GetGuiRenderer()->SetDefaultTexture(nullptr);
    });
}

// The character kinds of the table: a new female (slot 5 holds subtype 92)
// and a male saved after play (slot 5 holds subtype 7, an item the player
// found).
TEST(StartPlay, ANewFemaleAndAPlayedMaleOnTheSmallLevel)
{
    CAccountFolder kFolder(L"menus_accounts_start");
    kFolder.Write(L"profile_02012026_000000.netuser", L"Freya", [](CKyrCommon_Character& c) {
        c.GetData().cGender = 1;
        c.GetData().kActiveItems[5].wItemTemplate = 3;
        c.GetData().kActiveItems[5].wVariation = 92;
        c.GetData().kItems[500].wItemTemplate = 19; // bread in the bag, not identified, cursed
        c.GetData().kItems[500].wVariation = 0;
        c.GetData().kItems[500].dwFlags = 0x1D;
        c.GetPlayerData().SetDifficulty(2);
    });
    kFolder.Write(L"profile_01012026_000000.netuser", L"Magnus", [](CKyrCommon_Character& c) {
        c.GetData().cGender = 0;
        c.GetData().kActiveItems[5].wItemTemplate = 3;
        c.GetData().kActiveItems[5].wVariation = 7;
        c.GetData().kActiveItems[5].dwFlags = 0x1;
    });
    clienttest::RunClient(800, 600, [&](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        CKyrClient_Client* lpClient = h.MakeClient();
        SPage p(s, h.GetDesktop(), kFolder.kPath.c_str());
        p.kPage.Activate(0, nullptr);
        ASSERT_EQ(p.kPage.GetAccountList()->GetNumLines(), 2u);

        // Without a client, or with the selection past the end, nothing starts.
        p.kData.lpClient = nullptr;
        p.kPage.SelectAccount(0);
        EXPECT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(60, 5, 60)),
                  static_cast<Result>(0));
        p.kData.lpClient = lpClient;
        p.kPage.GetAccountList()->ClearSelection();
        EXPECT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(60, 5, 60)),
                  static_cast<Result>(0));

        struct SCase
        {
            unsigned long dwLine;
            const wchar_t* lpName;
            const wchar_t* lpTemplate;
            int bNew;
        };
        const SCase kCases[] = {{0, L"Freya", kFemale, 1}, {1, L"Magnus", kMale, 0}};
        for (const SCase& c : kCases)
        {
            p.kPage.SelectAccount(c.dwLine);
            const CMath_Vector3 vStart(60.0f, 5.0f, 62.0f);
            ASSERT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), vStart), Res_Ok) << c.lpName;
            CKyr_World& w = *lpClient->GetWorld();
            ASSERT_TRUE(w.IsInitialized());
            EXPECT_EQ(lpClient->GetControlledEntityID(), 0ull);
            CKyr_DynamicEntity* lpPlayer = w.GetLevel()->GetDynamicEntityByID(0);
            ASSERT_NE(lpPlayer, nullptr) << c.lpName;
            CDataBase_CreatureHandle hTemplate;
            w.GetCreatureManager()->CreateResource(hTemplate, c.lpTemplate, 0, 3);
            EXPECT_TRUE(lpPlayer->GetCreatureHandle() == static_cast<CDataBase_Creature*>(hTemplate)) << c.lpName;
            EXPECT_NEAR(lpPlayer->GetVS()->kPosition.y, 6.0f, 1e-4f) << "1.0 above the start";
            EXPECT_NEAR(lpPlayer->GetVS()->kPosition.x, 60.0f, 1e-4f);
            EXPECT_NE(lpPlayer->dwFlags & 0x20u, 0u);
            // The controller of radius 0.5 and height 1.0. (The group call
            // finds no AI node on a player entity and changes nothing.)
            if (lpPlayer->GetController().IsValid())
            {
                EXPECT_EQ(lpPlayer->GetController()->GetRadius(), 0.5f);
                EXPECT_EQ(lpPlayer->GetController()->GetHeight(), 1.0f);
            }
            else
                ADD_FAILURE() << "no physics controller for " << c.lpName;
            EXPECT_STREQ(lpPlayer->GetNameEx().Get(), c.lpName);
            CDataBase_CreatureData& d = *lpPlayer->GetCreatureData();
            EXPECT_STREQ(d.szName, c.lpName);
            EXPECT_TRUE(Generated(w, 31, 82, d.kItems[0])) << "the bag item in every case";
            if (c.bNew)
            {
                const unsigned long kTable[7][3] = {{5, 3, 19}, {6, 2, 13}, {9, 1, 0}, {11, 4, 11},
                                                    {7, 7, 1},  {8, 18, 1}, {1, 0, 1}};
                for (const auto& t : kTable)
                {
                    EXPECT_TRUE(Generated(w, t[1], t[2], d.kActiveItems[t[0]])) << "slot " << t[0];
                    EXPECT_EQ(d.kActiveItems[t[0]].dwFlags & 0x1Du, 0u) << "slot " << t[0];
                }
                EXPECT_FALSE(d.kActiveItems[9].IsEmpty()) << "gloves 0 exist in the sample rules";
                EXPECT_EQ(d.kItems[500].dwFlags, 0x1Cu) << "bag items lose only bit 0x1";
                EXPECT_EQ(w.GetPlayerData()->GetDifficulty(), 2u)
                    << "the player data is handed over; the account's: "
                    << p.kPage.GetAccounts().Get(0)->GetCurrentCharacter()->GetPlayerData().GetDifficulty();
            }
            else
            {
                EXPECT_EQ(d.kActiveItems[5].wVariation, 7) << "a played character keeps his equipment";
                EXPECT_EQ(d.kActiveItems[5].dwFlags, 0x1u);
                EXPECT_TRUE(d.kActiveItems[6].IsEmpty());
            }
        }
        // The cache requests were released: a later request holds the only
        // reference besides the manager's own.
        CKyr_World& w = *lpClient->GetWorld();
        CDataBase_CreatureHandle hProbe;
        w.GetCreatureManager()->CreateResource(hProbe, kKolpia, 0, 3);
        ASSERT_NE(hProbe.GetHandle(), nullptr);
        const unsigned long dwWithProbe = hProbe.GetHandle()->GetRefCount();
        p.kPage.SelectAccount(1);
        p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(60.0f, 5.0f, 62.0f));
        CDataBase_CreatureHandle hAgain;
        lpClient->GetWorld()->GetCreatureManager()->CreateResource(hAgain, kKolpia, 0, 3);
        ASSERT_NE(hAgain.GetHandle(), nullptr);
        EXPECT_LE(hAgain.GetHandle()->GetRefCount(), dwWithProbe + 1) << "nothing held beyond the probes";
    });
}

// A local player already in the level (the map could not be loaded anew):
// with identifier 0 it is reused and no twin is added; with another
// identifier the template is added as identifier 0 beside it.
TEST(StartPlay, AnExistingLocalPlayer)
{
    CAccountFolder kFolder(L"menus_accounts_existing");
    kFolder.Write(L"profile_01012026_000000.netuser", L"Ida", [](CKyrCommon_Character& c) { c.GetData().cGender = 1; });
    clienttest::RunClient(800, 600, [&](clienttest::CHostSystem& s, clienttest::CHostScene& h) {
        CKyrClient_Client* lpClient = h.MakeClient();
        SPage p(s, h.GetDesktop(), kFolder.kPath.c_str());
        p.kData.lpClient = lpClient;
        p.kPage.Activate(0, nullptr);
        ASSERT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(60, 5, 62)), Res_Ok);
        CKyr_Level& kLevel = *lpClient->GetWorld()->GetLevel();
        auto CountID0 = [&]() {
            unsigned long n = 0;
            for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
                n += kLevel.GetDynamicEntityByIndex(i) && kLevel.GetDynamicEntityByIndex(i)->GetID() == 0;
            return n;
        };
        ASSERT_EQ(CountID0(), 1u);
        // The next load fails (no physics system): the level keeps its player.
        lpClient->SetPhysicsSystem(nullptr);
        ASSERT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(70, 5, 62)), Res_Ok);
        EXPECT_EQ(CountID0(), 1u) << "no twin with identifier 0";
        EXPECT_TRUE(
            Generated(*lpClient->GetWorld(), 31, 82, kLevel.GetDynamicEntityByID(0)->GetCreatureData()->kItems[0]));
        // A local player under another identifier: the template joins it as 0.
        kLevel.GetDynamicEntityByID(0)->SetID(kLevel.GetUniqueDynamicEntityID());
        ASSERT_EQ(CountID0(), 0u);
        const unsigned long dwBefore = kLevel.GetNumDynamicEntities();
        ASSERT_EQ(p.kPage.StartGameWithAccount(clienttest::SmallLevel(), CMath_Vector3(70, 5, 62)), Res_Ok);
        EXPECT_EQ(CountID0(), 1u);
        EXPECT_EQ(kLevel.GetNumDynamicEntities(), dwBefore + 1);
        EXPECT_NE(s.LogText().find(L"...player dynamic entity exists, do not generate new player..."),
                  std::wstring::npos);
        lpClient->SetPhysicsSystem(&h.kPhysics);
    });
}
