// The media nodes: a document shown as a floating message in the world (for
// a time, or named until it is removed), the streamed music started and
// stopped, and the script's sounds played once, looping, restarted, with a
// set or random volume, pan and frequency, or positioned at an entity as
// seen from the world's last camera. Every node continues at "Out".
//
// Groups and palette folders ("Functions/Objects/Advanced/<group>"):
// Document (3 nodes), Music (2), Sound (11, and SoundList_Play in
// "Sound_List"). Number inputs accept an Int, Float or Float_Interval.
#include "ulmex_kyr_scripting_nodes_media.h"
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_audio_system.h"
#include "core_graphics_camera.h"

#include <cstdlib>

using namespace kyrnodes;

// Script functions in the anonymous namespace read their arguments from kData by input number, act
// on a document, the music or a sound, and return the flow output to follow. The tables near the
// end tie each function to its name and inputs, and the three Register functions hand them through
// RegisterTable to RegisterNodes, which builds and registers one declaration per entry. An input's
// place in its table row must therefore equal the number its function reads. Volume, pan and
// frequency are set on the sound object itself, so the nodes that start a sound set them first.
// The positional functions also serve callers outside the nodes.
float Scripting_PositionalVolume(float fDistance, float fMinRadius, float fMaxRadius)
{
    // The comparison is written so that a NaN minimum also ends up as 0.
    const float a = fMinRadius > 0.0f ? fMinRadius : 0.0f;
    // The floor of 0.01 keeps b above zero, so with both radii 0 the division below still has a
    // divisor and the sound fades out within 0.01.
    const float b = fMaxRadius > 0.01f ? fMaxRadius : 0.01f;
    // Equal radii make a step: full volume up to the radius, silence beyond.
    if (b == a)
        return fDistance <= a ? 1.0f : 0.0f;
    // With radii 2 and 10, a distance of 6 gives 1 - 4/8 = 0.5. With the minimum above the maximum
    // the slope turns round: for 10 and 5, a distance of 7 gives 1 - 3/5 = 0.4, silence lies at 5
    // and nearer, full volume at 10 and farther.
    float v = 1.0f - (fDistance - a) / (b - a);
    // Distances beyond the outer radius give a negative value here, those inside the inner radius
    // one above 1; both are cut back to the ends.
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    // NaN passes both clamps because each comparison with it is false. It is also the one value
    // unequal to itself, which this test uses.
    return v == v ? v : 0.0f;
}

// Projects the direction to the sound on the camera's right axis, so distance has no influence on
// the pan. The result stays within -1..1 only when vCameraRight has length 1, since that vector is
// not normalized here.
float Scripting_PositionalPan(const CMath_Vector3& vCameraRight, const CMath_Vector3& vOffset)
{
    const float r = Magnitude(vOffset);
    // At the camera there is no direction: the middle.
    if (!(r > 0.0f))
        return 0.0f;
    // With the right axis (1, 0, 0) and an offset of (3, 0, 4), r is 5 and the pan 0.6. A sound
    // straight ahead or straight behind gives 0.
    const float fPan = DotProduct(vCameraRight, vOffset * (1.0f / r));
    // An infinite offset gets past the length test, but infinity times 1/r = 0 is NaN, which is
    // turned into the middle here.
    return fPan == fPan ? fPan : 0.0f;
}

// Takes one snapshot of camera and sound position. Nothing here updates the volume or pan
// afterwards, so a caller with a moving source has to call again.
Result Scripting_PlayPositional(CAudio_Sound& kSound, const CGraphics_Camera& kCamera, const CMath_Vector3& vAt,
                                float fMinRadius, float fMaxRadius)
{
    // The offset runs from the camera to the sound. Reversed, the volume would stay the same but
    // left and right would swap.
    const CMath_Vector3 d = vAt - kCamera.GetPosition();
    kSound.SetVolume(Scripting_PositionalVolume(Magnitude(d), fMinRadius, fMaxRadius));
    kSound.SetPan(Scripting_PositionalPan(kCamera.GetRight(), d));
    // Comes last, so that the sound starts with the new volume and pan and not with those of an
    // earlier call.
    kSound.Play(0);
    return Res_Ok;
}

namespace
{
// 1 when the input holds an object a number reader takes.
bool HasNumber(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    // Lets a node tell a missing number from a given one, which GetParameter_Float hides by
    // returning its default.
    return GetScriptObject<CScript_Int>(kData, dwParam) || GetScriptObject<CScript_Float>(kData, dwParam) ||
           GetScriptObject<CScript_FloatInterval>(kData, dwParam);
}

// The engine entity's position, or the origin.
CMath_Vector3 PositionOf(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    // Because a missing entity yields the origin and not a failure, the document nodes still show
    // their message without one.
    CScript_Entity::EntityNode* lpNode = EntityNodeOf(kData, dwParam);
    return lpNode ? lpNode->GetVectorSpace()->kPosition : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// ---------------------------------------------------------------------------
// Document
// ---------------------------------------------------------------------------
const float kDefaultTimeout = 5.0f;

// Only the document is required: without a Timeout the message gets 5, without an entity the
// origin.
int Document_Display(CEngine_ScriptExecutionData& kData)
{
    if (CScript_Document* lpDocument = GetScriptObject<CScript_Document>(kData, 0))
        lpDocument->Display(GetParameter_Float(kData, 1, kDefaultTimeout), PositionOf(kData, 2));
    return Out;
}

// Needs a name as well as a document, and does nothing without either. Document_RemoveNamed finds
// the message again by that name.
int Document_DisplayNamed(CEngine_ScriptExecutionData& kData)
{
    CScript_Document* lpDocument = GetScriptObject<CScript_Document>(kData, 0);
    const wchar_t* lpName = NameOf(kData, 3);
    if (lpDocument && lpName)
        lpDocument->DisplayNamed(GetParameter_Float(kData, 1, kDefaultTimeout), PositionOf(kData, 2), lpName);
    return Out;
}

// Goes through the world and not through a document, so the name is all that identifies the
// message. Timeout is input 0 here, not 1 as in the two display nodes.
int Document_RemoveNamed(CEngine_ScriptExecutionData& kData)
{
    const wchar_t* lpName = NameOf(kData, 1);
    CKyr_World* lpWorld = WorldOf(kData);
    if (lpName && lpWorld)
        lpWorld->RemoveMessageNamed(GetParameter_Float(kData, 0, kDefaultTimeout), lpName);
    return Out;
}

// ---------------------------------------------------------------------------
// Music
// ---------------------------------------------------------------------------
CAudio_System* AudioOf(CEngine_ScriptExecutionData& kData)
{
    // The audio system comes from the script's init record. A null result covers both a missing
    // record and a record without audio, so callers test one pointer.
    SScriptInitData* lpRecord = RecordOf(kData);
    return lpRecord ? lpRecord->lpAudioSystem : nullptr;
}

int Music_Play(CEngine_ScriptExecutionData& kData)
{
    CScript_Music* lpMusic = GetScriptObject<CScript_Music>(kData, 0);
    CAudio_System* lpAudio = AudioOf(kData);
    // The name is tested too, so a Music object without a file name leaves the current music as it
    // is.
    if (lpMusic && lpAudio && lpMusic->GetName())
        lpAudio->LoadMusic(lpMusic->GetName());
    return Out;
}

// Takes no Music object: it stops whatever the audio system is streaming.
int Music_Stop(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_System* lpAudio = AudioOf(kData))
        lpAudio->StopMusic();
    return Out;
}

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------
const int kDefaultFrequency = 44100;
// The volume's random share: the single-precision float one step below 0.2.
const float kRandomVolumeRange = 0.19999999f;

// Null stands for a missing input as well as for a Sound object that holds no sound, so the nodes
// below need a single test.
CAudio_Sound* SoundOf(CEngine_ScriptExecutionData& kData)
{
    CScript_Sound* lpSound = GetScriptObject<CScript_Sound>(kData, 0);
    return lpSound ? lpSound->GetSound() : nullptr;
}

// Does not stop the sound first, unlike Sound_Play_From_Start, and leaves volume, pan and
// frequency as earlier nodes set them.
int Sound_Play(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->Play(0);
    return Out;
}

int Sound_Play_From_Entity(CEngine_ScriptExecutionData& kData)
{
    CAudio_Sound* lpSound = SoundOf(kData);
    CScript_Entity::EntityNode* lpNode = EntityNodeOf(kData, 1);
    CKyr_World* lpWorld = WorldOf(kData);
    // Both radii are required here. The default 0.0f in the reads below is therefore not reached
    // for a missing input.
    if (!lpSound || !lpNode || !lpWorld || !HasNumber(kData, 2) || !HasNumber(kData, 3))
        return Out;
    Scripting_PlayPositional(*lpSound, *lpWorld->GetLastCamera(), lpNode->GetVectorSpace()->kPosition,
                             GetParameter_Float(kData, 2, 0.0f), GetParameter_Float(kData, 3, 0.0f));
    return Out;
}

// Stops the sound and plays it once from its start.
void Restart(CAudio_Sound* lpSound)
{
    lpSound->Stop(1);
    lpSound->Play(0);
}

int Sound_Play_From_Start(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        Restart(lpSound);
    return Out;
}

int Sound_Stop(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->Stop(1);
    return Out;
}

// Changes the sound without starting it. A missing Frequency sets 44100, which need not be the
// sound's own rate; Sound_Restore_Frequency is the node for going back.
int Sound_Set_Frequency(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->SetFrequency(static_cast<unsigned long>(GetParameter_Int(kData, 1, kDefaultFrequency)));
    return Out;
}

int Sound_Restore_Frequency(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->RestoreFrequency();
    return Out;
}

// A missing Pan centres the sound. The value is passed on as given, with no clamp here.
int Sound_Pan(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->SetPan(GetParameter_Float(kData, 1, 0.0f));
    return Out;
}

// A missing Volume means full volume, 1. As with Sound_Pan, the range is not checked here.
int Sound_Volume(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->SetVolume(GetParameter_Float(kData, 1, 1.0f));
    return Out;
}

int Sound_Play_Modified(CEngine_ScriptExecutionData& kData)
{
    CAudio_Sound* lpSound = SoundOf(kData);
    if (!lpSound)
        return Out;
    // All three settings are written on each run, and before the restart. An input left open thus
    // resets its setting to 44100, 0 or 1 and does not keep what an earlier node had set.
    lpSound->SetFrequency(static_cast<unsigned long>(GetParameter_Int(kData, 1, kDefaultFrequency)));
    lpSound->SetPan(GetParameter_Float(kData, 2, 0.0f));
    lpSound->SetVolume(GetParameter_Float(kData, 3, 1.0f));
    Restart(lpSound);
    return Out;
}

int Sound_Play_Randomly_Modified(CEngine_ScriptExecutionData& kData)
{
    CAudio_Sound* lpSound = SoundOf(kData);
    if (!lpSound)
        return Out;
    // Two separate statements fix the order of the draws: volume first, then pan.
    const int iVolume = rand();
    const int iPan = rand();
    // A draw of 0 gives 0.8 and one of 32767 about 1.0. The divisor is the smallest RAND_MAX the C
    // standard allows, so these bounds hold where rand() returns no more than that.
    lpSound->SetVolume(static_cast<float>(iVolume) / 32767.0f * kRandomVolumeRange + 0.8f);
    // Maps 0 to -1 and 32767 to 1, the full width from left to right. The frequency is not touched
    // by this node.
    lpSound->SetPan(static_cast<float>(iPan) / 32767.0f * 2.0f - 1.0f);
    Restart(lpSound);
    return Out;
}

// The argument 1 asks for looping, where the other nodes pass 0. There is no Stop before it, so
// this is not a restart.
int Sound_Play_Looping(CEngine_ScriptExecutionData& kData)
{
    if (CAudio_Sound* lpSound = SoundOf(kData))
        lpSound->Play(1);
    return Out;
}

int SoundList_Play(CEngine_ScriptExecutionData& kData)
{
    if (CScript_SoundList* lpList = GetScriptObject<CScript_SoundList>(kData, 0))
        lpList->Play(0);
    return Out;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
struct SInput
{
    const wchar_t* lpLabel;
    // Also steers the editor: RegisterNodes adds a file picker for the types "Sound" and "Music".
    const wchar_t* lpType;
};

struct SMediaNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    // Position i is the input number the function reads. A row may use all four places, as
    // Document_DisplayNamed does, and then has no null label at its end.
    SInput kInputs[4]; // up to the first null label
};

const wchar_t kSoundPicker[] = L"sounds wav";

Result RegisterNodes(const SMediaNode* lpNodes, size_t dwCount, const wchar_t* lpFolder, CEngine_ScriptSystem& kSystem,
                     CGui_ScriptEditor* lpEditor, int bRegister)
{
    for (size_t i = 0; i < dwCount; ++i)
    {
        CKyr_NodeDeclaration k(lpNodes[i].lpName, lpFolder);
        k.FlowOut(L"Out");
        for (const SInput& kInput : lpNodes[i].kInputs)
        {
            // Ends the row, so an input placed after an empty entry would not be declared.
            if (!kInput.lpLabel)
                break;
            k.Input(kInput.lpLabel, kInput.lpType);
            // The std::wstring makes this a comparison of text; two bare pointers would be
            // compared by address.
            if (std::wstring(kInput.lpType) == L"Sound")
                k.File(kSoundPicker);
            else if (std::wstring(kInput.lpType) == L"Music")
                k.File(L"music ogg");
        }
        k.Register(kSystem, lpEditor, lpNodes[i].lpFunction, bRegister);
    }
    return Res_Ok;
}

const SMediaNode kDocumentNodes[] = {
    {L"Document_Display",
     Document_Display,
     {{L"Document", L"Document"}, {L"Timeout", L"Float"}, {L"Entity", L"Entity"}, {nullptr, nullptr}}},
    {L"Document_DisplayNamed",
     Document_DisplayNamed,
     {{L"Document", L"Document"}, {L"Timeout", L"Float"}, {L"Entity", L"Entity"}, {L"Name", L"ObjectName"}}},
    {L"Document_RemoveNamed", Document_RemoveNamed, {{L"Timeout", L"Float"}, {L"Name", L"ObjectName"}, {}, {}}},
};

const SMediaNode kMusicNodes[] = {
    {L"Music_Play", Music_Play, {{L"Music", L"Music"}, {}, {}, {}}},
    {L"Music_Stop", Music_Stop, {{}, {}, {}, {}}},
};

// Shared first input of the sound nodes, matching SoundOf, which reads input 0.
const SInput kSound = {L"Sound", L"Sound"};
const SMediaNode kSoundNodes[] = {
    {L"Sound_Play", Sound_Play, {kSound, {}, {}, {}}},
    {L"Sound_Play_From_Entity",
     Sound_Play_From_Entity,
     {kSound, {L"Entity", L"Entity"}, {L"Min Radius", L"Float"}, {L"Max Radius", L"Float"}}},
    {L"Sound_Play_From_Start", Sound_Play_From_Start, {kSound, {}, {}, {}}},
    {L"Sound_Stop", Sound_Stop, {kSound, {}, {}, {}}},
    {L"Sound_Set_Frequency", Sound_Set_Frequency, {kSound, {L"Frequency", L"Int"}, {}, {}}},
    {L"Sound_Restore_Frequency", Sound_Restore_Frequency, {kSound, {}, {}, {}}},
    {L"Sound_Pan", Sound_Pan, {kSound, {L"Pan", L"Float"}, {}, {}}},
    {L"Sound_Volume", Sound_Volume, {kSound, {L"Volume", L"Float"}, {}, {}}},
    {L"Sound_Play_Modified",
     Sound_Play_Modified,
     {kSound, {L"Frequency", L"Int"}, {L"Pan", L"Float"}, {L"Volume", L"Float"}}},
    {L"Sound_Play_Randomly_Modified", Sound_Play_Randomly_Modified, {kSound, {}, {}, {}}},
    {L"Sound_Play_Looping", Sound_Play_Looping, {kSound, {}, {}, {}}},
};

// The compiler knows the type as "Sound_List": a script connects a
// Sound_List node, the label cannot be given inline.
const SMediaNode kSoundListNodes[] = {
    {L"SoundList_Play", SoundList_Play, {{L"SoundList", L"SoundList"}, {}, {}, {}}},
};

// Takes the entry count from the array type, so a row added to a table is registered without a
// count to adjust.
template <size_t N> Result RegisterTable(const SMediaNode (&kNodes)[N], const wchar_t* lpFolder,
                                         CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    return RegisterNodes(kNodes, N, lpFolder, kSystem, lpEditor, bRegister);
}
} // namespace

Result RegisterScriptSystemObjects_DocumentFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                     int bRegister)
{
    return RegisterTable(kDocumentNodes, L"Functions/Objects/Advanced/Document", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_MusicFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                  int bRegister)
{
    return RegisterTable(kMusicNodes, L"Functions/Objects/Advanced/Music", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_SoundFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                  int bRegister)
{
    // Sound_List has a folder of its own and so needs a second table, registered after the sound
    // nodes.
    RegisterTable(kSoundNodes, L"Functions/Objects/Advanced/Sound", kSystem, lpEditor, bRegister);
    return RegisterTable(kSoundListNodes, L"Functions/Objects/Advanced/Sound_List", kSystem, lpEditor, bRegister);
}
