// Script data and its objects, the scripted object with its script
// resource, and scripts loaded from files through the script manager.
#include "core_scriptsystem_scriptedobject.h"
#include "core_scriptsystem_testlib.h"
#include "core_system_streamer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace scripttest;

namespace
{
// Gives each test a fresh system with the node library registered; Register also clears the static
// trace and controls that the tests share. kSystem must stay declared before c: c keeps a
// reference to it, and its destructor calls DestroyScriptData on that system.
class ScriptData : public ::testing::Test
{
protected:
    ScriptData() : c(kSystem) { Register(kSystem); }
    // Adds unlinked Int nodes; compiling turns each into one object, in the order given.
    void Objects(std::initializer_list<int> kValues)
    {
        for (int v : kValues)
            c.kBuild.Int(c.kBuild.Node(L"Int"), L"value", v);
    }
    // The cast is unchecked because the type is not asked for, so use it on Int entries only. An
    // entry without object gives null.
    CIntObject* Object(CEngine_ScriptData& kData, unsigned long i)
    {
        return static_cast<CIntObject*>(kData.GetObjectW(i, nullptr));
    }
    CEngine_ScriptSystem kSystem;
    SCompiled c;
};

// Writes a graph as a script file.
void WriteScript(Graph& kGraph, const blocktext::TempFile& kFile) { blocktext::Save(kGraph, kFile); }

// The counter graph of data/scripts/tests/counter.script, built in memory.
void CounterGraph(CGraphBuilder& b, int iA)
{
    // The event is node 0 and links ahead to Add, which becomes node 1; then come the Int 2, the
    // sum 3 and Mark 4. The literal links depend on this order.
    b.Event(L"OnStart", 1);
    unsigned long add = b.Node(L"Add");
    // Flow goes on to Mark (4). Input A is linked to node 2, so iA replaces the 1 set here; B is
    // unlinked and uses its 3. With iA = 2 the sum is 5.
    b.Int(add, L"A - Int", 1).Int(add, L"B - Int", 3).Link(add, 4).Link(add, 2).Link(add, E);
    b.Int(b.Node(L"Int"), L"value", iA);
    unsigned long sum = b.Node(L"Int");
    b.Int(sum, L"value", 0).Link(sum, 1, 1);
    unsigned long m = b.Node(L"Mark");
    b.Int(m, L"Value - Int", 0).Link(m, E).Link(m, 3);
}
} // namespace

// Refilling destroys the old objects before the new ones are made, keeps
// the state and counts the data once.
TEST_F(ScriptData, RefillKeepsStateAndCountsOnce)
{
    Objects({1, 2});
    ASSERT_EQ(c.Compile(), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"create 1", L"create 2"}));
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 1u);
    Trace().clear();
    c.kData.SetCurrentState(3);
    // Refills data that is already counted and filled, so the object notes show destroy before
    // create while the count stays at 1.
    EXPECT_EQ(kSystem.CreateScriptDataFromScript(c.kData, c.kScript), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"destroy 1", L"destroy 2", L"create 1", L"create 2"}));
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 1u);
    EXPECT_EQ(c.kData.GetCurrentState(), 3u);
    // The data refers to this very script and not to a copy of it.
    EXPECT_EQ(c.kData.GetScript(), &c.kScript);
    EXPECT_EQ(kSystem.DestroyScriptData(&c.kData), Res_Ok);
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 0u);
    EXPECT_EQ(c.kData.GetNumObjects(), 0u);
    EXPECT_EQ(c.kData.GetScript(), &c.kScript); // script and state stay
    EXPECT_EQ(c.kData.GetCurrentState(), 3u);
    // Destroying emptied data again is accepted and must not lower the count a second time, as it
    // already stands at 0.
    EXPECT_EQ(kSystem.DestroyScriptData(&c.kData), Res_Ok);
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 0u);
}

TEST_F(ScriptData, DestroyingDataFinishesItsSleepingContext)
{
    // Longer than one tick of 0.016 s, so the context is still asleep when its data is destroyed.
    Controls().fSleep = 0.05f;
    unsigned long w = c.kBuild.Node(L"Wait");
    c.kBuild.Event(L"OnStart", w);
    unsigned long m = c.kBuild.Node(L"Mark");
    // The first link is Mark's flow output and the second its input; both lead nowhere, so Mark
    // would note its own value 1.
    c.kBuild.Link(w, m).Int(m, L"Value - Int", 1).Link(m, E).Link(m, E);
    ASSERT_EQ(c.Compile(), Res_Ok);
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    kSystem.DestroyScriptData(&c.kData);
    // Destroying the data does not remove the context at once; it stays counted until a later
    // MoveTime drops it.
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    // Ten ticks make 0.16 s, well past the 0.05 s sleep, so a context that still went on would
    // have reached Mark by the end.
    for (int i = 0; i < 10; ++i)
        kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), L"mark 1"), 0);
}

// Save (5) reaches every object in template order; load (4) restores the
// values into other data of the same script.
TEST_F(ScriptData, ObjectsSaveAndLoadThroughMessages)
{
    Objects({3, 1, 2});
    ASSERT_EQ(c.Compile(), Res_Ok);
    // The values 7, 8 and 9 differ from the template's 3, 1 and 2, so the later checks can tell
    // loaded values from freshly created ones.
    for (unsigned long i = 0; i < 3; ++i)
        Object(c.kData, i)->iValue = 7 + static_cast<int>(i);
    blocktext::TempFile kFile(L"script_objects.txt");
    {
        // The saver lives in its own scope so that it is gone before the file is read back.
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kFile.Path(), 0), Res_Ok);
        Trace().clear();
        EXPECT_EQ(kSystem.SendMessageToObjects(&c.kData, 5, 0, &kSaver), Res_Ok);
        EXPECT_EQ(Trace(), (Lines{L"save 7", L"save 8", L"save 9"}));
    }
    EXPECT_EQ(blocktext::ReadLines(kFile), (Lines{L"int: 7", L"int: 8", L"int: 9"}));
    CEngine_ScriptData kOther;
    kSystem.CreateScriptDataFromScript(kOther, c.kScript);
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.Path(), 0), Res_Ok);
    // All objects read from the one parser: each takes the next "int: " line and stops there.
    // Values therefore reach the right objects only because saving and loading go through them in
    // the same order.
    EXPECT_EQ(kSystem.SendMessageToObjects(&kOther, 4, 0, &kParser), Res_Ok);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(Object(kOther, i)->iValue, 7 + static_cast<int>(i));
    Trace().clear();
    EXPECT_EQ(kSystem.WriteScriptDataInfo(&kOther), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"info 7", L"info 8", L"info 9"}));
    kSystem.DestroyScriptData(&kOther);
}

TEST_F(ScriptData, ObjectsAndRefusals)
{
    CEngine_ScriptData kData;
    EXPECT_EQ(kSystem.AddObject(&kData, L"Int", L"4"), Res_Ok);
    // Unlike an unknown type name, which is refused and adds nothing, an unknown type number still
    // takes up an index and keeps its 9.
    EXPECT_EQ(kSystem.AddObject(&kData, 9, L"x"), Res_Ok); // unregistered: an entry without object
    EXPECT_EQ(kSystem.AddObject(&kData, L"Vector", L"x"), Res_Error);
    EXPECT_EQ(kSystem.AddObject(nullptr, L"Int", L"1"), Res_Error);
    EXPECT_EQ(kData.GetScriptSystem(), &kSystem);
    ASSERT_EQ(kData.GetNumObjects(), 2u);
    // The preset 5 shows whether a call writes the type: index 0 gives 0, as Int is registered
    // first, and index 1 gives 9.
    unsigned long dwType = 5;
    EXPECT_EQ(Object(kData, 0)->iValue, 4);
    EXPECT_NE(kData.GetObjectW(0, &dwType), nullptr);
    EXPECT_EQ(dwType, 0u);
    EXPECT_EQ(kData.GetObjectW(1, &dwType), nullptr);
    EXPECT_EQ(dwType, 9u);
    // Preset again: an index past the end returns null and leaves the caller's variable as it was.
    dwType = 5;
    EXPECT_EQ(kData.GetObjectW(2, &dwType), nullptr);
    EXPECT_EQ(dwType, 5u);
    EXPECT_EQ(kData.GetObjectType(2), E);
    EXPECT_EQ(kData.IsValid(), 0);

    Trace().clear();
    blocktext::LogCapture kLog;
    EXPECT_EQ(kSystem.SendMessageToObjects(nullptr, 5, 0, nullptr), Res_Error);
    // Compared before the next refusals, since kLines goes on collecting whatever they log.
    EXPECT_EQ(kLog.kLines, (Lines{L"CEngine_ScriptSystem:: script data invalid when sending object messages"}));
    EXPECT_EQ(kSystem.WriteScriptDataInfo(nullptr), Res_Error);
    EXPECT_EQ(kSystem.DestroyScriptData(nullptr), Res_Error);
    // IntType has no case for 7, so its default branch notes the number for an entry that has an
    // object.
    EXPECT_EQ(kSystem.SendMessageToObjects(&kData, 7, 0, nullptr), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"message 7"})); // the entry of no registered type is skipped
    kSystem.DestroyScriptData(&kData);
    EXPECT_EQ(Trace().back(), L"destroy 4");
}

// Adds a script file holding the counter graph with A = 2. The base constructor has registered the
// library by then, and the tests load the file through kSystem's script manager.
class ScriptedObject : public ScriptData
{
protected:
    ScriptedObject() : kFile(L"script_counter.script")
    {
        CGraphBuilder b;
        CounterGraph(b, 2);
        WriteScript(b.kGraph, kFile);
    }
    blocktext::TempFile kFile;
};

TEST_F(ScriptedObject, LoadsSharesAndRuns)
{
    CEngine_ScriptedObject kFirst, kSecond;
    ASSERT_EQ(kFirst.CreateScript(&kSystem, kFile.Path()), Res_Ok);
    ASSERT_EQ(kSecond.CreateScript(&kSystem, kFile.Path()), Res_Ok);
    EXPECT_EQ(kFirst.GetScriptSystem(), &kSystem);
    // A plain pointer out of a temporary handle; it stays good because kFirst holds its own
    // reference.
    CEngine_Script* lpScript = kFirst.GetScript();
    ASSERT_NE(lpScript, nullptr);
    // Loading the same path twice gives one shared script.
    EXPECT_EQ(lpScript, static_cast<CEngine_Script*>(kSecond.GetScript()));
    EXPECT_EQ(kFirst.GetScript().GetHandle()->GetRefCount(), 3u); // the two objects and the copy asked for
    EXPECT_EQ(lpScript->GetScriptSystem(), &kSystem);
    ASSERT_EQ(kFirst.CreateScriptData(&kSystem), Res_Ok);
    ASSERT_NE(kFirst.GetScriptData(), nullptr);
    // Matches the graph's five int values: two Int nodes, two values on Add and one on Mark.
    EXPECT_EQ(kFirst.GetScriptData()->GetNumObjects(), 5u);
    Trace().clear();
    // With 3 as the last argument the function has run when the call returns, and the trace
    // already holds 2 + 3 = 5. Calls that pass 0 run their function in the next MoveTime.
    EXPECT_EQ(kSystem.ExecuteFunction(*kFirst.GetScriptData(), OnStart, 3), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"mark 5"}));

    // The hand-written sample of the data folder compiles the same way.
    CEngine_ScriptedObject kSample;
    ASSERT_EQ(kSample.CreateScript(&kSystem, L"scripts\\tests\\counter.script"), Res_Ok);
    ASSERT_NE(static_cast<CEngine_Script*>(kSample.GetScript()), nullptr);
    // The listings are compared line by line, so a change to CounterGraph needs the same change in
    // the sample file, and the other way round.
    EXPECT_EQ(Listing(kSystem, *kSample.GetScript()), Listing(kSystem, *lpScript));
}

// A copy takes its own reference and makes its own data: deleting both
// destroys every object once.
TEST_F(ScriptedObject, CopiesMakeTheirOwnData)
{
    Trace().clear();
    {
        CEngine_ScriptedObject kFirst;
        kFirst.CreateScript(&kSystem, kFile.Path());
        kFirst.CreateScriptData(&kSystem);
        kFirst.GetScriptData()->SetCurrentState(0);
        CEngine_ScriptedObject kCopy(kFirst);
        ASSERT_NE(kCopy.GetScriptData(), nullptr);
        EXPECT_NE(kCopy.GetScriptData(), kFirst.GetScriptData());
        EXPECT_EQ(kCopy.GetScriptData()->GetCurrentState(), 0u);
        // The two objects and the temporary handle that GetScript returns make three.
        EXPECT_EQ(kFirst.GetScript().GetHandle()->GetRefCount(), 3u);
        EXPECT_EQ(kSystem.GetNumActiveScriptData(), 2u);
        CEngine_ScriptedObject kAssigned;
        kAssigned = kCopy;
        // Self-assignment must keep the object's data; the count below stays at one data per
        // object.
        kAssigned = kAssigned;
        EXPECT_EQ(kSystem.GetNumActiveScriptData(), 3u);
    }
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 0u);
    long lCreated = std::count_if(Trace().begin(), Trace().end(), [](const std::wstring& s) { return s.rfind(L"create", 0) == 0; });
    long lDestroyed = std::count_if(Trace().begin(), Trace().end(), [](const std::wstring& s) { return s.rfind(L"destroy", 0) == 0; });
    // Three objects with their own data of five entries each: 3 * 5 = 15. The scope above has
    // ended, so the destroy notes are complete.
    EXPECT_EQ(lCreated, 15);
    EXPECT_EQ(lDestroyed, 15);
}

TEST_F(ScriptedObject, MissingAndGarbledFiles)
{
    CEngine_ScriptedObject kObject;
    {
        blocktext::LogCapture kLog;
        // A missing file still returns Res_Ok; the failure shows only in the log and in the null
        // script. Callers have to test the pointer, and the same goes for CreateScriptData below.
        EXPECT_EQ(kObject.CreateScript(&kSystem, L"scripts\\nothing_here.script"), Res_Ok);
        EXPECT_TRUE(kLog.Has(L"failed to load resource: scripts\\nothing_here.script"));
    }
    EXPECT_EQ(static_cast<CEngine_Script*>(kObject.GetScript()), nullptr);
    EXPECT_EQ(kObject.CreateScriptData(&kSystem), Res_Ok);
    EXPECT_EQ(kObject.GetScriptData(), nullptr);
    EXPECT_EQ(kObject.CreateScript(nullptr, kFile.Path()), Res_Error);

    // Text that is no graph gives an empty script that runs nothing.
    blocktext::TempFile kGarbage(L"script_garbage.script");
    blocktext::WriteLines(kGarbage, {L"this is", L"}", L"no graph {"});
    // The same object takes a new script after the failed one.
    ASSERT_EQ(kObject.CreateScript(&kSystem, kGarbage.Path()), Res_Ok);
    CEngine_Script* lpScript = kObject.GetScript();
    ASSERT_NE(lpScript, nullptr);
    EXPECT_EQ(lpScript->kCode.GetNumItems(), 0u);
    EXPECT_EQ(kSystem.GetScriptManager()->InitializeObject(lpScript, nullptr, 0), Res_Error);
    kObject.CreateScriptData(&kSystem);
    ASSERT_NE(kObject.GetScriptData(), nullptr);
    // Running an event on an empty script succeeds but leaves no context behind.
    EXPECT_EQ(kSystem.ExecuteFunction(*kObject.GetScriptData(), OnStart, 0), Res_Ok);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// Flag 0x100 compiles the file again into the same script object.
TEST_F(ScriptedObject, ReloadRecompilesInPlace)
{
    CEngine_ScriptedObject kObject;
    kObject.CreateScript(&kSystem, kFile.Path());
    CEngine_Script* lpScript = kObject.GetScript();
    ASSERT_NE(lpScript, nullptr);
    // Eight items fit one per call plus one for each flow output and parameter: Add 1 + 1 + 3,
    // Mark 1 + 1 + 1. Step, with one output and no parameters, gives the 2 checked after the
    // reload.
    EXPECT_EQ(lpScript->kCode.GetNumItems(), 8u);
    CGraphBuilder b;
    unsigned long s = b.Node(L"Step");
    b.Event(L"OnStart", s);
    WriteScript(b.kGraph, kFile);
    CEngine_ScriptedObject::ScriptHandle kHandle;
    // kObject still holds the script, so lpScript stays valid across the reload while the code
    // behind it is replaced.
    ASSERT_EQ(kSystem.GetScriptManager()->CreateResource(kHandle, kFile.Path(), 0x100, 3), Res_Ok);
    EXPECT_EQ(static_cast<CEngine_Script*>(kHandle), lpScript);
    EXPECT_EQ(lpScript->kCode.GetNumItems(), 2u);
}

// Flag 1 sends the path to the streamer; the script is compiled when the
// streamer's step runs (here on this thread: the streamer is not started).
TEST_F(ScriptedObject, StreamedScripts)
{
    TScriptResourceManager<CEngine_Script>* lpManager = kSystem.GetScriptManager();
    CEngine_ScriptedObject::ScriptHandle kHandle;
    EXPECT_EQ(lpManager->CreateResource(kHandle, kFile.Path(), 1, 0), Res_Error); // no streamer
    CSys_Streamer kStreamer;
    lpManager->SetStreamer(&kStreamer);
    ASSERT_EQ(lpManager->CreateResource(kHandle, kFile.Path(), 1, 0), Res_Ok);
    // The request was accepted, but the handle stays null until Process has run, so it must be
    // tested before use.
    EXPECT_EQ(static_cast<CEngine_Script*>(kHandle), nullptr);
    EXPECT_EQ(kStreamer.Process(), Res_Ok);
    ASSERT_NE(static_cast<CEngine_Script*>(kHandle), nullptr);
    EXPECT_EQ(kHandle->kCode.GetNumItems(), 8u);
    EXPECT_EQ(kHandle->GetScriptSystem(), &kSystem);
    kStreamer.ProcessLoadedList();
    // kStreamer is a local and goes before the fixture's system, so the manager must not keep its
    // address.
    lpManager->SetStreamer(nullptr);
}

// Deleting the scripted object whose script runs, from inside one of its
// functions: the context stops after the call and touches nothing again.
TEST_F(ScriptedObject, DeletedFromInsideItsOwnScript)
{
    CGraphBuilder b;
    unsigned long h = b.Node(L"Hook");
    b.Event(L"OnStart", h);
    unsigned long m = b.Node(L"Mark");
    // Hook leads on to Mark, so there is a next call that the context has to leave out once its
    // data is gone.
    b.Link(h, m).Int(m, L"Value - Int", 1).Link(m, E).Link(m, E);
    blocktext::TempFile kHookFile(L"script_hook.script");
    WriteScript(b.kGraph, kHookFile);
    CEngine_ScriptedObject* lpObject = new CEngine_ScriptedObject;
    lpObject->CreateScript(&kSystem, kHookFile.Path());
    lpObject->CreateScriptData(&kSystem);
    // Captures lpObject by reference and sets it to null, which later proves that the hook ran.
    Controls().kHook = [&](CEngine_ScriptExecutionData&) {
        delete lpObject;
        lpObject = nullptr;
        return 0;
    };
    // With 0 the hook waits for MoveTime, so clearing the trace here drops only the create note.
    kSystem.ExecuteFunction(*lpObject->GetScriptData(), OnStart, 0);
    Trace().clear();
    kSystem.MoveTime(Tick);
    EXPECT_EQ(lpObject, nullptr);
    // A "mark 1" after the destroy note would mean that the context went on with deleted data.
    EXPECT_EQ(Trace(), (Lines{L"destroy 1"}));
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    EXPECT_EQ(kSystem.GetNumActiveScriptData(), 0u);
}
