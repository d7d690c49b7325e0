// The entity editor: construction and destruction, Initialize, MoveTime,
// device loss, activation, the panels' messages, UpdateEntity and the key
// table's actions.
#include "plugin_entity_shell_system.h"

#include "kyr_editor_plugin_view.h"

#include "core_effects_system.h"
#include "core_file_parser.h"
#include "core_graphics_system.h"
#include "core_gui_sequencer.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_console.h"

#include <cmath>

namespace
{
const wchar_t* const SettingsFile = L"config\\plugin_entity.txt";
const wchar_t* const KeyTableFile = L"config\\plugin_entity_keytable.txt";
const wchar_t* const EnvironmentFile = L"maps\\environment_editor_neutral.txt";
// The order is fixed: Initialize copies these into ActionNames by position, and positions 0 and 1
// must match Action_RotateModelCW and Action_RotateModelCCW, which ExecuteAction tests.
const wchar_t* const kActionNames[] = {L"rotatemodelcw", L"rotatemodelccw"};
const unsigned long Priority = 3;
const unsigned long Flags_Stream = 0x400;
// A fixed step: one MoveTime call advances the track view, the springs and the level by 0.016,
// however much real time has passed.
const float TimeStep = 0.016f;
// This is pi/4, so one rotate action turns the model by 45 degrees and eight of them make a full
// turn.
const float QuarterTurn = 0.7853982f;
// The compiler's build date and time as wide texts.
#define ENTITY_WIDE_TEXT2(x) L##x
// The second level is needed because ## pastes its operand unexpanded: used directly, it would
// yield L__DATE__ and not the wide form of the date text.
#define ENTITY_WIDE_TEXT(x) ENTITY_WIDE_TEXT2(x)
const wchar_t* const BuildDate = ENTITY_WIDE_TEXT(__DATE__);
const wchar_t* const BuildTime = ENTITY_WIDE_TEXT(__TIME__);
} // namespace

// ---------------------------------------------------------------------------
// Life

CPluginSystem::CPluginSystem()
    : bPixelOverdraw(0), bWireframe(0), bBodyAttachments(0), dwBodyPreset(0), bRenderWithoutHelpers(0),
      bShowRaycast(0), bRaycastHit(0), vRaycastPoint(0.0f, 0.0f, 0.0f), bUsePostProcessing(1),
      bShowPostProcessingLayers(0), lpTab(nullptr), fLastMouseX(0.0f), fLastMouseY(0.0f), bSnap{0, 0, 0},
      fGridSize(6.0f), ModelPosition(0.0f, 0.0f, 0.0f), bWhiteLight(1)
{
    // pi/3, a field of view of 60 degrees.
    EditorCamera.SetFOV(1.0471975f);
    EditorCamera.LookAt(CMath_Vector3(0.0f, 10.0f, -10.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    ModelPlacement.Reset();
    GridSpace.Reset();
    // Read here and not in Initialize, so that the destructor, which writes the tree back in any
    // case, has the user's settings to write even when Initialize never ran.
    PluginConfig.LoadFromFile(SettingsFile, nullptr);
}

CPluginSystem::~CPluginSystem()
{
    DialogEntityDesign.Destroy();
    DialogScripts.Destroy();
    DialogAttachments.Destroy();
    DialogAnimatedObject.Destroy();
    DialogTrackView.Destroy();
    DialogCommon.Destroy();
    // The level goes before SpringSystem, since Initialize gave it a pointer to that object.
    GetLevel()->Destroy();
    OverdrawTexture.Destroy();
    // The window is lent by the host, so only the controls are taken out of it; it is null when no
    // window was ever handed over.
    if (lpToolWindow)
        lpToolWindow->RemoveAllControls();
    PluginConfig.SaveToFile(SettingsFile);
    // Only a key table that was read goes back: an object deleted before
    // Initialize would otherwise replace the user's bindings with none.
    if (bKeyTableLoaded)
        KeyTable.SaveToFile(KeyTableFile);
    SpringSystem.Destroy();
    LineRenderer.Destroy();
    FlareRenderer.Destroy();
    Lightmapper.Destroy();
    OverlayFont.Destroy();
}

Result CPluginSystem::Initialize()
{
    OverlayFont.Destroy();
    // Emptied first, so that a second Initialize leaves two names at positions 0 and 1 and does
    // not append another pair.
    ActionNames.DeleteAll();
    for (const wchar_t* lpName : kActionNames)
        if (CSys_String* lpEntry = ActionNames.Add())
            *lpEntry = lpName;
    KeyTable.SetStringTable(&ActionNames);
    KeyTable.LoadFromFile(KeyTableFile, nullptr);
    bKeyTableLoaded = 1;

    // All or nothing: if one of the four managers is absent, none of these resources is requested,
    // yet the rest of Initialize still runs and returns Res_Ok.
    if (lpGS && lpGS->GetTextureManager() && lpGS->GetFontManager() && lpGS->GetModelManager() &&
        lpGS->GetMaterialManager())
    {
        auto* t = lpGS->GetTextureManager();
        auto* m = lpGS->GetMaterialManager();
        lpGS->GetFontManager()->CreateResource(OverlayFont, L">fonts\\verdana_outline.txt", 0, Priority);
        t->CreateResource(ParticleTextures[0], L">materials\\kyr\\sfx\\particles_64x64.dds", Flags_Stream, Priority);
        t->CreateResource(ParticleTextures[1], L">materials\\kyr\\sfx\\particles_64x64_b.tga", Flags_Stream, Priority);
        t->CreateResource(OverdrawTexture, L">textures\\white.tga", 0, Priority);
        t->CreateResource(SkyTexture, L">textures\\sky_cloudy.dds", 0, Priority);
        t->CreateResource(LensGlows, L">textures\\lens_flares\\lens_glows.tga", Flags_Stream, Priority);
        t->CreateResource(LensSecondary, L">textures\\lens_flares\\lens_mansec.tga", Flags_Stream, Priority);
        t->CreateResource(LensStreaks, L">textures\\lens_flares\\lens_streaks.tga", Flags_Stream, Priority);
        lpGS->GetModelManager()->CreateResource(GroundPlane, L">models\\editor\\plane_5x5.model", 0, Priority);
        lpGS->LoadModelResources(GroundPlane, 0);
        m->CreateResource(PostProcessingMaterial, L">materials\\kyr\\postprocessing\\default.material", 0, Priority);
        m->CreateResource(ParticleMaterials[0], L"materials\\kyr\\sfx\\particles_alpha.material", 0, Priority);
        m->CreateResource(ParticleMaterials[1], L"materials\\kyr\\sfx\\particles_additive.material", 0, Priority);
        m->CreateResource(ParticleMaterials[2], L"materials\\kyr\\sfx\\particles_soft_additive.material", 0, Priority);
        m->CreateResource(WhiteMaterial, L">materials\\editor\\white.material", 0, Priority);
    }
    LineRenderer.Create(lpGS);
    SpringSystem.Create(lpGS);
    SpringSystem.ClearAllMeshUpdateFlags(); // no cloth is drawn yet, so none moves

    CFile_Parser kEnvironment;
    // A file that can't be loaded is no error: Environment then keeps its constructed state and
    // the level is still created with it.
    if (kEnvironment.Load(EnvironmentFile, 1) == Res_Ok)
        Environment.Load(&kEnvironment, nullptr);

    GetLevel()->SetPostProcessor(lpPostProcessor);
    GetLevel()->Create(lpGS, lpAS, lpAnimationSystem, &Environment, &SpringSystem);
    Lightmapper.Create(lpGS);
    FlareRenderer.Create(lpGS);

    // SetParent routes the reports of these five panels to HandleMessage. DialogCommon is not in
    // the list: it is the object they share, and only its address is needed here, so its own
    // Create can follow the loop.
    CDialog_Panel* lpPanels[] = {&DialogEntityDesign, &DialogScripts, &DialogAttachments, &DialogAnimatedObject,
                                 &DialogTrackView};
    for (CDialog_Panel* p : lpPanels)
    {
        p->Create();
        p->SetParent(this);
        p->SetCommon(&DialogCommon);
    }
    DialogCommon.Create();

    if (lpConsole)
        lpConsole->Write(0, L"Entity Editor initialized (version: %s, %s)", BuildDate, BuildTime);
    RefreshConsole();
    return Res_Ok;
}

// Handles the same ten objects in the same order as Restore; one that is added here must be added
// there too.
Result CPluginSystem::Invalidate()
{
    DialogEntityDesign.Invalidate();
    DialogScripts.Invalidate();
    DialogAttachments.Invalidate();
    DialogAnimatedObject.Invalidate();
    DialogTrackView.Invalidate();
    DialogCommon.Invalidate();
    LineRenderer.Invalidate();
    GetLevel()->Invalidate();
    Lightmapper.Invalidate();
    FlareRenderer.Invalidate();
    return Res_Ok;
}

// The counterpart of Invalidate. The level is restored in place and not rebuilt, unlike in
// Activate, because Invalidate does not destroy it.
Result CPluginSystem::Restore()
{
    DialogEntityDesign.Restore();
    DialogScripts.Restore();
    DialogAttachments.Restore();
    DialogAnimatedObject.Restore();
    DialogTrackView.Restore();
    DialogCommon.Restore();
    LineRenderer.Restore();
    GetLevel()->Restore();
    Lightmapper.Restore();
    FlareRenderer.Restore();
    return Res_Ok;
}

Result CPluginSystem::Activate()
{
    DialogEntityDesign.Activate();
    DialogScripts.Activate();
    DialogAttachments.Activate();
    DialogAnimatedObject.Activate();
    DialogTrackView.Activate();
    DialogCommon.Activate();
    // Deactivate destroyed the level, so it is built anew here, once all panels are active.
    DialogEntityDesign.CreateLevel();
    return Res_Ok;
}

Result CPluginSystem::Deactivate()
{
    DialogEntityDesign.Deactivate();
    DialogScripts.Deactivate();
    DialogAttachments.Deactivate();
    DialogAnimatedObject.Deactivate();
    DialogTrackView.Deactivate();
    DialogCommon.Deactivate();
    GetLevel()->Destroy();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The tick

Result CPluginSystem::MoveTime()
{
    // Comes first because the animation camera further down takes its range from this panel's
    // sequencer.
    DialogTrackView.MoveTime(TimeStep);
    if (lpGS && lpGS->GetEffectsSystem())
        lpGS->GetEffectsSystem()->SetFadeOrigin(CMath_Vector3(0.0f, 0.0f, 0.0f));
    SpringSystem.MoveTime(TimeStep);
    // The keyboard camera: 0.02 of the speeds along right and the flat
    // front, 0.01 of the turn speed about the vertical (the front only).
    CGraphics_Camera& c = EditorCamera;
    // The camera moves before the level and the raycast use its position, so both work with this
    // tick's view.
    PluginMoveTimeByKeys(c, KeyNavigator);
    GetLevel()->MoveTime(c.GetPosition(), TimeStep);
    if (CGui_Sequencer* s = DialogTrackView.GetSequencer())
        AnimationCamera.UpdateAnimations(s->GetCurrentRange());
    if (bShowRaycast)
    {
        const CMath_Vector3 d =
            Normalize(c.GetRaycastDirection(MouseTracker.GetMouseX(), MouseTracker.GetMouseY(), 0));
        // Cleared before the test so that a miss doesn't leave the last hit standing.
        // vRaycastPoint keeps its old value then, so it means something only while bRaycastHit is
        // 1.
        bRaycastHit = 0;
        CLevel::RaycastInfo kInfo;
        if (GetLevel()->Raycast(c.GetPosition(), d, &kInfo) == Res_Ok && kInfo.fDistance > 0.0f)
        {
            bRaycastHit = 1;
            // d has unit length, so the distance is in world units: from (0, 10, -10) along (0,
            // -0.7071, 0.7071), a distance of 14.142 gives about (0, 0, 0).
            vRaycastPoint = c.GetPosition() + d * kInfo.fDistance;
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CPluginSystem::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long, void*)
{
    // The meaning of a type number depends on its sender: type 2 is an entity update from these
    // three panels but a whole frame from the track view. Other senders and types are ignored,
    // still with Res_Ok.
    const bool bWorkspace = lpSender == &DialogEntityDesign || lpSender == &DialogAttachments ||
                            lpSender == &DialogAnimatedObject;
    if (bWorkspace && dwType == 1)
        RefreshControls(lpToolWindow);
    else if (bWorkspace && dwType == 2)
        UpdateEntity();
    else if (lpSender == &DialogTrackView)
    {
        if (dwType == 1)
            DialogEntityDesign.CreateLevel();
        else if (dwType == 2)
        {
            // Runs one full tick and draws it at once. MoveTime calls the track view's own
            // MoveTime, so the panel must not send this message from inside that method, or the
            // two would call each other without end.
            CPluginSystemInterface* lpSelf = this;
            lpSelf->MoveTime();
            lpSelf->Render();
        }
        else if (dwType == 3)
        {
            // The level's current animation is set first, because LinkAnimations works on what the
            // camera then holds.
            AnimationCamera.SetAnimation(GetLevel()->GetAnimation());
            AnimationCamera.LinkAnimations();
        }
    }
    return Res_Ok;
}

// Falls back to 0, Tab_EntityEditor, both while there is no tab control and when the control
// answers 0xFFFFFFFF for no selection. UpdateEntity therefore rebuilds the level in these cases.
unsigned long CPluginSystem::GetCurrentTab() const
{
    if (!lpTab)
        return 0;
    const unsigned long dwTab = lpTab->GetCurrentTab();
    return dwTab == 0xFFFFFFFF ? 0 : dwTab;
}

// The entity editor tab rebuilds the whole level, while the attachment and animated object tabs
// only swap the entity tree within it. On the track view and script tabs nothing happens.
Result CPluginSystem::UpdateEntity()
{
    const unsigned long dwTab = GetCurrentTab();
    if (dwTab == Tab_EntityEditor)
        DialogEntityDesign.CreateLevel();
    if (dwTab != Tab_Attachment && dwTab != Tab_AnimatedObject)
        return Res_Ok;
    CLevel* lpLevel = GetLevel();
    // The new tree is the preview from here on; the previous one goes at the end.
    CLevel::EntityNode* lpPrevious = lpLevel->BeginEntityUpdate(DialogEntityDesign.GetGraph());
    if (!lpLevel->GetEntity())
        return Res_Ok;
    // Additions go onto the new tree in a set order: the design graph's entity, then the body
    // preset, then the graph of the current tab.
    if (bBodyAttachments == 1)
        DialogEntityDesign.AddBodyAttachments(dwBodyPreset);
    if (dwTab == Tab_Attachment)
        lpLevel->AddAttachmentFromGraph(DialogAttachments.GetGraph());
    else
        lpLevel->AddAttachmentsFromGraph(DialogAnimatedObject.GetGraph());
    lpLevel->EndEntityUpdate(lpPrevious);
    return Res_Ok;
}

// Turns only the three axes and leaves the position alone, so the model rotates on the spot. The
// result is stored back, so turns add up: two clockwise actions make 90 degrees. The matrix turns
// about the world's y axis, not the model's own up axis.
Result CPluginSystem::_RotatePlacement(const CMath_Matrix4x4& m)
{
    ModelPlacement.kRight = PushInMatrix(ModelPlacement.kRight, m);
    ModelPlacement.kUp = PushInMatrix(ModelPlacement.kUp, m);
    ModelPlacement.kFront = PushInMatrix(ModelPlacement.kFront, m);
    return Res_Ok;
}

Result CPluginSystem::ExecuteAction(unsigned long dwAction)
{
    if (dwAction == Action_RotateModelCW)
        return _RotatePlacement(MatrixRotateY(QuarterTurn));
    if (dwAction == Action_RotateModelCCW)
        return _RotatePlacement(MatrixRotateY(-QuarterTurn));
    return Res_Error;
}

Result CPluginSystem::SetWhiteLight(int bValue)
{
    bWhiteLight = bValue;
    return Res_Ok;
}

// Stored without a range check. SnapToGrid divides by the size it is given, so a size meant for it
// must be above 0. With 6, a coordinate of 4 becomes floor((4 + 3) / 6) * 6 = 6, and 2 becomes 0.
Result CPluginSystem::SetGridSize(float f)
{
    fGridSize = f;
    return Res_Ok;
}

Result CPluginSystem::SetImportedModel(const wchar_t* lpPath)
{
    // The old model is released before anything else, so a null or empty path simply leaves no
    // imported model.
    ImportedModel.Destroy();
    // The path is kept even when no model manager is there to load it, so a path that is not empty
    // does not prove that a model is loaded.
    ImportedModelPath = lpPath ? lpPath : L"";
    if (lpPath && lpPath[0] && lpGS && lpGS->GetModelManager())
    {
        lpGS->GetModelManager()->CreateResource(ImportedModel, lpPath, 0, Priority);
        lpGS->LoadModelResources(ImportedModel, 0);
    }
    return Res_Ok;
}
