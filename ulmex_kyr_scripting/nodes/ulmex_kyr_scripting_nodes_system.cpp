// The system nodes: they steer a script's execution threads rather than the
// game.
//   Misc       "Random" (listed as "Random3") ... "Random10": one rand() per
//              run picks the output; "Switch2" ... "Switch5" and
//              "Switch_And_Increment_2" ... "_5": the Int input picks the
//              output, anything else (negative, too large) ends the thread;
//              "Cast Particle" (a test particle on effects layer 0); "Log".
//   Threading  "Lock", "UnLock", "Threading_ExecuteOnce" guard sections with
//              a Bool (the test and the set are one node call, which no other
//              thread interrupts); "System_SetState" switches the running
//              script instance's state.
//   Timing     "Pause" suspends the thread.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_effects_system.h"
#include "core_graphics_system.h"
#include "ulmex_kyr_world.h"

#include <cstdlib>

using namespace kyrnodes;

namespace
{
enum : int
{
    EndThread = -1, // 0xFFFFFFFF
};

// ---------------------------------------------------------------------------
// Misc
// ---------------------------------------------------------------------------
template <int N> int Random(CEngine_ScriptExecutionData&) { return rand() % N; }

// The output the Int input names, or EndThread when it names none.
template <int N> int SwitchOutput(CEngine_ScriptExecutionData& kData)
{
    int iValue = GetParameter_Int(kData, 0, 0);
    return static_cast<unsigned int>(iValue) < static_cast<unsigned int>(N) ? iValue : EndThread;
}

template <int N> int Switch(CEngine_ScriptExecutionData& kData) { return SwitchOutput<N>(kData); }

template <int N> int Switch_And_Increment(CEngine_ScriptExecutionData& kData)
{
    int iOutput = SwitchOutput<N>(kData);
    CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, 0);
    // A valid output is below 5: the increment cannot overflow.
    if (iOutput != EndThread && lpInt)
        lpInt->Set(lpInt->GetInt() + 1);
    return iOutput;
}

// The test particle stays at the origin for one second. Its fields, in the
// record's order: remaining life 1.0, the age as Reset leaves it, then the
// inverse life 1.0, size 20, size addition 0, width and height factors 2,
// rotation speed and angle 0, opacity 1; additive blend with fade in and out
// (0x8003); the atlas cell from the input. The record has no vector right
// after the position but two spare floats and then the colour: the draw
// reads the colour's red, green and blue as the tint (white, 1 1 1) and its
// alpha as the opacity (1.0), and reads neither spare; the spares get 1.0 as
// the weather's particles have them.
void FillTestParticle(CEffects_System::CEffects_Particle& p, int iPatch)
{
    p.Reset();
    p.fRemainingLife = 1.0f;
    p.fInverseLife = 1.0f;
    p.fSize = 20.0f;
    p.fSizeAddition = 0.0f;
    p.fWidthFactor = 2.0f;
    p.fHeightFactor = 2.0f;
    p.fRotationSpeed = 0.0f;
    p.fRotationAngle = 0.0f;
    p.fOpacity = 1.0f;
    p.dwRenderFlags = ERF_AdditiveBlend | ERF_FadeIn | ERF_FadeOut;
    p.dwAtlasCell = static_cast<unsigned long>(iPatch);
    p.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    p.fSpare0 = 1.0f;
    p.fSpare1 = 1.0f;
    p.kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

int Cast_Particle(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = static_cast<SScriptInitData*>(kData.GetUserData());
    CEffects_System* lpEffects =
        lpRecord && lpRecord->lpGraphicsSystem ? lpRecord->lpGraphicsSystem->GetEffectsSystem() : nullptr;
    CEffects_System::CEffects_Layer* lpLayer = lpEffects ? lpEffects->GetLayer(0) : nullptr;
    CEffects_System::ParticleNode* lpParticle = lpLayer ? lpEffects->Add_Particle(lpLayer) : nullptr;
    if (!lpParticle)
        return Out;
    CScript_Int* lpPatch = GetScriptObject<CScript_Int>(kData, 0);
    FillTestParticle(*lpParticle, lpPatch ? lpPatch->GetInt() : 0);
    return Out;
}

// Declares no input: it reads none and prints nothing.
int Debug_Log(CEngine_ScriptExecutionData&) { return Out; }

// ---------------------------------------------------------------------------
// Threading
// ---------------------------------------------------------------------------
int Threading_Lock(CEngine_ScriptExecutionData& kData)
{
    CScript_Bool* lpBool = GetScriptObject<CScript_Bool>(kData, 0);
    if (!lpBool)
        return Out;
    if (lpBool->Get() == 1)
        return EndThread;
    lpBool->Set(1);
    return Out;
}

int Threading_UnLock(CEngine_ScriptExecutionData& kData)
{
    if (CScript_Bool* lpBool = GetScriptObject<CScript_Bool>(kData, 0))
        lpBool->Set(0);
    return Out;
}

int Threading_ExecuteOnce(CEngine_ScriptExecutionData& kData)
{
    enum
    {
        Executed = 1
    };
    CScript_Bool* lpBool = GetScriptObject<CScript_Bool>(kData, 0);
    if (!lpBool || lpBool->Get() == 1)
        return Out;
    lpBool->Set(1);
    return Executed;
}

int System_SetState(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = static_cast<SScriptInitData*>(kData.GetUserData());
    CScript_ObjectName* lpName = GetScriptObject<CScript_ObjectName>(kData, 0);
    CEngine_ScriptSystem* lpSystem = lpRecord && lpRecord->lpWorld ? lpRecord->lpWorld->GetScriptSystem() : nullptr;
    if (lpName && lpSystem)
        lpSystem->SetNewExecutionState(kData, lpName->Get());
    return Out;
}

// ---------------------------------------------------------------------------
// Timing
// ---------------------------------------------------------------------------
// 0, a negative time and NaN continue at once.
int Pause(CEngine_ScriptExecutionData& kData)
{
    float fSeconds = GetParameter_Float(kData, 0, 0.0f);
    if (fSeconds > 0.0f)
        kData.Sleep(fSeconds);
    return Out;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
const wchar_t* const kFlowControl = L"Functions/System/Flow Control";

template <int N> void RegisterRandom(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    const std::wstring kLabel = L"Random" + std::to_wstring(N);
    CKyr_NodeDeclaration k(N == 3 ? L"Random" : kLabel, std::wstring(kFlowControl) + L"/Random", kLabel);
    for (int i = 0; i < N; ++i)
        k.FlowOut(L"Out");
    k.Register(kSystem, lpEditor, Random<N>, bRegister);
}

// Switch<N> or Switch_And_Increment<N>: "Int - Int", outputs "0" ... N - 1.
void RegisterSwitch(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister, int N,
                    PFN_ScriptFunction lpFunction, bool bIncrement)
{
    const std::wstring kCount = std::to_wstring(N);
    CKyr_NodeDeclaration k(bIncrement ? L"Switch_And_Increment_" + kCount : L"Switch" + kCount,
                           std::wstring(kFlowControl) + (bIncrement ? L"/Switch And Increment" : L"/Switch"));
    for (int i = 0; i < N; ++i)
        k.FlowOut(std::to_wstring(i));
    k.Input(L"Int", L"Int").Register(kSystem, lpEditor, lpFunction, bRegister);
}

template <int... N> void RegisterRandoms(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    int kOrder[] = {(RegisterRandom<N>(kSystem, lpEditor, bRegister), 0)...};
    (void)kOrder;
}

template <int... N> void RegisterSwitches(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    int kPlain[] = {(RegisterSwitch(kSystem, lpEditor, bRegister, N, Switch<N>, false), 0)...};
    int kCounting[] = {(RegisterSwitch(kSystem, lpEditor, bRegister, N, Switch_And_Increment<N>, true), 0)...};
    (void)kPlain, (void)kCounting;
}
// A node with the one flow output "Out" and one input.
struct SOneInput
{
    const wchar_t *lpName, *lpFolder, *lpLabel, *lpType;
    PFN_ScriptFunction lpFunction;
};
void RegisterOneInput(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister, const SOneInput& k)
{
    CKyr_NodeDeclaration(k.lpName, k.lpFolder)
        .FlowOut(L"Out")
        .Input(k.lpLabel, k.lpType)
        .Register(kSystem, lpEditor, k.lpFunction, bRegister);
}
} // namespace

Result RegisterScriptSystemObjects_TimingFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                   int bRegister)
{
    RegisterOneInput(kSystem, lpEditor, bRegister, {L"Pause", L"Functions/System/Timing", L"Time", L"Float", Pause});
    return Res_Ok;
}

Result RegisterScriptSystemObjects_ThreadingFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                      int bRegister)
{
    const wchar_t* const kThreading = L"Functions/System/Threading";
    RegisterOneInput(kSystem, lpEditor, bRegister, {L"Lock", kThreading, L"Bool", L"Bool", Threading_Lock});
    RegisterOneInput(kSystem, lpEditor, bRegister, {L"UnLock", kThreading, L"Bool", L"Bool", Threading_UnLock});
    CKyr_NodeDeclaration(L"Threading_ExecuteOnce", kThreading)
        .FlowOut(L"Out")
        .FlowOut(L"Executed")
        .Input(L"Bool", L"Bool")
        .Register(kSystem, lpEditor, Threading_ExecuteOnce, bRegister);
    RegisterOneInput(kSystem, lpEditor, bRegister,
                     {L"System_SetState", L"Functions/System/State", L"State", L"ObjectName", System_SetState});
    return Res_Ok;
}

Result RegisterScriptSystemObjects_MiscFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                 int bRegister)
{
    RegisterRandoms<3, 4, 5, 6, 7, 8, 9, 10>(kSystem, lpEditor, bRegister);
    RegisterSwitches<2, 3, 4, 5>(kSystem, lpEditor, bRegister);
    RegisterOneInput(kSystem, lpEditor, bRegister,
                     {L"Cast Particle", L"Functions/Objects/Advanced/Particles", L"Patch", L"Int", Cast_Particle});
    CKyr_NodeDeclaration(L"Log", L"Functions/System/Debugging")
        .FlowOut(L"Input")
        .Register(kSystem, lpEditor, Debug_Log, bRegister);
    return Res_Ok;
}
