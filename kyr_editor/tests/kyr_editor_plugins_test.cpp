// Plug-in discovery in a scratch "system" folder, the calling order the host
// drives (seen through the recording plug-in's event file), records without
// an object, and libraries whose texts are unterminated or carry markup.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "kyr_editor_test_support.h"
#include "kyr_editor_plugin_interface.h"

#include "core_system_log.h"
#include "core_test_log.h"

using namespace editortest;

namespace
{
// The set drops order and duplicates, so comparing it proves which names were found but not how
// many records carry them. A null name is stored as an empty string, because building a
// std::wstring from null is undefined.
std::set<std::wstring> Names(CSystem* s)
{
    std::set<std::wstring> kNames;
    for (unsigned long i = 0; i < s->Plugins.GetNumItems(); ++i)
        kNames.insert(s->Plugins[i]->kName.Get() ? s->Plugins[i]->kName.Get() : L"");
    return kNames;
}

// The events without the device hooks, which a window size change may add.
std::vector<std::string> Calls(const CScratchRun& kRun)
{
    std::vector<std::string> kCalls;
    // Only the Initialize line is cut to its first word, since its pointers change from run to
    // run. "InitializeWindows" has no space and stays whole, and "DeInitialize main_alive=0" keeps
    // its argument so that tests can check it.
    for (const std::string& k : kRun.EventLines())
        if (k != "Invalidate" && k != "Restore")
            kCalls.push_back(k.substr(0, k.find(' ') == std::string::npos ? k.size() : k.find(' ')) ==
                                     "Initialize"
                                 ? std::string("Initialize")
                                 : k);
    return kCalls;
}

// As the plug-in writes it (the Microsoft formatter's "%p").
std::string Pointer(const void* p)
{
    wchar_t sz[32];
    _snwprintf(sz, 32, L"%p", p);
    // _snwprintf writes no terminator when the text fills the buffer, and wcslen below needs one.
    sz[31] = 0;
    // Copying wide characters straight into char loses nothing here, as a formatted pointer is
    // plain ASCII.
    return std::string(sz, sz + wcslen(sz));
}

// Picks one value out of a "name=value" line. The leading space and the equals sign are part of
// the search, so "console" does not match " console_static=" and "main" does not match "
// main_size=". A missing name gives "?", which no expected value equals.
std::string Field(const std::string& kLine, const std::string& kName)
{
    const size_t dwAt = kLine.find(" " + kName + "=");
    if (dwAt == std::string::npos)
        return "?";
    // The 2 stands for the space and the equals sign: for "gs" the value starts 4 characters after
    // the match.
    const size_t dwStart = dwAt + kName.size() + 2;
    // For the last field find returns npos; the length is then huge and substr stops at the end of
    // the line.
    return kLine.substr(dwStart, kLine.find(' ', dwStart) - dwStart);
}
} // namespace

// Good libraries, odd endings and broken files share one folder, so a single bad file that stopped
// the search would also cost the good names. The expected set leaves out upper.DLL and the copy
// under .svn, but includes p.d and q.dl.
TEST(EditorDiscovery, WhichFilesOfTheSystemFolderLoad)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"record", L"a.dll");
    kRun.AddPlugin(L"record", L"upper.DLL");
    kRun.AddPlugin(L"record", L"sub\\b.dll");
    kRun.AddPlugin(L"record", L".svn\\c.dll");
    kRun.AddPlugin(L"record", L"p.d");
    kRun.AddPlugin(L"record", L"q.dl");
    kRun.AddPlugin(L"noexport", L"m.dll");
    kRun.AddFile(L"t.dl", "not a library");
    kRun.AddFile(L"n.dll", "MZ but only text");
    kRun.AddFile(L"z.dll", "");
    const std::string kLibrary = ReadFile(TestPlugin(L"record"));
    // This file starts as a real library and then breaks off, a different failure from n.dll,
    // which has only the two opening letters.
    kRun.AddFile(L"cut.dll", kLibrary.substr(0, 700));
    // AddFile creates a folder for each part before a backslash, so x.dll becomes a directory that
    // a search by name alone would take for a library.
    kRun.AddFile(L"x.dll\\inside.txt", "a folder named like a library");

    CEditor e(kRun);
    ASSERT_EQ(EditorBootPlugins(e.Get()), Res_Ok);
    EXPECT_EQ(Names(e.Get()), (std::set<std::wstring>{L"a", L"b", L"p", L"q"}));
    for (unsigned long i = 0; i < e->Plugins.GetNumItems(); ++i)
    {
        EXPECT_NE(e->Plugins[i]->GetModule(), nullptr);
        EXPECT_EQ(e->Plugins[i]->dState, 0);
        // No tool window: nothing is booted.
        EXPECT_EQ(e->Plugins[i]->lpSystem, nullptr);
    }
    EXPECT_EQ(e->lpCurrentPlugin, nullptr);
}

TEST(EditorDiscovery, AnotherTypeIsProbedOnceAndNeverListed)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"shaders", L"shaders.dll");
    CEditor e(kRun);
    EditorBootPlugins(e.Get());
    EXPECT_EQ(e->Plugins.GetNumItems(), 0ul);
    // The exact list carries the test: a second probe would add another PluginGetType line, and
    // asking a refused library for its version or name would add those calls.
    EXPECT_EQ(kRun.EventLines(), (std::vector<std::string>{"PluginGetType"}));
}

TEST(EditorDiscovery, TwoLibrariesOfOneNameBothLoad)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"record", L"one\\twin.dll");
    kRun.AddPlugin(L"record", L"two\\twin.dll");
    CEditor e(kRun);
    EditorBootPlugins(e.Get());
    // The records are counted by index because Names would fold the two equal names into one.
    ASSERT_EQ(e->Plugins.GetNumItems(), 2ul);
    for (unsigned long i = 0; i < 2; ++i)
    {
        EXPECT_EQ(std::wstring(e->Plugins[i]->kName.Get()), L"twin");
        EXPECT_NE(e->Plugins[i]->GetModule(), nullptr);
    }
}

// A library of the same name beside the program (here one of a refused type)
// never stands in for the one found in "system".
TEST(EditorDiscovery, ASameNamedLibraryBesideTheProgramIsNotLoaded)
{
    CScratchRun kRun;
    // The process number keeps test programs running at the same time from overwriting or deleting
    // each other's decoy.
    const std::wstring kName = L"kyr_editor_decoy_" + std::to_wstring(GetCurrentProcessId()) + L".dll";
    const std::wstring kDecoy = ProgramFolder() + L"\\" + kName;
    // The decoy reports the type "shaders", which the host refuses. If it were loaded in place of
    // the copy in "system", the list would be empty and the count below would fail.
    ASSERT_TRUE(CopyFileW(TestPlugin(L"shaders").c_str(), kDecoy.c_str(), FALSE));
    kRun.AddPlugin(L"record", kName);
    {
        // The inner scope destroys the editor before the decoy is deleted, since Windows does not
        // delete a library file that is still loaded.
        CEditor e(kRun);
        EditorBootPlugins(e.Get());
        ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
        wchar_t szType[EditorPluginTextSize];
        EditorPluginText(e->Plugins[0], PluginText_Type, szType);
        EXPECT_EQ(std::wstring(szType), L"resources");
    }
    DeleteFileW(kDecoy.c_str());
}

TEST(EditorPlugins, CallingOrderAndWhatTheHostLends)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"record", L"record.dll");
    // Declared outside the editor's scope because the event file is cleared twice before the boot
    // order is compared at the end.
    std::vector<std::string> kBoot;
    {
        CEditor e(kRun);
        ASSERT_EQ(e.Start(), Res_Ok);
        ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
        CPlugin* p = e->Plugins[0];
        ASSERT_NE(p->lpSystem, nullptr);
        EXPECT_EQ(e->lpCurrentPlugin, nullptr);
        kBoot = kRun.EventLines();

        // The members at Initialize: the host's objects, no client, the
        // hidden 800 x 600 3D page as main window.
        auto kInit = std::find_if(kBoot.begin(), kBoot.end(),
                                  [](const std::string& k) { return k.rfind("Initialize ", 0) == 0; });
        ASSERT_NE(kInit, kBoot.end());
        const std::string& k = *kInit;
        CPluginSystemInterface* o = p->lpSystem;
        EXPECT_EQ(Field(k, "console_static"), Pointer(e->lpConsoleStatic));
        EXPECT_NE(e->lpConsoleStatic, nullptr);
        EXPECT_EQ(Field(k, "console"), Pointer(&e->Console));
        EXPECT_EQ(Field(k, "application"), Pointer(&e->Application));
        // The cast matters: a base class part can lie at another address than the whole object,
        // and the plug-in prints the base pointer it was given.
        EXPECT_EQ(Field(k, "gs"), Pointer(static_cast<CGraphics_System*>(e.Get())));
        EXPECT_EQ(Field(k, "as"), Pointer(static_cast<CAudio_System*>(&e->Audio)));
        EXPECT_EQ(Field(k, "client"), Pointer(nullptr));
        EXPECT_EQ(Field(k, "streamer"), Pointer(&e->Streamer));
        EXPECT_EQ(Field(k, "animation"), Pointer(&e->AnimationSystem));
        EXPECT_EQ(Field(k, "postprocessor"), Pointer(&e->PostProcessor));
        EXPECT_EQ(Field(k, "frame_timer"), Pointer(&e->FrameTimer));
        EXPECT_EQ(Field(k, "game_timer"), Pointer(&e->GameTimer));
        EXPECT_EQ(Field(k, "tool"), Pointer(p->lpToolPage));
        EXPECT_EQ(Field(k, "main"), Pointer(o->lpMainWindow));
        ASSERT_NE(o->lpMainWindow, nullptr);
        EXPECT_EQ(o->lpMainWindow->GetParent(), e->lp3DView);
        EXPECT_EQ(Field(k, "main_size"), "800x600");
        EXPECT_EQ(Field(k, "main_visible"), "0");
        EXPECT_EQ(o->lpToolWindow, p->lpToolPage);
        EXPECT_EQ(p->lpToolPage->GetParent(), e->lpToolPages);
        EXPECT_EQ(e->lpToolPages->GetID(), 0xFFFFFFFFul);

        kRun.ClearEvents();
        // The first choice only activates. Choosing the same entry again must deactivate the
        // plug-in and then activate it anew, which gives the second Activate in the list below.
        EditorPluginMenuChoice(e.Get(), 0);
        EXPECT_EQ(e->lpCurrentPlugin, p);
        EditorPluginMenuChoice(e.Get(), 0);
        // SendMessageW returns after the window has handled the message, so its line is already in
        // the file. The plug-in subtracts WM_APP, which turns this call into "1 7 9" followed by
        // the skip flag 0.
        SendMessageW(e->lpMainWindow->GetHwnd(), WM_APP + 1, 7, 9);
        EXPECT_EQ(Calls(kRun), (std::vector<std::string>{"Activate", "PluginGetDescription", "Deactivate", "Activate",
                                                         "PluginGetDescription", "PluginProcessWinMsg 1 7 9 0"}));
        // Cleared while the editor still lives, so that the file afterwards holds nothing but the
        // calls made during its destruction.
        kRun.ClearEvents();
    }
    // Exit: the 3D page is gone before DeInitialize, the object goes with
    // operation 1 after it.
    EXPECT_EQ(Calls(kRun), (std::vector<std::string>{"PluginGetName", "DeInitialize main_alive=0",
                                                     "PluginProcess 1 0 null"}));

    std::vector<std::string> kBootCalls;
    // The same filter as in Calls, applied to the saved copy because Calls reads the event file,
    // which by now holds the exit calls.
    for (const std::string& k : kBoot)
        if (k != "Invalidate" && k != "Restore")
            kBootCalls.push_back(k.rfind("Initialize ", 0) == 0 ? "Initialize" : k);
    // The texts are asked for before the object exists: operation 0 with a slot creates it, and
    // only then do the two initialise calls follow.
    EXPECT_EQ(kBootCalls,
              (std::vector<std::string>{"PluginGetType", "PluginGetVersion", "PluginGetName", "PluginGetDescription",
                                        "PluginProcess 0 0 slot", "Initialize", "InitializeWindows",
                                        "PluginGetName"}));
}

TEST(EditorPlugins, ARecordWithoutAnObjectGetsNoCallsAndStopsTheOther)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"record", L"1\\record.dll");
    kRun.AddPlugin(L"noobject", L"2\\empty.dll");
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    ASSERT_EQ(e->Plugins.GetNumItems(), 2ul);
    // The order of discovery is not assumed. The record with a system object is looked up, and the
    // other index follows from it: 1 - 0 = 1 or 1 - 1 = 0.
    const unsigned long dwRecord = e->Plugins[0]->lpSystem ? 0 : 1;
    const unsigned long dwEmpty = 1 - dwRecord;
    ASSERT_NE(e->Plugins[dwRecord]->lpSystem, nullptr);
    EXPECT_EQ(e->Plugins[dwEmpty]->lpSystem, nullptr);

    EditorPluginMenuChoice(e.Get(), dwRecord);
    // Cleared after the recording plug-in became current, so its own Activate does not spoil the
    // count of zero below.
    kRun.ClearEvents();
    EditorPluginMenuChoice(e.Get(), dwEmpty);
    EXPECT_EQ(e->lpCurrentPlugin, e->Plugins[dwEmpty]);
    for (int i = 0; i < 3; ++i)
    {
        // The pauses let real time pass between frames, so a plug-in that was still being driven
        // would have had its chance to record MoveTime or Render.
        Sleep(20);
        EditorFrame(e.Get());
    }
    const std::vector<std::string> kCalls = Calls(kRun);
    // Single names are counted instead of comparing the whole list, so other calls, such as
    // requests for texts, may appear without failing the test.
    EXPECT_EQ(std::count(kCalls.begin(), kCalls.end(), "Deactivate"), 1);
    EXPECT_EQ(std::count(kCalls.begin(), kCalls.end(), "MoveTime"), 0);
    EXPECT_EQ(std::count(kCalls.begin(), kCalls.end(), "Render"), 0);
    EXPECT_EQ(std::count(kCalls.begin(), kCalls.end(), "Activate"), 0);
}

TEST(EditorPlugins, UnterminatedTextsAndMarkupAreCutAndEscapedInTheLog)
{
    // Opened before the editor and destroyed after it, so it covers the whole boot and exit.
    logtest::CScratchLog kLog(L"kyr_editor_rawtext_log.txt");
    CScratchRun kRun;
    kRun.AddPlugin(L"rawtext", L"raw.dll");
    std::wstring kMenuName;
    {
        CEditor e(kRun);
        ASSERT_EQ(e.Start(), Res_Ok);
        ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
        wchar_t szName[EditorPluginTextSize];
        EditorPluginText(e->Plugins[0], PluginText_Name, szName);
        kMenuName = szName;
    }
    // The plug-in leaves no terminator, so the host has to end the text itself: the last place
    // goes to the terminator and one character less than the buffer size remains.
    EXPECT_EQ(kMenuName.size(), static_cast<size_t>(EditorPluginTextSize - 1));
    // The menu text keeps its markup as it is; the escaping is checked for the log alone.
    EXPECT_EQ(kMenuName.rfind(L"<b>Raw</b> & Plugin", 0), 0u);
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"&lt;b&gt;Raw&lt;/b&gt; &amp; Plugin"), std::wstring::npos);
    EXPECT_EQ(kText.find(L"<b>Raw</b>"), std::wstring::npos);
}

// The drawing plug-in loads a font and a texture through the host's managers;
// their entries there carry the plug-in library's code. Its library stays
// loaded through the de-initialisation and goes only with the system object,
// after its graphics system: an earlier unload crashes the editor at exit.
TEST(EditorPlugins, ALibraryStaysLoadedUntilTheGraphicsSystemIsGone)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"draw", L"draw.dll");
    // The full path makes the lookups below find this very copy and no other module called
    // draw.dll.
    const std::wstring kLibrary = kRun.System() + L"\\draw.dll";
    {
        CEditor e(kRun);
        ASSERT_EQ(e.Start(), Res_Ok);
        ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
        ASSERT_NE(e->Plugins[0]->lpSystem, nullptr);
        EXPECT_NE(static_cast<CGraphics_Font*>(e->Plugins[0]->lpSystem->OverlayFont), nullptr) << "the font was loaded";
        EditorPluginMenuChoice(e.Get(), 0);
        EditorFrame(e.Get());
        // Called by hand while the editor still exists, to separate two moments: the list is
        // already empty, yet the module must still be loaded.
        EditorDeInitializePlugins(e.Get());
        EXPECT_EQ(e->Plugins.GetNumItems(), 0ul);
        EXPECT_NE(GetModuleHandleW(kLibrary.c_str()), nullptr) << "kept while the managers hold its entries";
    }
    // GetModuleHandleW adds no reference, so the earlier lookup cannot be what keeps the library
    // in memory.
    EXPECT_EQ(GetModuleHandleW(kLibrary.c_str()), nullptr) << "freed with the system";
    // With the system already gone, a release call given null has to report zero.
    EXPECT_EQ(EditorReleasePluginLibraries(nullptr), 0ul);
}
