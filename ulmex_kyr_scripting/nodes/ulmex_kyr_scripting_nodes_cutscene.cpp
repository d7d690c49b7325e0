// The cutscene nodes: they start and end cutscenes, show a title with its
// voice-over and up to four answers or a panel of up to five quests, park
// the script thread until the player picks one (the game then continues the
// thread at the output whose number is the answer's identifier), run the
// animated cutscene camera and show a splash picture.
//
// Conversation texts are language keys looked up in the player's gender:
// for a female player "<key>_female" first, the plain key when that one is
// missing. The gendered key is also the voice-over's name.
#include "ulmex_kyr_scripting_nodes_cutscene.h"
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_ggui_renderer.h"
#include "core_system_language.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_scripting_nodes_player.h"
#include "ulmex_kyr_world.h"

#include <cstdio>
#include <cwchar>

using namespace kyrnodes;

namespace
{
enum : unsigned long
{
    State_Idle = 0,
    State_IdleTalk = 10,
    NumAnswers = 4,
    NumQuests = 5,
};

// A usable String whose key was found when it was made.
CScript_String* TextAt(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    CScript_String* lpString = GetScriptObject<CScript_String>(kData, dwParam);
    return lpString && lpString->Get() ? lpString : nullptr;
}

// The found text of the gendered key, null without one; the voice-over
// buffer (when given, ScriptKeySize characters) gets the key.
const wchar_t* Gendered(CEngine_ScriptExecutionData& kData, CScript_String* lpString, wchar_t* lpVoiceOver)
{
    SScriptInitData* lpRecord = RecordOf(kData);
    if (!lpRecord)
        return nullptr;
    CSys_String* lpText = Scripting_GetGenderedText(lpRecord, lpString, lpVoiceOver, lpVoiceOver ? ScriptKeySize : 0);
    return lpText ? lpText->Get() : nullptr;
}

// The title of input dwParam; the voice-over buffer keeps its key (empty
// when the input holds no text).
void Title(CEngine_ScriptExecutionData& kData, CKyr_World* lpWorld, unsigned long dwParam, wchar_t* lpVoiceOver)
{
    lpVoiceOver[0] = 0;
    CScript_String* lpString = TextAt(kData, dwParam);
    if (!lpString)
        return;
    if (const wchar_t* lpText = Gendered(kData, lpString, lpVoiceOver))
        lpWorld->FormatTitle(lpText);
}

void VoiceOver(CKyr_World* lpWorld, const wchar_t* lpVoiceOver)
{
    if (lpVoiceOver[0])
        lpWorld->PlayVoiceOver(lpVoiceOver);
}

void Answer(CEngine_ScriptExecutionData& kData, CKyr_World* lpWorld, unsigned long dwParam, unsigned long dwID)
{
    CScript_String* lpString = TextAt(kData, dwParam);
    const wchar_t* lpText = lpString ? Gendered(kData, lpString, nullptr) : nullptr;
    if (lpText)
        lpWorld->AddCutsceneAnswer(lpText, dwID);
}

int Wait(CEngine_ScriptExecutionData& kData)
{
    kData.Interrupt();
    return 0;
}

// The cutscene flags, no answers, an empty title, no item received or lost.
void BeginCutscene(CKyr_World* lpWorld, int bConversation)
{
    lpWorld->SetInCutscene(1);
    lpWorld->SetConversationInCutscene(bConversation);
    lpWorld->DeleteCutsceneAnswers();
    lpWorld->FormatTitle(L"");
    lpWorld->SetItemReceivedDuringCutscene(0);
    lpWorld->SetItemLostDuringCutscene(0);
}

// The player and the creature clicked to talk to (while the level still
// holds it) go to the animation state.
void Speakers(CKyr_World* lpWorld, unsigned long dwState)
{
    CKyr_Level* lpLevel = lpWorld->GetLevel();
    if (CKyr_DynamicEntity* lpPlayer = lpLevel->GetDynamicEntityForLocalPlayer())
        lpPlayer->SetAnimationState(dwState, 0);
    CKyr_DynamicEntity* lpClicked = lpWorld->GetLastClickedDynamicEntity();
    if (lpClicked && lpLevel->IsDynamicEntityValid(lpClicked) == 1)
        lpClicked->SetAnimationState(dwState, 0);
}

int Cutscene_Start(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return 0;
    BeginCutscene(lpWorld, 1);
    Speakers(lpWorld, State_IdleTalk);
    return 0;
}

int Cutscene_StartWithoutConversation(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        BeginCutscene(lpWorld, 0);
    return 0;
}

// The conversation and item flags stay; the next start clears them.
int Cutscene_End(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return 0;
    lpWorld->SetInCutscene(0);
    Speakers(lpWorld, State_Idle);
    if (lpWorld->GetItemReceivedDuringCutscene() == 1 || lpWorld->GetItemLostDuringCutscene() == 1)
        Kyr_RunNotifyEffect(lpWorld, 0, 0);
    return 0;
}

int Cutscene_AddAnswer(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
    {
        lpWorld->DeleteCutsceneAnswers();
        for (unsigned long i = 0; i < NumAnswers; ++i)
            Answer(kData, lpWorld, i, i);
    }
    return Wait(kData);
}

int Cutscene_AddTitle(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return 0;
    wchar_t szVoiceOver[ScriptKeySize];
    lpWorld->DeleteCutsceneAnswers();
    Title(kData, lpWorld, 0, szVoiceOver);
    VoiceOver(lpWorld, szVoiceOver);
    return 0;
}

int Cutscene_AddTitleAndAnswers(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
    {
        wchar_t szVoiceOver[ScriptKeySize];
        lpWorld->DeleteCutsceneAnswers();
        Title(kData, lpWorld, 0, szVoiceOver);
        for (unsigned long i = 0; i < NumAnswers; ++i)
            Answer(kData, lpWorld, 1 + i, i);
        VoiceOver(lpWorld, szVoiceOver);
    }
    return Wait(kData);
}

// Quest j's Active input (6 + j - 1) is a usable Bool holding 1.
bool IsActiveQuest(CEngine_ScriptExecutionData& kData, unsigned long j)
{
    CScript_Bool* lpActive = GetScriptObject<CScript_Bool>(kData, NumQuests + j);
    return lpActive && lpActive->Get() == 1;
}

// None active: "NoQuest" at once; one: its output at once, nothing shown;
// more: the title and the active quests' names as answers j, then a wait.
int Cutscene_StartQuestPanel(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return Wait(kData);
    lpWorld->DeleteCutsceneAnswers();
    unsigned long dwActive = 0, dwLast = 0;
    for (unsigned long j = 1; j <= NumQuests; ++j)
        if (IsActiveQuest(kData, j))
            ++dwActive, dwLast = j;
    if (dwActive < 2)
        return static_cast<int>(dwLast);
    wchar_t szVoiceOver[ScriptKeySize];
    Title(kData, lpWorld, 0, szVoiceOver);
    for (unsigned long j = 1; j <= NumQuests; ++j)
        if (IsActiveQuest(kData, j))
            Answer(kData, lpWorld, j, j);
    VoiceOver(lpWorld, szVoiceOver);
    return Wait(kData);
}

int Cutscene_AnimCameraBegin(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SetAnimatedCameraInCutscene(1);
    return 0;
}

int Cutscene_AnimCameraEnd(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SetAnimatedCameraInCutscene(0);
    return 0;
}

// The camera uses the set of the Animation object's handle, which it does
// not own: the object detaches the camera when it goes with the set.
int Cutscene_SetCameraAnimation(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Animation* lpAnimation = GetScriptObject<CScript_Animation>(kData, 0);
    if (!lpWorld || !lpAnimation)
        return 0;
    CEngine_AnimationSetRef hCopy = lpAnimation->GetAnimation();
    lpWorld->GetCutsceneCamera()->SetAnimation(hCopy);
    hCopy.Destroy();
    lpWorld->SetAnimatedCameraAnimationTime(0.0f);
    lpWorld->GetCutsceneCamera()->LinkAnimations();
    return 0;
}

int Cutscene_ActivateSplashCutscene(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpTimeout = GetScriptObject<CScript_Float>(kData, 0);
    CScript_ObjectName* lpPicture = GetScriptObject<CScript_ObjectName>(kData, 1);
    if (!lpWorld || !lpTimeout || !lpPicture)
        return 0;
    lpWorld->ActivateSplashCutscene(lpTimeout->GetFloat(), lpPicture->Get());
    BeginCutscene(lpWorld, 0);
    return 0;
}

void DeclareStrings(CKyr_NodeDeclaration& k, const wchar_t* lpFormat, unsigned long dwCount, bool bOutputs)
{
    wchar_t szLabel[32];
    for (unsigned long i = 1; i <= dwCount; ++i)
    {
        std::swprintf(szLabel, 32, lpFormat, i);
        if (bOutputs)
            k.FlowOut(szLabel);
        else
            k.Input(szLabel, L"String");
    }
}
} // namespace

CSys_String* Scripting_GetGenderedText(SScriptInitData* lpRecord, CScript_String* lpString, wchar_t* lpKey,
                                       unsigned long dwKeySize)
{
    CKyr_World* lpWorld = lpRecord ? lpRecord->lpWorld : nullptr;
    if (!lpWorld || !lpString || !lpRecord->lpGuiRenderer)
        return nullptr;
    CKyr_DynamicEntity* lpPlayer = lpWorld->GetLevel()->GetDynamicEntityForLocalPlayer();
    CDataBase_CreatureData* lpCreature = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    bool bFemale = lpCreature && lpCreature->cGender == Kyr_Gender_Female;
    wchar_t szKey[ScriptKeySize];
    std::swprintf(szKey, ScriptKeySize, bFemale ? L"%ls_female" : L"%ls", lpString->GetKey());
    szKey[ScriptKeySize - 1] = 0;
    if (lpKey && dwKeySize)
    {
        std::wcsncpy(lpKey, szKey, dwKeySize - 1);
        lpKey[dwKeySize - 1] = 0;
    }
    CSys_Language* lpLanguage = lpRecord->lpGuiRenderer->GetLanguage();
    if (!lpLanguage)
        return nullptr;
    CSys_String* lpText = lpLanguage->GetText(szKey);
    if (lpText && lpText->Get() && lpText->Get()[0] == L'~')
        lpText = lpLanguage->GetText(lpString->GetKey());
    return lpText;
}

Result RegisterScriptSystemObjects_CutsceneFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                     int bRegister)
{
    const wchar_t* lpFolder = L"Functions/Game/Cutscene";
    typedef CKyr_NodeDeclaration Node;
    Node(L"Cutscene_Start", lpFolder, L"Cutscene_Start")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, Cutscene_Start, bRegister);
    Node(L"Cutscene_StartWithoutConversation", lpFolder, L"Cutscene_StartWithoutConversation")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, Cutscene_StartWithoutConversation, bRegister);
    Node(L"Cutscene_End", lpFolder, L"Cutscene_End")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, Cutscene_End, bRegister);

    Node kAnswer(L"Cutscene_AddAnswer", lpFolder, L"Cutscene_AddAnswer");
    DeclareStrings(kAnswer, L"Answer %lu", NumAnswers, true);
    DeclareStrings(kAnswer, L"Answer %lu", NumAnswers, false);
    kAnswer.Register(kSystem, lpEditor, Cutscene_AddAnswer, bRegister);

    Node(L"Cutscene_AddTitle", lpFolder, L"Cutscene_AddTitle")
        .FlowOut(L"out")
        .Input(L"String", L"String")
        .Register(kSystem, lpEditor, Cutscene_AddTitle, bRegister);

    Node kTitleAndAnswers(L"Cutscene_AddTitleAndAnswers", lpFolder, L"Cutscene_AddTitleAndAnswers");
    DeclareStrings(kTitleAndAnswers, L"Answer %lu", NumAnswers, true);
    kTitleAndAnswers.Input(L"Title", L"String");
    DeclareStrings(kTitleAndAnswers, L"Answer %lu", NumAnswers, false);
    kTitleAndAnswers.Register(kSystem, lpEditor, Cutscene_AddTitleAndAnswers, bRegister);

    Node kPanel(L"Cutscene_StartQuestPanel", lpFolder, L"Cutscene_StartQuestPanel");
    kPanel.FlowOut(L"NoQuest");
    DeclareStrings(kPanel, L"Quest %lu", NumQuests, true);
    kPanel.Input(L"Title", L"String");
    DeclareStrings(kPanel, L"#%lu Name", NumQuests, false);
    wchar_t szLabel[32];
    for (unsigned long j = 1; j <= NumQuests; ++j)
    {
        std::swprintf(szLabel, 32, L"#%lu Active", j);
        kPanel.Input(szLabel, L"Bool");
    }
    kPanel.Register(kSystem, lpEditor, Cutscene_StartQuestPanel, bRegister);

    Node(L"Cutscene_AnimCameraBegin", lpFolder, L"Cutscene_AnimCameraBegin")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, Cutscene_AnimCameraBegin, bRegister);
    Node(L"Cutscene_AnimCameraEnd", lpFolder, L"Cutscene_AnimCameraEnd")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, Cutscene_AnimCameraEnd, bRegister);
    Node(L"Cutscene_SetCameraAnimation", lpFolder, L"Cutscene_SetCameraAnimation")
        .FlowOut(L"Out")
        .Input(L"Animation", L"Animation")
        .File(L"animations animation")
        .Register(kSystem, lpEditor, Cutscene_SetCameraAnimation, bRegister);
    Node(L"Cutscene_ActivateSplashCutscene", lpFolder, L"Cutscene_ActivateSplashCutscene")
        .FlowOut(L"Out")
        .Input(L"Timeout", L"Float")
        .Input(L"Creature File", L"ObjectName")
        .Register(kSystem, lpEditor, Cutscene_ActivateSplashCutscene, bRegister);
    return Res_Ok;
}
