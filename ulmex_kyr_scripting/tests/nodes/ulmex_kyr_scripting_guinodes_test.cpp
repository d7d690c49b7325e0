// The GUI nodes on the sample level's world: one table of the messages
// (type, parameter, data) that reach the world's parent and the player
// positions the world marks first; the waiting panels' refusals, their
// interrupt with and without a world and the player's choice resumed with
// ContinueInterruptedContext; the unlock panel's declaration line by line;
// gui.script and the door's level script.
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// Runs GUI nodes through CNodeRun and compares three traces of each run: the flow output a
// recorder reports, the messages sent to the world's parent, and the player positions stored in
// the world. The fixture first sets those positions to kFar, so a stored player position stands
// out. RecordedOutput() is shared between runs and has to be read before the next run starts. A
// panel that waits makes Run return Ended and leaves an executable context; it goes on after
// ContinueInterruptedContext followed by MoveTime.
const CMath_Vector3 kFar(-500.0f, -500.0f, -500.0f);

// Fixture that gives each test the sample level's door and four stored positions reset to kFar.
class ScriptGuiNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        kDoor = LevelEntity(L"door_01");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use
        // kDoor.lpNode and the player without checking them again.
        ASSERT_TRUE(kDoor.lpNode && W().Player());
        ForgetMarks();
    }
    // Overwrites the four positions the panels can store. MessageTable also calls it before each
    // case, since the world is shared between the cases.
    static void ForgetMarks()
    {
        CKyr_World* lpWorld = W().World();
        lpWorld->SetUnlockPlayerPosition(kFar);
        lpWorld->SetPlayerHousePanelPlayerPosition(kFar);
        lpWorld->SetTeleportPanelPlayerPosition(kFar);
        lpWorld->SetGamblingPanelPlayerPosition(kFar);
    }
    static SInput Door() { return SInput::Of(L"Entity", L"door_01"); }
    static SInput Int(const wchar_t* lpText) { return SInput::Of(L"Int", lpText); }

    // The address of this node's global position is what the position messages are expected to
    // carry.
    SLevelEntity kDoor;
};

// Selects the pointer a case expects in the message's lpData. The comparison is by address, not by
// content.
enum EData
{
    Data_None,
    Data_Position, // the door's world position
    Data_Text,     // the ObjectName's text
};
// Names the one stored position a case expects to change; the remaining ones must still be kFar.
enum EMark
{
    Mark_None,
    Mark_Unlock,
    Mark_House,
    Mark_Teleport,
    Mark_Gambling,
};

// Reads back one stored position. Mark_None falls to the default and gives kFar, the value of an
// untouched position.
CMath_Vector3 Marked(CKyr_World* lpWorld, EMark eMark)
{
    switch (eMark)
    {
        case Mark_Unlock: return lpWorld->GetUnlockPlayerPosition();
        case Mark_House: return lpWorld->GetPlayerHousePanelPlayerPosition();
        case Mark_Teleport: return lpWorld->GetTeleportPanelPlayerPosition();
        case Mark_Gambling: return lpWorld->GetGamblingPanelPlayerPosition();
        default: return kFar;
    }
}

// Each row runs one node with the given inputs, then checks its output, its message and all four
// stored positions. Rows with a missing input, a wrong type or an unknown entity expect no message
// and no stored position.
TEST_F(ScriptGuiNodes, MessageTable)
{
    const struct
    {
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        // Ended means that no output was reached within the run, because the panel still waits.
        // For the unlock and gambling panels an unknown entity leads to output 1, while a missing
        // input leads to output 0.
        int iOutput;
        int bMessage;
        // Compared only when bMessage is set. The unlock panel passes its Int on, so Int 2 gives
        // type 10 with parameter 2; the activate panel uses the same type with 0xFFFFFFFF.
        unsigned long dwType, dwParameter;
        EData eData;
        EMark eMark;
    } kCases[] = {
        {L"Gui_OpenChestPanel", {}, 0, 1, 2, 0, Data_None, Mark_None},
        {L"Gui_CloseChestPanel", {}, 0, 1, 3, 0, Data_None, Mark_None},
        {L"Gui_ShowTooltip", {SInput::Of(L"ObjectName", L"tips\\door")}, 0, 1, 9, 0, Data_Text, Mark_None},
        {L"Gui_ShowTooltip", {}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_ShowTooltip", {SInput::Of(L"String", L"tips\\door")}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenUnlockPanel", {Int(L"2"), Door()}, Ended, 1, 10, 2, Data_Position, Mark_Unlock},
        {L"Gui_OpenUnlockPanel", {Int(L"1"), SInput::Of(L"Entity", L"nobody_here")}, 1, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenUnlockPanel", {Int(L"1")}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenUnlockPanel", {SInput::Of(L"Float", L"1"), Door()}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenActivatePanel", {Door()}, Ended, 1, 10, 0xFFFFFFFF, Data_Position, Mark_Unlock},
        {L"Gui_OpenActivatePanel", {}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenPlayerHousePanel", {}, 0, 1, 12, 0, Data_None, Mark_House},
        {L"Gui_OpenTeleportPanel", {Int(L"7")}, 0, 1, 13, 7, Data_None, Mark_Teleport},
        {L"Gui_OpenTeleportPanel", {SInput::Of(L"Float", L"7")}, 0, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_OpenGamblingPanel", {Door()}, Ended, 1, 15, 0xFFFFFFFF, Data_Position, Mark_Gambling},
        {L"Gui_OpenGamblingPanel", {SInput::Of(L"Entity", L"nobody_here")}, 1, 0, 0, 0, Data_None, Mark_None},
        {L"Gui_AddJournalEntry", {Int(L"3")}, 0, 0, 0, 0, Data_None, Mark_None},
    };
    CKyr_World* lpWorld = W().World();
    // Copied once before the loop, so the comparisons below rely on no case moving the player.
    const CMath_Vector3 vPlayer = W().Player()->GetVS()->kPosition;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.lpNode, c.lpNode + wcslen(c.lpNode)) + " " + std::to_string(c.kInputs.size()));
        // Without this reset, the first unlock row would leave the player's position behind and
        // the following "nobody_here" row, which expects Mark_None, would fail.
        ForgetMarks();
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        EXPECT_EQ(lpRun->Run(c.lpNode, c.kInputs, 0.2f), c.iOutput);
        // Fatal because Messages()[0] is read next; a wrong count ends the whole table, not just
        // this case.
        ASSERT_EQ(lpRun->Messages().size(), c.bMessage ? 1u : 0u);
        if (c.bMessage)
        {
            const kyrtest::SMessage& m = lpRun->Messages()[0];
            EXPECT_EQ(m.dwType, c.dwType);
            EXPECT_EQ(m.dwParameter, c.dwParameter);
            // Stays null for Data_None, so such a message must carry no data. For a text, the
            // pointer comes from the run's own input object, which is why lpRun has to live until
            // the comparison.
            const void* lpExpected = nullptr;
            if (c.eData == Data_Position)
                lpExpected = &kDoor.lpNode->GetGlobalVectorSpace()->kPosition;
            else if (c.eData == Data_Text)
                lpExpected = lpRun->Input<CScript_ObjectName>(0)->Get();
            EXPECT_EQ(m.lpData, lpExpected);
        }
        for (EMark e : {Mark_Unlock, Mark_House, Mark_Teleport, Mark_Gambling})
        {
            // For the teleport row, Mark_Teleport must hold the player's position and the other
            // three kFar. Mark_None equals no e, so there all four must be kFar.
            const CMath_Vector3 vWanted = e == c.eMark ? vPlayer : kFar;
            EXPECT_LT(Magnitude(Marked(lpWorld, e) - vWanted), 1e-3f) << e;
        }
    }
}

// Checks that the number given to ContinueInterruptedContext selects the flow output, first with a
// world, then without one, and last through a script that belongs to the level.
TEST_F(ScriptGuiNodes, WaitingPanelsResumeAtThePlayersChoice)
{
    // With a world: message, then the thread waits until the host resumes it.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"Gui_OpenUnlockPanel", {Int(L"0"), Door()}, 0.2f), Ended);
    EXPECT_EQ(lpRun->Messages().size(), 1u);
    EXPECT_EQ(lpRun->kSystem.GetNumExecutableContexts(), 1u);
    lpRun->kSystem.ContinueInterruptedContext(1);
    // Resuming alone does not reach the recorder; the runtime has to be moved on. The limit of 200
    // steps of 0.05 turns a hanging thread into a failed check.
    for (int i = 0; i < 200 && RecordedOutput() == Ended; ++i)
        lpRun->kSystem.MoveTime(0.05f);
    EXPECT_EQ(RecordedOutput(), 1); // "Failed"

    // Without a world: nothing sent, but the thread still waits.
    CNodeRun kNoWorld;
    EXPECT_EQ(kNoWorld.Run(L"Gui_OpenUnlockPanel", {Int(L"0"), Door()}, 0.2f), Ended);
    EXPECT_TRUE(kNoWorld.Messages().empty());
    EXPECT_EQ(kNoWorld.kSystem.GetNumExecutableContexts(), 1u);
    kNoWorld.kSystem.ContinueInterruptedContext(0);
    for (int i = 0; i < 200 && RecordedOutput() == Ended; ++i)
        kNoWorld.kSystem.MoveTime(0.05f);
    EXPECT_EQ(RecordedOutput(), 0); // "Success"
    EXPECT_EQ(kNoWorld.kSystem.GetNumExecutableContexts(), 0u);

    // The door's own script: a click opens its Perun lock; the player's
    // choice counts into "opened" or "refused".
    SLevelEntity kScripted = LevelEntity(L"door_01");
    ASSERT_TRUE(kScripted.lpInstance && kScripted.lpInstance->GetScriptData());
    CEngine_ScriptData* lpData = kScripted.lpInstance->GetScriptData();
    // The script data belongs to the level's door and may already hold counts, so the final check
    // compares with these values.
    const std::vector<int> kBefore = Counters(lpData, 1, 2);
    // Must come before the click: the wait below ends at the first message, and the count of 1 has
    // to mean this click alone.
    W().Parent().kMessages.clear();
    ASSERT_EQ(W().Fire(L"door_01", L"Entity Clicked"), Res_Ok);
    for (int i = 0; i < 200 && W().Parent().kMessages.empty(); ++i)
        W().Scripts().MoveTime(0.05f);
    ASSERT_EQ(W().Parent().kMessages.size(), 1u);
    EXPECT_EQ(W().Parent().kMessages[0].dwType, 10u);
    EXPECT_EQ(W().Parent().kMessages[0].dwParameter, 0u);
    W().Scripts().ContinueInterruptedContext(0);
    // Waits for the first counter only. If the choice went to the second one, the loop would run
    // out and the comparison below would fail.
    for (int i = 0; i < 200 && Counters(lpData, 1, 2)[0] == kBefore[0]; ++i)
        W().Scripts().MoveTime(0.05f);
    EXPECT_EQ(Counters(lpData, 1, 2), std::vector<int>({kBefore[0] + 1, kBefore[1]}));
}

TEST_F(ScriptGuiNodes, UnlockDeclarationLines)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects_GuiFunctions(kSystem, nullptr, 1);
    const SRecord* lpRecord = kSystem.Find(L"Gui_OpenUnlockPanel");
    ASSERT_TRUE(lpRecord);
    // Order matters: the enum lines belong to the input declared just before them, and their
    // position gives the number, with Perun as 0 and Svarog as 1.
    const Lines kExpected = {L"name:\t\tGui_OpenUnlockPanel",
                             L"path:\t\tFunctions/Game/Gui/Gui_OpenUnlockPanel",
                             L"flowin:\tIn",
                             L"flowout:\tSuccess",
                             L"flowout:\tFailed",
                             L"input:\tType - Int",
                             L"enum:\tPerun",
                             L"enum:\tSvarog",
                             L"enum:\tVeles",
                             L"input:\tEntity - Entity"};
    EXPECT_EQ(lpRecord->kLines, kExpected);
    // With 0 as the last argument both calls must still return 1, whether the group was registered
    // on this system before, as the GUI group was, or not, as the SFX group.
    EXPECT_EQ(RegisterScriptSystemObjects_GuiFunctions(kSystem, nullptr, 0), 1);
    EXPECT_EQ(RegisterScriptSystemObjects_SFXFunctions(kSystem, nullptr, 0), 1);
}

TEST_F(ScriptGuiNodes, SampleScriptAndSweep)
{
    // gui.script: door, nobody, key, Ints 1 and 7, then the counters; the
    // last panel (the door's Svarog lock) waits.
    W().Parent().kMessages.clear();
    // The run may stop once the sixth message has arrived; the last panel never finishes without a
    // resume.
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\gui.script", [](CEngine_ScriptData*) { return W().Parent().kMessages.size() >= 6; });
    ASSERT_TRUE(lpScript->Data());
    std::vector<unsigned long> kTypes;
    for (const kyrtest::SMessage& m : W().Parent().kMessages)
        kTypes.push_back(m.dwType);
    EXPECT_EQ(kTypes, std::vector<unsigned long>({2, 3, 9, 12, 13, 10}));
    // Ten counters from number 5 on. The last two, 13 and 14, are still 0 because the waiting
    // panel has not yet left through either output.
    EXPECT_EQ(Counters(lpScript->Data(), 5, 10), std::vector<int>({1, 1, 1, 1, 1, 1, 0, 1, 0, 0}));
    W().Scripts().ContinueInterruptedContext(1);
    // Stops at whichever of the two counters rises, so a wrong branch shows up in the comparison
    // below: choice 1 must give {0, 1}.
    for (int i = 0; i < 200 && Sum(Counters(lpScript->Data(), 13, 2)) == 0; ++i)
        W().Scripts().MoveTime(0.05f);
    EXPECT_EQ(Counters(lpScript->Data(), 13, 2), std::vector<int>({0, 1}));

    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_GuiFunctions), 7906, 12);
    // The swept group contains panels that wait, so a thread may still be interrupted here.
    lpRun->kSystem.ContinueInterruptedContext(1);
}
} // namespace
