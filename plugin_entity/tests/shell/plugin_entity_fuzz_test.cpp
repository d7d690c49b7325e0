// Bad input: damaged config files, and random messages to the 3D view and
// the tool window through every tab and edit mode. Bounded and seeded.
#include "plugin_entity_test_support.h"

#include "core_gui_tab.h"
#include "core_gui_window.h"

#include <cmath>
#include <random>

using namespace entitytest;

namespace
{
// The order matches SConfigKept::kBytes, so one index picks both a path and its intact content.
const wchar_t* const kFiles[2] = {L"config\\plugin_entity.txt", L"config\\plugin_entity_keytable.txt"};

// Works on its own copy and applies one to eight random edits: overwrite, erase or insert a byte,
// or cut the tail off.
std::vector<unsigned char> Damaged(std::vector<unsigned char> k, std::mt19937& r)
{
    if (k.empty())
        k.assign(4, 0);
    const int n = 1 + static_cast<int>(r() % 8);
    for (int i = 0; i < n; ++i)
    {
        // The modulo needs a non-empty buffer, which the padding above guarantees for the first
        // edit and the refill below for the later ones.
        const size_t at = r() % k.size();
        switch (r() % 4)
        {
            case 0: k[at] = static_cast<unsigned char>(r()); break;
            case 1: k.erase(k.begin() + static_cast<long>(at)); break;
            case 2: k.insert(k.begin() + static_cast<long>(at), static_cast<unsigned char>(r())); break;
            default: k.resize(at); break;
        }
        // Erasing the last byte or cutting at position 0 empties the buffer, and the next edit
        // would then divide by zero.
        if (k.empty())
            k.push_back(static_cast<unsigned char>(r()));
    }
    return k;
}

bool Finite(const CMath_Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
} // namespace

TEST(EntityFuzz, DamagedConfigFilesStartWithWhatWasReadable)
{
    SConfigKept kKept;
    // The fixed seed repeats the same damage on every run, so a reported case number can be
    // reproduced.
    std::mt19937 r(1340);
    for (int i = 0; i < 16; ++i)
    {
        // Even cases damage the configuration and odd ones the key table, eight of each.
        const int f = i % 2;
        plugintest::WriteBytes(kFiles[f], Damaged(kKept.kBytes[f], r));
        // The other file is written whole each time, because the previous case left it damaged.
        plugintest::WriteBytes(kFiles[1 - f], kKept.kBytes[1 - f]);
        CBooted s;
        const unsigned long a = s->GetKeyTable()->GetKeyAlias(0, 0, 'Q');
        // Whatever the damage, a lookup must give either no binding or one of the two valid
        // actions, never a number out of the file.
        EXPECT_TRUE(a == CSys_KeyAliasTable::Unbound || a < 2) << "case " << i;
        if (f == 0)
            EXPECT_EQ(a, static_cast<unsigned long>(CPluginSystem::Action_RotateModelCW)) << "the key table was intact";
        // The grid size is the same whether or not the configuration file was the damaged one.
        EXPECT_EQ(s->GetGridSize(), 6.0f);
    }
}

TEST(EntityFuzz, RandomMessagesThroughEveryTabAndMode)
{
    UseFixedClock();
    SConfigKept kKept;
    CBooted s;
    // With a root in the graph and an imported model, random clicks can really place entities
    // instead of ending early.
    ShowRootOnly(s->GetEntityDesign()->GetNodeWorkspace());
    s->SetImportedModel(L"models\\editor\\box.model");
    std::mt19937 r(13401);
    const unsigned int kViewMessages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_RBUTTONDOWN, WM_RBUTTONUP, WM_MBUTTONDOWN,
                                          WM_MBUTTONUP,   WM_MOUSEWHEEL, WM_MOUSEMOVE,   WM_KEYDOWN,   WM_KEYUP,
                                          WM_CHAR,        WM_SIZE};
    // Keys of the view and others; F5 is left out (it writes a file per frame).
    const unsigned long kKeys[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_DELETE, VK_NEXT, VK_HOME,
                                   VK_END,  VK_F4,    VK_F6, 'Q',     'E',       VK_F9,   0x00};
    HWND hView = Host()->lp3DPage->GetHwnd(), hTool = Host()->lpToolPage->GetHwnd();
    for (int i = 0; i < 10000; ++i)
    {
        // Steps of 0 to 399 ms let releases fall on both sides of the click time, so short clicks
        // and long holds both occur.
        gNow += r() % 400;
        if (i % 500 == 0)
        {
            s->GetTab()->ActivateTab(r() % CPluginSystem::NumTabs);
            s->GetLevel()->SetCurrentEditMode(r() % 9);
        }
        if (r() % 4 == 0)
        {
            const unsigned int m = r() % 3 == 0 ? GWM_Changed : GWM_Click;
            unsigned long dwID = r() % 60;
            // The menu buttons open modal popups (the menus' cases choose from them).
            if (m == GWM_Click && dwID <= CPluginSystem::Control_CameraMenu && dwID % 2 == 0)
                ++dwID;
            s->MessageLoop_Desktop(hTool, m, dwID, static_cast<long long>(r() % 60));
        }
        else
        {
            const unsigned int m = kViewMessages[r() % (sizeof(kViewMessages) / sizeof(kViewMessages[0]))];
            unsigned long long w = (static_cast<unsigned long long>(r()) << 16) ^ r();
            // A random value would rarely be a key the view knows, so key messages draw from the
            // list.
            if (m == WM_KEYDOWN || m == WM_KEYUP)
                w = kKeys[r() % (sizeof(kKeys) / sizeof(kKeys[0]))];
            // Positions reach 899 by 699, beyond the 800 by 600 view. WM_SIZE gets the same value
            // as its new size, which may be zero.
            const long long l = static_cast<long long>(MAKELPARAM(r() % 900, r() % 700));
            s->MessageLoop_Plugin(hView, m, w, l);
        }
        if (i % 100 == 0)
            s->MoveTime();
        if (i % 1000 == 0)
            s->Render();
        // Checked after every message, so the failure names the one that broke the camera; a NaN
        // would otherwise spread through all later movement.
        ASSERT_TRUE(Finite(s->GetCamera()->GetPosition())) << "message " << i;
        ASSERT_TRUE(Finite(s->GetCamera()->GetFront())) << "message " << i;
    }
    // The random run can end with keys still held, so they are released before the tab and the
    // edit mode are put back.
    for (unsigned long k : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_DELETE, VK_NEXT})
        s->MessageLoop_Plugin(hView, WM_KEYUP, k, 0);
    s->GetTab()->ActivateTab(0);
    s->GetLevel()->SetCurrentEditMode(0);
}
