// The window scene: binding, the callback through the private data, show
// and hide, the system data from message type 0.
#include "game_scene_window.h"

#include "core_ggui_window.h"

#include <gtest/gtest.h>

namespace
{
// Overrides the virtual handler that the static MessageCallback reaches. It answers Processed, so
// a forwarded message can be told from the Unprocessed of a call that found no scene.
class CRecordingScene : public CScene_Window
{
public:
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage, unsigned long,
                                 void*) override
    {
        lpLastReceiver = lpReceiver;
        dwLastMessage = dwMessage;
        return Processed;
    }
    CG_Window* lpLastReceiver = nullptr;
    unsigned long dwLastMessage = 0;
};
} // namespace

TEST(WindowScene, BindsShowsHidesAndForwardsMessages)
{
    CG_Window kRoot;
    CG_Window* lpChild = kRoot.AddWindow(1);
    ASSERT_NE(lpChild, nullptr);
    *lpChild->GetControlName() = L"ok";
    CRecordingScene kScene;
    // Shown first, so that the hidden state checked after InitGui comes from the binding and not
    // from the window's initial state.
    kRoot.Show();
    ASSERT_EQ(kScene.InitGui(&kRoot), Res_Ok);
    EXPECT_EQ(kRoot.GetPrivateData(), &kScene);
    EXPECT_FALSE(kRoot.IsVisible());
    EXPECT_NE(kRoot.GetStyle() & CGWS_CanChangeZ, 0u);
    EXPECT_EQ(kScene.FindControl(L"ok"), lpChild);
    EXPECT_EQ(kScene.FindControl(L"missing"), nullptr);
    kScene.Activate(0, nullptr);
    EXPECT_TRUE(kRoot.IsVisible());
    kScene.Deactivate(0, nullptr);
    EXPECT_FALSE(kRoot.IsVisible());
    // The callback is static and gets no scene argument: it finds kScene through the private data
    // of the receiver, kRoot, not of the sender lpChild.
    EXPECT_EQ(CScene_Window::MessageCallback(&kRoot, lpChild, Message_Clicked, 0, nullptr), Processed);
    EXPECT_EQ(kScene.lpLastReceiver, &kRoot);
    EXPECT_EQ(kScene.dwLastMessage, static_cast<unsigned long>(Message_Clicked));
    // With the private data cleared there is no scene to forward to, so the same call now yields
    // Unprocessed.
    kRoot.SetPrivateData(nullptr);
    EXPECT_EQ(CScene_Window::MessageCallback(&kRoot, lpChild, Message_Clicked, 0, nullptr), Unprocessed);
    EXPECT_EQ(CScene_Window::MessageCallback(nullptr, lpChild, Message_Clicked, 0, nullptr), Unprocessed);
}

TEST(WindowScene, WithoutWindowAndSystemMessages)
{
    CRecordingScene kScene;
    EXPECT_EQ(kScene.InitGui(nullptr), Res_Ok);
    EXPECT_EQ(kScene.Activate(0, nullptr), Res_Ok);
    EXPECT_EQ(kScene.Deactivate(0, nullptr), Res_Ok);
    EXPECT_EQ(kScene.FindControl(L"ok"), nullptr);
    int dData = 0;
    // Type 1 is refused and must leave the system data null, although a valid pointer comes with
    // it.
    EXPECT_EQ(kScene.HandleSystemMessage(1, 0, &dData), Res_Error);
    EXPECT_EQ(kScene.GetSystemData(), nullptr);
    EXPECT_EQ(kScene.HandleSystemMessage(0, 0, &dData), Res_Ok);
    // dData is a plain int standing in for the system data, so only the addresses are compared.
    EXPECT_EQ(static_cast<void*>(kScene.GetSystemData()), static_cast<void*>(&dData));
}
