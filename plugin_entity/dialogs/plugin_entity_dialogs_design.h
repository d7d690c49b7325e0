// CDialog_EntityDesign: the entity design panel, the node workspace of the
// ".entity" graph (templates "plugins\plugin_entity\nwinitdata.nwscript":
// "Scene Root", "Entity" with "nodename" and the twelve "vs_*" vector-space
// arguments, "Mesh" with "modelfile" and "materialsetindex", "Composite
// Object" with "compositefile", and every other node kind the engine's
// loader reads; a child's link 0 holds {parent, 0}). Every change rebuilds
// the preview level of the common panel.
//
// Parent messages: 1 after a change or an activation (the preview already
// rebuilt), 2 after LoadFromFile. Drops on the workspace: ".entity" (load,
// or add as a composite node, as the message box's answer says) and
// ".model" (the model AddMeshedEntity places); files outside the working
// folder are refused with a log line.
//
// Without a workspace the file operations do nothing and answer 1 and the
// others answer 0. Main thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

#include "core_graphics_model.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates.h"

class CFileFormat_Ase;
class CGui_Sequencer;

class CDialog_EntityDesign : public CDialog_WorkspacePanel
{
public:
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;

    CDialog_EntityDesign();
    ~CDialog_EntityDesign() override;

    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
    {
        return MessageLoop(hWnd, uMessage, wParam, lParam);
    }

    // The workspace cleared and redrawn, then the preview of the empty
    // graph; the rebuild's result (0 without workspace or common panel).
    Result CreateNew();
    // Rebuilds the preview level from the graph; its result (0 without a
    // workspace or level).
    Result CreateLevel();
    // The file into the workspace, redrawn, then parent message 2. 1.
    Result LoadFromFile(const wchar_t* lpPath);
    // Saves under the workspace's file name, under a new one, or only
    // writes the file: the write's result (logged at level 3 with the path
    // on failure; the old file stays). 1 without a workspace.
    Result SaveEntity();
    Result SaveEntityAs(const wchar_t* lpPath);
    Result SaveToFile(const wchar_t* lpPath);
    Graph* GetNodeWorkspaceGraph() const { return GetGraph(); }

    // The preview's entities. 1.
    Result Render(SSceneRenderData* lpData);
    // Places the dropped model: an "Entity" at (300, 100) under the graph's
    // last "Scene Root", at the position with the space's axes, and a
    // "Mesh" of the model at (100, 100) under it; redraws and rebuilds. 0
    // (nothing added) without a loaded dropped model, workspace, root or
    // one of the three templates.
    Result AddMeshedEntity(const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace);
    // The same with the given model and its file (the imported model).
    Result AddMeshedEntity(const ModelHandle& hModel, const wchar_t* lpModelFile, const CMath_Vector3& vModelPosition,
                           CMath_VectorSpace* lpSpace);
    // The entity file under the graph's entity node of that name (the
    // preview level's AddAttachmentToGraph), redrawn; its result.
    Result AddAttachmentToGraph(const wchar_t* lpNode, const wchar_t* lpFile);
    // The preset's sixteen body parts into the preview entity under
    // update (a part whose file is missing is passed over). 1.
    Result AddBodyAttachments(unsigned long dwPreset);
    // The preview's effects built again (a rebuild); 0 without a workspace.
    Result UpdateEffects();

    // The model the last ".model" drop loaded (empty handle: none) and its
    // path relative to the working folder.
    const ModelHandle& GetDroppedModel() const { return hModel; }
    const wchar_t* GetDroppedModelFile() const { return kModelFile.Get() ? kModelFile.Get() : L""; }

    // ASE import (plugin_entity/import/). Conventions: ASE z-up to y-up by
    // trading y and z; positions from centimetres to metres (x 0.01); a vector
    // in a frame is its three dot products with the axes (no offset taken).
    static CMath_Vector3 MaxToVector(const CMath_Vector3& v);
    static CMath_Vector3 MaxUnitsToVector(const CMath_Vector3& v);
    static CMath_Vector3 GlobalToLocal(const CMath_Vector3& v, const CMath_VectorSpace& kFrame);
    // The first geometry object named exactly so (quotes kept), or 0xFFFFFFFF.
    static unsigned long GetNamedGeometryNodeIndex(CFileFormat_Ase& kScene, const wchar_t* lpName);
    // One ".model" and one ".cooked" per textured geometry object into the
    // folder; the written model paths appended to the list when one is given.
    // Objects whose name is no single file-name component are skipped, faces
    // with a corner past the vertices dropped (both logged). Always 1.
    Result ImportModelsFromAse(CFileFormat_Ase& kScene, const wchar_t* lpFolder, int bSmooth,
                               TPArray<CSys_String>* lpWritten);
    // The model's faces welded into one list (corners A, C, B; 0.001) and
    // cooked as a triangle or convex mesh into the file. 1 when the file was
    // written; 0 (no file) for a null model, no cooking, a refused cook or a
    // file that cannot be made.
    Result ExportPhysicsMesh(CGraphics_Model* lpModel, const wchar_t* lpPath, int bConvex);
    // One "Entity" per geometry object (graph node i = object i) from
    // (100, 100) on, then the "Scene Root"; links and "vs_*" relative to the
    // parent. Not redrawn, not rebuilt. 1.
    Result ImportHierarchyFromAse(CFileFormat_Ase& kScene);
    // "Convert Models And Create Hierarchy": user data three CSys_String
    // pointers (ASE file, destination, material); 1 on "Ok", -1 on "Cancel".
    static INT_PTR CALLBACK ConvertModelsDialogProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam);
    // ASE animation import and animation optimisation
    // (plugin_entity_import_animation.h, plugin_entity_import_optimize.h).
    // The per-name clean-up handed to CFileFormat_Ase::ParseNodeNames.
    static Result AseNodeNameCallback(CSys_String& kName, unsigned long dwKind, void* lpReserved, void* lpUser);
    Result ImportAnimationFromAse(CFileFormat_Ase& kScene, CGui_Sequencer* lpSequencer, int bFlip);
    Result ConvertAseFilesToAnimations(const wchar_t* lpPath, CGui_Sequencer* lpSequencer);
    Result AddKeysToEmptyLines(const wchar_t* lpText, CGui_Sequencer* lpSequencer);
    Result OptimizeAnimations(const wchar_t* lpPath, CGui_Sequencer* lpSequencer);

    // Whether the model import cooks (the benchmark measures it without). 1 by default.
    void SetCookOnImport(int bCook) { bCookOnImport = bCook; }

    // ---- Hierarchical-model resources (plugin_entity_import_convert.cpp) ----
    // From the scene and its description file (CConvertData, relative to
    // the working folder): F\N.model per described textured object (one
    // material list per variant, "M\material_c\T.material") and per variant
    // E\material_c\N.entity (three nodes: root, entity, mesh of set k).
    // A description that does not load writes one log line and nothing
    // else; folders outside the working folder, more than 26 variants and
    // model names that are no file title are refused (level 3). Always 1.
    Result ConvertResourcesForHierarchicalModel(CFileFormat_Ase& kScene, const wchar_t* lpDescription);
    // Makes the folder (relative to the working folder) with every missing
    // folder above it: 1 only when it made it (0 when it was there already).
    static int CreateFolderInWorkingFolder(const wchar_t* lpFolder);

private:
    Result _Dropped(long long lParam);
    Result _DroppedEntity(const wchar_t* lpPath);
    Result _DroppedModel(const wchar_t* lpPath);
    unsigned long _FindSceneRoot();
    ModelHandle hModel;
    CSys_String kModelFile;
    int bCookOnImport;
};
