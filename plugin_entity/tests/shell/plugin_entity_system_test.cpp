// The plug-in as the editor drives it: the exports, its console line, the
// panels' messages, UpdateEntity by tab, the key-table actions, its two
// config files and the cloth kinds its ticks step.
#include "plugin_entity_test_support.h"

#include "ulmex_physics_springsystem.h"

#include "core_gui_tab.h"
#include "core_system_console.h"

#include <cmath>

using namespace entitytest;

namespace
{
// The signatures are spelled out here because the test loads the DLL at run time, and
// GetProcAddress hands back an address without a type.
typedef unsigned long (*VersionFunction)(void*);
typedef Result (*TextFunction)(wchar_t*);
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);
typedef Result (*WinMsgFunction)(HWND, unsigned long, uintptr_t, intptr_t, int);

// Counts the frames the plug-in runs through its own virtual slots.
class CCountingPlugin : public CPluginSystem
{
public:
    // Counts the call, then runs the base class's tick, so the plug-in behaves as usual. The count
    // works because the call comes in through the virtual slot.
    Result MoveTime() override
    {
        ++dwTicks;
        return CPluginSystem::MoveTime();
    }
    Result Render() override
    {
        ++dwFrames;
        return CPluginSystem::Render();
    }
    // The test never sets these back. It takes each count before a message and looks at the
    // difference afterwards.
    unsigned long dwTicks = 0, dwFrames = 0;
};

// Compares each component by itself with a strict less-than, so e is a bound per axis and not a
// distance. A NaN component makes the answer false.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float e)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

// A design graph that builds one entity: the root and one "Entity".
void ShowOneEntity(CPluginSystem* s)
{
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"body");
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
}
} // namespace

TEST(EntitySystem, ExportsAndLife)
{
    // The path is relative, so the test has to run with the run folder as its working directory.
    HMODULE h = LoadLibraryW(L"system\\plugin_entity.dll");
    ASSERT_NE(h, nullptr);
    auto fVersion = reinterpret_cast<VersionFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginGetVersion")));
    ASSERT_NE(fVersion, nullptr);
    EXPECT_EQ(fVersion(nullptr), 1u);
    const struct
    {
        const char* lpExport;
        const wchar_t* lpBegins;
    } kTexts[] = {{"PluginGetType", L"resources"},
                  {"PluginGetName", L"Entity Editor PlugIn"},
                  {"PluginGetDescription", L"Entity editor plugin used to create/edit entities. "}};
    for (const auto& t : kTexts)
    {
        auto f = reinterpret_cast<TextFunction>(reinterpret_cast<void*>(GetProcAddress(h, t.lpExport)));
        ASSERT_NE(f, nullptr) << t.lpExport;
        EXPECT_EQ(f(nullptr), Res_Ok) << t.lpExport << ": a null buffer is ignored";
        // Filled with x and not with zeros, so the compare below can pass only on characters that
        // the export itself wrote.
        std::vector<wchar_t> kBuffer(2048, L'x');
        EXPECT_EQ(f(kBuffer.data()), Res_Ok);
        const std::wstring kText(kBuffer.data());
        // Compares just the first wcslen(lpBegins) characters. The export's text may go on after
        // them, as a description can.
        EXPECT_EQ(kText.compare(0, std::wcslen(t.lpBegins), t.lpBegins), 0) << t.lpExport;
    }
    auto fProcess = reinterpret_cast<ProcessFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginProcess")));
    auto fWinMsg = reinterpret_cast<WinMsgFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginProcessWinMsg")));
    ASSERT_NE(fProcess, nullptr);
    ASSERT_NE(fWinMsg, nullptr);
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok) << "delete without object";
    // The second pointer starts from a marker that is never dereferenced. This tells an untouched
    // out value apart from one that was overwritten, even with null.
    CPluginSystemInterface *lpFirst = nullptr, *lpSecond = reinterpret_cast<CPluginSystemInterface*>(0x1234);
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    EXPECT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, reinterpret_cast<CPluginSystemInterface*>(0x1234)) << "the second call leaves *out alone";
    // A key the object would act on (F6 streams) never reaches it with the skip flag.
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYUP, VK_HOME, 0, 1), Res_Ok);
    EXPECT_EQ(fWinMsg(nullptr, WM_MOUSEMOVE, 0, 0, 0), Res_Ok);
    EXPECT_EQ(fProcess(7, 0, nullptr, nullptr), Res_Ok) << "an unknown operation";
    // The object has to be deleted while the DLL is still loaded, because its code lives there.
    // FreeLibrary therefore comes last.
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
    FreeLibrary(h);
}

TEST(EntitySystem, InitializeWritesItsConsoleLine)
{
    // Emptied before the boot, so the line read below can only have been written since then.
    Host()->kConsole.Clear();
    CBooted s;
    const wchar_t* lpLine = Host()->kConsole.GetLine(0);
    ASSERT_NE(lpLine, nullptr);
    const std::wstring k(lpLine);
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // version number after it is left open.
    EXPECT_EQ(k.rfind(L"Entity Editor initialized (version: ", 0), 0u) << std::string(k.begin(), k.end());
    EXPECT_EQ(s->GetGridSize(), 6.0f);
    EXPECT_EQ(s->GetWhiteLight(), 1);
}

TEST(EntitySystem, PanelMessagesFollowTheTable)
{
    CCountingPlugin* p = new CCountingPlugin;
    plugintest::TBootedPlugin<CCountingPlugin, &Host> s(p);
    ShowOneEntity(p);
    CLevel* lpLevel = p->GetLevel();
    // One message and its expected effect: bRebuilds tells whether an entity stands in the level
    // afterwards, and dwExtraFrames by how much both the tick count and the frame count rise.
    struct SCase
    {
        CSys_NodeObject* lpSender;
        unsigned long dwType;
        int bRebuilds;
        unsigned long dwExtraFrames;
    };
    // Type numbers mean different things per sender. Type 2 from the design panel rebuilds the
    // entity, while type 2 from the track view runs one tick and one frame and builds nothing.
    const SCase kCases[] = {
        {p->GetEntityDesign(), 2, 1, 0}, {p->GetAttachments(), 2, 1, 0}, {p->GetAnimatedObject(), 2, 1, 0},
        {p->GetEntityDesign(), 1, 0, 0}, {p->GetTrackView(), 1, 1, 0},   {p->GetTrackView(), 2, 0, 1},
        {p->GetTrackView(), 3, 0, 0},    {p->GetScripts(), 2, 0, 0},     {p->GetTrackView(), 9, 0, 0},
        {p->GetCommon(), 1, 0, 0},
    };
    for (const SCase& c : kCases)
    {
        // The level is emptied before each message, so an entity found afterwards comes from this
        // message and not from an earlier case.
        lpLevel->Destroy();
        const unsigned long dwTicks = p->dwTicks, dwFrames = p->dwFrames;
        EXPECT_EQ(p->HandleMessage(c.lpSender, c.dwType, 0, nullptr), Res_Ok);
        EXPECT_EQ(lpLevel->GetEntity() != nullptr, c.bRebuilds == 1) << "type " << c.dwType;
        EXPECT_EQ(p->dwTicks - dwTicks, c.dwExtraFrames) << "type " << c.dwType;
        EXPECT_EQ(p->dwFrames - dwFrames, c.dwExtraFrames) << "type " << c.dwType;
    }
}

TEST(EntitySystem, UpdateEntityByTab)
{
    CBooted s;
    ShowOneEntity(s.Get());
    CLevel* lpLevel = s->GetLevel();
    // Tabs 0, 2 and 3 build the entity. On tabs 1 and 4 UpdateEntity still answers Res_Ok but
    // leaves the level empty.
    const struct
    {
        unsigned long dwTab;
        int bBuilds;
    } kCases[] = {{0, 1}, {1, 0}, {2, 1}, {3, 1}, {4, 0}};
    for (const auto& c : kCases)
    {
        s->GetTab()->ActivateTab(c.dwTab);
        // Emptied after the tab switch, not before it, so that anything the switch builds is gone
        // and only UpdateEntity is measured.
        lpLevel->Destroy();
        EXPECT_EQ(s->UpdateEntity(), Res_Ok);
        EXPECT_EQ(lpLevel->GetEntity() != nullptr, c.bBuilds == 1) << "tab " << c.dwTab;
    }
    s->GetTab()->ActivateTab(0);
}

TEST(EntitySystem, ActionsTurnThePlacement)
{
    CBooted s;
    CMath_VectorSpace* vs = s->GetPlacementSpace();
    // A copy by value, because vs points at the live space that the actions turn.
    const CMath_VectorSpace kStart = *vs;
    // Actions 0 and 1 exist, so 2 is the first number past them.
    EXPECT_EQ(s->ExecuteAction(2), Res_Error);
    EXPECT_EQ(s->ExecuteAction(0xFFFFFFFF), Res_Error);
    EXPECT_TRUE(Near(vs->kFront, kStart.kFront, 1e-6f)) << "an unknown action changes nothing";
    EXPECT_EQ(s->ExecuteAction(0), Res_Ok);
    // 0.7853982 is a quarter of pi, so one action turns by 45 degrees and front becomes about
    // (0.707, 0, 0.707). Either sign of x is accepted, which leaves the turning direction open.
    EXPECT_TRUE(Near(vs->kFront, CMath_Vector3(std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)), 1e-5f) ||
                Near(vs->kFront, CMath_Vector3(-std::sin(0.7853982f), 0.0f, std::cos(0.7853982f)), 1e-5f));
    // With the turn above these seven make eight, 8 x 45 = 360 degrees. The checks allow 1e-5
    // because each step adds a little rounding.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(s->ExecuteAction(0), Res_Ok);
    EXPECT_TRUE(Near(vs->kRight, kStart.kRight, 1e-5f));
    EXPECT_TRUE(Near(vs->kUp, kStart.kUp, 1e-5f));
    EXPECT_TRUE(Near(vs->kFront, kStart.kFront, 1e-5f)) << "eight eighths of a turn";
    s->ExecuteAction(1);
    s->ExecuteAction(0);
    EXPECT_TRUE(Near(vs->kFront, kStart.kFront, 1e-5f)) << "counter-clockwise undoes clockwise";
}

TEST(EntitySystem, MissingConfigFilesLeaveDefaultsAndAreWritten)
{
    const wchar_t* const kFiles[2] = {L"config\\plugin_entity.txt", L"config\\plugin_entity_keytable.txt"};
    std::vector<unsigned char> kSaved[2];
    for (int i = 0; i < 2; ++i)
    {
        // The bytes are read before the file is deleted, as they are the only copy to put back at
        // the end.
        kSaved[i] = plugintest::ReadBytes(kFiles[i]);
        DeleteFileW(kFiles[i]);
    }
    {
        // The inner scope ends the plug-in before the files are looked for, since it writes them
        // on its way out.
        CBooted s;
        unsigned long dwAction = s->GetKeyTable()->GetKeyAlias(0, 0, 'Q');
        EXPECT_EQ(dwAction, CSys_KeyAliasTable::Unbound) << "no binding without the file";
    }
    for (int i = 0; i < 2; ++i)
    {
        // EXPECT and not ASSERT: after a failure the loop must still reach the line that restores
        // the file.
        EXPECT_TRUE(plugintest::FileExists(kFiles[i])) << "written at exit";
        plugintest::WriteBytes(kFiles[i], kSaved[i]);
    }
    // Boots a second time, now with the restored files, to show that the missing binding above
    // came from the missing file.
    CBooted s;
    EXPECT_EQ(s->GetKeyTable()->GetKeyAlias(0, 0, 'Q'), static_cast<unsigned long>(CPluginSystem::Action_RotateModelCW))
        << "the shipped key table binds Q";
}

namespace
{
// The root, one "Entity" and a "Spring System" of the kind under it.
void ShowCloth(CPluginSystem* s, int iKind)
{
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"banner");
    const unsigned long c = AddNode(g, L"Spring System", e);
    g.GetNode(c)->GetDataByName(L"type", 1)->SetInt(iKind);
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
    // Builds the level from the graph at once. ShowOneEntity leaves this step out because its
    // tests watch who triggers the build.
    s->GetEntityDesign()->CreateLevel();
}

// Copies the positions by value, so a later tick doesn't change a list taken earlier. A kind
// without a mesh gives an empty list.
std::vector<CMath_Vector3> Cloth(CPhysics_SpringSystem* k, unsigned long dwKind)
{
    std::vector<CMath_Vector3> v;
    CPhysics_SpringSystem_Mesh* m = k->GetPhysicsMesh(dwKind);
    for (unsigned long i = 0; m && i < m->GetNodeCount(); ++i)
        v.push_back(*m->GetNode(i)->lpPosition);
    return v;
}

// An empty list is never the same as another, so a missing mesh can't pass for cloth that stayed
// still. The sizes are compared first, which keeps b[i] in range.
bool SameCloth(const std::vector<CMath_Vector3>& a, const std::vector<CMath_Vector3>& b)
{
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Near(a[i], b[i], 1e-6f))
            return false;
    return true;
}
} // namespace

// The preview steps only the cloth kinds its last frame drew, as the game
// does; a kind that comes into the tree later goes on from the state it
// was left in (here the state it was made with).
TEST(EntitySystem, OnlyTheClothKindsDrawnMove)
{
    UseFixedClock();
    CBooted s;
    CPhysics_SpringSystem* k = s->GetSpringSystem();
    ASSERT_EQ(k->GetNumMeshes(), 15u);
    CPhysics_SpringSystem kFresh; // the kinds as made, stepped as the game steps one drawn kind
    kFresh.Create(&Host()->kGraphics);
    // Both lists are taken before anything is stepped and serve as the reference for the state as
    // made.
    const std::vector<CMath_Vector3> kMade2 = Cloth(&kFresh, 2), kMade5 = Cloth(&kFresh, 5);
    s->MoveTime();
    EXPECT_TRUE(SameCloth(Cloth(k, 2), kMade2)) << "nothing drawn yet, nothing moves";

    ShowCloth(s.Get(), 2);
    s.Frame(); // this frame draws kind 2
    s->MoveTime();
    EXPECT_FALSE(SameCloth(Cloth(k, 2), kMade2)) << "the drawn kind moves";
    EXPECT_TRUE(SameCloth(Cloth(k, 5), kMade5)) << "a kind not drawn stays";

    ShowCloth(s.Get(), 5);
    // Render is called by itself here, so that kind 2's positions are noted before the next tick.
    s->Render(); // kind 5 drawn now, kind 2 no longer
    const std::vector<CMath_Vector3> kLeft2 = Cloth(k, 2);
    s->MoveTime();
    // The flags are cleared first so that kind 5 alone is marked. The plug-in's own tick must
    // amount to the same 0.016 step, or the positions would differ by more than the tolerance.
    kFresh.ClearAllMeshUpdateFlags();
    kFresh.UpdateOnNextFrame(5);
    kFresh.MoveTime(0.016f);
    EXPECT_TRUE(SameCloth(Cloth(k, 5), Cloth(&kFresh, 5))) << "kind 5 steps from its state as made";
    EXPECT_TRUE(SameCloth(Cloth(k, 2), kLeft2)) << "kind 2 is left where it was";
}
