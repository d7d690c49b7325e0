// The scene list of the engine system and the scene's own operations, on a
// system that was not booted (the scene list needs no device).
#include "ulmex_test_system.h"

#include "core_ggui_messages.h"
#include "core_ggui_popup.h"

using namespace engine_test;

namespace
{
// A system with the shared popup on its desktop (as the boot leaves it)
// and a record of every call.
struct SSceneBench
{
    // Members are built in declaration order and destroyed in reverse, so the order matters:
    // kSystem takes the address of kCalls, and lpDesktop is read from kSystem. Moving either one
    // up would use an object that does not exist yet.
    logtest::CScratchLog kLog{L"ulmex_scene_test_log.htm"};
    CCallLog kCalls;
    CTestSystem kSystem{&kCalls};
    CG_Window* lpDesktop = kSystem.GetGui()->GetDesktopWindow();
    CG_Popup* lpPopup = nullptr;

    // The runner below uses the default, so its cases start with exactly one child on the desktop:
    // a hidden popup, added before any scene window. lpPopup stays null when false is passed.
    explicit SSceneBench(bool bWithPopup = true)
    {
        if (bWithPopup)
        {
            lpPopup = lpDesktop->AddPopup(0);
            lpPopup->Hide();
        }
    }
    CTestScene* Add(const std::string& kName)
    {
        // kName becomes the prefix of the scene's records, as in "first:Activate". The bench does
        // not delete the scene after handing it to the system.
        CTestScene* lpScene = new CTestScene(&kCalls, kName);
        kSystem.AddScene(lpScene);
        return lpScene;
    }
    size_t LogCount(const wchar_t* lpLine) { return CEngineHost::Count(kLog.Text(), lpLine); }
};

struct SSceneCase
{
    const char* lpName;
    std::function<void(SSceneBench&)> kCheck;
};

// The lambdas return void because the ASSERT_ macros need that. A failed ASSERT_ leaves only its
// own case, and the later ones still run.
const SSceneCase kSceneCases[] = {
    {"the first scene added is active without an Activate call; a later activation deactivates it first",
     [](SSceneBench& b) {
         CTestScene* lpFirst = b.Add("first");
         CTestScene* lpSecond = b.Add("second");
         EXPECT_EQ(b.kSystem.GetActiveScene(), lpFirst);
         EXPECT_EQ(b.kCalls.Count("first:Activate"), 0u);
         // Index 1 is the second scene added, and 7 is passed through to end up in its
         // dwActivateParam.
         EXPECT_EQ(b.kSystem.ActivateScene(1, 7, nullptr), Res_Ok);
         EXPECT_EQ(b.kSystem.GetActiveScene(), lpSecond);
         EXPECT_EQ(lpSecond->dwActivateParam, 7u);
         EXPECT_TRUE(b.kCalls.InOrder({"first:Deactivate", "second:Activate"})) << b.kCalls.Text();
         EXPECT_FALSE(lpFirst->GetDesktop()->IsVisible());
         EXPECT_TRUE(lpSecond->GetDesktop()->IsVisible());
     }},
    {"activation hides other scenes' windows and plain children, popups keep their state",
     [](SSceneBench& b) {
         b.Add("first");
         CTestScene* lpSecond = b.Add("second");
         // This window belongs to no scene, which shows that activation hides more than the
         // windows of the other scenes.
         CG_Window* lpOther = b.lpDesktop->AddWindow(50);
         // The popup is shown before one activation and hidden before the next, so the case
         // catches both a popup wrongly hidden and one wrongly shown.
         b.lpPopup->Show();
         b.kSystem.ActivateScene(0, 0, nullptr);
         EXPECT_FALSE(lpOther->IsVisible());
         EXPECT_FALSE(lpSecond->GetDesktop()->IsVisible());
         EXPECT_TRUE(b.lpPopup->IsVisible());
         b.lpPopup->Hide();
         b.kSystem.ActivateScene(1, 0, nullptr);
         EXPECT_FALSE(b.lpPopup->IsVisible());
     }},
    {"activating by 0xFFFFFFFF takes the last scene and never hides the desktop's last child",
     [](SSceneBench& b) {
         CTestScene* lpFirst = b.Add("first");
         CTestScene* lpSecond = b.Add("second");
         // Added after both scenes so that the last child is not a scene's window. The same kind
         // of window is hidden in the case above, where the scene is activated by a real index.
         b.lpDesktop->AddWindow(50);
         CG_Window* lpLast = b.lpDesktop->GetControlFromIndex(b.lpDesktop->GetNumChildren() - 1);
         // If the last child were the second scene's own window, finding it visible would prove
         // nothing about the exception.
         ASSERT_NE(lpLast, lpSecond->GetDesktop());
         EXPECT_EQ(b.kSystem.ActivateScene(0xFFFFFFFF, 0, nullptr), Res_Ok);
         EXPECT_EQ(b.kSystem.GetActiveScene(), lpSecond);
         EXPECT_TRUE(lpLast->IsVisible());
         EXPECT_TRUE(lpSecond->GetDesktop()->IsVisible());
         EXPECT_FALSE(lpFirst->GetDesktop()->IsVisible());
     }},
    {"an index outside the list leaves no scene active",
     [](SSceneBench& b) {
         b.Add("first");
         // With one scene, index 1 is just past the end. The call still answers Res_Ok, and the
         // old scene is deactivated although none takes its place.
         EXPECT_EQ(b.kSystem.ActivateScene(1, 0, nullptr), Res_Ok);
         EXPECT_EQ(b.kSystem.GetActiveScene(), nullptr);
         EXPECT_EQ(b.kCalls.Count("first:Deactivate"), 1u);
         EXPECT_EQ(b.kSystem.ActivateScene(0, 0, nullptr), Res_Ok);
         // The count stays at 1 because no scene was active when index 0 was activated, so there
         // was nothing to deactivate.
         EXPECT_EQ(b.kCalls.Count("first:Deactivate"), 1u);
     }},
    {"0xFFFFFFFF with an empty list deactivates nothing and activates nothing",
     [](SSceneBench& b) {
         EXPECT_EQ(b.kSystem.ActivateScene(0xFFFFFFFF, 0, nullptr), Res_Ok);
         EXPECT_EQ(b.kSystem.GetActiveScene(), nullptr);
         EXPECT_TRUE(b.kCalls.kCalls.empty());
     }},
    {"system messages: one scene answers for itself, 0xFFFFFFFF reaches all, the count is outside",
     [](SSceneBench& b) {
         CTestScene* lpFirst = b.Add("first");
         CTestScene* lpSecond = b.Add("second");
         // The first scene's own answer comes back when it is addressed by index, but it does not
         // spoil the Res_Ok of the send to all scenes.
         lpFirst->eSystemMessageResult = Res_Error;
         EXPECT_EQ(b.kSystem.SendMessageToScene(0, 3, 4, nullptr), Res_Error);
         EXPECT_EQ(b.kSystem.SendMessageToScene(0xFFFFFFFF, 5, 6, nullptr), Res_Ok);
         // With two scenes, index 2 equals the count and is refused; the pair {8, 9} appears in
         // neither record below.
         EXPECT_EQ(b.kSystem.SendMessageToScene(2, 8, 9, nullptr), Res_Error);
         EXPECT_EQ(lpFirst->kSystemMessages, (std::vector<std::pair<DWORD, DWORD>>{{3, 4}, {5, 6}}));
         EXPECT_EQ(lpSecond->kSystemMessages, (std::vector<std::pair<DWORD, DWORD>>{{5, 6}}));
     }},
    {"the mouse on the right and bottom edges is inside, past them outside",
     [](SSceneBench& b) {
         CTestScene* lpScene = b.Add("first");
         // The last two values are width and height: the right edge is 10 + 30 = 40 and the bottom
         // edge 20 + 40 = 60. So (40, 60) is inside and x = 40.01 is outside.
         TRectangle<float> kRect(10.0f, 20.0f, 30.0f, 40.0f);
         const struct
         {
             float x, y;
             int dInside;
         } kPoints[] = {{10, 20, 1}, {40, 60, 1}, {25, 60, 1}, {40.01f, 30, 0}, {20, 60.01f, 0}, {9.99f, 30, 0}};
         for (const auto& p : kPoints)
         {
             b.kSystem.GetMouse()->SetMousePos(p.x, p.y);
             EXPECT_EQ(lpScene->IsMouseInsideRect(kRect), p.dInside) << p.x << ", " << p.y;
         }
     }},
    {"initialisation gives every service; the window id is the scene's index",
     [](SSceneBench& b) {
         // A scene ahead of the tested one makes its index 1, so a window id left at 0 would be
         // noticed.
         b.Add("first");
         CTestScene* lpScene = b.Add("second");
         CTestSystem& s = b.kSystem;
         EXPECT_EQ(lpScene->GetSystem(), &s);
         EXPECT_EQ(lpScene->GetEngineSystem(), &s);
         EXPECT_EQ(lpScene->GetGraphics(), s.GetGraphics());
         EXPECT_EQ(lpScene->GetMouse(), s.GetMouse());
         EXPECT_EQ(lpScene->GetConsole(), s.GetConsole());
         EXPECT_EQ(lpScene->GetFrameTimer(), s.GetFrameTimer());
         EXPECT_EQ(lpScene->GetGameTimer(), s.GetGameTimer());
         EXPECT_EQ(lpScene->GetStreamer(), s.GetStreamer());
         EXPECT_EQ(lpScene->GetGuiDesktop(), b.lpDesktop);
         ASSERT_NE(lpScene->GetDesktop(), nullptr);
         EXPECT_EQ(lpScene->GetDesktop()->GetID(), 1u);
         // Written after the scene was initialised, so the scene must read the system's live
         // values and not a copy taken at that time.
         s.GetStats()[4] = 0.25f;
         EXPECT_EQ(lpScene->GetStats(4), 0.25f);
         EXPECT_EQ(b.kCalls.IndexOf("second:Create"), 1);
     }},
    {"a child has no window, the parent's user data, and its parent only after its Create",
     [](SSceneBench& b) {
         CTestScene* lpParent = b.Add("parent");
         // The user data must be set before InitializeScene, since the child receives it there.
         lpParent->SetUserData(42, lpParent);
         CTestScene kChild(&b.kCalls, "child");
         const unsigned long dwChildren = b.lpDesktop->GetNumChildren();
         EXPECT_EQ(lpParent->InitializeScene(kChild), Res_Ok);
         EXPECT_EQ(kChild.GetDesktop(), nullptr);
         EXPECT_EQ(b.lpDesktop->GetNumChildren(), dwChildren);
         EXPECT_EQ(kChild.GetUserDwordData(), 42u);
         EXPECT_EQ(kChild.GetUserVoidData(), lpParent);
         EXPECT_FALSE(kChild.bParentAtCreate);
         EXPECT_EQ(kChild.GetSystem(), &b.kSystem);
         // The flag above shows that the parent was not set during Create; this message arriving
         // at the parent shows that it is set by the time InitializeScene returns.
         kChild.SendMessageToParent(9, 0, nullptr);
         EXPECT_EQ(lpParent->kNodeMessages, std::vector<unsigned long>{9});
         EXPECT_EQ(b.kSystem.GetNumScenes(), 1u);
     }},
    {"a scene initialised with a window but not listed takes the last listed index and stays inactive",
     [](SSceneBench& b) {
         b.Add("first");
         b.Add("second");
         CTestScene kClient(&b.kCalls, "client");
         // The id comes from the list's length, 2 - 1 = 1, so it repeats the id of the second
         // scene's window. Window ids are therefore not unique once unlisted scenes exist.
         EXPECT_EQ(b.kSystem.InitalizeScene(&kClient, 1), Res_Ok);
         ASSERT_NE(kClient.GetDesktop(), nullptr);
         EXPECT_EQ(kClient.GetDesktop()->GetID(), 1u);
         EXPECT_EQ(b.kSystem.GetNumScenes(), 2u);
         EXPECT_NE(b.kSystem.GetActiveScene(), &kClient);
         EXPECT_EQ(b.kCalls.Count("client:Activate"), 0u);
     }},
    {"null scenes are refused with a log line and change nothing",
     [](SSceneBench& b) {
         EXPECT_EQ(b.kSystem.AddScene(nullptr), Res_Error);
         EXPECT_EQ(b.kSystem.InitalizeScene(nullptr, 1), Res_Error);
         EXPECT_EQ(b.kSystem.GetNumScenes(), 0u);
         EXPECT_EQ(b.kSystem.GetActiveScene(), nullptr);
         // The one child is the bench's popup, so neither refused call left a window behind.
         EXPECT_EQ(b.lpDesktop->GetNumChildren(), 1u);
         EXPECT_EQ(b.LogCount(L"CEngine_System:: critical error: failed to add scene"), 1u);
         // One line for each refusal: the failed AddScene does not also log the initialisation
         // error.
         EXPECT_EQ(b.LogCount(L"CEngine_System:: critical error: failed to initialize scene"), 1u);
     }},
    {"a popup opens on the shared popup with the caller's anchor, owner and id",
     [](SSceneBench& b) {
         CTestScene* lpScene = b.Add("first");
         // The leftover item shows that opening the popup empties it; the item count is expected
         // to be 0 below.
         b.lpPopup->AddPopupItem(1, L"stale", 0, CG_Popup::ItemType_Normal);
         CG_Window* lpOwner = lpScene->GetDesktop();
         // After the owner and id come the x and y origin, the alignment, the width (120) and the
         // line height (18).
         CG_Popup* lpPopup = lpScene->CreatePopup(lpOwner, 77, 100.0f, 50.0f, 3, 120.0f, 18.0f);
         // The shared popup itself is returned, not a new one, so opening it again replaces what
         // an earlier caller put there.
         ASSERT_EQ(lpPopup, b.lpPopup);
         EXPECT_EQ(lpPopup->GetOriginX(), 100.0f);
         EXPECT_EQ(lpPopup->GetOriginY(), 50.0f);
         EXPECT_EQ(lpPopup->GetAlignment(), 3u);
         EXPECT_EQ(lpPopup->GetLineHeight(), 18.0f);
         EXPECT_EQ(lpPopup->GetCallbackWindow(), lpOwner);
         EXPECT_EQ(lpPopup->GetPopupID(), 77u);
         EXPECT_EQ(lpPopup->GetWidth(), 120.0f);
         EXPECT_EQ(lpPopup->GetNumItems(), 0u);
         EXPECT_TRUE(lpPopup->IsVisible());
     }},
    {"no popup without a GUI desktop or without a popup on it",
     [](SSceneBench& b) {
         // This scene was never initialised and so has no system to work with; each call must
         // answer with its failure value.
         CTestScene kLoose(&b.kCalls, "loose");
         EXPECT_EQ(kLoose.CreatePopup(nullptr, 1, 0, 0, 0, 10, 10), nullptr);
         EXPECT_EQ(kLoose.ActivateScene(0, 0, nullptr), Res_Error);
         EXPECT_EQ(kLoose.InitializeScene(kLoose), Res_Error);
         TRectangle<float> kUnit(0.0f, 0.0f, 1.0f, 1.0f);
         EXPECT_EQ(kLoose.IsMouseInsideRect(kUnit), 0);
         // From here the other path is tested: the scene added next is initialised, but the
         // desktop no longer holds a popup. b.lpPopup must not be used after this.
         b.lpDesktop->RemoveAllControls();
         CTestScene* lpScene = b.Add("first");
         EXPECT_EQ(lpScene->CreatePopup(nullptr, 1, 0, 0, 0, 10, 10), nullptr);
     }},
};
} // namespace

TEST(EngineScenes, SceneListEdgeCases)
{
    for (const SSceneCase& kCase : kSceneCases)
    {
        // Adds the case's name to any failure message, since all cases share one test.
        SCOPED_TRACE(kCase.lpName);
        // A new bench for each case keeps scenes, call records and the log from carrying over. It
        // is destroyed before the next one opens the log file of the same name.
        SSceneBench kBench;
        kCase.kCheck(kBench);
    }
}
