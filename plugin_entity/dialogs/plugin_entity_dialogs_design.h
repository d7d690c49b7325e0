// CDialog_EntityDesign: the entity design panel, the node workspace of the
// ".entity" graph ("Scene Root", "Entity" with "nodename" and the twelve
// "vs_*" vector-space arguments, "Mesh" with "modelfile", "Composite
// Object" with "compositefile"; a child's link 0 goes to its parent). The
// preview level is rebuilt from this graph.
//
// Main thread only.
#pragma once

#include "plugin_entity_dialogs_common.h"

#include "core_graphics_model.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates.h"

class CFileFormat_Ase;

class CDialog_EntityDesign : public CDialog_WorkspacePanel
{
public:
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;

    CDialog_EntityDesign();

    // Rebuilds the preview level from the graph; its result (0 without a
    // workspace or level).
    Result CreateLevel();
    // The preview's entities. 1.
    Result Render(SSceneRenderData* lpData);
    // Adds an "Entity" (named "entity_<n>", at the space) with a "Mesh" of
    // the dropped model under the scene root, then rebuilds. 0 (nothing
    // added) without a dropped model, workspace or scene root.
    Result AddMeshedEntity(const CMath_Vector3& vModelPosition, CMath_VectorSpace* lpSpace);
    // The same with the given model file (the model shown at the mouse).
    Result AddMeshedEntity(const ModelHandle& hModel, const wchar_t* lpModelFile, const CMath_Vector3& vModelPosition,
                           CMath_VectorSpace* lpSpace);
    // The entity file under the graph's entity node of that name (the
    // preview level's AddAttachmentToGraph), redrawn; its result.
    Result AddAttachmentToGraph(const wchar_t* lpNode, const wchar_t* lpFile);
    // The preset's sixteen body parts into the preview entity under
    // update (a part whose file is missing is passed over). 1.
    Result AddBodyAttachments(unsigned long dwPreset);
    // The preview's effects built again (a rebuild). 1.
    Result UpdateEffects();

    // The model a drop on the workspace set (empty: none).
    Result SetDroppedModel(const wchar_t* lpModelFile);
    const wchar_t* GetDroppedModel() const { return kDroppedModel.Get(); }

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
    // Whether the model import cooks (the benchmark measures it without). 1 by default.
    void SetCookOnImport(int bCook) { bCookOnImport = bCook; }

private:
    unsigned long _FindSceneRoot();
    CSys_String kDroppedModel;
    unsigned long dwAdded;
    int bCookOnImport;
};
