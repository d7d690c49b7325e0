// The events: their runtime indices and declarations, handlers selected by
// the script's state, and an event index the library does not declare.
#include "ulmex_kyr_scripting_test_run.h"

#include <gtest/gtest.h>

using namespace kyrscripttest;

namespace
{
const wchar_t* const kEvents[14][2] = {
    {L"Entity Activated", L"Entity Events"},   {L"Entity Deactivated", L"Entity Events"},
    {L"Entity Clicked", L"Entity Events"},     {L"Entity Second Ticked", L"Entity Events"},
    {L"Entity Notify", L"Entity Events"},      {L"Region Entered", L"Region Events"},
    {L"Region Left", L"Region Events"},        {L"Region Song Start", L"Region Events"},
    {L"Area Entered", L"Area Events"},         {L"Area Left", L"Area Events"},
    {L"Area Second Ticked", L"Area Events"},   {L"Level Loaded", L"Level Events"},
    {L"Creature Created", L"Creature Events"}, {L"Creature Killed", L"Creature Events"},
};

// A script of two handlers of "Entity Clicked", one in the default state
// and one in the state "open", each leading to a recorder of its own.
class ScriptEvents : public ::testing::Test
{
protected:
    ScriptEvents()
    {
        RegisterScriptSystemObjects(kSystem, nullptr, 1);
        static const wchar_t* kRecorder[] = {L"name:\t\tKyrTest_Recorder", L"path:\t\tTests/KyrTest_Recorder",
                                             L"flowin:\tIn", L"flowout:\tOut", L"input:\tOutput - Int", nullptr};
        kSystem.RegisterFunctionByParams(RecorderNode, kRecorder);
        Handler(nullptr, 0);
        Handler(L"open", 1);
        EXPECT_EQ(kSystem.CompileFunction(&kGraph, kScript, nullptr), Res_Ok);
        EXPECT_EQ(kSystem.CreateScriptDataFromScript(kData, kScript), Res_Ok);
    }
    ~ScriptEvents() override { kSystem.DestroyScriptData(&kData); }

    void Handler(const wchar_t* lpState, int iNumber)
    {
        unsigned long e = Node(L"Entity Clicked"), r = Node(RecorderName()), n = Node(L"Int");
        if (lpState)
            kGraph.GetNode(e)->GetDataByName(L"state", 1)->SetString(lpState);
        kGraph.GetNode(n)->GetDataByName(L"value", 1)->SetString(std::to_wstring(iNumber).c_str());
        kGraph.GetNode(e)->AddLink(r, 0, 0);
        kGraph.GetNode(r)->AddLink(0xFFFFFFFFUL, 0, 0);
        kGraph.GetNode(r)->AddLink(n, 0, 0);
    }
    unsigned long Node(const wchar_t* lpName)
    {
        *kGraph.Add()->GetName() = lpName;
        return kGraph.GetNumItems() - 1;
    }
    // Fires the event and lets the runtime run; the handler that ran, or Ended.
    int Fire(unsigned long dwEvent)
    {
        RecordedOutput() = Ended;
        kSystem.ExecuteFunction(kData, dwEvent, 0);
        for (int i = 0; i < 10 && kSystem.GetNumExecutableContexts(); ++i)
            kSystem.MoveTime(0.016f);
        return RecordedOutput();
    }

    CRecordingScriptSystem kSystem;
    TGraph<CSys_DataNode> kGraph;
    CEngine_Script kScript;
    CEngine_ScriptData kData;
};
} // namespace

TEST_F(ScriptEvents, Declarations)
{
    std::vector<const SRecord*> kRecorded = kSystem.OfKind(Kind_Event);
    ASSERT_EQ(kRecorded.size(), 14u);
    for (unsigned long i = 0; i < 14; ++i)
    {
        std::wstring kName = kEvents[i][0];
        SCOPED_TRACE(std::string(kName.begin(), kName.end()));
        EXPECT_EQ(kSystem.GetRegisteredEventIndex(kName.c_str()), i);
        const Lines kExpected = {L"name:\t\t" + kName, L"path:\t\tEvents/" + std::wstring(kEvents[i][1]) + L"/" + kName,
                                 L"flowout:\tOut"};
        EXPECT_EQ(kRecorded[i]->kLines, kExpected);
    }
    // The world's number 15 has no event here.
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"Saved Game Loaded"), CEngine_ScriptSystem::None);
}

TEST_F(ScriptEvents, HandlersFollowTheState)
{
    const unsigned long dwClicked = kSystem.GetRegisteredEventIndex(L"Entity Clicked");
    EXPECT_EQ(Fire(dwClicked), 0);
    CEngine_ScriptExecutionData kExecution = {};
    kExecution.lpScriptData = &kData;
    ASSERT_EQ(kSystem.SetNewExecutionState(kExecution, L"open"), Res_Ok);
    EXPECT_EQ(Fire(dwClicked), 1);
    ASSERT_EQ(kSystem.SetNewExecutionState(kExecution, L"default"), Res_Ok);
    EXPECT_EQ(Fire(dwClicked), 0);
    // An event without a handler starts nothing.
    EXPECT_EQ(Fire(kSystem.GetRegisteredEventIndex(L"Area Left")), Ended);
}

// "Saved Game Loaded" resolves to 0xFFFFFFFF: the runtime refuses it and no
// thread starts.
TEST_F(ScriptEvents, UndeclaredEventStartsNothing)
{
    const unsigned long dwSaved = kSystem.GetRegisteredEventIndex(L"Saved Game Loaded");
    EXPECT_EQ(kSystem.ExecuteFunction(kData, dwSaved, 0), Res_Error);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    EXPECT_EQ(Fire(dwSaved), Ended);
}
