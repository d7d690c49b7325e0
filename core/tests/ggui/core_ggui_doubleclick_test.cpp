// The second left press on the same window within the double-click time is
// followed by Message_LButtonDblClk; a list takes it as a press.
#include "core_ggui_list.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(CGDoubleClick, ASecondPressOnTheSameWindowInTimeIsADoubleClick)
{
    struct SCase
    {
        unsigned long dwTime;
        bool bSecondOnOther;
        int iDoubles; // after four clicks
    };
    const SCase kCases[] = {
        {0xFFFFFFFF, false, 2}, // pairs: 1-2 and 3-4
        {0xFFFFFFFF, true, 0},  // the second press goes to another window
        {0, false, 0},          // no time is short enough
    };
    for (const SCase& c : kCases)
    {
        CTestGui g;
        EXPECT_EQ(g.kSystem.GetDoubleClickTime(), 0u) << "off until the owner sets a time";
        g.kSystem.SetDoubleClickTime(c.dwTime);
        EXPECT_EQ(g.kSystem.GetDoubleClickTime(), c.dwTime);
        CG_Window* a = CTestGui::Place(g.lpDesktop->AddWindow(1), L"A", 10, 10, 100, 100);
        CG_Window* b = CTestGui::Place(g.lpDesktop->AddWindow(2), L"B", 200, 10, 100, 100);
        for (int i = 0; i < 4; ++i)
        {
            const bool bOther = c.bSecondOnOther && i % 2 == 1;
            g.Click(bOther ? 250.0f : 50.0f, 50.0f);
        }
        EXPECT_EQ(g.kRecorder.Count(a, Message_LButtonDblClk) + g.kRecorder.Count(b, Message_LButtonDblClk),
                  c.iDoubles)
            << c.dwTime << " " << c.bSecondOnOther;
        // The press itself is always delivered, the double click after it.
        EXPECT_EQ(g.kRecorder.Count(a, Message_LButtonDown) + g.kRecorder.Count(b, Message_LButtonDown), 4);
        if (c.iDoubles)
        {
            const std::vector<unsigned long> k = g.kRecorder.To(a);
            const auto it = std::find(k.begin(), k.end(), static_cast<unsigned long>(Message_LButtonDblClk));
            ASSERT_NE(it, k.begin());
            EXPECT_EQ(*(it - 1), static_cast<unsigned long>(Message_LButtonDown));
        }
    }
}

TEST(CGDoubleClick, AListSelectsTheLineAndNotifiesTheDoubleClick)
{
    CTestGui g;
    g.kSystem.SetDoubleClickTime(0xFFFFFFFF);
    CG_List* lpList = CTestGui::Place(g.lpDesktop->AddList(1), L"L", 0, 0, 200, 300);
    ASSERT_NE(lpList, nullptr);
    lpList->SetLineHeight(64);
    for (int i = 0; i < 3; ++i)
        lpList->AddLine();
    g.Click(20, 64 + 30);
    g.Click(20, 64 + 30);
    EXPECT_EQ(lpList->GetSelectedLine(), 1u);
    EXPECT_EQ(g.kRecorder.Count(lpList, Message_LButtonDblClk), 1);

}
