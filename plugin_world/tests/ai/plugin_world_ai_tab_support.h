// Support of the "AI System" tab's tests: the booted plug-in on a copy of
// the small sample level (48 m sectors, 3 x 2) with the tab in front, the
// level's own AI data emptied, the camera put over a point, a fake clock for
// the clicks, real clicks on the page's controls, synthetic 3D-view messages
// and the screen point of a world point.
#pragma once

#include "plugin_world_panels_support.h"

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_scrollbar.h"
#include "core_system_timer.h"
#include "plugin_world_ai_editor.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_world.h"

#include <memory>

namespace aitab
{
using namespace panelstest;
typedef CPluginSystem P;
typedef CKyr_AISystemEditor E;

inline unsigned long& Now()
{
    static unsigned long s_dwNow = 100000;
    return s_dwNow;
}
inline unsigned long FakeClock() { return Now(); }

inline POINT Centre(CGui_Window* lpControl)
{
    return guitest::ClientToScreenPoint(lpControl->GetHwnd(), lpControl->GetWidth() / 2, lpControl->GetHeight() / 2);
}

// Types "<a>_<b>" as key strokes (the underscore is Shift with the minus key).
inline void TypeName(const wchar_t* a, const wchar_t* b)
{
    guitest::Type(a);
    guitest::Tap(VK_OEM_MINUS, false, true);
    guitest::Type(b);
}

// One booted plug-in serves the suite's cases. Each case starts as a fresh
// boot would leave it: the AI data emptied, the add-node mode without a
// selection, the creature file, the snap distance, the name edit, the flag
// buttons and the key table as the boot made them. A case that changes the
// level itself (heights, entities, zones, agents, saved files) says so with
// LevelChanged(), and the next case gets a boot of its own.
struct SAITab : ::testing::Test
{
    static void TearDownTestSuite() { Drop(); }
    void SetUp() override
    {
        SetTimerClock(&FakeClock);
        if (!lpWorld)
            Boot();
        CGui_Window* lpTool = Host()->lpToolPage;
        SetWindowPos(lpTool->GetHwnd(), HWND_TOP, 0, 0, 1400, 700, SWP_SHOWWINDOW);
        lpTool->RefreshSize();
        lpTool->Resize();
        guitest::PumpIdle(30);
        s = lpWorld->Get();
        s->bGridPlacement = 0;
        s->bEntityPlacement = 0;
        e = s->GetWorld().GetAISystemEditor();
        ai = s->GetWorld().GetAISystem();
        lpPage = s->GetCreaturesPage();
        ASSERT_NE(lpPage, nullptr);
        ai->GetNodes().DeleteAll();
        ai->GetNeighbourLists().DeleteAll();
        ai->GetEmitters().DeleteAll();
        e->SetAIEditMode(E::Mode_AddNode, 1);
        PutBack();
        s->GetSceneRenderData().lpCamera = s->GetWorld().GetCamera();
        Aim(CMath_Vector3(70.0f, 0.0f, 71.0f));
    }
    void TearDown() override
    {
        if (bLevelChanged)
            Drop();
        bLevelChanged = false;
        SetTimerClock(nullptr);
    }
    // The case changes the level: the next case boots anew.
    static void LevelChanged() { bLevelChanged = true; }
    // The camera 40 m above the target, looking at it (the view's centre
    // points at it).
    void Aim(const CMath_Vector3& kTarget, float fHeight = 40.0f)
    {
        CGraphics_Camera* c = s->GetWorld().GetCamera();
        c->SetViewport(800.0f, 600.0f);
        c->LookAt(kTarget + CMath_Vector3(0.0f, fHeight, -8.0f), kTarget);
        c->SetupCamera();
    }
    Result Page(unsigned int uMessage, unsigned long dwID)
    {
        return s->MessageLoop_Creatures(lpPage->GetHwnd(), uMessage, dwID, 0);
    }
    // A real click on a control of the page.
    void ClickControl(unsigned long dwID)
    {
        CGui_Window* c = lpPage->GetControl(dwID);
        ASSERT_NE(c, nullptr) << dwID;
        guitest::MoveTo(Centre(c));
        guitest::PumpIdle(20);
        guitest::Click(Centre(c));
        guitest::PumpIdle(30);
    }
    CGui_Button* Button(unsigned long dwID) { return lpPage->GetButton(dwID); }
    CGui_Edit* NameEdit() { return dynamic_cast<CGui_Edit*>(lpPage->GetControl(27)); }
    Result Send(unsigned int uMessage, int x, int y, unsigned long long wParam = 0)
    {
        return s->MessageLoop_Creatures_Plugin(nullptr, uMessage, wParam, MAKELPARAM(x, y));
    }
    // A move to (x, y), a press and the release dwHeld ms later.
    void Press(int x, int y, unsigned long dwHeld = 50)
    {
        Send(WM_MOUSEMOVE, x, y);
        EXPECT_EQ(Send(WM_LBUTTONDOWN, x, y), Res_Error);
        Now() += dwHeld;
        EXPECT_EQ(Send(WM_LBUTTONUP, x, y), Res_Error);
        Now() += 1000;
    }
    Result Key(unsigned long long dwKey) { return Send(WM_KEYDOWN, 0, 0, dwKey); }
    // The point under the view pixel, as the tool finds it.
    CMath_Vector3 Ground(int x, int y)
    {
        CGraphics_Camera* c = s->GetWorld().GetCamera();
        CMath_Vector3 d = Normalize(c->GetRaycastDirection(float(x), float(y), 0));
        float t = -1.0f;
        CMath_Vector3 p(0, 0, 0);
        s->_GetMouseOverPoint(c->GetPosition(), d, 0, 0, 0, &t, &p);
        EXPECT_GT(t, 0.0f);
        return p;
    }
    // The view pixel of a world point.
    POINT Screen(const CMath_Vector3& p)
    {
        const CMath_Vector3 h = PushInMatrix(p, s->GetWorld().GetCamera()->GetCameraMatrix());
        D3DXVECTOR3 k;
        Host()->kGraphics.HomoToScreen(k, h.x, h.y, h.z);
        return POINT{static_cast<LONG>(std::lround(k.x)), static_cast<LONG>(std::lround(k.y))};
    }
    float TerrainY(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        s->GetWorld().GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
        return k.kPosition.y;
    }
    CMath_Vector3 NodeAt(unsigned long i) { return ai->GetNodes()[i]->kPosition; }
    CKyr_CreatureEmitter* Emitter(unsigned long i) { return ai->GetEmitter(i); }

private:
    // What the boot left that a case may change and SetUp puts back.
    struct SBooted
    {
        SKeyTables kKeys;
        std::wstring kCreatureFile, kCaption;
        int iSlider;
        float fSnap;
    };
    static void Boot()
    {
        lpWorld = new CPanelsWorld(L"ai_tab", P::Tab_Creatures);
        P* p = lpWorld->Get();
        kBooted.kKeys.Read(p);
        kBooted.kCreatureFile = p->GetCreatureFile();
        CGui_Window* lpPage = p->GetCreaturesPage();
        if (CGui_Button* b = lpPage ? lpPage->GetButton(13) : nullptr)
            kBooted.kCaption = b->GetText().Get();
        if (CGui_Slider* lpSlider = lpPage ? dynamic_cast<CGui_Slider*>(lpPage->GetControl(6)) : nullptr)
            kBooted.iSlider = lpSlider->GetDataUpper();
        kBooted.fSnap = p->GetWorld().GetAISystemEditor()->GetEdgeSnapDistance();
    }
    static void Drop()
    {
        delete lpWorld;
        lpWorld = nullptr;
    }
    void PutBack()
    {
        kBooted.kKeys.BindBack(s);
        s->fRandom = ::rand;
        s->SetCreatureFile(kBooted.kCreatureFile.c_str());
        if (CGui_Button* b = Button(13))
            b->SetText(kBooted.kCaption.c_str());
        if (CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(6)))
            lpSlider->SetDataUpper(kBooted.iSlider);
        e->SetEdgeSnapDistance(kBooted.fSnap);
        s->UpdateCreatureEmitterParameters();
        s->UpdateCreatureEmitterNameEdit();
    }
    static inline SBooted kBooted;
    static inline bool bLevelChanged = false;

protected:
    static inline CPanelsWorld* lpWorld = nullptr;
    P* s = nullptr;
    E* e = nullptr;
    CKyr_AISystem* ai = nullptr;
    CGui_Window* lpPage = nullptr;
};
} // namespace aitab
