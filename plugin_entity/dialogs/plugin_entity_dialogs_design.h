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

private:
    unsigned long _FindSceneRoot();
    CSys_String kDroppedModel;
    unsigned long dwAdded;
};
